#pragma once

#include "app/application.h"
#include "base/result.h"

namespace marovel {

// Registers the shell's nine modules in their order: path, event, window, webview, app,
// resources, image, menu, then the channel module over a data queue kept in shared state.
// Stops at the first module whose setup fails.
Result<void> registerShellModules(Application& app);

}  // namespace marovel
