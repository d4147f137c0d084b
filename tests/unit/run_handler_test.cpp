#include "app/run_handler.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/fatal_stop.h"
#include "app/shell_modules.h"
#include "settings/application_settings.h"
#include "tests/support/recording_desktop.h"

namespace marovel {
namespace {

class RunHandlerTest : public ::testing::Test {
 protected:
  RunHandlerTest() {
    auto settings = makeApplicationSettings("https://desk.example.com/login");
    EXPECT_TRUE(settings.ok());
    app_ = std::make_unique<Application>(std::move(settings).value(), "key", "invoke();");
    EXPECT_TRUE(registerShellModules(*app_).ok());
  }

  std::unique_ptr<Application> app_;
  testing::RecordingDesktop desktop_;
};

TEST_F(RunHandlerTest, LoopStartBuildsEachConfiguredWindowFromItsPlan) {
  ShellRunHandler handler(*app_, desktop_);
  handler.loopStarted();
  EXPECT_TRUE(app_->setupRan());
  ASSERT_EQ(desktop_.windows.size(), 1u);
  const WindowPlan& plan = desktop_.windows.at("main");
  EXPECT_EQ(plan.view.startAddress.text, "https://desk.example.com/login");
  EXPECT_EQ(plan.messageHandlerName, "ipc");
  EXPECT_EQ(plan.schemes.count("ipc"), 1u);
  EXPECT_EQ(plan.schemes.count("marovel"), 1u);
  EXPECT_TRUE(plan.postedMessage);
  EXPECT_TRUE(plan.events);
}

TEST_F(RunHandlerTest, CloseRequestsDestroyTheWindowUnlessHeldBack) {
  struct Case {
    const char* description;
    bool heldBack;
  };
  for (const Case& c : {Case{"nobody holds it", false}, Case{"a page holds it", true}}) {
    SCOPED_TRACE(c.description);
    testing::RecordingDesktop desktop;
    app_->setCloseHoldBack([&](const std::string& label) { return c.heldBack && label == "main"; });
    ShellRunHandler handler(*app_, desktop);
    handler.loopStarted();
    desktop.report("main", window_events::CloseRequested{});
    if (c.heldBack) {
      EXPECT_EQ(desktop.windowCount(), 1u);
      EXPECT_TRUE(desktop.exitRequests.empty());
    } else {
      // The last window going ends the loop with status 0.
      EXPECT_EQ(desktop.destroyed, std::vector<std::string>{"main"});
      EXPECT_EQ(desktop.exitRequests, std::vector<int>{0});
    }
  }
}

TEST_F(RunHandlerTest, OtherWindowEventsLeaveTheWindowAlone) {
  ShellRunHandler handler(*app_, desktop_);
  handler.loopStarted();
  desktop_.report("main", window_events::Focused{false});
  desktop_.report("main", window_events::Resized{{800, 600}});
  EXPECT_EQ(desktop_.windowCount(), 1u);
  EXPECT_TRUE(desktop_.exitRequests.empty());
}

TEST_F(RunHandlerTest, LoopEndTellsEveryModuleInOrderAndHidesTheWindows) {
  std::vector<std::string> told;
  for (const char* name : {"first", "second"}) {
    Module module;
    module.name = name;
    module.onExit = [&told, name] { told.emplace_back(name); };
    ASSERT_TRUE(app_->modules().registerModule(std::move(module), {}).ok());
  }
  ShellRunHandler handler(*app_, desktop_);
  EXPECT_FALSE(handler.exitRequested(0));
  handler.loopEnding();
  EXPECT_EQ(told, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(desktop_.hiddenAll);
}

TEST_F(RunHandlerTest, AWindowThatCannotBeMadeIsAFatalStop) {
  desktop_.createResult = Error{"a webview with label `main` already exists"};
  ShellRunHandler handler(*app_, desktop_);
  EXPECT_EXIT(handler.loopStarted(), ::testing::ExitedWithCode(kFatalStopStatus),
              "^main: Failed to setup app: a webview with label `main` already exists\n$");
}

}  // namespace
}  // namespace marovel
