#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace marovel {

// What the view asks pages in when the user's locale names no language, as a browser falls back
// to the language of its own interface.
inline constexpr std::string_view kFallbackLanguageTag = "en-US";

// Turns POSIX locale names, most preferred first ("en_GB.UTF-8", "en_GB", "en", "C"), into the
// language tags a browser engine takes ("en-GB", "en"). Encodings and modifiers are dropped, the
// "C" and "POSIX" locales and names that are no language tag give nothing, and each tag appears
// once, at its first place. When nothing is left, the one tag is kFallbackLanguageTag.
std::vector<std::string> languageTagsFromLocaleNames(const std::vector<std::string>& localeNames);

// The dictionaries a spell checker looks up for `tags` ("en-GB" -> "en_GB"), in the same order.
std::vector<std::string> spellingLanguagesFromLanguageTags(const std::vector<std::string>& tags);

}  // namespace marovel
