#include "app/fatal_stop.h"

#include <cstdlib>

#include "app/process_end.h"
#include "app/thread_names.h"
#include "base/error_line.h"

namespace marovel {

std::string fatalStopLine(std::string_view threadName, std::string_view text) {
  std::string line(threadName);
  line += ": ";
  for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
  return line;
}

void fatalStop(std::string_view text) {
  // The writer buffers nothing and takes no lock, so the line is out before the process ends.
  writeLineToStandardError(fatalStopLine(currentThreadName(), text));
  endProcessAtOnce(kFatalStopStatus);
}

void settingsLostStop(std::string_view settingsThreadName) {
  writeLineToStandardError("thread '" + std::string(settingsThreadName) +
                           "' panicked: the generated settings context panicked during creation");
  std::_Exit(kSettingsLostStatus);
}

}  // namespace marovel
