/*
 * Covers the decisions around handing a link to another program: which schemes qualify, which
 * count as places, what is stripped from mailto links, the words shown and how soon the next
 * address may follow. The functions work on strings and the pace takes its time as an argument, so
 * these tests open nothing and wait for nothing.
 */
#include "window/external_opening.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace marovel {
namespace {

TEST(ExternalOpening, OnlySchemesNoViewShowsGoToTheDesktop) {
  const std::vector<std::string> shellSchemes{"marovel", "marovel-shell"};
  struct Case {
    std::string address;
    std::optional<std::string> scheme;
  };
  // A scheme comes back in lower case, so MailTo gives mailto. No value comes back for web and
  // shell schemes, for malformed ones (empty, starting with a digit, holding a space), for one of
  // 40 letters, or for an address too long as a whole: the last row is 7 bytes over the limit.
  const Case cases[] = {
      {"mailto:desk@example.org?subject=Fixture", "mailto"},
      {"MailTo:desk@example.org", "mailto"},
      {"tel:+358401234567", "tel"},
      {"ms-teams.app:join", "ms-teams.app"},
      {"https://desk.example/", std::nullopt},
      {"HTTP://desk.example/", std::nullopt},
      {"about:blank", std::nullopt},
      {"data:text/html,x", std::nullopt},
      {"blob:https://desk.example/1", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"javascript:void(0)", std::nullopt},
      {"marovel://localhost/x", std::nullopt},
      {"marovel-shell://failed/", std::nullopt},
      {"no-scheme-here", std::nullopt},
      {":empty", std::nullopt},
      {"1tel:5", std::nullopt},
      {"te l:5", std::nullopt},
      {std::string(40, 'a') + ":x", std::nullopt},
      {"mailto:" + std::string(kMaxOpenedAddressBytes, 'a'), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(externalSchemeOf(c.address, shellSchemes), c.scheme) << c.address.substr(0, 60);
  }
}

TEST(ExternalOpening, PlacesAreNeverHandedOverAndMailGetsNoAttachments) {
  for (const char* place : {"smb", "sftp", "ftp", "dav", "trash", "help", "ghelp", "man"}) {
    EXPECT_TRUE(isPlaceScheme(place)) << place;
  }
  for (const char* program : {"mailto", "tel", "sms", "ms-teams", "zoommtg"}) {
    EXPECT_FALSE(isPlaceScheme(program)) << program;
  }
  struct Case {
    std::string address;
    std::string kept;
  };
  // Field names match in any letter case, so ATTACHMENT goes as attach does. The separators are
  // rebuilt around what is kept: the question mark disappears when no field remains, and an empty
  // field between two & signs is dropped, while `body=` stays.
  const Case cases[] = {
      {"mailto:desk@example.org", "mailto:desk@example.org"},
      {"mailto:desk@example.org?subject=MV%20Aino&body=Hi",
       "mailto:desk@example.org?subject=MV%20Aino&body=Hi"},
      {"mailto:a@example.org?attach=/home/u/.ssh/id_rsa&subject=x",
       "mailto:a@example.org?subject=x"},
      {"mailto:a@example.org?subject=x&ATTACHMENT=~/x&Cc=b@example.org",
       "mailto:a@example.org?subject=x&Cc=b@example.org"},
      {"mailto:a@example.org?attach=x", "mailto:a@example.org"},
      {"mailto:?to=a@example.org&&body=", "mailto:?to=a@example.org&body="},
  };
  for (const auto& c : cases) EXPECT_EQ(withoutMailtoAttachments(c.address), c.kept) << c.address;
}

TEST(ExternalOpening, WordsOfTheStrip) {
  // For mailto the prompt leaves out the program's name that it was given; for tel it uses it.
  EXPECT_EQ(openingPromptText("https://desk.example", "mailto", "Thunderbird"),
            "https://desk.example wants to open your e-mail program");
  EXPECT_EQ(openingPromptText("https://desk.example", "tel", "Calls"),
            "https://desk.example wants to open Calls for a tel: link");
  EXPECT_EQ(noProgramText("tel"), "Nothing on this computer opens tel: links");
  EXPECT_EQ(placeRefusedText("smb"), "Marovel Pelto does not open smb: links");
  EXPECT_EQ(openingFailedText("Calls", "no such file"), "Calls could not be opened: no such file");
}

TEST(ExternalOpening, APaceHandsOverOneAddressAtATimeAndOneASecond) {
  using namespace std::chrono_literals;
  OpeningPace pace;
  // A made-up instant, so the outcome does not depend on the real clock.
  const auto start = OpeningPace::Clock::time_point{} + 1h;
  EXPECT_TRUE(pace.mayOpen(start));
  pace.started(start);
  EXPECT_FALSE(pace.mayOpen(start + 5s)) << "the last one is still on its way";
  pace.finished();
  // The second runs from the time given to started(): 999 ms later is too soon, 1 s is enough.
  // finished() alone does not allow the next address.
  EXPECT_FALSE(pace.mayOpen(start + 999ms));
  EXPECT_TRUE(pace.mayOpen(start + 1s));
}

}  // namespace
}  // namespace marovel
