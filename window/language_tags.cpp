#include "window/language_tags.h"

#include <algorithm>

namespace marovel {

std::vector<std::string> languageTagsFromLocaleNames(const std::vector<std::string>& localeNames) {
  std::vector<std::string> tags;
  for (const auto& name : localeNames) {
    std::string tag = name.substr(0, name.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX") continue;
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
  }
  return tags;
}

}  // namespace marovel
