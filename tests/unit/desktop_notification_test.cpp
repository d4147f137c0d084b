/*
 * Checks the plan made for a desktop notification from an application name, an application id and
 * text supplied by a page. The plan is plain data, so its fields are compared without showing
 * anything on a desktop. Title and body are treated differently: the body has its markup
 * characters escaped, the title stays as given, and each has its own byte limit.
 */
#include "window/desktop_notification.h"

#include <gtest/gtest.h>

#include <string>

namespace marovel {
namespace {

TEST(DesktopNotification, NamesTheProductAndAClickAction) {
  const auto plan = planDesktopNotification("Marovel Pelto", "com.marovelpelto.desktop",
                                            "Fixture confirmed", "MV Aino, laycan 12-14");
  EXPECT_EQ(plan.appName, "Marovel Pelto");
  EXPECT_EQ(plan.appIcon, "com.marovelpelto.desktop");
  EXPECT_EQ(plan.desktopEntry, "com.marovelpelto.desktop");
  EXPECT_EQ(plan.summary, "Fixture confirmed");
  EXPECT_EQ(plan.body, "MV Aino, laycan 12-14");
  // Actions are a flat list of key and label pairs. In the desktop notification convention, the
  // key \"default\" is the one invoked by clicking the notification itself.
  EXPECT_EQ(plan.actions, (std::vector<std::string>{"default", "Open"}));
}

TEST(DesktopNotification, PageTextStaysTextAndIsCutBetweenCharacters) {
  struct Case {
    std::string name;
    std::string title;
    std::string body;
    std::string summary;
    std::string expectedBody;
  };
  // One byte short of the limit, so adding a two-byte character overshoots by one. Cutting exactly
  // at the limit would leave half a character and invalid UTF-8; the whole character must go
  // instead.
  const std::string aa(DesktopNotification::kMaxSummaryBytes - 1, 'a');
  const Case cases[] = {
      {"markup is escaped in the body", "<b>t</b>", "<a href=\"x\">R&D</a> 'q'", "<b>t</b>",
       "&lt;a href=&quot;x&quot;&gt;R&amp;D&lt;/a&gt; &apos;q&apos;"},
      {"a title is cut before a character that does not fit", aa + "\xC3\xA4", "", aa, ""},
      {"a body is cut to its limit", "t", std::string(DesktopNotification::kMaxBodyBytes + 10, 'b'),
       "t", std::string(DesktopNotification::kMaxBodyBytes, 'b')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plan = planDesktopNotification("App", "app.id", c.title, c.body);
    EXPECT_EQ(plan.summary, c.summary);
    EXPECT_EQ(plan.body, c.expectedBody);
  }
}

}  // namespace
}  // namespace marovel
