#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/module_registry.h"

namespace marovel {

// Every command of a built-in module, as pages name them after "plugin:<module>|".
using CommandListLookup = std::function<std::vector<std::string>(std::string_view module)>;

// The built-in modules in registration order: path, event, window, webview, app, resources,
// image, menu. They carry their full command lists so the gate and the dispatcher know every
// name, but this build runs none of their commands: the shipped grant table lets no page reach
// them, and a call that got through anyway is answered with a failure saying so.
std::vector<Module> makeBuiltinModules(const CommandListLookup& commandsOf);

}  // namespace marovel
