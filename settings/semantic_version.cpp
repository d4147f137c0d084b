#include "settings/semantic_version.h"

#include <limits>
#include <optional>

namespace marovel {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isIdentifierChar(char c) {
  return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool allDigits(std::string_view text) {
  for (char c : text) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// A numeric identifier: "0", or digits without a leading zero, that fits 64 bits.
std::optional<std::uint64_t> parseNumber(std::string_view text) {
  if (text.empty() || !allDigits(text) || (text.size() > 1 && text.front() == '0')) {
    return std::nullopt;
  }
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Splits `text` at dots and checks each piece with `valid`; an empty piece is never valid.
template <typename Valid>
bool allIdentifiersValid(std::string_view text, Valid valid) {
  while (true) {
    const auto dot = text.find('.');
    const auto identifier = text.substr(0, dot);
    if (identifier.empty() || !valid(identifier)) return false;
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

bool validBuildIdentifier(std::string_view identifier) {
  for (char c : identifier) {
    if (!isIdentifierChar(c)) return false;
  }
  return true;
}

// Like a build identifier, except that an all-digit identifier is a number and may not have a
// leading zero (its size is not limited: it is compared as text of digits, never converted).
bool validPreReleaseIdentifier(std::string_view identifier) {
  if (!validBuildIdentifier(identifier)) return false;
  return !allDigits(identifier) || identifier.size() == 1 || identifier.front() != '0';
}

Error invalid(std::string_view text, std::string_view why) {
  return Error{"invalid semantic version \"" + std::string(text) + "\": " + std::string(why)};
}

}  // namespace

Result<SemanticVersion> parseSemanticVersion(std::string_view text) {
  std::string_view rest = text;
  SemanticVersion version;

  // The build part may contain hyphens, so it is cut off before looking for the pre-release.
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    const auto build = rest.substr(plus + 1);
    if (!allIdentifiersValid(build, validBuildIdentifier)) {
      return invalid(text, "bad build metadata");
    }
    version.buildMetadata = std::string(build);
    rest = rest.substr(0, plus);
  }
  if (const auto hyphen = rest.find('-'); hyphen != std::string_view::npos) {
    const auto preRelease = rest.substr(hyphen + 1);
    if (!allIdentifiersValid(preRelease, validPreReleaseIdentifier)) {
      return invalid(text, "bad pre-release");
    }
    version.preRelease = std::string(preRelease);
    rest = rest.substr(0, hyphen);
  }

  std::uint64_t* const parts[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto dot = rest.find('.');
    const bool last = i == 2;
    if ((dot == std::string_view::npos) != last) {
      return invalid(text, "expected major.minor.patch");
    }
    const auto number = parseNumber(rest.substr(0, dot));
    if (!number) return invalid(text, "bad version number");
    *parts[i] = *number;
    if (!last) rest.remove_prefix(dot + 1);
  }
  return version;
}

}  // namespace marovel
