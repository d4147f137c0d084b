// What a page stored (a cookie, local storage) survives the ways a session ends under the real
// program: log-out and shutdown signals, the X server going away, and a kill -9.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <iostream>
#include <string>
#include <thread>

#include "tests/e2e/app_test.h"
#include "tests/support/loopback_http.h"

namespace marovel::e2e {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

constexpr char kNote[] = "laycan 12-14";

enum class Ending { kTerminate, kHangUp, kXServerKilled };

std::string nameOf(Ending ending) {
  switch (ending) {
    case Ending::kTerminate:
      return "SIGTERM";
    case Ending::kHangUp:
      return "SIGHUP";
    case Ending::kXServerKilled:
      return "XServerKilled";
  }
  return "unknown";
}

class SessionEndTest : public AppTest {
 protected:
  // Starts the program, which logs in and stores the note, and waits until the page has both.
  Result<std::unique_ptr<ChildProcess>> startAndStore() {
    if (auto steered =
            service().steerLoginTo("/login?autologin=1&next=" +
                                   encodeQueryValue("/storage?name=stored&key=desk-note&value=" +
                                                    encodeQueryValue(kNote)));
        !steered) {
      return steered.error();
    }
    auto app = launch();
    if (!app) return app.error();
    if (auto window = mainWindow(**app); !window) return window.error();
    auto stored = service().waitForReport("stored");
    if (!stored) return Error{stored.error().message + "\n" + diagnostics(**app)};
    if ((*stored)["data"]["localStorage"]["desk-note"] != kNote) return Error{"nothing stored"};
    return app;
  }

  // What the page finds on the next start: {"cookie", "localStorage"}.
  Result<json> foundOnNextStart() {
    if (auto steered = service().steerLoginTo("/check?name=next-start"); !steered) {
      return steered.error();
    }
    auto app = launch();
    if (!app) return app.error();
    auto found = service().waitForReport("next-start");
    if (!found) return Error{found.error().message + "\n" + diagnostics(**app)};
    return (*found)["data"];
  }
};

class SessionEndingTest : public SessionEndTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(SessionEndingTest, TheNextStartFindsTheCookieAndTheStoredValue) {
  auto app = startAndStore();
  ASSERT_OK(app);
  if (GetParam() == Ending::kXServerKilled) {
    ASSERT_OK(killAndReplaceXServer());
    ASSERT_OK((*app)->waitForExit(kDefaultWait));
  } else {
    ASSERT_OK((*app)->sendSignal(GetParam() == Ending::kTerminate ? SIGTERM : SIGHUP));
    auto status = (*app)->waitForExit(kDefaultWait);
    ASSERT_OK(status);
    EXPECT_TRUE(status->exitedWith(0)) << status->describe();
    // The program ends after the engine, which writes the profile as it ends.
    EXPECT_OK((*app)->waitForHelpersToEnd(std::chrono::milliseconds(0)));
  }
  ASSERT_OK((*app)->waitForHelpersToEnd(kDefaultWait));

  auto found = foundOnNextStart();
  ASSERT_OK(found);
  EXPECT_THAT((*found)["cookie"].get<std::string>(), HasSubstr("session=desk-1"));
  EXPECT_EQ((*found)["localStorage"]["desk-note"], kNote);
}

INSTANTIATE_TEST_SUITE_P(Endings, SessionEndingTest,
                         ::testing::Values(Ending::kTerminate, Ending::kHangUp,
                                           Ending::kXServerKilled),
                         [](const auto& instance) { return nameOf(instance.param); });

// A kill -9 leaves the engine to finish by itself: nothing of the program runs any more. The
// figure asked for is what survives when it comes two seconds after the page stored its value.
TEST_F(SessionEndTest, AKillNineTwoSecondsAfterStoringKeepsTheCookieAndTheStoredValue) {
  auto app = startAndStore();
  ASSERT_OK(app);
  // The two seconds are the case measured, not a wait for anything.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_OK((*app)->sendSignal(SIGKILL));
  ASSERT_OK((*app)->waitForExit(kDefaultWait));
  ASSERT_OK((*app)->waitForHelpersToEnd(kDefaultWait));

  auto found = foundOnNextStart();
  ASSERT_OK(found);
  const bool cookieKept =
      (*found)["cookie"].get<std::string>().find("session=desk-1") != std::string::npos;
  const bool valueKept = (*found)["localStorage"]["desk-note"] == kNote;
  std::cout << "kill -9 two seconds after storing: cookie " << (cookieKept ? "kept" : "lost")
            << ", local storage " << (valueKept ? "kept" : "lost") << "\n";
  EXPECT_TRUE(cookieKept);
  EXPECT_TRUE(valueKept);
}

}  // namespace
}  // namespace marovel::e2e
