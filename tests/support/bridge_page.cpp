#include "tests/support/bridge_page.h"

#include <gtest/gtest.h>

#include "app/shell_modules.h"
#include "bridge/bridge_names.h"
#include "bridge/permission_data.h"
#include "bridge/script_assembly.h"
#include "gtk/ui_thread.h"
#include "settings/application_settings.h"
#include "window/browser_view_options.h"

namespace marovel::testing {
namespace {

constexpr guint kDeadlineSeconds = 10;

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
  makeWindowAndView();
}

BridgePage::~BridgePage() {
  // The shell's order: the view lets go of its widget, then the window goes with it.
  view_.reset();
  window_.reset();
  expectFinalised();
}

void BridgePage::makeApplication() {
  auto settings = makeApplicationSettings(options_.frontendAddress);
  if (!settings) {
    ADD_FAILURE() << settings.error().message;
    return;
  }
  auto permissions = std::make_shared<PermissionData>(*makeShippedPermissionData());
  permissions->grants = options_.grants;
  settings->permissionData = std::move(permissions);
  app_ = std::make_unique<Application>(
      std::move(settings).value(), options_.receiverKey,
      renderInvokeScript(options_.scriptKey, kPageScriptOsName, kChannelFetchCommand));
  EXPECT_TRUE(registerShellModules(*app_).ok());
  for (auto& module : options_.extraModules) {
    EXPECT_TRUE(app_->modules().registerModule(std::move(module), {}).ok());
  }
  planner_ = std::make_unique<WindowPlanner>(WindowPlannerParts{
      *app_, *this,
      [this](const std::string&, const WindowEvent& event) { windowEvents.push_back(event); },
      [this](const std::string& line) { errorLines.push_back(line); }});
}

void BridgePage::makeWindowAndView() {
  if (!app_) return;
  WindowSettings window = app_->settings().windows.front();
  // The page comes from load(); until then the view shows nothing and asks no server.
  window.url = *parseAbsoluteUrl("about:blank");
  window.incognito = true;  // nothing one test's pages store reaches the next
  auto plan = planner_->plan(window, UserEnvironment{});
  if (!plan) {
    ADD_FAILURE() << plan.error().message;
    return;
  }
  recordTraffic(*plan);
  WindowEventSink sink = plan->events;
  auto events = [sink](const WindowEvent& event) { sink("main", event); };
  auto madeWindow = MainWindow::create(plan->window, plan->defaultIcon, themes_, events);
  if (!madeWindow) {
    ADD_FAILURE() << madeWindow.error().message;
    return;
  }
  window_ = std::move(madeWindow).value();
  auto view = BrowserView::create(*window_, std::move(plan).value(), events);
  if (!view) {
    ADD_FAILURE() << view.error().message;
    return;
  }
  view_ = std::move(view).value();
  g_object_add_weak_pointer(G_OBJECT(view_->webView()), &viewWatch_);
  viewWatch_ = view_->webView();
  g_object_add_weak_pointer(G_OBJECT(window_->gtkWindow()), &windowWatch_);
  windowWatch_ = window_->gtkWindow();
  g_signal_connect(view_->webView(), "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     if (event == WEBKIT_LOAD_FINISHED)
                       ++static_cast<BridgePage*>(self)->finishedLoads_;
                   }),
                   this);
  waitFor([this] { return finishedLoads_ > 0; }, "the blank start page to load");
}

// The plan's bridge handlers, with a recorder in front: what reaches the shell is kept, and
// scheme requests the shell lets go unanswered are counted.
void BridgePage::recordTraffic(WindowPlan& plan) {
  auto bridgeScheme = plan.schemes.find(kBridgeScheme);
  ASSERT_NE(bridgeScheme, plan.schemes.end());
  bridgeScheme->second = [this, shell = std::move(bridgeScheme->second)](
                             const std::string& viewLabel, SchemeRequest request,
                             SchemeResponder respond) {
    // Kept without its body, which holds on to the engine's request.
    schemeRequests.push_back(SchemeRequest{request.method, request.url, request.headers, {}});
    if (request.method == "POST" && failNextSchemePosts > 0) {
      --failNextSchemePosts;
      // An answer without the CORS headers the shell adds: the browser withholds it from the
      // page, whose fetch then fails as it does for any blocked request.
      respond(SchemeResponse{200, "", {}, ""});
      return;
    }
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

void BridgePage::expectFinalised() {
  if (viewWatch_ == nullptr && windowWatch_ == nullptr) return;
  waitFor([this] { return viewWatch_ == nullptr && windowWatch_ == nullptr; },
          "the web view and the window to be finalised");
  if (viewWatch_ != nullptr) g_object_remove_weak_pointer(G_OBJECT(viewWatch_), &viewWatch_);
  if (windowWatch_ != nullptr) g_object_remove_weak_pointer(G_OBJECT(windowWatch_), &windowWatch_);
}

void BridgePage::load(const std::string& body) {
  ASSERT_NE(webView(), nullptr);
  const int before = finishedLoads_;
  webkit_web_view_load_html(webView(), body.c_str(), options_.pageUrl.c_str());
  waitFor([this, before] { return finishedLoads_ > before; }, "the page to load");
}

Result<nlohmann::json> BridgePage::run(const std::string& functionBody) {
  if (webView() == nullptr) return Error{"the view is gone"};
  struct State {
    bool done = false;
    Result<nlohmann::json> result = Error{"not run"};
  } state;
  webkit_web_view_call_async_javascript_function(
      webView(), functionBody.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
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
  if (!expired) g_source_remove(deadline);
  if (expired && !done()) {
    ADD_FAILURE() << "timed out waiting for " << what;
    return false;
  }
  return true;
}

int BridgePage::droppedSchemeRequests() const { return *droppedSchemeRequests_; }

void BridgePage::postToUiThread(std::function<void()> task) { runOnUiThread(std::move(task)); }

void BridgePage::evaluateScript(const std::string& viewLabel, std::string script) {
  if (viewLabel != "main" || !view_) return;
  view_->evaluateScript(script);
}

bool BridgePage::hasView(const std::string& viewLabel) const {
  return viewLabel == "main" && view_ && view_->webView() != nullptr;
}

}  // namespace marovel::testing
