/*
 * Drives ShellRunHandler on a recording desktop and checks what it asks of that desktop.
 * loopStarted builds the windows, desktop.report then plays what the system would report, and the
 * tests read back the windows, the exit requests and the scripts handed to pages. Event deliveries
 * to pages wait until shellPlatform.drain() plays the loop's next turn, so a test drains before it
 * looks for one. Much of it concerns closing: a listening page or the page's leave check can keep
 * a window, a direct destroy asks neither, and with the last window an exit with status 0 is
 * requested.
 */
#include "app/run_handler.h"
#include "app/process_end.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "app/fatal_stop.h"
#include "app/shell_modules.h"
#include "bridge/events/event_emitter.h"
#include "bridge/events/event_scripts.h"
#include "bridge/modules/window_requests.h"
#include "settings/application_settings.h"
#include "tests/support/recording_desktop.h"
#include "window/shell_pages.h"

namespace marovel {
namespace {

// Holds one application with the shell modules registered on a recording desktop. It creates no
// handler, so a test can add modules or listeners, or make the desktop fail, before it builds one.
class RunHandlerTest : public ::testing::Test {
 protected:
  RunHandlerTest() {
    auto settings = makeApplicationSettings("https://desk.example.com/login");
    EXPECT_TRUE(settings.ok());
    app_ = std::make_unique<Application>(std::move(settings).value(), "key", "invoke();");
    auto services = registerShellModules(*app_, desktop_.shellPlatform);
    EXPECT_TRUE(services.ok());
    services_ = std::move(services).value();
  }

  EventEmitter& events() { return *services_.events; }
  // Listens from the page of view "main", as the event module's `listen` would.
  std::uint32_t listen(const std::string& event, EventTarget target) {
    auto id = events().listenInPage("main", event, target, 1);
    EXPECT_TRUE(id.ok());
    return id.ok() ? *id : 0;
  }
  // Scripts the shell handed to the view "main" since the last call.
  std::vector<std::string> newScripts() {
    std::vector<std::string> scripts;
    // Starts where the last call stopped, so a call whose result is dropped simply skips what was
    // recorded so far. The recording must not be cleared in between, or the index would point past
    // its end.
    for (; seenEvaluations_ < desktop_.shellPlatform.evaluations.size(); ++seenEvaluations_) {
      scripts.push_back(desktop_.shellPlatform.evaluations[seenEvaluations_].script);
    }
    return scripts;
  }

