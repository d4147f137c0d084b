#include "app/fatal_stop.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>

namespace marovel {

std::string fatalStopLine(std::string_view threadName, std::string_view text) {
  std::string line(threadName);
  line += ": ";
  for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  return line;
}

std::string currentThreadName() {
  // The main thread keeps the executable's name in the kernel so process listings stay useful.
  if (gettid() == getpid()) return "main";
  char name[16] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return "unnamed";
  return name;
}

void fatalStop(std::string_view text) {
  const std::string line = fatalStopLine(currentThreadName(), text);
  // write(2) rather than stdio: nothing buffered may be lost, and no locks are taken.
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  std::_Exit(kFatalStopStatus);
}

}  // namespace marovel
