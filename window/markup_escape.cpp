/*
 * Builds the escaped copy in one pass over the input, so the ampersand of an entity just written
 * is not escaped again.
 */
#include "window/markup_escape.h"

namespace marovel {

std::string escapeMarkup(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size() + 16);
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      default:
        // Bytes of multi-byte UTF-8 characters pass unchanged.
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace marovel