  std::unique_ptr<Application> app_;
  ShellServices services_;
  testing::RecordingDesktop desktop_;
  std::size_t seenEvaluations_ = 0;
};

const EventTarget kAsMain = EventTarget::labelled(EventTarget::Kind::Window, "main");

TEST_F(RunHandlerTest, LoopStartBuildsEachConfiguredWindowFromItsPlan) {
  ShellRunHandler handler(*app_, desktop_, services_);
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

TEST_F(RunHandlerTest, CloseRequestsAskThePageAndDestroyTheWindowUnlessHeldBackOrKept) {
  struct Case {
    const char* description;
    bool heldBack;
    bool pageStays;
  };
  for (const Case& c :
       {Case{"nobody holds it", false, false}, Case{"a listening page holds it", true, false},
        Case{"the page's leave check keeps it", false, true}}) {
    SCOPED_TRACE(c.description);
    // A fresh desktop and application per case, since the first case destroys its window and
    // requests an exit.
    testing::RecordingDesktop desktop;
    desktop.pagesStay = c.pageStays;
    auto settings = makeApplicationSettings("https://desk.example.com/login");
    Application app(std::move(settings).value(), "key", "invoke();");
    auto services = registerShellModules(app, desktop.shellPlatform);
    ASSERT_TRUE(services.ok());
    ShellRunHandler handler(app, desktop, *services);
    handler.loopStarted();
    if (c.heldBack) {
      ASSERT_TRUE(services->events->listenInPage("main", "shell://close-requested", kAsMain, 1));
    }
    // With nobody holding it, the page is asked to leave, agrees, and the window is destroyed. A
    // listener stops the close before that question; a page that stays is asked, but its window
    // remains.
    desktop.report("main", window_events::CloseRequested{});
    // A close the listening page took over never reaches the page's leave check.
    EXPECT_EQ(desktop.askedToLeave,
              c.heldBack ? std::vector<std::string>{} : std::vector<std::string>{"main"});
    if (c.heldBack || c.pageStays) {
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
  ShellRunHandler handler(*app_, desktop_, services_);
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
  ShellRunHandler handler(*app_, desktop_, services_);
  EXPECT_FALSE(handler.exitRequested(0));
  // The hooks run in the order of registration, and the exact list also shows that each runs once
  // across both calls.
  handler.loopEnding();
  EXPECT_EQ(told, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(desktop_.hiddenAll);
}

TEST_F(RunHandlerTest, EveryNewWindowAndViewIsAnnouncedToAll) {
  std::vector<std::string> heard;
  for (const char* name : {"shell://window-created", "shell://webview-created"}) {
    // Registered before loopStarted, which already announces the first window. These listeners are
    // called without a drain, unlike those in pages.
    events().listenInShell(name, EventTarget::app(), [&heard](const ShellEvent& e) {
      heard.push_back(e.name + " " + e.payloadJson);
    });
  }
  ShellRunHandler handler(*app_, desktop_, services_);
  handler.loopStarted();
  // A copy, so changing the label leaves the application's own settings alone. The label is what
  // tells the two windows apart in the announcements.
  WindowSettings second = app_->settings().windows.front();
  second.label = "second";
  ASSERT_TRUE(handler.openWindow(second).ok());
  EXPECT_EQ(heard, (std::vector<std::string>{R"(shell://window-created {"label":"main"})",
                                             R"(shell://webview-created {"label":"main"})",
                                             R"(shell://window-created {"label":"second"})",
                                             R"(shell://webview-created {"label":"second"})"}));
}

TEST_F(RunHandlerTest, WindowEventsReachListeningPagesAsNamedEvents) {
  ShellRunHandler handler(*app_, desktop_, services_);
  handler.loopStarted();
  // The expected batch relies on ids being handed out in sequence: the drag-leave listener
  // registered next has `resize + 1`.
  const auto resize = listen("shell://resize", kAsMain);
  listen("shell://drag-leave", EventTarget::any());
  newScripts();
  // Payloads are compared as text, so key order counts: a size given as width 1300 and height 800
  // is expected with height first. The move in between has no listener here and adds nothing to
  // the script.
  desktop_.report("main", window_events::Resized{{1300, 800}});
  desktop_.report("main", window_events::Moved{{-20, 40}});
  desktop_.report("main", window_events::DragLeave{});
  EXPECT_TRUE(newScripts().empty()) << "deliveries wait for the loop's next turn";
  desktop_.shellPlatform.drain();
  // Raised in one turn, delivered in one script.
  const std::vector<BatchedRaise> raised = {
      {"shell://resize",
       std::make_shared<const std::string>(R"({"height":800,"width":1300})"),
       {resize}},
      {"shell://drag-leave", std::make_shared<const std::string>("null"), {resize + 1}}};
  EXPECT_EQ(newScripts(), std::vector<std::string>{deliveryBatchScript(raised)});
}

// A close the user asks for is raised either way; only a page listening as the window keeps
// the window, and only for as long as its document lives.
TEST_F(RunHandlerTest, CloseHoldBackFollowsTheListenersOfTheCurrentDocument) {
  struct Case {
    const char* description;
    EventTarget target;
    bool documentEnds;
    bool closed;
    bool viewCannotTakeIt = false;
  };
  // A target labelled `main`, as a window or as a window with its view, holds the close back. A
  // listener for any target does not, nor one labelled `x`, and a matching one stops counting once
  // its document ends or its view is gone.
  const Case cases[] = {
      {"a listener as the window", kAsMain, false, false},
      {"a listener as the window and its view",
       EventTarget::labelled(EventTarget::Kind::WebviewWindow, "main"), false, false},
      {"a listener for any target", EventTarget::any(), false, true},
      {"a listener as another window", EventTarget::labelled(EventTarget::Kind::Window, "x"), false,
       true},
      {"a listener whose document ended (replaced, or its view gone)", kAsMain, true, true},
      {"a listener whose view cannot take the event", kAsMain, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    testing::RecordingDesktop desktop;
    auto settings = makeApplicationSettings("https://desk.example.com/login");
    Application app(std::move(settings).value(), "key", "invoke();");
    auto services = registerShellModules(app, desktop.shellPlatform);
    ASSERT_TRUE(services.ok());
    ShellRunHandler handler(app, desktop, *services);
    handler.loopStarted();
    auto& emitter = *services->events;
    // Listens while the view is still there; the two switches below then take the document or the
    // view away from a registration that succeeded.
    const auto id = *emitter.listenInPage("main", "shell://close-requested", c.target, 1);
    if (c.documentEnds) desktop.windows.at("main").documentEnded("main");
    // A view that cannot take a delivery cannot hold a close back that it would never hear of.
    if (c.viewCannotTakeIt) desktop.shellPlatform.views.clear();
    desktop.shellPlatform.evaluations.clear();

    desktop.report("main", window_events::CloseRequested{});
    desktop.shellPlatform.drain();
    EXPECT_EQ(desktop.windowCount(), c.closed ? 0u : 1u);
    EXPECT_EQ(desktop.exitRequests, c.closed ? std::vector<int>{0} : std::vector<int>{});
    if (!c.closed) {
      EXPECT_EQ(desktop.shellPlatform.scripts(),
                std::vector<std::string>{deliveryScript("shell://close-requested", "null", {id})});
    }
  }
}

TEST_F(RunHandlerTest, APageThatClosesItsViewLeavesAScreenWhoseButtonOpensTheServiceAgain) {
  ShellRunHandler handler(*app_, desktop_, services_);
  handler.loopStarted();
  // Runs what the start left waiting, so that the next drain has only the work pageClosed posts.
  desktop_.shellPlatform.drain();
  desktop_.windows.at("main").pageClosed("main");
  EXPECT_EQ(desktop_.replacedViews, 0) << "made while the closed view was in its own handler";
  desktop_.shellPlatform.drain();
  ASSERT_EQ(desktop_.replacedViews, 1);

  // Looked up after the drain, when the entry describes the new view: it starts at the shell's own
  // page and not at the service address.
  const WindowPlan& plan = desktop_.windows.at("main");
  EXPECT_EQ(plan.view.startAddress.text, kFailedLoadPageAddress);
  const auto screen =
      plan.recovery->serveShellPage({"GET", std::string(kFailedLoadPageAddress), {}, {}});
  EXPECT_EQ(screen.status, 200);
  EXPECT_THAT(screen.body, ::testing::HasSubstr("The page closed itself"));
  EXPECT_THAT(screen.body, ::testing::HasSubstr("Open again"));
  // Nothing failed, so nothing is tried by itself; the button opens the service.
  EXPECT_EQ(plan.recovery->networkChanged(true).load, RecoveryStep::Load::Nothing);
  EXPECT_TRUE(plan.recovery->navigationRequested(kTryAgainAddress).allow);
  // The button leads to kTryAgainAddress rather than to the service itself. When that load
  // finishes, the recovery answers with the step to take, here loading the configured address.
  const RecoveryStep opened = plan.recovery->loadFinished(kTryAgainAddress);
  EXPECT_EQ(opened.load, RecoveryStep::Load::Address);
  EXPECT_EQ(opened.address, "https://desk.example.com/login");

  // A window that goes before its new view is made gets none.
  desktop_.windows.at("main").pageClosed("main");
  // Destroyed between the page's close and the drain, so the replacement that was put off finds no
  // window and the count stays at 1.
  desktop_.destroyWindow("main");
  desktop_.shellPlatform.drain();
  EXPECT_EQ(desktop_.replacedViews, 1);
}

TEST_F(RunHandlerTest, WindowModuleRequestsCloseAsTheUserWouldOrDestroyAtOnce) {
  auto requests = services_.windowRequests;
  EXPECT_FALSE(requests->close("main")) << "nobody owns windows before the handler exists";
  {
    // The inner block ends the handler's life before the last check, which shows that a request
    // made then returns false.
    ShellRunHandler handler(*app_, desktop_, services_);
    handler.loopStarted();
    listen("shell://close-requested", kAsMain);
    newScripts();
    // Goes the same way as a user's close, so a true result means the request was taken, not that
    // the window is gone.
    ASSERT_TRUE(requests->close("main"));
    EXPECT_EQ(desktop_.windowCount(), 1u) << "the page holds the close back";
    desktop_.shellPlatform.drain();
    EXPECT_EQ(newScripts().size(), 1u);
    ASSERT_TRUE(requests->destroy("main"));
    EXPECT_EQ(desktop_.destroyed, std::vector<std::string>{"main"});
    EXPECT_TRUE(desktop_.askedToLeave.empty()) << "a destroy asks the page nothing";
    EXPECT_EQ(desktop_.exitRequests, std::vector<int>{0});
    EXPECT_TRUE(events().registry().empty()) << "the window's view took its listeners along";
  }
  EXPECT_FALSE(requests->destroy("main")) << "nor once it is gone";
}

TEST_F(RunHandlerTest, AWindowThatCannotBeMadeIsAFatalStop) {
  desktop_.createResult = Error{"a webview with label `main` already exists"};
  ShellRunHandler handler(*app_, desktop_, services_);
  // loopStarted ends the process, so it runs in a child. The pattern is anchored at both ends and
  // must match the child's whole error output, with the desktop's own reason after the fixed
  // words.
  EXPECT_EXIT(handler.loopStarted(),
              ::testing::ExitedWithCode(exitCodeAfterEndingAtOnce(kFatalStopStatus)),
              "^main: Failed to setup app: a webview with label `main` already exists\n$");
}

}  // namespace
}  // namespace marovel
