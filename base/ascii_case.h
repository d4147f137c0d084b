#pragma once

#include <string>
#include <string_view>

namespace marovel {

// Case folding of the ASCII letters alone, the way protocols compare names. The C library's
// folding follows the process's locale, which the toolkit takes from the user's environment:
// under a Turkish locale it leaves 'I' as it is, so "ORIGIN" would not match "origin".
constexpr char lowerAsciiChar(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerAscii(std::string_view text);

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace marovel
