/*
 * Reads decimal text as an unsigned 32-bit number, or returns nothing.
 */
#include "bridge/wire/decimal_u32.h"

#include <charconv>

namespace marovel {

std::optional<std::uint32_t> parseDecimalU32(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  auto [next, error] = std::from_chars(text.data(), end, value);
  // `next` stops at the first non-digit, so "12a" fails here, as does 4294967296 with a range
  // error. Leading zeros pass: "007" is 7.
  if (error != std::errc{} || next != end) return std::nullopt;
  return value;
}

}  // namespace marovel
