/*
 * Accepts an event name by decoding its UTF-8 one code point at a time and testing each one. The
 * argument reader checks type and length first and scans afterwards, and the first step that fails
 * supplies the error. Decoding stops at the first bad sequence or character.
 */
#include "bridge/events/event_name.h"

#include <optional>

#include "bridge/events/unicode_alphanumeric.h"
#include "bridge/wire/command_arguments.h"

namespace marovel {
namespace {

// Decodes the code point at `at` and moves past it; nullopt for anything but well-formed UTF-8
// (overlong forms, surrogates and values above U+10FFFF included).
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    // smallest is the least code point that needs this length. C3 A9 gives (0x03 << 6) | 0x29 =
    // 0xE9 and passes; C1 81 gives 0x41, below 0x80, and is refused.
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  at += length;
  return value;
}

bool isNameCharacter(char32_t c) {
  // Quotes and backslashes fail here, which lets the delivery scripts put a name between single
  // quotes unescaped.
  return c == '-' || c == '/' || c == ':' || c == '_' || isUnicodeAlphanumeric(c);
}

}  // namespace

bool isValidEventName(std::string_view name) {
  for (std::size_t at = 0; at < name.size();) {
    const auto c = nextCodePoint(name, at);
    if (!c || !isNameCharacter(*c)) return false;
  }
  return true;
}

Result<std::string> readEventNameArgument(const nlohmann::json& value) {
  auto name = readStringArgument(value, kMaxEventNameBytes);
  if (!name) return name;
  if (!isValidEventName(*name)) return Error{std::string(kInvalidEventNameReason)};
  return name;
}

}  // namespace marovel
