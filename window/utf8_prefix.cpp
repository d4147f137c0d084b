/*
 * Cuts text at a byte limit, stepping back over continuation bytes: "aé" cut to 2 bytes gives "a".
 */
#include "window/utf8_prefix.h"

namespace marovel {

std::string_view utf8Prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace marovel
