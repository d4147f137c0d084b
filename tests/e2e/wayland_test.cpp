// The real program on a Wayland desktop: weston's headless compositor and no X server at all. It
// shows the service, refuses what a page may not do through the bridge, shows the failed-load
// screen and ends with status 0 when the session ends. What the program shows is read from the
// compositor (its list of windows and its screen), what the pages did from the stand-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/app_test.h"
#include "tests/support/loopback_http.h"
#include "tests/support/wayland_session.h"

namespace marovel::e2e {
namespace {

using nlohmann::json;
using ::testing::Contains;
using ::testing::HasSubstr;

struct RefusedCall {
  std::string cmd;
  std::string rejection;
};

// Closing the window and the other window commands need a grant that no page has by default; an
// application command the program does not have passes the gate and is not found.
const std::vector<RefusedCall>& refusedCalls() {
  static const std::vector<RefusedCall> calls = {
      {"plugin:window|close", "Command plugin:window|close not allowed by ACL"},
      {"plugin:window|set_title", "Command plugin:window|set_title not allowed by ACL"},
      {"foo", "Command foo not found"},
  };
  return calls;
}

// The stand-in page that makes each call, reports `name` and goes on to `next`.
std::string invokePage(std::string_view name, std::string_view next) {
  json list = json::array();
  for (const auto& call : refusedCalls()) list.push_back({{"cmd", call.cmd}});
  return "/invoke?name=" + encodeQueryValue(name) + "&calls=" + encodeQueryValue(list.dump()) +
         "&next=" + encodeQueryValue(next);
}

// The stand-in's login page is painted: its white fills most of the window, more than the white
// card of the failed-load screen does, and its heading and form put black text on it, which the
// desktop, the window's frame and a page still blank have next to none of.
bool showsTheLoginPage(const ArgbImage& screen) {
  constexpr std::ptrdiff_t kTextPixels = 1000;
  const auto white = std::count(screen.pixels.begin(), screen.pixels.end(), 0xFFFFFFFFu);
  const auto black = std::count(screen.pixels.begin(), screen.pixels.end(), 0xFF000000u);
  return white > static_cast<std::ptrdiff_t>(screen.pixels.size() / 4) && black > kTextPixels;
}

bool showsTheFailedLoadScreen(const ArgbImage& screen) {
  return buttonArea(screen, kLightScreenButton).has_value();
}

std::string startAddress() {
  return "http://127.0.0.1:" + std::to_string(kTestServicePort) + "/login";
}

// Each test gets its own weston, its own home and a fresh stand-in on the program's port.
class WaylandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = WaylandSession::start();
    ASSERT_OK(session);
    session_ = std::move(*session);
    ASSERT_OK(startService());
    auto home = TestHome::create();
    ASSERT_OK(home);
    home_ = std::move(*home);
  }

  // The test copy as a Wayland desktop starts it. Without DISPLAY, GTK has no X server to fall
  // back on, so a window the compositor shows is a Wayland one.
  Result<std::unique_ptr<ChildProcess>> launch() {
    auto environment = home_->environment(std::nullopt);
    for (auto& entry : session_->clientEnvironment()) environment.push_back(std::move(entry));
    return startProgram(std::move(environment));
  }

  // The program's window once the compositor shows it. Fails at once when the program ends
  // before it shows one.
  Result<WaylandToplevel> mainWindow(ChildProcess& app) {
    std::optional<WaylandToplevel> found;
    std::string lastError;
    session_->waitUntil([&] {
      auto toplevels = session_->toplevels();
      if (!toplevels) {
        lastError = toplevels.error().message;
      } else if (auto mine = std::find_if(
                     toplevels->begin(), toplevels->end(),
                     [&](const WaylandToplevel& toplevel) { return toplevel.pid == app.pid(); });
                 mine != toplevels->end()) {
        found = *mine;
      }
      return found.has_value() || !app.running();
    });
    if (!found) {
      std::string why = app.running() ? "the compositor did not show the program's window in time"
                                      : "the program ended before the compositor showed its window";
      if (!lastError.empty()) why += " (" + lastError + ")";
      return Error{why + "\n" + diagnostics(app)};
    }
    return *found;
  }

  // Waits until the screen `shows` what the test looks for, then saves it as `<name>.png` in
  // the test's output folder.
  Result<ArgbImage> waitForScreen(const std::function<bool(const ArgbImage&)>& shows,
                                  const std::string& name) {
    std::optional<ArgbImage> screen;
    session_->waitUntil([&] {
      auto captured = session_->captureScreen();
      if (captured && shows(*captured)) screen = std::move(captured).value();
      return screen.has_value();
    });
    if (!screen) return Error{"the screen never showed what \"" + name + "\" waits for"};
    if (auto saved = writeArgbAsPng(*screen, testOutputFolder() / (name + ".png")); !saved) {
      return saved.error();
    }
    return std::move(*screen);
  }

