/*
 * Builds small pieces of JavaScript as text, for running page callbacks, writing bytes as literals
 * and logging errors.
 */
#include "bridge/page_scripts/callback_expressions.h"

#include "bridge/wire/json_text.h"

namespace marovel {

std::string runCallbackCall(std::uint32_t id, std::string_view valueExpression) {
  std::string call = "window.__SHELL_INTERNALS__.runCallback(";
  call += std::to_string(id);
  call += ", ";
  call += valueExpression;
  call += ')';
  return call;
}

std::string byteArrayLiteral(std::string_view bytes) {
  std::string array = "[";
  // A byte needs at most three digits and a comma, plus two brackets overall: three bytes reserve
  // 14 characters, and [0,255,10] uses 10.
  array.reserve(bytes.size() * 4 + 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) array += ',';
    // Without the cast, byte 255 would print as -1 where char is signed.
    array += std::to_string(static_cast<unsigned char>(bytes[i]));
  }
  array += ']';
  return array;
}

std::string arrayBufferExpression(std::string_view bytes) {
  return "new Uint8Array(" + byteArrayLiteral(bytes) + ").buffer";
}

std::string consoleErrorScript(std::string_view message) {
  return "console.error(" + jsonText(std::string(message)) + ")";
}

}  // namespace marovel
