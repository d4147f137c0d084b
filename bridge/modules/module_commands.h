#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace marovel {

// Every command a built-in module knows, as pages name them after "plugin:<module>|", in name
// order. The permission manifests and the module registry both read these lists, so a command
// cannot be known to one and missing from the other. Empty for a name that is no built-in module.
const std::vector<std::string>& commandsOf(std::string_view module);

// The built-in modules that have command lists: app, event, image, menu, path, resources, tray,
// webview, window.
const std::vector<std::string>& builtInModuleNames();

}  // namespace marovel
