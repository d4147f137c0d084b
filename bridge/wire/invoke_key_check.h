#pragma once

#include <string>
#include <string_view>

namespace marovel {

// Compares without an early exit, so the time taken says nothing about how much of a guessed
// key was right.
bool invokeKeysMatch(std::string_view expected, std::string_view received);

// The standard-error line for a call whose key did not match. The process's key is never
// written out, not even inside a received text that contains it; the received text is
// cut short and stripped of control characters so a page cannot forge log lines.
std::string invokeKeyMismatchLine(std::string_view expected, std::string_view received);

}  // namespace marovel
