#include "hooks/copy_hooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/fatal_stop.h"
#include "app/process_end.h"
#include "app/process_environment.h"
#include "app/startup.h"
#include "hooks/bench_bytes_command.h"
#include "hooks/test_grant_table.h"
#include "tests/support/recording_desktop.h"

namespace marovel {
namespace {

constexpr BuildVariant kVariant{"https://desk.example.com/login", "/nonexistent"};

// Only a start given the test copy's hooks reads the grant file its environment names.
TEST(CopyHooks, OnlyAStartWithTheTestHooksLoadsTheNamedGrantFile) {
  const auto file = std::filesystem::temp_directory_path() / "marovel-unit-grants.json";
  std::ofstream(file) << R"({"allow": {"plugin:event|listen": [{"windows": ["main"]}]}})";
  setEnvironmentVariable(std::string(kTestGrantTableVariable), file.string());
  const StartHooks shipped;  // what the shipped program hands its start

  auto shippedData = permissionDataFor(shipped);
  ASSERT_TRUE(shippedData.ok());
  EXPECT_TRUE((*shippedData)->grants.allow.empty());
  EXPECT_FALSE((*shippedData)->manifests.empty());
  auto granted = permissionDataFor(testCopyHooks());
  ASSERT_TRUE(granted.ok()) << granted.error().message;
  EXPECT_EQ((*granted)->grants.allow.count("plugin:event|listen"), 1u);
  EXPECT_EQ((*granted)->manifests.size(), (*shippedData)->manifests.size());

  std::ofstream(file) << "not json";
  auto broken = permissionDataFor(testCopyHooks());
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().message, "the grant table " + file.string() + " is not JSON");
  removeEnvironmentVariable(std::string(kTestGrantTableVariable));
  std::filesystem::remove(file);
  EXPECT_TRUE((*permissionDataFor(testCopyHooks()))->grants.allow.empty());
}

// A grant file the test copy cannot read stops its start, rather than running with fewer grants
// than the test meant to give.
TEST(CopyHooks, AnUnreadableGrantFileIsAFatalStopOnTheSettingsThread) {
  const auto file = std::filesystem::temp_directory_path() / "marovel-unit-broken-grants.json";
  std::ofstream(file) << "not json";
  setEnvironmentVariable(std::string(kTestGrantTableVariable), file.string());
  testing::RecordingDesktop desktop;
  EXPECT_EXIT(startApplication(kVariant, {}, desktop, testCopyHooks()),
              ::testing::ExitedWithCode(exitCodeAfterEndingAtOnce(kFatalStopStatus)),
              "^settings-ctx: the grant table .*marovel-unit-broken-grants.json is not JSON\n$");
  removeEnvironmentVariable(std::string(kTestGrantTableVariable));
  std::filesystem::remove(file);
}

TEST(CopyHooks, OnlyTheTestCopyLooksForTheEngineWhereTheEnvironmentSays) {
  const std::string variable(kTestWebkitHelperFolderVariable);
  removeEnvironmentVariable(variable);
  EXPECT_FALSE(testCopyHooks().webkitHelperFolder.has_value());
  setEnvironmentVariable(variable, "/tmp/no-engine-here");
  EXPECT_EQ(testCopyHooks().webkitHelperFolder, "/tmp/no-engine-here");
  EXPECT_EQ(benchCopyHooks().webkitHelperFolder, "/tmp/no-engine-here");
  removeEnvironmentVariable(variable);
}

TEST(CopyHooks, OnlyTheBenchCopyAddsItsModuleAfterTheShellsOwn) {
  // The comparison is between ordered vectors, so moving a module fails this test just as adding
  // or removing one does.
  const std::vector<std::string> shellModules{"path",    "event", "window",
                                              "webview", "app",   "resources",
                                              "image",   "menu",  "__SHELL_CHANNEL__"};
  testing::RecordingDesktop desktop;
  auto shipped = startApplication(kVariant, {}, desktop).app;
  EXPECT_EQ(shipped->modules().names(), shellModules);
  auto testCopy = startApplication(kVariant, {}, desktop, testCopyHooks()).app;
  EXPECT_EQ(testCopy->modules().names(), shellModules);

  auto benchCopy = startApplication(kVariant, {}, desktop, benchCopyHooks()).app;
  // Appending to the copy states the rule: the bench module comes last and leaves the order of the
  // others untouched.
  auto withBench = shellModules;
  withBench.push_back(std::string(kBenchModuleName));
  EXPECT_EQ(benchCopy->modules().names(), withBench);
}

}  // namespace
}  // namespace marovel
