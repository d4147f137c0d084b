/*
 * Checks the HTML built for a failed load: outside text is escaped, the expected parts are there,
 * and long text or control characters are dealt with. Whole pages from failedLoadPageHtml are
 * searched for substrings, so markup outside those may change without failing a test.
 * escapeHtmlText is called directly where the exact cut or replacement matters.
 */
#include "window/failed_load_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace marovel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Fixes the reason and advice so that a test supplies just the two outside texts. The button and
// the retry flag keep their defaults, which the tests below rely on for "Try again" and "keeps
// trying".
FailedLoadScreen screenWith(std::string address, std::string detail) {
  return FailedLoadScreen{"Marovel Pelto cannot reach the service", "Check the network.",
                          std::move(address), std::move(detail)};
}

// Walks from lead byte to lead byte and checks that the right number of continuation bytes
// follows. That is enough to notice a character cut in half; it judges structure, not which code
// point is encoded. An empty text counts as valid.
bool isValidUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is
    // 14, so three; 0xF0 >> 3 is 30, so four. A continuation byte such as 0xA9 fits none of these
    // and gives 0, which ends the check as invalid.
    const std::size_t length = lead < 0x80       ? 1
                               : lead >> 5 == 6  ? 2
                               : lead >> 4 == 14 ? 3
                               : lead >> 3 == 30 ? 4
                                                 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

TEST(FailedLoadPage, OutsideTextCannotAddMarkupScriptOrAttributes) {
  const std::string html = failedLoadPageHtml(
      screenWith("https://desk.example.com/x\"><script>alert(1)</script><img src=x onerror=y>",
                 "Error resolving \xE2\x80\x9C"
                 "desk'</p><iframe src=//evil>\xE2\x80\x9D"));
  EXPECT_THAT(html, Not(HasSubstr("<script")));
  EXPECT_THAT(html, Not(HasSubstr("<img")));
  EXPECT_THAT(html, Not(HasSubstr("<iframe")));
  EXPECT_THAT(html, HasSubstr("https://desk.example.com/x&quot;&gt;&lt;script&gt;alert(1)"));
  EXPECT_THAT(html, HasSubstr("desk&apos;&lt;/p&gt;&lt;iframe src=//evil&gt;"));
  // The page loads nothing and runs nothing, whatever it shows.
  EXPECT_THAT(html, HasSubstr("default-src 'none'"));
  EXPECT_THAT(html, Not(HasSubstr("url(")));
  EXPECT_THAT(html, Not(HasSubstr("http-equiv=\"refresh\"")));
}

TEST(FailedLoadPage, ShowsTheProductTheReasonTheAddressTheDetailAndOneButton) {
  FailedLoadScreen screen = screenWith("https://desk.example.com/login", "Connection refused");
  std::string html = failedLoadPageHtml(screen);
  EXPECT_THAT(html, HasSubstr("<p class=\"product\">Marovel Pelto</p>"));
  EXPECT_THAT(html, HasSubstr("<h1>Marovel Pelto cannot reach the service</h1>"));
  EXPECT_THAT(html, HasSubstr(">https://desk.example.com/login</p>"));
  EXPECT_THAT(html, HasSubstr("<p class=\"detail\">Connection refused</p>"));
  EXPECT_THAT(html, HasSubstr("<form method=\"get\" action=\"marovel-shell://localhost/try-again\">"
                              "<button type=\"submit\" autofocus>Try again</button></form>"));
  EXPECT_THAT(html, HasSubstr("keeps trying"));
  EXPECT_THAT(html, HasSubstr("@media (prefers-color-scheme: dark)"));
  EXPECT_THAT(html, Not(HasSubstr("<script")));
  // With the wait known, the page counts it down, by its one fixed script.
  html = failedLoadPageHtml(screen, 24);
  EXPECT_THAT(html, HasSubstr("<span id=\"next-try\" data-seconds=\"24\">Trying again in 24 s."
                              "</span>"));
  // Equal first and last positions mean at most one script, but they are also equal when there is
  // none, hence the second check.
  EXPECT_EQ(html.find("<script>"), html.rfind("<script>"));
  EXPECT_NE(html.find("<script>"), std::string::npos);

  screen.button = ScreenButton::Reload;
  screen.retriesByItself = false;
  html = failedLoadPageHtml(screen);
  EXPECT_THAT(html, HasSubstr(">Reload</button>"));
  EXPECT_THAT(html, Not(HasSubstr("keeps trying")));
}

TEST(FailedLoadPage, LongTextIsCutAtACharacterBoundary) {
  struct Case {
    const char* what;
    std::string text;
  };
  // The leading "a" puts the two-byte characters at odd offsets, so a cut at an even byte count
  // would split one. The last text is 2046 + 4 = 2050 bytes and must still be cut, so these
  // lengths have to follow kShownTextLimit if it changes.
  const Case cases[] = {
      {"ASCII", std::string(5000, 'a')},
      {"two-byte characters across the limit", "a" +
                                                   [] {
                                                     std::string s;
                                                     for (int i = 0; i < 3000; ++i) s += "\xC3\xA9";
                                                     return s;
                                                   }()},
      {"a four-byte character across the limit", std::string(2046, 'a') + "\xF0\x9F\x9A\xA2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shown = escapeHtmlText(c.text);
    // The ellipsis takes three bytes in UTF-8 and comes on top of the limit.
    EXPECT_LE(shown.size(), kShownTextLimit + 3);
    EXPECT_TRUE(isValidUtf8(shown));
    EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6");
  }
  // Text exactly at the limit is returned whole, without an ellipsis.
  EXPECT_EQ(escapeHtmlText(std::string(kShownTextLimit, 'b')), std::string(kShownTextLimit, 'b'));
}

TEST(FailedLoadPage, ControlCharactersBecomeSpaces) {
  // The length 14 is given because the text holds a NUL, at which a plain C string would end. NUL,
  // ESC and DEL each become one space, while tab and newline stay.
  EXPECT_EQ(escapeHtmlText(std::string("a\0b\x1b[31mc\x7f\td\ne", 14)), "a b [31mc \td\ne");
}

}  // namespace
}  // namespace marovel
