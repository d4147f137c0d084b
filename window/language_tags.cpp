#include "window/language_tags.h"

#include <algorithm>

namespace marovel {
namespace {

bool isAsciiAlphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A language tag is subtags of one to eight letters or digits joined by hyphens, the first of
// them letters only (RFC 5646's shape, without its registry).
bool looksLikeLanguageTag(std::string_view tag) {
  std::size_t subtagLength = 0;
  bool first = true;
  for (char c : tag) {
    if (c == '-') {
      if (subtagLength == 0) return false;
      subtagLength = 0;
      first = false;
      continue;
    }
    if (!isAsciiAlphanumeric(c) || (first && (c >= '0' && c <= '9'))) return false;
    if (++subtagLength > 8) return false;
  }
  return subtagLength > 0;
}

}  // namespace

std::vector<std::string> languageTagsFromLocaleNames(const std::vector<std::string>& localeNames) {
  std::vector<std::string> tags;
  for (const auto& name : localeNames) {
    std::string tag = name.substr(0, name.find_first_of(".@"));
    if (tag == "C" || tag == "POSIX") continue;
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (!looksLikeLanguageTag(tag)) continue;
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
  }
  if (tags.empty()) tags.emplace_back(kFallbackLanguageTag);
  return tags;
}

std::vector<std::string> spellingLanguagesFromLanguageTags(const std::vector<std::string>& tags) {
  std::vector<std::string> languages;
  for (std::string language : tags) {
    std::replace(language.begin(), language.end(), '-', '_');
    languages.push_back(std::move(language));
  }
  return languages;
}

}  // namespace marovel
