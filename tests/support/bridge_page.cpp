/*
 * Runs the shell's application and bridge against real WebKit views inside a test, with this
 * object as the platform the shell calls back. Construction builds the application and opens the
 * "main" window; each window plan gets recorders before its view is made, so tests can see the
 * traffic in both directions. load() and run() then drive a page by turning the GLib main loop in
 * waitFor() until a condition holds, so they belong on the thread that runs that loop. Destruction
 * releases the views and checks that their GObjects are really gone.
 */
#include "tests/support/bridge_page.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/shell_modules.h"
#include "bridge/gate/permission_data.h"
#include "bridge/page_scripts/script_assembly.h"
#include "bridge/wire/bridge_names.h"
#include "gtk/ui_thread.h"
#include "settings/application_settings.h"
#include "window/browser_view_options.h"

namespace marovel::testing {
namespace {

constexpr guint kDeadlineSeconds = 10;

// Undefined, and values that have no JSON form such as functions, become "null", so the caller
// always has text it can parse.
std::string jsonOf(JSCValue* value) {
  if (value == nullptr || jsc_value_is_undefined(value)) return "null";
  g_autofree char* json = jsc_value_to_json(value, 0);
  return json != nullptr ? json : "null";
}

}  // namespace

// A scheme request on its way through the receiver. A responder the receiver lets go unanswered
// releases the view's request unanswered, as it would in the shell, and is counted.
struct BridgePage::PendingRequest {
  PendingRequest(SchemeResponder r, std::shared_ptr<int> dropped)
      : respond(std::move(r)), droppedCount(std::move(dropped)) {}
  // Runs when the last copy of the reply callback goes. The counter is shared, so a request that
  // outlives the page still has somewhere to count.
  ~PendingRequest() {
    if (!answered) ++*droppedCount;
  }
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;

