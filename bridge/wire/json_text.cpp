#include "bridge/wire/json_text.h"

#include "base/utf8.h"

namespace marovel {
namespace {

bool needsEscape(char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; }

void appendEscaped(std::string& out, char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '"':
      out.append("\\\"");
      break;
    case '\\':
      out.append("\\\\");
      break;
    case '\b':
      out.append("\\b");
      break;
    case '\f':
      out.append("\\f");
      break;
    case '\n':
      out.append("\\n");
      break;
    case '\r':
      out.append("\\r");
      break;
    case '\t':
      out.append("\\t");
      break;
    default:
      out.append("\\u00");
      out.push_back(kHex[(c >> 4) & 0xF]);
      out.push_back(kHex[c & 0xF]);
  }
}

}  // namespace

// Copies the text between escapes in one piece: a message has few or none.
void appendJsonString(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out.push_back('"');
  std::size_t plainStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!needsEscape(text[i])) continue;
    out.append(text.substr(plainStart, i - plainStart));
    appendEscaped(out, text[i]);
    plainStart = i + 1;
  }
  out.append(text.substr(plainStart));
  out.push_back('"');
}

std::string jsonText(const nlohmann::json& value) {
  // Most answers are one message. Quoting it here skips the library serializer's set-up, which
  // costs more than the text itself; the result is the same, byte for byte.
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (isUtf8(text)) {
      std::string quoted;
      appendJsonString(quoted, text);
      return quoted;
    }
  }
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace marovel
