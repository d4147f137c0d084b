/*
 * Checks the built-in modules: their names and order, their commands, which of them carry a page
 * script or a setup step, and what their commands answer. A fake command listing gives each module
 * two commands derived from its name, so expected texts can be built from the name alone. The last
 * two tests run the same kind of command after and before registration, because registering a
 * module changes what it answers.
 */
#include "bridge/modules/builtin_modules.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/recording_shell_platform.h"

namespace marovel {
namespace {

std::vector<std::string> fakeCommands(std::string_view module) {
  return {std::string(module) + "_one", std::string(module) + "_two"};
}

std::vector<Module> makeModules() {
  // Static, because a local platform would be destroyed on return, before the modules are used.
  static testing::RecordingShellPlatform platform;
  return makeBuiltinModules({fakeCommands, platform, std::make_shared<EventEmitter>(EventViews{}),
                             std::make_shared<WindowRequests>()});
}

TEST(BuiltinModules, EightModulesInRegistrationOrderWithTheirCommands) {
  const auto modules = makeModules();
  const std::vector<std::string> expected = {"path", "event",     "window", "webview",
                                             "app",  "resources", "image",  "menu"};
  // Stops on a mismatch, since the loop indexes both lists by the same position.
  ASSERT_EQ(modules.size(), expected.size());
  for (std::size_t i = 0; i < modules.size(); ++i) {
    SCOPED_TRACE(expected[i]);
    EXPECT_EQ(modules[i].name, expected[i]);
    EXPECT_EQ(modules[i].commands, fakeCommands(expected[i]));
  }
}

TEST(BuiltinModules, OnlyPathEventAndWindowHavePageScriptsAndOnlyPathAppMenuASetup) {
  for (const auto& module : makeModules()) {
    SCOPED_TRACE(module.name);
    const bool script = module.name == "path" || module.name == "event" || module.name == "window";
    const bool setup = module.name == "path" || module.name == "app" || module.name == "menu";
    EXPECT_EQ(module.pageScript.has_value(), script);
    EXPECT_EQ(static_cast<bool>(module.setup), setup);
  }
}

// The responder writes into a local variable by reference, so this suits only commands that answer
// before run returns. An empty result means that no answer came.
std::optional<InvokeResponse> runCommand(const Module& module, const std::string& command) {
  std::optional<InvokeResponse> answer;
  module.run(CommandCall{
      command, nlohmann::json::object(), {}, "main", "main", InvokeResponder([&](InvokeResponse r) {
        answer = std::move(r);
      })});
  return answer;
}

TEST(BuiltinModules, CommandsThisBuildDoesNotRunFailSayingSo) {
  ModuleRegistry registry;
  for (auto& module : makeModules()) {
    // Registering also performs the setup step, so path, app and menu no longer answer that they
    // have not been set up.
    ASSERT_TRUE(registry.registerModule(std::move(module), {}).ok());
  }
  for (const auto& module : registry.modules()) {
    SCOPED_TRACE(module.name);
    const auto answer = runCommand(module, module.name + "_one");
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(std::holds_alternative<InvokeFailure>(*answer));
    EXPECT_EQ(std::get<InvokeFailure>(*answer).value, "command plugin:" + module.name + "|" +
                                                          module.name +
                                                          "_one is not available in this build");
  }
}

TEST(BuiltinModules, ModulesWithASetupStepRefuseCommandsBeforeIt) {
  for (const auto& module : makeModules()) {
    if (!module.setup) continue;
    SCOPED_TRACE(module.name);
    const auto answer = runCommand(module, module.name + "_one");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(std::get<InvokeFailure>(*answer).value,
              "module " + module.name + " has not been set up");
  }
}

}  // namespace
}  // namespace marovel
