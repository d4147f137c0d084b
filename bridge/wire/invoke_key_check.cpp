/*
 * Compares a received key with the expected one, and builds the log line for a mismatch.
 */
#include "bridge/wire/invoke_key_check.h"

#include <cstddef>

namespace marovel {
namespace {

constexpr std::size_t kMaxReceivedShown = 64;

}  // namespace

bool invokeKeysMatch(std::string_view expected, std::string_view received) {
  // The length of the received key is the caller's own knowledge; only the contents need hiding.
  unsigned difference = expected.size() == received.size() ? 0U : 1U;
  // The loop length depends on `expected` alone. Missing received bytes count as 0, and the length
  // bit set above stops a short key from matching an expected one that ends in zero bytes.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto theirs = i < received.size() ? static_cast<unsigned char>(received[i]) : 0U;
    difference |= static_cast<unsigned char>(expected[i]) ^ theirs;
  }
  return difference == 0;
}

std::string invokeKeyMismatchLine(std::string_view expected, std::string_view received) {
  constexpr std::string_view kRedacted = "<redacted>";
  const std::string prefix =
      "__SHELL_INVOKE_KEY__ expected " + std::string(kRedacted) + " but received ";
  // Searching for an empty text always succeeds, so without the first test an empty expected key
  // would redact every received one.
  if (!expected.empty() && received.find(expected) != std::string_view::npos) {
    return prefix + std::string(kRedacted);
  }
  std::string shown;
  for (std::size_t i = 0; i < received.size() && i < kMaxReceivedShown; ++i) {
    const auto byte = static_cast<unsigned char>(received[i]);
    shown += byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '?';
  }
  // Exactly 64 bytes are shown whole; the dots appear from 65 on.
  if (received.size() > kMaxReceivedShown) shown += "...";
  return prefix + shown;
}

}  // namespace marovel
