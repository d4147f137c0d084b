#include "window/language_tags.h"

#include <algorithm>

namespace marovel {

std::vector<std::string> languageTagsFromLocales(const std::vector<std::string_view>& locales) {
  std::vector<std::string> tags;
  for (std::string_view locale : locales) {
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") continue;
    std::string tag(locale);
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
  }
  return tags;
}

}  // namespace marovel
