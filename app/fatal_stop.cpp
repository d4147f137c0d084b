#include "app/fatal_stop.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>

#include "base/error_line.h"

namespace marovel {

std::string fatalStopLine(std::string_view threadName, std::string_view text) {
  std::string line(threadName);
  line += ": ";
  for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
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
  // The writer buffers nothing and takes no lock, so the line is out before the process ends.
  writeLineToStandardError(fatalStopLine(currentThreadName(), text));
  std::_Exit(kFatalStopStatus);
}

void settingsLostStop(std::string_view settingsThreadName) {
  writeLineToStandardError("thread '" + std::string(settingsThreadName) +
                           "' panicked: the generated settings context panicked during creation");
  std::_Exit(kSettingsLostStatus);
}

}  // namespace marovel
