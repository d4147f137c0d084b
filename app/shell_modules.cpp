#include "app/shell_modules.h"

#include <memory>

#include "app/shell_events.h"
#include "bridge/channels/channel_data_queue.h"
#include "bridge/events/event_emitter.h"
#include "bridge/modules/builtin_modules.h"
#include "bridge/modules/channel_module.h"
#include "bridge/modules/module_commands.h"
#include "bridge/modules/window_requests.h"

namespace marovel {
namespace {

EventViews eventViews(ShellPlatform& platform) {
  return EventViews{
      [&platform](const std::string& viewLabel) { return platform.hasView(viewLabel); },
      [&platform](const std::string& viewLabel, std::string script) -> Result<void> {
        // Handing over only posts the script to the UI thread, which cannot fail; a view that
        // goes before it runs drops it.
        platform.evaluateScript(viewLabel, std::move(script));
        return success();
      }};
}

}  // namespace

Result<void> registerShellModules(Application& app, ShellPlatform& platform) {
  auto events = std::make_shared<EventEmitter>(eventViews(platform));
  auto windows = std::make_shared<WindowRequests>();
  app.sharedState().store(events);
  app.sharedState().store(windows);
  // A page that listens for a window's close request as that window keeps it open.
  app.setCloseHoldBack([events](const std::string& label) {
    return events->pageListensAsWindow(std::string(shell_events::kCloseRequested), label);
  });

  const ModuleConfigs& configs = app.settings().moduleSettings;
  const BuiltinModuleParts parts{[](std::string_view name) { return commandsOf(name); }, platform,
                                 events, windows};
  for (auto& module : makeBuiltinModules(parts)) {
    if (auto registered = app.modules().registerModule(std::move(module), configs); !registered) {
      return registered;
    }
  }
  auto queue = std::make_shared<ChannelDataQueue>();
  app.sharedState().store(queue);
  return app.modules().registerModule(makeChannelModule(queue), configs);
}

}  // namespace marovel
