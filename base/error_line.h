#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace marovel {

// Receives one line of text for standard error, without its line break. Parts that report
// take one, so tests can read what they would have written.
using ErrorLineSink = std::function<void(const std::string& line)>;

// Writes `line` and its line break to standard error with write(2), as one piece where the
// system allows: nothing waits in a buffer, so a process that ends at once after it loses
// nothing, and no stdio lock is taken, so a thread that stops the process may call it. Every
// line the shell itself writes to standard error goes through here.
void writeLineToStandardError(std::string_view line);

}  // namespace marovel
