/*
 * Puts the line and its break in one buffer and repeats write only for what an earlier call left
 * over.
 */
#include "base/error_line.h"

#include <unistd.h>

#include <cerrno>

namespace marovel {

void writeLineToStandardError(std::string_view line) {
  std::string text;
  text.reserve(line.size() + 1);
  text += line;
  text += '\n';
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // Any other failure drops the rest of the line.
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
}

}  // namespace marovel
