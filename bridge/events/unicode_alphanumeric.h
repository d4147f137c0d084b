#pragma once

namespace marovel {

// Whether the code point is a letter or a digit of any script: Unicode's Alphabetic property,
// or a numeric general category (decimal digits, letter numerals, other numerals).
bool isUnicodeAlphanumeric(char32_t codePoint);

}  // namespace marovel
