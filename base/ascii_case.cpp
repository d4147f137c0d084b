/*
 * Folds and compares text byte by byte, changing A to Z alone, so the bytes of non-ASCII UTF-8
 * characters pass through untouched.
 */
#include "base/ascii_case.h"

#include <algorithm>

namespace marovel {

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), lowerAsciiChar);
  return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return lowerAsciiChar(x) == lowerAsciiChar(y); });
}

}  // namespace marovel
