/*
 * Keeps modules in registration order beside a parallel record of whose setup has run.
 * Registration runs setup before it touches the list, initialiseAll skips the entries already
 * marked, and lookups scan by name. Both vectors must change together, because index i in one
 * describes index i in the other.
 */
#include "bridge/modules/module_registry.h"

#include <algorithm>

namespace marovel {
namespace {

const nlohmann::json& configFor(const std::string& name, const ModuleConfigs& configs) {
  // Static, so the reference returned for an unconfigured module outlives the call.
  static const nlohmann::json kNull;
  auto it = configs.find(name);
  return it == configs.end() ? kNull : it->second;
}

Result<void> runSetup(const Module& module, const ModuleConfigs& configs) {
  if (!module.setup) return success();
  auto result = module.setup(configFor(module.name, configs));
  if (!result) return Error{"module " + module.name + ": " + result.error().message};
  return success();
}

}  // namespace

bool Module::knows(std::string_view command) const {
  return std::find(commands.begin(), commands.end(), command) != commands.end();
}

Result<void> ModuleRegistry::registerModule(Module module, const ModuleConfigs& configs) {
  // Setup comes first so that a failure returns while an older module of the same name is still in
  // place.
  if (auto setup = runSetup(module, configs); !setup) return setup;
  for (std::size_t i = 0; i < modules_.size(); ++i) {
    if (modules_[i].name == module.name) {
      modules_.erase(modules_.begin() + static_cast<std::ptrdiff_t>(i));
      setupRan_.erase(setupRan_.begin() + static_cast<std::ptrdiff_t>(i));
      // Names are unique in the list, so one match is enough. Re-registering a in [a, b] gives [b,
      // a].
      break;
    }
  }
  modules_.push_back(std::move(module));
  setupRan_.push_back(true);
  return success();
}

Result<void> ModuleRegistry::initialiseAll(const ModuleConfigs& configs) {
  for (std::size_t i = 0; i < modules_.size(); ++i) {
    if (setupRan_[i]) continue;
    if (auto setup = runSetup(modules_[i], configs); !setup) return setup;
    setupRan_[i] = true;
  }
  return success();
}

// The pointer refers into the vector and may dangle after the next registerModule.
const Module* ModuleRegistry::find(std::string_view name) const {
  for (const auto& module : modules_) {
    if (module.name == name) return &module;
  }
  return nullptr;
}

std::vector<std::string> ModuleRegistry::names() const {
  std::vector<std::string> result;
  for (const auto& module : modules_) result.push_back(module.name);
  return result;
}

}  // namespace marovel
