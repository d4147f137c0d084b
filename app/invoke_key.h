#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"

namespace marovel {

inline constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// Z85 (ZeroMQ RFC 32): each 4-byte group, read big-endian, becomes five base-85 digits, most
// significant first. The input length must be a multiple of 4.
Result<std::string> encodeZ85(std::span<const std::uint8_t> bytes);

// The per-run invoke key: 16 bytes from the kernel's random source, Z85-encoded (20 characters).
Result<std::string> makeInvokeKey();

}  // namespace marovel
