/*
 * Checks that jsonText writes compact JSON and replaces broken UTF-8 instead of failing on it.
 */
#include "bridge/wire/json_text.h"

#include <gtest/gtest.h>

namespace marovel {
namespace {

TEST(JsonText, WritesCompactTextThePageCanParse) {
  struct Case {
    const char* name;
    nlohmann::json value;
    std::string text;
  };
  // Only the bad byte is replaced, so the "(" after \xc3 survives, and the surrogate half gives
  // three marks, one for each of its bytes. The length 3 keeps the zero byte in the control
  // character case.
  const Case cases[] = {
      {"refusal message", "Command plugin:window|set_title not allowed by ACL",
       R"("Command plugin:window|set_title not allowed by ACL")"},
      {"quote and backslash", "say \"hi\" \\o/", R"("say \"hi\" \\o/")"},
      {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"other control characters", std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
      {"DEL and UTF-8 stay as they are", "\x7f caf\xc3\xa9 \xf0\x9f\x9a\xa2",
       "\"\x7f caf\xc3\xa9 \xf0\x9f\x9a\xa2\""},
      {"broken UTF-8 becomes U+FFFD", "a\xc3(", "\"a\xef\xbf\xbd(\""},
      {"surrogate half becomes U+FFFD", "\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
      {"empty", "", R"("")"},
      {"object", {{"a", 1}, {"b", "x"}}, R"({"a":1,"b":"x"})"},
      {"number", 4294967295u, "4294967295"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(jsonText(testCase.value), testCase.text);
    // With exceptions turned off, parse returns a discarded value for bad text, so a failure is
    // reported under its case name.
    EXPECT_EQ(nlohmann::json::parse(jsonText(testCase.value), nullptr, false).is_discarded(),
              false);
  }
}

}  // namespace
}  // namespace marovel
