/*
 * Draws 16 bytes from the caller's source and spells them as printable text, passing on the
 * source's error if it fails.
 */
#include "app/invoke_key.h"

#include <array>

namespace marovel {

Result<std::string> encodeZ85(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) return Error{"Z85 input length must be a multiple of 4"};
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                          (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    char digits[5];
    // Remainders come lowest digit first, so the group fills from the back: bytes 0, 0, 0, 86 give
    // 86, then digits 0, 0, 0, 1, 1, "00011".
    for (int d = 4; d >= 0; --d) {
      digits[d] = kZ85Alphabet[value % 85];
      value /= 85;
    }
    out.append(digits, 5);
  }
  return out;
}

Result<std::string> makeInvokeKey(const RandomFill& fill) {
  std::array<std::uint8_t, 16> bytes{};
  if (auto filled = fill(bytes); !filled) return filled.error();
  return encodeZ85(bytes);
}

}  // namespace marovel
