#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace marovel {

// `window.__SHELL_INTERNALS__.runCallback(<id>, <valueExpression>)`: hands a value to the page
// callback `id`. The expression is inserted as it is; callers make it from JSON or bytes.
std::string runCallbackCall(std::uint32_t id, std::string_view valueExpression);

// The bytes as a JSON array of numbers, "[0,255,10]".
std::string byteArrayLiteral(std::string_view bytes);

// The bytes as an ArrayBuffer, "new Uint8Array([0,255,10]).buffer".
std::string arrayBufferExpression(std::string_view bytes);

// `console.error(<message>)`, the message written as a JSON string literal.
std::string consoleErrorScript(std::string_view message);

}  // namespace marovel
