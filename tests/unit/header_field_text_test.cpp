#include "window/header_field_text.h"

#include <gtest/gtest.h>

#include <string>

namespace marovel {
namespace {

TEST(HeaderFieldText, TokensAndFieldTextAsHttpHasThem) {
  struct Case {
    std::string text;
    bool token;
    bool fieldText;
  };
  const Case cases[] = {
      {"Content-Type", true, true},
      {"!#$%&'*+-.^_`|~09az", true, true},
      {"", false, true},
      {"a b", false, true},
      {"a:b", false, true},
      {"a\tb", false, true},
      {"caf\xc3\xa9", false, true},
      {"a\rb", false, false},
      {"a\nb", false, false},
      {std::string("a\0b", 3), false, false},
      {"a\x7f", false, false},
      {"a\x1f", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isHttpToken(c.text), c.token) << c.text;
    EXPECT_EQ(isHttpFieldText(c.text), c.fieldText) << c.text;
  }
}

}  // namespace
}  // namespace marovel
