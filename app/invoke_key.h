#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "base/result.h"

namespace marovel {

inline constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// Z85 (ZeroMQ RFC 32): each 4-byte group, read big-endian, becomes five base-85 digits, most
// significant first. The input length must be a multiple of 4.
Result<std::string> encodeZ85(std::span<const std::uint8_t> bytes);

// Fills its bytes from the system's cryptographic random source, or says why it could not.
using RandomFill = std::function<Result<void>(std::span<std::uint8_t>)>;

// The per-run invoke key: 16 bytes from `fill`, Z85-encoded (20 characters).
Result<std::string> makeInvokeKey(const RandomFill& fill);

}  // namespace marovel
