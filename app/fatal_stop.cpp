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

namespace {

// write(2) rather than stdio: nothing buffered may be lost, and no locks are taken.
void writeToStandardError(const std::string& line) {
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
}

}  // namespace

void fatalStop(std::string_view text) {
  writeToStandardError(fatalStopLine(currentThreadName(), text));
  std::_Exit(kFatalStopStatus);
}

void settingsLostStop(std::string_view settingsThreadName) {
  writeToStandardError("thread '" + std::string(settingsThreadName) +
                       "' panicked: the generated settings context panicked during creation\n");
  std::_Exit(kSettingsLostStatus);
}

}  // namespace marovel
