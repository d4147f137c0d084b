#include "base/error_line.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace marovel {

void writeLineToStandardError(std::string_view line) {
  std::string text;
  text.reserve(line.size() + 1);
  text += line;
  text += '\n';
  std::size_t written = 0;
  while (written < text.size()) {
    // Windows' C runtime counts in unsigned int: write in pieces it can take everywhere.
    const auto piece = static_cast<unsigned>(std::min<std::size_t>(text.size() - written, 65536));
    const auto n = ::write(STDERR_FILENO, text.data() + written, piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
}

}  // namespace marovel
