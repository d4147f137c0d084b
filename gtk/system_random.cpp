#include "gtk/system_random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace marovel {

Result<void> fillFromKernelRandom(std::span<std::uint8_t> bytes) {
  std::size_t filled = 0;
  // getrandom may return fewer bytes than asked or be interrupted; keep going until full.
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Error{std::string("cannot read the system's random source: ") + std::strerror(errno)};
    }
    filled += static_cast<std::size_t>(got);
  }
  return success();
}

}  // namespace marovel
