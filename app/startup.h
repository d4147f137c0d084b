#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/build_variant.h"
#include "app/desktop_backend.h"
#include "app/shell_modules.h"
#include "app/start_hooks.h"
#include "base/error_line.h"

namespace marovel {

// The first step of a start: claims the user's one desk. True when another process of the user
// runs it and has presented its window, so this start has nothing left to do. A claim that
// cannot be made safely is reported through `log`, and the start goes on without it.
bool handOverToRunningDesk(DesktopBackend& desktop, const ErrorLineSink& log);

// The main sequence up to the loop: remote inspection closed, invoke key, invoke script,
// settings on their own thread, the application object, the event loop, the nine modules and
// any the hooks add, initialisation and the main thread recorded. Every failure is a fatal
// stop.
struct StartedApplication {
  std::unique_ptr<Application> app;
  ShellServices services;
};
StartedApplication startApplication(const BuildVariant& variant, std::vector<std::string> arguments,
                                    DesktopBackend& desktop, const StartHooks& hooks = {});

// The whole main sequence: the claim of the desk (a second start ends here with status 0),
// invoke key, invoke script, settings on their own thread, the application
// object, the event loop, the modules, then the loop. When the loop ends, standard output is
// flushed and the process ends with the loop's status; the application object is not torn
// down first. Every start-up failure is a fatal stop.
[[noreturn]] void runMainSequence(const BuildVariant& variant, std::vector<std::string> arguments,
                                  DesktopBackend& desktop, const StartHooks& hooks = {});

}  // namespace marovel
