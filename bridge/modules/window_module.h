#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/shell_platform.h"
#include "bridge/modules/module_registry.h"
#include "bridge/modules/window_requests.h"

namespace marovel {

// The window module. Of its commands this build runs `close` (a close request, which a page
// listening for it holds back) and `destroy` (the window goes at once), each for the window
// named by the optional `label` argument or else the calling page's own. Both are carried out
// on the UI thread after the call returns, never inside the view's own callback. The other
// commands fail saying this build does not run them.
Module makeWindowModule(std::vector<std::string> commands, std::string pageScript,
                        ShellPlatform& platform, std::shared_ptr<WindowRequests> requests);

}  // namespace marovel
