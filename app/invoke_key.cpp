/*
 * Makes the invoke key by filling 16 bytes from getrandom and passing them to encodeZ85, which
 * returns five printable characters for every four bytes.
 */
#include "app/invoke_key.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace marovel {

Result<std::string> encodeZ85(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) return Error{"Z85 input length must be a multiple of 4"};
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                          (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    char digits[5];
    // Remainders arrive least significant first, so the digits are filled from the back: 86
    // becomes 0, 0, 0, 1, 1. Five are enough, as 85^5 exceeds 2^32.
    for (int d = 4; d >= 0; --d) {
      digits[d] = kZ85Alphabet[value % 85];
      value /= 85;
    }
    out.append(digits, 5);
  }
  return out;
}

Result<std::string> makeInvokeKey() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  // getrandom may return fewer bytes than asked or be interrupted; keep going until full.
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    // Tested before the cast below, which would turn -1 into a huge count.
    if (got < 0) {
      if (errno == EINTR) continue;
      return Error{std::string("cannot read the system's random source: ") + std::strerror(errno)};
    }
    filled += static_cast<std::size_t>(got);
  }
  return encodeZ85(bytes);
}

}  // namespace marovel
