// One desk per user: a second start of the real program hands over to the running one, and a
// start after a first that died or hangs runs normally.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "tests/e2e/app_test.h"
#include "tests/support/probe_window_process.h"

namespace marovel::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

int modeOf(const std::filesystem::path& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return -1;
  return static_cast<int>(status.st_mode & 07777);
}

std::size_t loginPageLoads(StandInService& service) {
  auto requests = service.requests();
  if (!requests) return 0;
  return static_cast<std::size_t>(
      std::count_if(requests->begin(), requests->end(), [](const auto& request) {
        return request["method"] == "GET" && request["target"] == "/login";
      }));
}

class SingleInstanceTest : public AppTest {
 protected:
  std::filesystem::path instanceFolder() { return home().runtimeDir() / kApplicationId; }

  // Starts the program and waits until its window shows the login page, the `loads`th time.
  Result<std::pair<std::unique_ptr<ChildProcess>, WindowId>> startShowingLogin(int loads) {
    auto app = launch();
    if (!app) return app.error();
    auto window = mainWindow(**app);
    if (!window) return window.error();
    if (auto login = service().waitForNthReport("login", loads); !login) {
      return Error{login.error().message + "\n" + diagnostics(**app)};
    }
    return std::make_pair(std::move(app).value(), *window);
  }
};

TEST_F(SingleInstanceTest, ASecondStartBringsTheRunningWindowForwardAndEndsWithZero) {
  auto first = startShowingLogin(1);
  ASSERT_OK(first);
  auto& [app, window] = *first;
  EXPECT_EQ(modeOf(instanceFolder()), 0700);

  // Another program's window is in front.
  auto other = startProbeWindow(display(), {"--title", "Another program"});
  ASSERT_OK(other);
  auto otherWindow = x().waitForToplevelTitled((*other)->pid(), "Another program");
  ASSERT_OK(otherWindow);
  ASSERT_OK(x().activate(*otherWindow));

  auto second = launch();
  ASSERT_OK(second);
  auto status = (*second)->waitForExit(kDefaultWait);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWith(0)) << status->describe() << "\n" << (*second)->standardError();
  EXPECT_THAT((*second)->standardError(), HasSubstr("Marovel Pelto is already running"));

  EXPECT_TRUE(x().waitUntil([&] { return x().activeWindow() == window; }))
      << "the running window was not brought forward";
  EXPECT_EQ(x().toplevelsOf(app->pid()), std::vector<WindowId>{window});
  EXPECT_EQ(loginPageLoads(service()), 1u) << "the second start loaded a page";
  EXPECT_TRUE(app->running());
  EXPECT_OK(closeAndWait(*app, window));
}

TEST_F(SingleInstanceTest, AStartAfterTheFirstWasKilledRunsNormally) {
  {
    auto first = startShowingLogin(1);
    ASSERT_OK(first);
    auto& app = first->first;
    ASSERT_OK(app->sendSignal(SIGKILL));
    ASSERT_OK(app->waitForExit(kDefaultWait));
    ASSERT_OK(app->waitForHelpersToEnd(kDefaultWait));
  }
  // Its lock went with it; its socket is still there, answering nobody.
  EXPECT_TRUE(std::filesystem::exists(instanceFolder() / "instance.socket"));

  auto second = startShowingLogin(2);
  ASSERT_OK(second);
  auto& [app, window] = *second;
  EXPECT_THAT(app->standardError(), Not(HasSubstr("took its place")));
  auto status = closeAndWait(*app, window);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWith(0)) << status->describe();
}

TEST_F(SingleInstanceTest, AStartTakesOverFromAFirstThatDoesNotAnswer) {
  auto first = startShowingLogin(1);
  ASSERT_OK(first);
  auto& hung = first->first;
  ASSERT_OK(hung->sendSignal(SIGSTOP));

  auto second = startShowingLogin(2);
  ASSERT_OK(second);
  auto& [app, window] = *second;
  EXPECT_THAT(app->standardError(),
              HasSubstr("The Marovel Pelto that held the desk did not answer; this start took "
                        "its place"));
  ASSERT_OK(hung->sendSignal(SIGKILL));
  ASSERT_OK(hung->waitForExit(kDefaultWait));

  // The desk is the second's now: a third start hands over to it.
  auto third = launch();
  ASSERT_OK(third);
  auto status = (*third)->waitForExit(kDefaultWait);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWith(0)) << status->describe() << "\n" << (*third)->standardError();
  EXPECT_OK(closeAndWait(*app, window));
}

TEST_F(SingleInstanceTest, AnotherUserCannotReachTheDesk) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  auto first = startShowingLogin(1);
  ASSERT_OK(first);
  const std::string socket = (instanceFolder() / "instance.socket").string();
  // The home and its runtime folder are open to the other user; the desk's own folder is not.
  std::filesystem::permissions(home().root(), std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
  std::filesystem::permissions(home().runtimeDir(), std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
  // Not even the socket's name can be looked up, let alone connected to.
  auto attempt = runTool("setpriv",
                         {"--reuid=65534", "--regid=65534", "--clear-groups", "python3", "-c",
                          "import os, socket, sys\n"
                          "for reach in (os.stat, socket.socket(socket.AF_UNIX).connect):\n"
                          "    try:\n"
                          "        reach(sys.argv[1])\n"
                          "        sys.exit('reached the desk by ' + reach.__name__)\n"
                          "    except PermissionError:\n"
                          "        pass\n",
                          socket},
                         inheritedEnvironment({"PATH=/usr/bin:/bin"}), kDefaultWait);
  EXPECT_OK(attempt);
  EXPECT_OK(closeAndWait(*first->first, first->second));
}

}  // namespace
}  // namespace marovel::e2e
