/*
 * Runs parseSemanticVersion over tables of accepted and refused text. Accepted rows compare the
 * whole parsed value, so a piece that lands in the wrong field fails just as a refusal does.
 * Refused rows ask only that the result is not ok and leave the wording of the error free. Build
 * metadata has a test of its own, because its digits may start with zeros where other numeric
 * parts may not.
 */
#include "settings/semantic_version.h"

#include <gtest/gtest.h>

namespace marovel {
namespace {

TEST(SemanticVersion, ParsesValidVersions) {
  struct Case {
    const char* text;
    // Holds the three numbers, then the text after the hyphen, then the text after the plus, both
    // without their separator. Empty text means that the part was absent.
    SemanticVersion expected;
  };
  // Only the first hyphen is a separator: 1.2.3----RC has four, and the other three stay in the
  // pre-release text. 18446744073709551615 is the largest 64-bit unsigned value; the refused list
  // below holds the next number up.
  const Case cases[] = {
      {"0.1.0", {0, 1, 0, "", ""}},
      {"0.0.0", {0, 0, 0, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.0.0-alpha", {1, 0, 0, "alpha", ""}},
      {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
      {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
      {"1.0.0-x.7.z.92", {1, 0, 0, "x.7.z.92", ""}},
      {"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
      {"1.0.0-0A.is.legal", {1, 0, 0, "0A.is.legal", ""}},
      {"1.0.0-alpha+001", {1, 0, 0, "alpha", "001"}},
      {"1.0.0+20130313144700", {1, 0, 0, "", "20130313144700"}},
      {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, "beta", "exp.sha.5114f85"}},
      {"1.0.0+21AF26D3----117B344092BD", {1, 0, 0, "", "21AF26D3----117B344092BD"}},
      {"1.2.3----RC-SNAPSHOT.12.9.1--.12+788", {1, 2, 3, "---RC-SNAPSHOT.12.9.1--.12", "788"}},
      {"1.0.0-rc.1+build.1-2", {1, 0, 0, "rc.1", "build.1-2"}},
      {"18446744073709551615.0.0", {18446744073709551615ULL, 0, 0, "", ""}},
      // Numeric pre-release identifiers are kept as text, so their size is not limited.
      {"1.0.0-99999999999999999999999", {1, 0, 0, "99999999999999999999999", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto version = parseSemanticVersion(c.text);
    // The assertion has to come before the dereference below, which needs a parsed value.
    ASSERT_TRUE(version.ok()) << version.error().message;
    EXPECT_EQ(*version, c.expected);
  }
}

// Nothing is trimmed or repaired: a space on either side, a leading v or an empty identifier
// between dots refuses the whole text. 18446744073709551616 is one more than 64 bits hold, so it
// must be refused and not wrap round to 0.
TEST(SemanticVersion, RejectsTextOutsideTheGrammar) {
  for (const char* text : {"",
                           "1",
                           "1.2",
                           "1.2.3.4",
                           "1.2.",
                           ".1.2",
                           "1..2",
                           "01.1.1",
                           "1.01.1",
                           "1.1.01",
                           "v1.2.3",
                           " 1.2.3",
                           "1.2.3 ",
                           "-1.2.3",
                           "1.2.-3",
                           "+1.2.3",
                           "1.2.3-",
                           "1.2.3+",
                           "1.2.3-+build",
                           "1.2.3-alpha..1",
                           "1.2.3-alpha.",
                           "1.2.3-.alpha",
                           "1.2.3-01",
                           "1.2.3-alpha.01",
                           "1.2.3+build..1",
                           "1.2.3+build.",
                           "1.2.3-alpha_beta",
                           "1.2.3+build+more",
                           "1.2.3-é",
                           "1.2.3+ü",
                           "1.2.31.2.3----RC-SNAPSHOT.12.09.1--..12+788",
                           "18446744073709551616.0.0",
                           "1.99999999999999999999.0",
                           "1.2.3-a b",
                           "a.b.c"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parseSemanticVersion(text).ok());
  }
}

// The zeros must come back as written, since this part is text. The same kind of identifier after
// a hyphen is refused, as in 1.2.3-01.
TEST(SemanticVersion, LeadingZerosAreAllowedInBuildMetadata) {
  auto version = parseSemanticVersion("1.0.0+0001.007");
  ASSERT_TRUE(version.ok());
  EXPECT_EQ(version->buildMetadata, "0001.007");
}

}  // namespace
}  // namespace marovel
