/*
 * Plans windows against a recording platform and tries out the finished plans: their scripts,
 * their scheme and message handlers, and their recovery from failed loads. The fixture builds the
 * application from settings, registers the shell's modules on it, and gives both with the platform
 * to a planner. A test then takes a plan and calls its handlers directly, as a view would. Results
 * come back through reply callbacks, through the platform's recorded evaluations, or through the
 * two sinks that the fixture fills.
 */
#include "app/window_planner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "app/shell_modules.h"
#include "settings/application_settings.h"
#include "tests/support/recording_shell_platform.h"

namespace marovel {
namespace {

constexpr char kKey[] = "Hd5$xQ0v[7rM.Zw!k2Lp";

class WindowPlannerTest : public ::testing::Test {
 protected:
  // The order matters: the modules are registered on the application before the planner is built,
  // because the planner takes the services that this registration returns. The "invoke();" given
  // here is the transport script that a test later looks for in the plan.
  WindowPlannerTest() {
    auto settings = makeApplicationSettings("https://desk.example.com/login");
    EXPECT_TRUE(settings.ok());
    app_ = std::make_unique<Application>(std::move(settings).value(), kKey, "invoke();");
    auto services = registerShellModules(*app_, platform_);
    EXPECT_TRUE(services.ok());
    services_ = std::move(services).value();
    // The two sinks append to vectors of the fixture, so a test can read which labels had events
    // and which lines were logged.
    planner_ = std::make_unique<WindowPlanner>(WindowPlannerParts{
        *app_, platform_, services_,
        [this](const std::string& label, const WindowEvent&) { eventLabels_.push_back(label); },
        [this](const std::string& line) { errorLines_.push_back(line); }});
  }

  // Plans the first window of the settings, whose label is "main". Calling it twice gives two
  // separate plans from the same planner, which the tests on shared and unshared state rely on.
  WindowPlan planMain() {
    auto plan = planner_->plan(app_->settings().windows.front(), UserEnvironment{});
    EXPECT_TRUE(plan.ok()) << plan.error().message;
    return std::move(plan).value();
  }

  // A call that passes the key check and is then turned down by the access rules. The path decodes
  // to "plugin:window|set_title", as %3A is a colon and %7C a bar. The error id 2 differs from the
  // callback id 1, so an answer shows which of the two was chosen.
  static SchemeRequest refusedCall(const std::string& key = kKey) {
    return SchemeRequest{"POST",
                         "ipc://localhost/plugin%3Awindow%7Cset_title",
                         {{"Content-Type", "application/json"},
                          {"Shell-Invoke-Key", key},
                          {"Origin", "https://desk.example.com"},
                          {"Shell-Callback", "1"},
                          {"Shell-Error", "2"}},
                         R"({"title":"x"})"};
  }