  SchemeResponder respond;
  std::shared_ptr<int> droppedCount;
  bool answered = false;
};

BridgePage::BridgePage(Options options) : options_(std::move(options)) {
  makeApplication();
  // The handler is made last in makeApplication(), so a null one means that set-up failed and was
  // already reported.
  if (handler_) openWindow("main");
}

BridgePage::~BridgePage() {
  // The shell's order: each view lets go of its widget, then its window goes with it.
  windows_.releaseAll();
  // Must follow the release above: while windows_ holds the views, they cannot be finalised.
  expectFinalised();
}

void BridgePage::makeApplication() {
  auto settings = makeApplicationSettings(options_.frontendAddress);
  if (!settings) {
    ADD_FAILURE() << settings.error().message;
    return;
  }
  auto permissions = std::make_shared<PermissionData>(*makeShippedPermissionData());
  // Replaces the shipped grants rather than adding to them, in a copy that belongs to this page
  // alone.
  permissions->grants = options_.grants;
  settings->permissionData = std::move(permissions);
  // The receiver's key and the script's key are separate options, so a test can make them differ
  // and see how calls with the wrong key fare.
  app_ = std::make_unique<Application>(
      std::move(settings).value(), options_.receiverKey,
      renderInvokeScript(options_.scriptKey, kPageScriptOsName, kChannelFetchCommand));
  auto services = registerShellModules(*app_, *this);
  if (!services) {
    ADD_FAILURE() << services.error().message;
    return;
  }
  services_ = std::move(services).value();
  for (auto& module : options_.extraModules) {
    EXPECT_TRUE(app_->modules().registerModule(std::move(module), {}).ok());
  }
  handler_ = std::make_unique<ShellRunHandler>(
      *app_, *this, services_, [this](const std::string& line) { errorLines.push_back(line); });
}

void BridgePage::openWindow(const std::string& label) {
  WindowSettings window = app_->settings().windows.front();
  window.label = label;
  // The page comes from load(); until then the view shows nothing and asks no server.
  window.url = *parseAbsoluteUrl("about:blank");
  window.incognito = true;  // nothing one test's pages store reaches the next
  auto opened = handler_->openWindow(window);
  if (!opened) {
    ADD_FAILURE() << opened.error().message;
    return;
  }
  // Waits the blank page out, or its late finish would be counted as the end of the first load().
  waitFor([this, label] { return finishedLoads(label) > 0; }, "the blank start page to load");
}

Result<void> BridgePage::createWindow(WindowPlan plan) {
  const std::string label = plan.window.label;
  // The recorders go in while the plan is still here; opening the window moves it away, which is
  // also why the label is copied first.
  recordTraffic(plan);
  if (auto opened = windows_.open(std::move(plan), themes_); !opened) return opened;
  watchFinalisation(label);
  countFinishedLoads(label);
  return success();
}

void BridgePage::destroyWindow(const std::string& label) { windows_.destroy(label); }

void BridgePage::closeWindow(const std::string& label) { windows_.close(label); }

// The replaced view's watch stays in place, so the old view too must be finalised by the end. The
// load count carries on from its old value, which suits load(), as it compares against a count
// taken just before.
Result<void> BridgePage::replaceView(WindowPlan plan) {
  const std::string label = plan.window.label;
  recordTraffic(plan);
  if (auto replaced = windows_.replaceView(std::move(plan)); !replaced) return replaced;
  watchFinalisation(label);
  countFinishedLoads(label);
  return success();
}

// The signal hands over only the view, so the label is found by searching the open windows for it.
// A view that has since been replaced matches none, and its late events count for nothing.
void BridgePage::countFinishedLoads(const std::string& label) {
  g_signal_connect(windows_.view(label)->webView(), "load-changed",
                   G_CALLBACK(+[](WebKitWebView* loaded, WebKitLoadEvent event, gpointer self) {
                     auto* page = static_cast<BridgePage*>(self);
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     page->windows_.forEach(
                         [page, loaded](const std::string& name, MainWindow&, BrowserView* view) {
                           if (view != nullptr && view->webView() == loaded) {
                             ++page->finishedLoads_[name];
                           }
                         });
                   }),
                   this);
}

void BridgePage::reportWindowEvent(const std::string& label, const WindowEvent& event) {
  handler_->windowEvent(label, event);
}

// The plan's bridge handlers, with a recorder in front: what reaches the shell is kept, and
// scheme requests the shell lets go unanswered are counted.
void BridgePage::recordTraffic(WindowPlan& plan) {
  auto bridgeScheme = plan.schemes.find(kBridgeScheme);
  if (bridgeScheme == plan.schemes.end()) {
    ADD_FAILURE() << "the plan has no bridge scheme";
    return;
  }
  // The shell's own handler is moved into the recorder before the recorder takes its place in the
  // plan.
  bridgeScheme->second = [this, shell = std::move(bridgeScheme->second)](
                             const std::string& viewLabel, SchemeRequest request,
                             SchemeResponder respond) {
    // Kept without its body, which holds on to the engine's request.
    schemeRequests.push_back(SchemeRequest{request.method, request.url, request.headers, {}});
    // With failNextSchemePosts at 2, the next two POSTs are recorded but never reach the shell,
    // and the third does. Other methods pass through and use up none of the count.
    if (request.method == "POST" && failNextSchemePosts > 0) {
      --failNextSchemePosts;
      // An answer without the CORS headers the shell adds: the browser withholds it from the
      // page, whose fetch then fails as it does for any blocked request.
      respond(SchemeResponse{200, "", {}, ""});
      return;
    }
    // Held by the reply callback alone once this returns, so letting go of every copy of that
    // callback unanswered is what counts as a drop.
    auto pending = std::make_shared<PendingRequest>(std::move(respond), droppedSchemeRequests_);
    shell(viewLabel, std::move(request), [pending](SchemeResponse reply) {
      pending->answered = true;
      pending->respond(std::move(reply));
    });
  };
  plan.postedMessage = [this, shell = std::move(plan.postedMessage)](const std::string& viewLabel,
                                                                     std::string_view text,
                                                                     std::string_view documentUrl) {
    postedMessages.emplace_back(text);
    shell(viewLabel, text, documentUrl);
  };
}

void BridgePage::watchFinalisation(const std::string& label) {
  for (GObject* object :
       {G_OBJECT(windows_.view(label)->webView()), G_OBJECT(windows_.window(label)->gtkWindow())}) {
    // GObject keeps the slot's address and writes null there on finalisation. Each slot has its
    // own allocation so that it stays put when watches_ grows.
    auto watch = std::make_unique<gpointer>(object);
    g_object_add_weak_pointer(object, watch.get());
    watches_.push_back(std::move(watch));
  }
}

void BridgePage::expectFinalised() {
  auto allGone = [this] {
    return std::all_of(watches_.begin(), watches_.end(),
                       [](const auto& watch) { return *watch == nullptr; });
  };
  if (!allGone()) waitFor(allGone, "the web views and the windows to be finalised");
  for (auto& watch : watches_) {
    // An object that survived would otherwise write into its slot after the slot is freed.
    if (*watch != nullptr) g_object_remove_weak_pointer(G_OBJECT(*watch), watch.get());
  }
}

int BridgePage::finishedLoads(const std::string& label) const {
  auto it = finishedLoads_.find(label);
  return it == finishedLoads_.end() ? 0 : it->second;
}

WebKitWebView* BridgePage::webView(const std::string& label) const {
  const BrowserView* view = windows_.view(label);
  return view != nullptr ? view->webView() : nullptr;
}

void BridgePage::load(const std::string& body, const std::string& label) {
  ASSERT_NE(webView(label), nullptr);
  // Counts are compared, not reset: if one load has finished so far, this waits for the second.
  const int before = finishedLoads(label);
  webkit_web_view_load_html(webView(label), body.c_str(), options_.pageUrl.c_str());
  waitFor([this, before, label] { return finishedLoads(label) > before; }, "the page to load");
}

// Runs the text as the body of an async function, so it may await, and the value it returns comes
// back as JSON. An exception or a rejected promise becomes an Error with WebKit's message.
Result<nlohmann::json> BridgePage::run(const std::string& functionBody, const std::string& label) {
  if (webView(label) == nullptr) return Error{"the view is gone"};
  struct State {
    bool done = false;
    Result<nlohmann::json> result = Error{"not run"};
  } state;
  webkit_web_view_call_async_javascript_function(
      webView(label), functionBody.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* s = static_cast<State*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        if (value == nullptr) {
          s->result = Error{error != nullptr ? error->message : "no value"};
          g_clear_error(&error);
        } else {
          s->result = nlohmann::json::parse(jsonOf(value));
          g_object_unref(value);
        }
        s->done = true;
      },
      &state);
  if (!waitFor([&] { return state.done; }, "the script to settle")) {
    return Error{"timed out"};
  }
  return state.result;
}

// Turns the main loop until `done` holds or the deadline passes, and adds a test failure in the
// latter case. The condition is checked first, so one that already holds returns without running
// any event.
bool BridgePage::waitFor(const std::function<bool()>& done, const std::string& what) {
  bool expired = false;
  const guint deadline = g_timeout_add_seconds(
      kDeadlineSeconds,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired);
  while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
  // A timer that fired has removed itself. One that has not must go now, since it points at a
  // local variable.
  if (!expired) g_source_remove(deadline);
  // A condition that came true in the same turn as the deadline still counts as met.
  if (expired && !done()) {
    ADD_FAILURE() << "timed out waiting for " << what;
    return false;
  }
  return true;
}

int BridgePage::droppedSchemeRequests() const { return *droppedSchemeRequests_; }

void BridgePage::postToUiThread(std::function<void()> task) { runOnUiThread(std::move(task)); }

void BridgePage::evaluateScript(const std::string& viewLabel, std::string script) {
  evaluatedScripts.emplace_back(viewLabel, script);
  windows_.evaluateScript(viewLabel, std::move(script));
}

bool BridgePage::hasView(const std::string& viewLabel) const {
  return webView(viewLabel) != nullptr;
}

}  // namespace marovel::testing
