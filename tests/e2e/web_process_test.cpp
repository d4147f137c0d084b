// The real program when the engine's web process dies under the page: reloaded at once, with
// the session and the bridge intact, until it keeps dying.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/e2e/app_test.h"
#include "tests/support/loopback_http.h"

namespace marovel::e2e {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

// The kernel keeps 15 characters of a command name.
constexpr std::string_view kWebProcess = "WebKitWebProces";

// A page that makes one bridge call, a command no module has, and reports how it settled.
const std::string kBridgePage =
    "/invoke?name=bridge&calls=" + encodeQueryValue(R"([{"cmd":"foo"}])");

class WebProcessTest : public AppTest {
 protected:
  // Kills every web process of the program, as a crash would end it.
  void killWebProcesses(ChildProcess& app) {
    const auto processes = childrenOf(app.pid(), kWebProcess);
    ASSERT_FALSE(processes.empty()) << "the program runs no web process";
    for (pid_t process : processes) ASSERT_EQ(kill(process, SIGKILL), 0);
  }

  // The `count`th time the page reported: its bridge call settled with the shell's answer.
  void expectBridgeAnswered(ChildProcess& app, int count) {
    auto report = service().waitForNthReport("bridge", count);
    ASSERT_OK(report) << diagnostics(app);
    EXPECT_EQ((*report)["data"]["outcomes"],
              json::array({{{"outcome", "err"}, {"value", "Command foo not found"}}}));
  }
};

TEST_F(WebProcessTest, ADeadWebProcessIsReloadedLoggedInUntilItKeepsDying) {
  ASSERT_OK(service().steerLoginTo("/login?autologin=1&next=" + encodeQueryValue(kBridgePage)));
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  ASSERT_NO_FATAL_FAILURE(expectBridgeAnswered(**app, 1));
  const std::string page = service().url(kBridgePage);

  // Twice the page comes back at once, with its cookie, and the bridge answers in it.
  for (int kill = 1; kill <= 2; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    ASSERT_NO_FATAL_FAILURE(killWebProcesses(**app));
    ASSERT_OK((*app)->waitForErrorLine("The page's process crashed; loading " + page + " again",
                                       kill, kDefaultWait));
    ASSERT_NO_FATAL_FAILURE(expectBridgeAnswered(**app, kill + 1));
    auto requests = service().requests();
    ASSERT_OK(requests);
    EXPECT_THAT(requests->back()["cookie"].get<std::string>(), HasSubstr("session=desk-1"));
  }

  // The third time within the minute, the screen offers the user's reload instead.
  ASSERT_NO_FATAL_FAILURE(killWebProcesses(**app));
  ASSERT_OK((*app)->waitForErrorLine("no longer reloading " + page, 1, kDefaultWait));
  auto shot = waitForScreenButton(*window, kLightScreenButton, "page-stopped");
  ASSERT_OK(shot);
  EXPECT_THAT((*app)->standardError(), Not(HasSubstr("(after ")))
      << "nothing tries by itself once the page keeps dying";

  // The user's reload brings the page back.
  ASSERT_OK(x().activate(*window));
  ASSERT_OK(clickAt(display(), shot->button));
  ASSERT_NO_FATAL_FAILURE(expectBridgeAnswered(**app, 4));
  EXPECT_OK(closeAndWait(**app, *window));
}

// A page stuck in its script gets a strip that offers to reload it; the reload, which ends the
// stuck process, tells nobody anything was lost, and a crash's reload does.
TEST_F(WebProcessTest, AHungPageIsOfferedAReloadAndACrashReloadSaysWhatWasLost) {
  ASSERT_OK(service().steerLoginTo("/hang"));
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  auto ready = service().waitForNthReport("hang-ready", 1);
  ASSERT_OK(ready) << diagnostics(**app);
  const int fullHeight = (*ready)["data"]["height"].get<int>();
  auto client = x().clientGeometry(*window);
  ASSERT_TRUE(client);
  // Above the page, where a strip comes: the page's own background before it does.
  const auto topMiddle = [](const ArgbImage& image) {
    return image.pixels[static_cast<std::size_t>(4 * image.width + image.width / 2)];
  };
  auto before = x().capture(*client);
  ASSERT_OK(before);

  ASSERT_OK(clickAt(display(), {client->x + client->width / 2, client->y + client->height / 2}));
  ASSERT_OK((*app)->waitForErrorLine("The page is not responding: " + service().url("/hang"), 1,
                                     kDefaultWait));
  ASSERT_TRUE(x().waitUntil([&] {
    auto now = x().capture(*client);
    return now && topMiddle(*now) != topMiddle(*before);
  })) << "no strip above the hung page";
  EXPECT_OK(screenshot(*window, "not-responding"));

  ASSERT_OK(x().activate(*window));
  ASSERT_OK(pressKeys(display(), "alt+r"));
  auto reloaded = service().waitForNthReport("hang-ready", 2);
  ASSERT_OK(reloaded) << diagnostics(**app);
  EXPECT_EQ((*reloaded)["data"]["height"], fullHeight) << "the strip went with the reload";
  EXPECT_THAT((*app)->standardError(), HasSubstr("The page was not responding; loading"));

  ASSERT_NO_FATAL_FAILURE(killWebProcesses(**app));
  auto afterCrash = service().waitForNthReport("hang-ready", 3);
  ASSERT_OK(afterCrash) << diagnostics(**app);
  EXPECT_LT((*afterCrash)["data"]["height"].get<int>(), fullHeight)
      << "a strip above the page says what was lost";
  EXPECT_OK(screenshot(*window, "reloaded-after-crash"));
  EXPECT_OK(closeAndWait(**app, *window));
}

}  // namespace
}  // namespace marovel::e2e
