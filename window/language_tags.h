#pragma once

#include <string>
#include <vector>

namespace marovel {

// Turns POSIX locale names, most preferred first ("en_GB.UTF-8", "en_GB", "en", "C"), into the
// language tags a browser engine takes ("en-GB", "en"). Encodings and modifiers are dropped, the
// "C" and "POSIX" locales name no language, and each tag appears once, at its first place.
std::vector<std::string> languageTagsFromLocaleNames(const std::vector<std::string>& localeNames);

}  // namespace marovel
