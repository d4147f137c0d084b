#include "app/invoke_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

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

TEST(InvokeKey, IsTheZ85TextOfSixteenBytesFromTheSystemSource) {
  std::size_t asked = 0;
  auto key = makeInvokeKey([&asked](std::span<std::uint8_t> bytes) -> Result<void> {
    asked = bytes.size();
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0xFF});
    return success();
  });
  ASSERT_TRUE(key.ok()) << key.error().message;
  EXPECT_EQ(asked, 16u);
  EXPECT_EQ(key.value(), "%nSc0%nSc0%nSc0%nSc0");
}

TEST(InvokeKey, FailsWithTheReasonTheSourceGives) {
  auto key = makeInvokeKey(
      [](std::span<std::uint8_t>) -> Result<void> { return Error{"no random source"}; });
  ASSERT_FALSE(key.ok());
  EXPECT_EQ(key.error().message, "no random source");
}

}  // namespace
}  // namespace marovel