  // A Wayland desktop ends what runs in the session with SIGTERM when the user logs out, and
  // that is the only close that comes from outside here: the window's own close button needs a
  // pointer, which the headless compositor has none of, and only the compositor can ask a
  // window to close.
  Result<ExitStatus> endSession(ChildProcess& app) {
    if (auto sent = app.sendSignal(SIGTERM); !sent) return sent.error();
    return app.waitForExit(kDefaultWait);
  }

  std::string diagnostics(const ChildProcess& app) const {
    return "--- program standard error:\n" + app.standardError() + "--- stand-in log:\n" +
           (service_ ? service_->log() : std::string("(stopped)\n")) + session_->log();
  }

  // Ends the stand-in, so that the program's address refuses connections.
  void stopService() { service_.reset(); }
  Result<void> startService() {
    service_.reset();
    auto service = StandInService::start();
    if (!service) return service.error();
    service_ = std::move(service).value();
    return success();
  }

  WaylandSession& session() { return *session_; }
  StandInService& service() { return *service_; }

 private:
  std::unique_ptr<WaylandSession> session_;
  std::unique_ptr<StandInService> service_;
  std::unique_ptr<TestHome> home_;
};

TEST_F(WaylandTest, ShowsTheServiceRefusesThePagesCallsAndEndsWithZeroWithTheSession) {
  // The service's first page calls the bridge, then goes on to the login page.
  ASSERT_OK(service().steerLoginTo(invokePage("wayland-calls", "/login")));
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  EXPECT_EQ(window->title, kAppTitle);
  EXPECT_EQ(window->appId, kApplicationId);

  auto calls = service().waitForReport("wayland-calls");
  ASSERT_OK(calls) << diagnostics(**app);
  EXPECT_EQ((*calls)["data"]["origin"], service().url(""));
  const json& outcomes = (*calls)["data"]["outcomes"];
  ASSERT_EQ(outcomes.size(), refusedCalls().size()) << calls->dump();
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    EXPECT_EQ(outcomes[i], (json{{"outcome", "err"}, {"value", refusedCalls()[i].rejection}}))
        << refusedCalls()[i].cmd;
  }

  auto login = service().waitForReport("login");
  ASSERT_OK(login) << diagnostics(**app);
  EXPECT_EQ((*login)["page"], service().url("/login"));
  // The page's close was refused in deed too: the window is still there.
  auto shown = session().toplevels();
  ASSERT_OK(shown);
  EXPECT_THAT(*shown, Contains(*window));
  auto painted = waitForScreen(showsTheLoginPage, "login");
  EXPECT_OK(painted) << diagnostics(**app);

  auto status = endSession(**app);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWith(0)) << status->describe() << "\n" << diagnostics(**app);
  // The program ends after the engine, which writes the profile as it ends.
  EXPECT_OK((*app)->waitForHelpersToEnd(std::chrono::milliseconds(0)));
}

TEST_F(WaylandTest, ShowsTheFailedLoadScreenWhileTheServiceIsDownAndThePageOnceItIsBack) {
  stopService();
  auto app = launch();
  ASSERT_OK(app);
  ASSERT_OK(mainWindow(**app));
  auto failure = (*app)->waitForErrorLine(
      "Marovel Pelto cannot reach the service: " + startAddress(), 1, kDefaultWait);
  ASSERT_OK(failure) << diagnostics(**app);
  EXPECT_THAT(*failure, HasSubstr("Connection refused"));
  auto screen = waitForScreen(showsTheFailedLoadScreen, "failed-load");
  ASSERT_OK(screen) << diagnostics(**app);

  // The service comes back; nobody touches the program.
  ASSERT_OK(startService());
  auto login = service().waitForReport("login", std::chrono::seconds(30));
  ASSERT_OK(login) << diagnostics(**app);
  EXPECT_OK((*app)->waitForErrorLine("Loaded " + startAddress() + " again after", 1, kDefaultWait));
  auto back = waitForScreen(showsTheLoginPage, "service-back");
  EXPECT_OK(back) << diagnostics(**app);

  auto status = endSession(**app);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWith(0)) << status->describe() << "\n" << diagnostics(**app);
}

}  // namespace
}  // namespace marovel::e2e
