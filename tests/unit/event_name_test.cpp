#include "bridge/events/event_name.h"

#include <gtest/gtest.h>

namespace marovel {
namespace {

TEST(EventName, LettersAndDigitsOfAnyScriptAndFourMarksPass) {
  struct Case {
    const char* name;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"shell://resize", true},
      {"deal-2024/fixture:signed_off", true},
      {"-/:_", true},
      {"gr\u00f6\u00dfe", true},     // letters beyond ASCII
      {"\u4e8b\u4ef6", true},        // ideographs
      {"\u0663\u00bd\u2167", true},  // an Arabic-Indic digit, a fraction, a Roman numeral
      {"\u0915\u093f", true},        // a Devanagari letter with its vowel sign
      {"voyage estimate", false},    // a space
      {"shell://resize.", false},
      {"a'b", false},  // a quote would end the delivery script's string
      {"a\\b", false},
      {"tab\there", false},
      {"line\u2028break", false},  // a line separator
      {"emoji\U0001F6A2", false},  // a ship is no letter
      {"\xff", false},             // not UTF-8
      {"\xc3", false},             // cut short
      {"\xc0\xaf", false},         // an overlong "/"
      {"\xed\xa0\x80", false},     // a surrogate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isValidEventName(c.name), c.valid);
  }
}

TEST(EventName, ArgumentReaderTakesNamesUpToTheLimitAndNamesItInTheRefusal) {
  struct Case {
    const char* name;
    std::string event;
    std::string refusal;  // empty: accepted
  };
  const std::string atLimit(kMaxEventNameBytes, 'a');
  const Case cases[] = {
      {"at the limit", atLimit, ""},
      {"one byte over", atLimit + "a",
       "invalid length: a string of 4097 bytes, expected at most 4096 bytes"},
      // Judged by bytes, not characters: 2,048 two-byte letters fill the limit exactly.
      {"multi-byte letters at the limit",
       [] {
         std::string s;
         for (int i = 0; i < 2048; ++i) s += "\u00e4";
         return s;
       }(),
       ""},
      {"far over and invalid too", std::string(1 << 20, ' '),
       "invalid length: a string of 1048576 bytes, expected at most 4096 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = readEventNameArgument(c.event);
    if (c.refusal.empty()) {
      ASSERT_TRUE(read.ok()) << read.error().message;
      EXPECT_EQ(*read, c.event);
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error().message, c.refusal);
    }
  }
}

TEST(EventName, ArgumentReaderRefusesWithThePageText) {
  EXPECT_EQ(*readEventNameArgument("shell://move"), "shell://move");
  auto refused = readEventNameArgument("no spaces");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message,
            "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
  auto notText = readEventNameArgument(7);
  ASSERT_FALSE(notText.ok());
  EXPECT_EQ(notText.error().message, "invalid type: number, expected a string");
}

}  // namespace
}  // namespace marovel
