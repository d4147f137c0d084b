#include "app/shell_modules.h"

#include <memory>

#include "bridge/builtin_modules.h"
#include "bridge/channel_data_queue.h"
#include "bridge/channel_module.h"
#include "bridge/module_commands.h"

namespace marovel {

Result<void> registerShellModules(Application& app) {
  const ModuleConfigs& configs = app.settings().moduleSettings;
  for (auto& module : makeBuiltinModules([](std::string_view name) { return commandsOf(name); })) {
    if (auto registered = app.modules().registerModule(std::move(module), configs); !registered) {
      return registered;
    }
  }
  auto queue = std::make_shared<ChannelDataQueue>();
  app.sharedState().store(queue);
  return app.modules().registerModule(makeChannelModule(queue), configs);
}

}  // namespace marovel
