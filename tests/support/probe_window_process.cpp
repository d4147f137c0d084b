#include "tests/support/probe_window_process.h"

#include <utility>

namespace marovel::e2e {

Result<std::unique_ptr<ChildProcess>> startProbeWindow(const std::string& display,
                                                       std::vector<std::string> args) {
  SpawnOptions options;
  options.args = std::move(args);
  // GTK then looks for no accessibility bus, which the private display has none of.
  options.environment = inheritedEnvironment({"DISPLAY=" + display, "NO_AT_BRIDGE=1"});
  return ChildProcess::spawn(MAROVEL_PROBE_WINDOW, std::move(options));
}

}  // namespace marovel::e2e
