#include "tests/support/bridge_page.h"

#include <gtest/gtest.h>

#include "app/settings/application_settings.h"
#include "bridge/builtin_modules.h"
#include "bridge/permission_gate.h"
#include "bridge/script_assembly.h"
#include "window/browser_view_options.h"

namespace marovel::testing {
namespace {

constexpr guint kDeadlineSeconds = 10;

std::vector<std::string> testCommands(std::string_view module) {
  if (module == "window") return {"internal_toggle_maximize", "set_title", "start_dragging"};
  if (module == "event") return {"emit", "emit_to", "listen", "unlisten"};
  return {};
}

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
  makeReceiver();
  makeWindowAndView();
}

BridgePage::~BridgePage() {
  // The shell's order: the view lets go of its widget, then the window goes with it.
  view_.reset();
  window_.reset();
}

void BridgePage::makeReceiver() {
  for (auto& module : makeBuiltinModules(testCommands)) {
    EXPECT_TRUE(registry_.registerModule(std::move(module), {}).ok());
  }
  for (auto& module : options_.extraModules) {
    EXPECT_TRUE(registry_.registerModule(std::move(module), {}).ok());
  }
  gate_ = std::make_unique<PermissionGate>(options_.grants);
  OriginContext origins;
  origins.frontendAddress = *parseAbsoluteUrl(options_.frontendAddress);
  origins.localOriginScheme = "shell";
  BridgeReceiverParts parts{*this, registry_, *gate_, options_.receiverKey, origins, {}, {}, {}};
  parts.windowOfView = [](const std::string& view) -> std::optional<std::string> {
    if (view != "main") return std::nullopt;
    return "main";
  };
  parts.errorLine = [this](const std::string& line) { errorLines.push_back(line); };
  receiver_ = std::make_unique<BridgeReceiver>(std::move(parts));
}

void BridgePage::makeWindowAndView() {
  auto settings = makeApplicationSettings(options_.frontendAddress);
  if (!settings) {
    ADD_FAILURE() << settings.error().message;
    return;
  }
  WindowSettings window = settings->windows.front();
  // The page comes from load(); until then the view shows nothing and asks no server.
  window.url = *parseAbsoluteUrl("about:blank");
  window.incognito = true;  // nothing one test's pages store reaches the next
  auto options = resolveBrowserViewOptions(window, *settings, UserEnvironment{});
  if (!options) {
    ADD_FAILURE() << options.error().message;
    return;
  }
  auto madeWindow =
      MainWindow::create(window, settings->defaultWindowIcon, themes_,
                         [this](const WindowEvent& event) { windowEvents.push_back(event); });
  if (!madeWindow) {
    ADD_FAILURE() << madeWindow.error().message;
    return;
  }
  window_ = std::move(madeWindow).value();

  BrowserViewHooks hooks;
  hooks.postedMessage = [this](std::string text, std::string documentUrl) {
    postedMessages.push_back(text);
    receiver_->handlePostedMessage("main", text, documentUrl);
  };
  hooks.dragEvent = [this](const WindowEvent& event) { windowEvents.push_back(event); };
  hooks.allowNavigation = [](const std::string&) { return true; };
  hooks.pageLoad = [this](BrowserViewHooks::PageLoad load, const std::string&) {
    if (load == BrowserViewHooks::PageLoad::Finished) ++finishedLoads_;
  };
  auto view = BrowserView::create(*window_, viewSetup(*options), std::move(hooks));
  if (!view) {
    ADD_FAILURE() << view.error().message;
    return;
  }
  view_ = std::move(view).value();
  waitFor([this] { return finishedLoads_ > 0; }, "the blank start page to load");
}

BrowserViewSetup BridgePage::viewSetup(const BrowserViewOptions& options) {
  ViewScriptOptions viewOptions;
  viewOptions.windowLabel = options.label;
  viewOptions.viewLabel = options.label;
  viewOptions.useHttpsScheme = options.useHttpsScheme;
  for (const auto& module : registry_.modules()) {
    if (module.pageScript) viewOptions.moduleScripts.push_back(*module.pageScript);
  }
  const std::string invokeScript =
      renderInvokeScript(options_.scriptKey, kPageScriptOsName, kChannelFetchCommand);
  BrowserViewSetup setup{
      options, windowIpcScript(), assembleViewScripts(invokeScript, viewOptions), {}};
  setup.schemes["ipc"] = [this](const std::string& viewLabel, SchemeRequest request,
                                SchemeResponder respond) {
    onSchemeRequest(viewLabel, std::move(request), std::move(respond));
  };
  return setup;
}

void BridgePage::onSchemeRequest(const std::string& viewLabel, SchemeRequest request,
                                 SchemeResponder respond) {
  schemeRequests.push_back(request);
  if (request.method == "POST" && failNextSchemePosts > 0) {
    --failNextSchemePosts;
    // An answer without the CORS headers the receiver adds: the browser withholds it from the
    // page, whose fetch then fails as it does for any blocked request.
    respond(SchemeResponse{200, "", {}, ""});
    return;
  }
  auto pending = std::make_shared<PendingRequest>(std::move(respond), droppedSchemeRequests_);
  receiver_->handleSchemeRequest(viewLabel, std::move(request), [pending](SchemeResponse reply) {
    pending->answered = true;
    pending->respond(std::move(reply));
  });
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

void BridgePage::postToUiThread(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  g_idle_add(
      [](gpointer data) {
        std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(data));
        (*run)();
        return G_SOURCE_REMOVE;
      },
      owned.release());
}

void BridgePage::evaluateScript(const std::string& viewLabel, std::string script) {
  if (viewLabel != "main" || !view_) return;
  view_->evaluateScript(script);
}

}  // namespace marovel::testing
