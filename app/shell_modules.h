#pragma once

#include "app/application.h"
#include "base/result.h"
#include "base/shell_platform.h"

namespace marovel {

// Registers the shell's nine modules in their order: path, event, window, webview, app,
// resources, image, menu, then the channel module over a data queue kept in shared state.
// The event emitter and the window requests the modules serve are kept in shared state too,
// and the application's close hold-back asks the emitter. Stops at the first module whose
// setup fails. The platform must outlive the application.
Result<void> registerShellModules(Application& app, ShellPlatform& platform);

}  // namespace marovel
