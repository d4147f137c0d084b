#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/shell_platform.h"
#include "bridge/events/event_emitter.h"
#include "bridge/modules/module_registry.h"
#include "bridge/modules/window_requests.h"

namespace marovel {

// Every command of a built-in module, as pages name them after "plugin:<module>|".
using CommandListLookup = std::function<std::vector<std::string>(std::string_view module)>;

// What the built-in modules work with. The platform must outlive the modules.
struct BuiltinModuleParts {
  CommandListLookup commandsOf;
  ShellPlatform& platform;
  std::shared_ptr<EventEmitter> events;
  std::shared_ptr<WindowRequests> windows;
};

// The built-in modules in registration order: path, event, window, webview, app, resources,
// image, menu. They carry their full command lists so the gate and the dispatcher know every
// name. This build runs the event module's four commands and the window module's `close` and
// `destroy`; the shipped grant table lets no page reach even those, and a call to any other
// command that got through is answered with a failure saying so.
std::vector<Module> makeBuiltinModules(const BuiltinModuleParts& parts);

}  // namespace marovel
