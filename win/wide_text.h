#pragma once

#include <string>
#include <string_view>

namespace marovel {

// UTF-8 (the core's text) and UTF-16 (the system's). Ill-formed input becomes U+FFFD.
std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

}  // namespace marovel
