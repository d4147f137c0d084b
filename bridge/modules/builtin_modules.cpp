/*
 * Assembles the list of built-in modules. Event and window come from their own factories; the
 * others are made by makeModule, whose `run` answers each call with a failure, and carry the
 * command list looked up by name. Modules that need setup share one state object between their
 * `setup` and `run`, and a call before setup gets a different failure from one after it.
 */
#include "bridge/modules/builtin_modules.h"

#include <atomic>
#include <memory>

#include "bridge/modules/event_module.h"
#include "bridge/modules/window_module.h"
#include "bridge/page_scripts/script_assembly.h"

namespace marovel {
namespace {

enum class NeedsSetup { No, Yes };

// What the setup step prepares: the module's configuration, read once and kept for its
// commands. Commands refuse to run before it exists.
struct ModuleState {
  // Set after `config` is stored, so a thread that reads true also sees the finished
  // configuration.
  std::atomic<bool> prepared{false};
  nlohmann::json config;
};

std::string notAvailable(const std::string& module, const std::string& command) {
  return "command plugin:" + module + "|" + command + " is not available in this build";
}

Module makeModule(const std::string& name, const CommandListLookup& commandsOf,
                  std::optional<std::string> pageScript, NeedsSetup needsSetup) {
  Module module;
  module.name = name;
  module.commands = commandsOf(name);
  module.pageScript = std::move(pageScript);
  if (needsSetup == NeedsSetup::No) {
    module.run = [name](CommandCall call) {
      call.responder.fail(notAvailable(name, call.command));
    };
    return module;
  }
  // Both lambdas hold the shared pointer, so the state lives as long as either of them, past the
  // end of this function.
  auto state = std::make_shared<ModuleState>();
  module.setup = [state](const nlohmann::json& config) -> Result<void> {
    state->config = config;
    state->prepared = true;
    return success();
  };
  // Example: `popup` on `menu` fails with `module menu has not been set up` before setup, and with
  // `command plugin:menu|popup is not available in this build` after it.
  module.run = [name, state](CommandCall call) {
    if (!state->prepared) {
      call.responder.fail("module " + name + " has not been set up");
      return;
    }
    call.responder.fail(notAvailable(name, call.command));
  };
  return module;
}

}  // namespace

std::vector<Module> makeBuiltinModules(const BuiltinModuleParts& parts) {
  const CommandListLookup& commandsOf = parts.commandsOf;
  std::vector<Module> modules;
  modules.push_back(makeModule("path", commandsOf, renderPathModuleScript(), NeedsSetup::Yes));
  modules.push_back(makeEventModule(commandsOf("event"), eventModuleScript(), parts.events));
  modules.push_back(
      makeWindowModule(commandsOf("window"), windowModuleScript(), parts.platform, parts.windows));
  modules.push_back(makeModule("webview", commandsOf, std::nullopt, NeedsSetup::No));
  modules.push_back(makeModule("app", commandsOf, std::nullopt, NeedsSetup::Yes));
  modules.push_back(makeModule("resources", commandsOf, std::nullopt, NeedsSetup::No));
  modules.push_back(makeModule("image", commandsOf, std::nullopt, NeedsSetup::No));
  modules.push_back(makeModule("menu", commandsOf, std::nullopt, NeedsSetup::Yes));
  return modules;
}

}  // namespace marovel
