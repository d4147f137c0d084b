#include "bridge/gate/wildcard_pattern.h"

#include <cstddef>
#include <optional>

namespace marovel {
namespace {

constexpr std::size_t kNoMatch = std::string_view::npos;

// The set "[...]" starting at `open`: whether `c` is in it and where the set ends. nullopt when
// no "]" closes it, so the "[" is an ordinary character.
struct SetMatch {
  bool contains = false;
  std::size_t end = 0;
};

std::optional<SetMatch> matchSet(std::string_view pattern, std::size_t open, char c) {
  std::size_t i = open + 1;
  bool negated = false;
  if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
    negated = true;
    ++i;
  }
  // "\" takes the next character as it is, inside a set as outside.
  const auto take = [&pattern](std::size_t& at) {
    if (pattern[at] == '\\' && at + 1 < pattern.size()) ++at;
    return static_cast<unsigned char>(pattern[at++]);
  };
  const auto u = static_cast<unsigned char>(c);
  bool contains = false;
  bool first = true;
  while (i < pattern.size()) {
    if (pattern[i] == ']' && !first) return SetMatch{contains != negated, i + 1};
    first = false;
    const unsigned char low = take(i);
    unsigned char high = low;
    if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
      ++i;
      high = take(i);
    }
    if (low <= u && u <= high) contains = true;
  }
  return std::nullopt;
}

// Matches the one-character element at `at` against `c`: the index after the element, or
// kNoMatch. The element is never "*".
std::size_t matchElement(std::string_view pattern, std::size_t at, char c) {
  switch (pattern[at]) {
    case '?':
      return at + 1;
    case '[':
      if (auto set = matchSet(pattern, at, c)) return set->contains ? set->end : kNoMatch;
      return c == '[' ? at + 1 : kNoMatch;
    case '\\':
      if (at + 1 < pattern.size()) return pattern[at + 1] == c ? at + 2 : kNoMatch;
      return c == '\\' ? at + 1 : kNoMatch;
    default:
      return pattern[at] == c ? at + 1 : kNoMatch;
  }
}

}  // namespace

bool wildcardMatches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  // The latest "*": where the pattern goes on after it and where its run of text ends so far.
  std::size_t starNext = kNoMatch;
  std::size_t starText = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starNext = ++p;
      starText = t;
      continue;
    }
    if (p < pattern.size()) {
      if (const std::size_t next = matchElement(pattern, p, text[t]); next != kNoMatch) {
        p = next;
        ++t;
        continue;
      }
    }
    // One character more for the latest star, then the rest of the pattern again.
    if (starNext == kNoMatch) return false;
    p = starNext;
    t = ++starText;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace marovel
