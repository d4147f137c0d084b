#pragma once

#include <string>
#include <vector>

#include "app/build_variant.h"
#include "app/desktop_backend.h"

namespace marovel {

// The main sequence: invoke key, invoke script, settings on their own thread, the application
// object, the event loop, the modules, then the loop. Returns the loop's exit status; every
// start-up failure is a fatal stop and does not return.
int runMainSequence(const BuildVariant& variant, std::vector<std::string> arguments,
                    DesktopBackend& desktop);

}  // namespace marovel
