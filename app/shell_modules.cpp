/*
 * Makes the services shared by the shell and its modules, then registers the modules over them.
 * The services come first because the modules are built with them; the caller gets back the same
 * shared pointers, so both sides work on one state. The event emitter reaches views through the
 * functions that eventViews wraps around the platform.
 */
#include "app/shell_modules.h"

#include <memory>

#include "bridge/modules/builtin_modules.h"
#include "bridge/modules/channel_module.h"
#include "bridge/modules/module_commands.h"

namespace marovel {
namespace {

// These functions hold the platform by reference, so it must live for as long as the emitter can
// still call them.
EventViews eventViews(ShellPlatform& platform) {
  return EventViews{
      [&platform](const std::string& viewLabel) { return platform.hasView(viewLabel); },
      [&platform](const std::string& viewLabel, std::string script) -> Result<void> {
        // Handing over only posts the script to the UI thread, which cannot fail; a view that
        // goes before it runs drops it.
        platform.evaluateScript(viewLabel, std::move(script));
        return success();
      },
      [&platform](std::function<void()> task) { platform.postToUiThread(std::move(task)); }};
}

}  // namespace

Result<ShellServices> registerShellModules(Application& app, ShellPlatform& platform) {
  ShellServices services{std::make_shared<EventEmitter>(eventViews(platform)),
                         std::make_shared<WindowRequests>(), std::make_shared<ChannelDataQueue>()};
  const ModuleConfigs& configs = app.settings().moduleSettings;
  const BuiltinModuleParts parts{[](std::string_view name) { return commandsOf(name); }, platform,
                                 services.events, services.windowRequests};
  for (auto& module : makeBuiltinModules(parts)) {
    // Modules registered before a failure stay in the application; nothing here takes them back.
    if (auto registered = app.modules().registerModule(std::move(module), configs); !registered) {
      return registered.error();
    }
  }
  if (auto registered = app.modules().registerModule(makeChannelModule(services.channels), configs);
      !registered) {
    return registered.error();
  }
  return services;
}

}  // namespace marovel
