/*
 * Checks the Z85 encoder, which turns four bytes into five characters, and the random invoke keys,
 * whose 20 characters amount to 16 bytes.
 */
#include "app/invoke_key.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace marovel {
namespace {

TEST(InvokeKey, Z85MatchesTheReferenceVector) {
  const std::array<std::uint8_t, 8> bytes{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  auto encoded = encodeZ85(bytes);
  ASSERT_TRUE(encoded.ok());
  EXPECT_EQ(encoded.value(), "HelloWorld");
}

TEST(InvokeKey, Z85EncodesTheExtremes) {
  const std::array<std::uint8_t, 4> zeros{0, 0, 0, 0};
  const std::array<std::uint8_t, 4> ones{0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(encodeZ85(zeros).value(), "00000");
  // 4294967295 in base 85 has the digits 82, 23, 54, 12 and 0, which the alphabet writes as %nSc0.
  EXPECT_EQ(encodeZ85(ones).value(), "%nSc0");
}

TEST(InvokeKey, Z85RefusesLengthsThatAreNotWholeGroups) {
  const std::array<std::uint8_t, 3> bytes{1, 2, 3};
  EXPECT_FALSE(encodeZ85(bytes).ok());
}

TEST(InvokeKey, KeysAreTwentyZ85CharactersAndDifferEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    auto key = makeInvokeKey();
    ASSERT_TRUE(key.ok()) << key.error().message;
    ASSERT_EQ(key->size(), 20u);
    for (char c : key.value()) EXPECT_NE(kZ85Alphabet.find(c), std::string_view::npos) << c;
    seen.insert(key.value());
  }
  // The set drops duplicates, so a repeated key would leave fewer than 200.
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace marovel
