#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "tests/support/child_process.h"

namespace marovel::e2e {

// Starts the probe window (probe_window.cpp), a plain GTK window with the properties `args`
// give it, on `display`: another program's window for the tests to put beside the shell's.
Result<std::unique_ptr<ChildProcess>> startProbeWindow(const std::string& display,
                                                       std::vector<std::string> args);
// The same on whatever display `displayEnvironment` ("NAME=value" entries) names, such as a
// Wayland compositor.
Result<std::unique_ptr<ChildProcess>> startProbeWindowWith(
    const std::vector<std::string>& displayEnvironment, std::vector<std::string> args);

}  // namespace marovel::e2e
