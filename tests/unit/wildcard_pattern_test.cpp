/*
 * Checks wildcardMatches against a table of pattern and text pairs, then against patterns with
 * many stars on a long text, where the way of searching decides how long a call takes.
 */
#include "bridge/gate/wildcard_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace marovel {
namespace {

// The pattern has to cover the whole text: "a*" refuses "ba". A star may take nothing and also
// runs across slashes and question marks, while "?" takes exactly one character, so "m?in" refuses
// "min". An unclosed "[ab" and a trailing backslash stand for themselves.
TEST(WildcardPattern, MatchesAsGrantTablesWriteThem) {
  const struct {
    const char* pattern;
    const char* text;
    bool matches;
  } cases[] = {
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*", "https://desk.example/a/b?c", true},
      {"https://*.example.com/*", "https://desk.example.com/login", true},
      {"https://*.example.com/*", "https://example.com/login", false},
      {"https://*.example.com/*", "https://desk.example.com.evil/x", false},
      {"https://*.example.com/*", "https://evil/?https://a.example.com/", true},
      {"side-*", "side-", true},
      {"side-*", "side", false},
      {"m?in", "main", true},
      {"m?in", "min", false},
      {"*a*b", "aaaab", true},
      {"*a*b", "aaaa", false},
      {"a*", "ba", false},
      {"[mw]ain", "wain", true},
      {"[!mw]ain", "main", false},
      {"[^mw]ain", "rain", true},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[]]", "]", true},
      {"[!]]", "a", true},
      {"[a\\-z]", "-", true},
      {"[a\\-z]", "b", false},
      {"[a-]", "-", true},
      {"[ab", "[ab", true},
      {"[ab", "a", false},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"a\\", "a\\", true},
      {"*\\?", "why?", true},
      {"*\\?", "why", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    EXPECT_EQ(wildcardMatches(c.pattern, c.text), c.matches);
  }
}

// A matcher that backtracks into every star takes exponential time on this; one that revisits
// only the latest star ends at once.
TEST(WildcardPattern, ManyStarsAgainstALongMissDoNotBacktrackWithoutEnd) {
  // The pattern ending in "b" can't match a text of 20000 "a", so the matcher has to exhaust its
  // search; without the "b" the last star takes the rest.
  const std::string text(20000, 'a');
  EXPECT_FALSE(wildcardMatches("*a*a*a*a*a*a*a*a*a*a*a*a*b", text));
  EXPECT_TRUE(wildcardMatches("*a*a*a*a*a*a*a*a*a*a*a*a*", text));
}

}  // namespace
}  // namespace marovel
