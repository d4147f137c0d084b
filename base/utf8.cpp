/*
 * Checks UTF-8 one sequence at a time, with 0 as the length of a malformed one.
 */
#include "base/utf8.h"

namespace marovel {

// `pos` must lie inside `text`: the lead byte is read before any length check.
std::size_t utf8SequenceLength(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  std::size_t length = 0;
  // Four lead bytes narrow the second byte's range: E0 and F0 to refuse overlong forms, ED to
  // refuse surrogates, F4 to stay within U+10FFFF. So E0 80 80 fails, as 80 is below A0.
  unsigned minSecond = 0x80, maxSecond = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) minSecond = 0xA0;
    if (lead == 0xED) maxSecond = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) minSecond = 0x90;
    if (lead == 0xF4) maxSecond = 0x8F;
  } else {
    return 0;
  }
  // Must precede the reads below, which would otherwise run past a sequence cut off by the end.
  if (pos + length > text.size()) return 0;
  if (byte(pos + 1) < minSecond || byte(pos + 1) > maxSecond) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) return 0;
  }
  return length;
}

bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    // Most text the bridge checks is ASCII: step over it without the sequence reader.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace marovel