  std::unique_ptr<Application> app_;
  ShellServices services_;
  testing::RecordingShellPlatform platform_;
  std::unique_ptr<WindowPlanner> planner_;
  std::vector<std::string> eventLabels_;
  std::vector<std::string> errorLines_;
};

TEST_F(WindowPlannerTest, PlansTheViewFromTheWindowAndApplicationSettings) {
  const WindowPlan plan = planMain();
  EXPECT_EQ(plan.window.label, "main");
  EXPECT_EQ(plan.view.label, "main");
  EXPECT_EQ(plan.view.pageOrigin, "https://desk.example.com");
  ASSERT_TRUE(plan.defaultIcon);
  // Comparing the data pointers shows that the plan shares the pixels of the settings instead of
  // copying them.
  EXPECT_EQ(plan.defaultIcon->pixels.data(), app_->settings().defaultWindowIcon->pixels.data());
  EXPECT_EQ(plan.messageHandlerName, "ipc");
  EXPECT_NE(plan.ipcDefinitionScript.find("defineProperty(window, 'ipc'"), std::string::npos);
  // The transport comes right after the bootstrap, and every module's page script follows.
  ASSERT_GE(plan.scripts.size(), 2u);
  EXPECT_EQ(plan.scripts[1].source, "invoke();");
  plan.events("main", window_events::Focused{});
  EXPECT_EQ(eventLabels_, std::vector<std::string>{"main"});
}

// The page scripts follow the platform: on Windows they reach the schemes as
// http://S.localhost and post through WebView2's channel instead of the relay.
TEST_F(WindowPlannerTest, ScriptsAreRenderedForThePlatformsSystem) {
  for (const char* system : {"linux", "windows"}) {
    SCOPED_TRACE(system);
    // Set before planning, since the scripts are checked as they stand in the finished plan.
    platform_.osName = system;
    const WindowPlan plan = planMain();
    const bool windows = std::string(system) == "windows";
    EXPECT_EQ(plan.ipcDefinitionScript.find("chrome.webview") != std::string::npos, windows);
    EXPECT_NE(plan.ipcDefinitionScript.find("defineProperty(window, 'ipc'"), std::string::npos);
    // The system's name is searched for with its quotes, so a bare mention of the word in a script
    // doesn't count.
    std::string all;
    for (const auto& script : plan.scripts) all += script.source;
    EXPECT_NE(all.find(std::string("\"") + system + "\""), std::string::npos);
    EXPECT_EQ(all.find(windows ? "\"linux\"" : "\"windows\""), std::string::npos);
  }
}

TEST_F(WindowPlannerTest, EachViewGetsItsOwnRecoveryAndScreenWithoutTheBridge) {
  const WindowPlan plan = planMain();
  const WindowPlan second = planMain();
  ASSERT_TRUE(plan.recovery);
  // Compares the pointers: a failure in one view must not put up the screen in another.
  EXPECT_NE(plan.recovery, second.recovery);
  EXPECT_EQ(plan.scriptlessPages, std::vector<std::string>{"marovel-shell://*/*"});

  // Asks for the failed-load page and returns what was answered before the call came back. The
  // callback writes to a local, so this fits only a handler that replies at once.
  auto serve = [&plan] {
    std::optional<SchemeResponse> reply;
    plan.shellPages("main", {"GET", "marovel-shell://localhost/failed-load", {}, {}},
                    [&](SchemeResponse r) { reply = std::move(r); });
    return reply;
  };
  ASSERT_TRUE(serve());
  // Without a failure there is no screen to serve, hence 404; after loadFailed the same address
  // gives 200.
  EXPECT_EQ(serve()->status, 404);
  // A failed load of the start address puts the screen up, logged through the planner's sink.
  const RecoveryStep step = plan.recovery->loadFailed(
      {LoadFailureCause::NameNotResolved,
       "https://desk.example.com/login",
       "Error resolving \u201cdesk.example.com\u201d: Name or service not known",
       {}});
  EXPECT_EQ(step.load, RecoveryStep::Load::Screen);
  EXPECT_EQ(serve()->status, 200);
  EXPECT_EQ(serve()->body.find(app_->invokeKey()), std::string::npos);
  ASSERT_EQ(errorLines_.size(), 1u);
  // A position of 0 means that the logged line begins with this text.
  EXPECT_EQ(errorLines_[0].find("Marovel Pelto cannot reach the service: "
                                "https://desk.example.com/login"),
            0u);
}

TEST_F(WindowPlannerTest, BridgeSchemeAnswersThroughTheShippedGate) {
  const WindowPlan plan = planMain();
  std::optional<SchemeResponse> reply;
  plan.schemes.at("ipc")("main", refusedCall(), [&](SchemeResponse r) { reply = std::move(r); });
  ASSERT_TRUE(reply);
  // A refusal by the access rules is still an answer to the call, so the status is 200 and the
  // body holds the error as a JSON string.
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, R"("Command plugin:window|set_title not allowed by ACL")");
}

TEST_F(WindowPlannerTest, ACallFromAViewThatIsGoneIsNotDispatched) {
  const WindowPlan plan = planMain();
  // Takes the view away after planning, so the handler is asked for a label that no longer has a
  // view.
  platform_.views.clear();
  std::optional<SchemeResponse> reply;
  plan.schemes.at("ipc")("main", refusedCall(), [&](SchemeResponse r) { reply = std::move(r); });
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 500);
}

TEST_F(WindowPlannerTest, PostedCallsAreAnsweredByScriptInTheirOwnView) {
  const WindowPlan plan = planMain();
  const nlohmann::json message = {{"cmd", "plugin:window|set_title"},
                                  {"callback", 1},
                                  {"error", 2},
                                  {"payload", {{"title", "x"}}},
                                  {"options", nlohmann::json::object()},
                                  {"__SHELL_INVOKE_KEY__", kKey}};
  plan.postedMessage("main", message.dump(), "https://desk.example.com/login");
  // The answer is queued on the platform; draining runs it before the evaluations are read.
  platform_.drain();
  ASSERT_EQ(platform_.evaluations.size(), 1u);
  EXPECT_EQ(platform_.evaluations[0].viewLabel, "main");
  EXPECT_EQ(
      platform_.evaluations[0].script,
      R"(window.__SHELL_INTERNALS__.runCallback(2, "Command plugin:window|set_title not allowed by ACL"))");
}

TEST_F(WindowPlannerTest, EveryWindowSharesOneBridge) {
  const WindowPlan first = planMain();
  const WindowPlan second = planMain();
  std::vector<int> statuses;
  // Goes through pointers so that the plans themselves are called and not copies of them.
  for (const WindowPlan* plan : {&first, &second}) {
    plan->schemes.at("ipc")("main", refusedCall(),
                            [&](SchemeResponse r) { statuses.push_back(r.status); });
  }
  EXPECT_EQ(statuses, (std::vector<int>{200, 200}));
}

TEST_F(WindowPlannerTest, LocalOriginIsServedOffTheUiThread) {
  const WindowPlan plan = planMain();
  // The answer arrives on another thread, so a promise carries both the reply and the id of the
  // thread that gave it.
  std::promise<std::pair<SchemeResponse, std::thread::id>> answered;
  auto answer = answered.get_future();
  plan.schemes.at("marovel")("main", SchemeRequest{"GET", "marovel://localhost/", {}, ""},
                             [&](SchemeResponse r) {
                               answered.set_value({std::move(r), std::this_thread::get_id()});
                             });
  // The limit turns an answer that never comes into a failed test instead of a hang.
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto [reply, thread] = answer.get();
  EXPECT_NE(thread, std::this_thread::get_id());
  EXPECT_EQ(reply.status, 500);
  // The root path is looked up as index.html.
  EXPECT_EQ(reply.body, "asset not found: index.html");
}

}  // namespace
}  // namespace marovel
