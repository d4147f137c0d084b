/*
 * Turns window events into the named events a page can listen for and compares name, payload and
 * filter with a table. Events of an existing window go through raisedEventFor, while the two
 * creation events have functions of their own and reach everyone.
 */
#include "app/shell_events.h"

#include <gtest/gtest.h>

namespace marovel {
namespace {

using nlohmann::json;
namespace we = window_events;

// Flattens the filter variant into one string, so that a table row can state it as text. The last
// std::get throws when the variant holds some other alternative, so a new kind of filter would
// fail here and not pass as a target.
std::string describe(const EventFilter& filter) {
  if (std::holds_alternative<event_filters::ToAll>(filter)) return "all";
  if (const auto* window = std::get_if<event_filters::ToWindow>(&filter)) {
    return "window " + window->label;
  }
  return "target " + toJson(std::get<event_filters::ToTarget>(filter).target).dump();
}

TEST(ShellEvents, EachWindowEventBecomesItsNamedEventWithItsPayloadAndFilter) {
  const std::string window = "window main";
  // This is compared as exact text. The JSON library sorts object keys and dump() without an
  // indent adds no spaces, so kind comes before label.
  const std::string label = R"(target {"kind":"AnyLabel","label":"main"})";
  struct Case {
    WindowEvent event;
    const char* name;
    json payload;
    std::string filter;
  };
  // Focus gives two event names and no payload, so true and false differ by name alone. Only the
  // drag rows go to a labelled target; the others use the window filter. The JSON library compares
  // numbers by value, so 300 and 300.0 count as equal.
  const Case cases[] = {
      {we::Resized{{2160, 1350}}, "shell://resize", {{"width", 2160}, {"height", 1350}}, window},
      {we::Moved{{-8, 31}}, "shell://move", {{"x", -8}, {"y", 31}}, window},
      {we::CloseRequested{}, "shell://close-requested", nullptr, window},
      {we::Destroyed{}, "shell://destroyed", nullptr, window},
      {we::Focused{true}, "shell://focus", nullptr, window},
      {we::Focused{false}, "shell://blur", nullptr, window},
      {we::ScaleFactorChanged{1.5, {2160, 1350}},
       "shell://scale-change",
       {{"scaleFactor", 1.5}, {"size", {{"width", 2160}, {"height", 1350}}}},
       window},
      {we::ThemeChanged{Theme::Dark}, "shell://theme-changed", "dark", window},
      {we::ThemeChanged{Theme::Light}, "shell://theme-changed", "light", window},
      {we::DragEnter{{"/home/a/charter.pdf"}, {300, 200.5}},
       "shell://drag-enter",
       {{"paths", {"/home/a/charter.pdf"}}, {"position", {{"x", 300.0}, {"y", 200.5}}}},
       label},
      {we::DragOver{{340, 260}},
       "shell://drag-over",
       {{"position", {{"x", 340.0}, {"y", 260.0}}}},
       label},
      {we::DragDrop{{"/a", "/b"}, {1, 2}},
       "shell://drag-drop",
       {{"paths", {"/a", "/b"}}, {"position", {{"x", 1.0}, {"y", 2.0}}}},
       label},
      {we::DragLeave{}, "shell://drag-leave", nullptr, label},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto raised = raisedEventFor("main", c.event);
    // The conversion returns an optional, which the checks below dereference.
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->name, c.name);
    EXPECT_EQ(raised->payload, c.payload);
    EXPECT_EQ(describe(raised->filter), c.filter);
  }

  const RaisedEvent created = windowCreatedEvent("main");
  EXPECT_EQ(created.name, "shell://window-created");
  EXPECT_EQ(created.payload, json({{"label", "main"}}));
  EXPECT_EQ(describe(created.filter), "all");
  const RaisedEvent view = webviewCreatedEvent("main");
  EXPECT_EQ(view.name, "shell://webview-created");
  EXPECT_EQ(view.payload, json({{"label", "main"}}));
  EXPECT_EQ(describe(view.filter), "all");
}

}  // namespace
}  // namespace marovel
