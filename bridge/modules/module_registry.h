#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "bridge/wire/invoke_types.h"
#include "settings/module_configs.h"

namespace marovel {

// A built-in command module.
struct Module {
  std::string name;
  // Every command the module knows, as pages name them after "plugin:<name>|".
  std::vector<std::string> commands;
  // Placed in every page, in registration order, each wrapped in its own function.
  std::optional<std::string> pageScript;
  // Prepares the module's own state; runs at most once per module however often the
  // registry initialises it. Receives the module's configuration (null when none).
  std::function<Result<void>(const nlohmann::json& config)> setup;
  // Runs a command the module knows. Called only for names in `commands`.
  std::function<void(CommandCall call)> run;
  // Told when the event loop ends, before the process exits.
  std::function<void()> onExit;

  bool knows(std::string_view command) const;
};

// The ordered list of modules. Registering a name that is present replaces the old module,
// which leaves the registry, and puts the new one at the end.
class ModuleRegistry {
 public:
  // Looks up the module's configuration, runs its setup step if it has not run yet, then
  // appends it. A failing setup step leaves the registry unchanged.
  Result<void> registerModule(Module module, const ModuleConfigs& configs);
  // Runs every setup step that has not run yet, in registry order.
  Result<void> initialiseAll(const ModuleConfigs& configs);

  const Module* find(std::string_view name) const;
  std::vector<std::string> names() const;
  const std::vector<Module>& modules() const { return modules_; }

 private:
  std::vector<Module> modules_;
  std::vector<bool> setupRan_;  // parallel to modules_
};

}  // namespace marovel
