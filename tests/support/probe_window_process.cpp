#include "tests/support/probe_window_process.h"

#include <utility>

namespace marovel::e2e {

Result<std::unique_ptr<ChildProcess>> startProbeWindow(const std::string& display,
                                                       std::vector<std::string> args) {
  return startProbeWindowWith({"DISPLAY=" + display}, std::move(args));
}

Result<std::unique_ptr<ChildProcess>> startProbeWindowWith(
    const std::vector<std::string>& displayEnvironment, std::vector<std::string> args) {
  SpawnOptions options;
  options.args = std::move(args);
  // GTK then looks for no accessibility bus, which the private display has none of.
  std::vector<std::string> overrides = displayEnvironment;
  overrides.push_back("NO_AT_BRIDGE=1");
  options.environment = inheritedEnvironment(overrides);
  return ChildProcess::spawn(MAROVEL_PROBE_WINDOW, std::move(options));
}

}  // namespace marovel::e2e
