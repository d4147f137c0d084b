/*
 * Checks how the registry keeps modules in order, replaces one of the same name, and runs their
 * setup. registerModule runs the setup with the configuration filed under the module's name and
 * keeps the module only if that succeeds. initialiseAll may then be called repeatedly without
 * running a setup again.
 */
#include "bridge/modules/module_registry.h"

#include <gtest/gtest.h>

namespace marovel {
namespace {

Module countingModule(const std::string& name, int& setupRuns) {
  Module module;
  module.name = name;
  // The counter is held by reference, so it has to outlive any call of the setup.
  module.setup = [&setupRuns](const nlohmann::json&) -> Result<void> {
    ++setupRuns;
    return success();
  };
  return module;
}

TEST(ModuleRegistry, KeepsRegistrationOrder) {
  ModuleRegistry registry;
  for (const char* name : {"path", "event", "window"}) {
    ASSERT_TRUE(registry.registerModule(Module{name, {}, {}, {}, {}, {}}, {}).ok());
  }
  EXPECT_EQ(registry.names(), (std::vector<std::string>{"path", "event", "window"}));
}

TEST(ModuleRegistry, ReRegisteringANameLeavesOnlyTheNewModuleAtTheEnd) {
  ModuleRegistry registry;
  ASSERT_TRUE(registry.registerModule(Module{"path", {"old"}, {}, {}, {}, {}}, {}).ok());
  ASSERT_TRUE(registry.registerModule(Module{"event", {}, {}, {}, {}, {}}, {}).ok());
  ASSERT_TRUE(registry.registerModule(Module{"path", {"new"}, {}, {}, {}, {}}, {}).ok());
  // The new module does not take over the old one's place: "path" was first and now comes after
  // "event".
  EXPECT_EQ(registry.names(), (std::vector<std::string>{"event", "path"}));
  EXPECT_TRUE(registry.find("path")->knows("new"));
  EXPECT_FALSE(registry.find("path")->knows("old"));
}

TEST(ModuleRegistry, SetupRunsOnceThoughModulesAreInitialisedAgain) {
  ModuleRegistry registry;
  int pathRuns = 0, appRuns = 0;
  ASSERT_TRUE(registry.registerModule(countingModule("path", pathRuns), {}).ok());
  ASSERT_TRUE(registry.registerModule(countingModule("app", appRuns), {}).ok());
  ASSERT_TRUE(registry.initialiseAll({}).ok());
  ASSERT_TRUE(registry.initialiseAll({}).ok());
  // One registration and two calls of initialiseAll still make a single run.
  EXPECT_EQ(pathRuns, 1);
  EXPECT_EQ(appRuns, 1);
}

TEST(ModuleRegistry, SetupReceivesItsConfigurationOrNull) {
  ModuleRegistry registry;
  // Both start as "unset" so that a setup that never ran can be told from one that was given null.
  nlohmann::json seenByMenu = "unset", seenByApp = "unset";
  Module menu{"menu",
              {},
              {},
              [&](const nlohmann::json& c) -> Result<void> {
                seenByMenu = c;
                return success();
              },
              {},
              {}};
  Module app{"app",
             {},
             {},
             [&](const nlohmann::json& c) -> Result<void> {
               seenByApp = c;
               return success();
             },
             {},
             {}};
  // Only "menu" has an entry, so "app" is given null rather than being refused.
  const ModuleConfigs configs{{"menu", nlohmann::json{{"k", 1}}}};
  ASSERT_TRUE(registry.registerModule(std::move(menu), configs).ok());
  ASSERT_TRUE(registry.registerModule(std::move(app), configs).ok());
  EXPECT_EQ(seenByMenu, (nlohmann::json{{"k", 1}}));
  EXPECT_TRUE(seenByApp.is_null());
}

TEST(ModuleRegistry, FailingSetupNamesTheModuleAndRegistersNothing) {
  ModuleRegistry registry;
  Module broken{"menu", {},
                {},     [](const nlohmann::json&) -> Result<void> {
                  return Error{"no menu bar"}; },
                {},     {}};
  auto result = registry.registerModule(std::move(broken), {});
  ASSERT_FALSE(result.ok());
  // The registry puts the module's name before the setup's own message, which does not say where
  // it came from.
  EXPECT_EQ(result.error().message, "module menu: no menu bar");
  EXPECT_TRUE(registry.names().empty());
}

}  // namespace
}  // namespace marovel
