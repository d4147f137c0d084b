/*
 * Converts text between UTF-8 and UTF-16 in two passes, the first measuring and the second filling
 * a string of that exact size.
 */
#include "win/wide_text.h"

#include <limits>

#include "win/windows_api.h"

namespace marovel {

std::wstring wideFromUtf8(std::string_view text) {
  // The system call counts in int, so longer input gives an empty string, just as empty input
  // does.
  if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return {};
  }
  const int size = static_cast<int>(text.size());
  // With an explicit size no terminator is counted and embedded nulls are kept: "é", two bytes,
  // measures 1.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string utf8FromWide(std::wstring_view text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return {};
  }
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

}  // namespace marovel
