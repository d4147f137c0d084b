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

TEST(ExternalOpening, WordsOfTheStrip) {
  EXPECT_EQ(openingPromptText("https://desk.example", "mailto", "Thunderbird"),
            "https://desk.example wants to open your e-mail program");
  EXPECT_EQ(openingPromptText("https://desk.example", "tel", "Calls"),
            "https://desk.example wants to open Calls for a tel: link");
  EXPECT_EQ(noProgramText("tel"), "Nothing on this computer opens tel: links");
  EXPECT_EQ(openingFailedText("Calls", "no such file"), "Calls could not be opened: no such file");
}

TEST(ExternalOpening, APaceHandsOverOneAddressAtATimeAndOneASecond) {
  using namespace std::chrono_literals;
  OpeningPace pace;
  const auto start = OpeningPace::Clock::time_point{} + 1h;
  EXPECT_TRUE(pace.mayOpen(start));
  pace.started(start);
  EXPECT_FALSE(pace.mayOpen(start + 5s)) << "the last one is still on its way";
  pace.finished();
  EXPECT_FALSE(pace.mayOpen(start + 999ms));
  EXPECT_TRUE(pace.mayOpen(start + 1s));
}

}  // namespace
}  // namespace marovel
