/*
 * Runs the start of the program on a recording desktop, from a build variant, an argument list and
 * the environment to a ready application. startApplication returns the application with its
 * services, open to inspection; runMainSequence goes on through the loop and ends the process, so
 * it is tested in a child process by exit code and error output. The environment belongs to the
 * whole process, so tests that set variables must leave none behind for later ones.
 */
#include "app/startup.h"
#include "app/process_end.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "app/application.h"
#include "app/fatal_stop.h"
#include "app/process_environment.h"
#include "tests/support/recording_desktop.h"
#include "tests/support/result_assertions.h"
#include "window/browser_view_options.h"

namespace marovel {
namespace {

constexpr BuildVariant kVariant{"https://desk.example.com/login", "/nonexistent"};

TEST(StartUp, RegistersTheNineModulesInOrderAfterTheEventLoop) {
  testing::RecordingDesktop desktop;
  // The unknown argument does not stop the start and stays in the argument list, which is why two
  // are counted below.
  auto started = startApplication(kVariant, {"marovel-pelto", "--ignored"}, desktop);
  auto& app = started.app;
  ASSERT_NE(app, nullptr);
  // The invoke key comes first, from the system's random source.
  EXPECT_EQ(desktop.calls, (std::vector<std::string>{"fillWithSystemRandom", "createEventLoop"}));
  EXPECT_EQ(app->modules().names(),
            (std::vector<std::string>{"path", "event", "window", "webview", "app", "resources",
                                      "image", "menu", "__SHELL_CHANNEL__"}));
  EXPECT_TRUE(app->isMainThread());
  EXPECT_EQ(app->invokeKey().size(), 20u);
  EXPECT_NE(app->invokeScript().find(app->invokeKey()), std::string::npos);
  EXPECT_EQ(app->arguments().size(), 2u);
  EXPECT_TRUE(started.services.events && started.services.windowRequests &&
              started.services.channels);
}

TEST(StartUp, NothingInTheEnvironmentOpensRemoteInspection) {
  setEnvironmentVariable("WEBKIT_INSPECTOR_SERVER", "0.0.0.0:9222");
  setEnvironmentVariable("WEBKIT_INSPECTOR_HTTP_SERVER", "0.0.0.0:9223");
  // A third name with the same prefix, to show that removal is not limited to the two names above.
  setEnvironmentVariable("WEBKIT_INSPECTOR_FUTURE_KNOB", "1");
  setEnvironmentVariable("WEBKIT_DEBUG", "Network");
  testing::RecordingDesktop desktop;
  auto app = startApplication(kVariant, {}, desktop);
  EXPECT_EQ(std::getenv("WEBKIT_INSPECTOR_SERVER"), nullptr);
  EXPECT_EQ(std::getenv("WEBKIT_INSPECTOR_HTTP_SERVER"), nullptr);
  EXPECT_EQ(std::getenv("WEBKIT_INSPECTOR_FUTURE_KNOB"), nullptr);
  // Only remote inspection goes; the engine's other variables are the user's business.
  EXPECT_STREQ(std::getenv("WEBKIT_DEBUG"), "Network");
  // The start left this one in place, so the test takes it out itself.
  removeEnvironmentVariable("WEBKIT_DEBUG");
}

TEST(StartUp, ADrivenStartKeepsTheServerAddressAndHandsTheClientItsView) {
  // Automation takes both the build's third field, true here, and the `--automation` argument; the
  // second start below lacks the argument and so loses the server address.
  constexpr BuildVariant kAutomationBuild{"https://desk.example.com/login", "/nonexistent", true};
  setEnvironmentVariable("WEBKIT_INSPECTOR_SERVER", "127.0.0.1:9222");
  testing::RecordingDesktop desktop;
  auto app = startApplication(kAutomationBuild, {"marovel-pelto", "--automation"}, desktop).app;
  EXPECT_STREQ(std::getenv("WEBKIT_INSPECTOR_SERVER"), "127.0.0.1:9222");
  ASSERT_TRUE(app->settings().drivenByAutomation);
  auto options = resolveBrowserViewOptions(app->settings().windows.front(), app->settings(),
                                           UserEnvironment{});
  ASSERT_OK(options);
  ASSERT_TRUE(options->automation.has_value());
  EXPECT_EQ(options->automation->name, "marovel-pelto");
  EXPECT_EQ(
      std::tie(options->automation->major, options->automation->minor, options->automation->patch),
      std::make_tuple(0u, 1u, 0u));

  // The same build started without the argument is the shipped program.
  auto plain = startApplication(kAutomationBuild, {"marovel-pelto"}, desktop).app;
  // The first start kept the variable, so its absence now is the second start's doing.
  EXPECT_EQ(std::getenv("WEBKIT_INSPECTOR_SERVER"), nullptr);
  EXPECT_FALSE(plain->settings().drivenByAutomation);
}

TEST(StartUp, NoEventLoopIsAFatalStopWithTheReason) {
  testing::RecordingDesktop desktop;
  desktop.loopResult = Error{"cannot open a display"};
  // The failing start runs in a child process, and the anchored pattern must match its whole error
  // output.
  EXPECT_EXIT(startApplication(kVariant, {}, desktop),
              ::testing::ExitedWithCode(exitCodeAfterEndingAtOnce(kFatalStopStatus)),
              "^main: Marovel Pelto failed to start: cannot open a display\n$");
}

TEST(StartUp, TheProcessEndsWithTheLoopsStatusAfterTheLastWindow) {
  testing::RecordingDesktop desktop;
  // Runs in the child process, where a failed expectation would go unseen by the parent. It prints
  // what it finds instead, so a missing window or a second exit request breaks the match on the
  // error output.
  desktop.duringLoop = [](testing::RecordingDesktop& d) {
    if (d.windows.count("main") == 0) std::fputs("no window\n", stderr);
    d.report("main", window_events::CloseRequested{});
    for (int status : d.exitRequests) std::fprintf(stderr, "exit requested: %d\n", status);
  };
  desktop.exitStatus = 0;
  EXPECT_EXIT(runMainSequence(kVariant, {}, desktop), ::testing::ExitedWithCode(0),
              "^exit requested: 0\n$");
}

TEST(StartUp, ASecondStartHandsOverToTheRunningDeskAndOthersGoOn) {
  // `handedOver` is true only when the running desk showed its window. A first start, a takeover
  // and a failed claim go on with starting, the last two with a line to report.
  struct Case {
    Result<InstanceClaim> claim;
    bool handedOver;
    const char* line;  // empty: none
  };
  const Case cases[] = {
      {InstanceClaim::First, false, ""},
      {InstanceClaim::PresentedTheRunningOne, true,
       "Marovel Pelto is already running; its window was brought to the front"},
      {InstanceClaim::TookOver, false,
       "The Marovel Pelto that held the desk did not answer; this start took its place"},
      {Error{"/run/user/1000/com.marovelpelto.desktop is not a folder of this user"}, false,
       "Marovel Pelto runs without its one-desk guard: /run/user/1000/com.marovelpelto.desktop "
       "is not a folder of this user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    testing::RecordingDesktop desktop;
    desktop.claimResult = c.claim;
    std::vector<std::string> lines;
    EXPECT_EQ(
        handOverToRunningDesk(desktop, [&](const std::string& line) { lines.push_back(line); }),
        c.handedOver);
    EXPECT_EQ(lines, std::string(c.line).empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{c.line});
  }
}

TEST(StartUp, ASecondStartEndsWithStatusZeroBeforeTheEventLoop) {
  testing::RecordingDesktop desktop;
  desktop.claimResult = InstanceClaim::PresentedTheRunningOne;
  // Here the line goes to the error output, and the process ends with 0, not with the fatal stop's
  // status.
  EXPECT_EXIT(runMainSequence(kVariant, {}, desktop), ::testing::ExitedWithCode(0),
              "^Marovel Pelto is already running; its window was brought to the front\n$");
}

}  // namespace
}  // namespace marovel
