/*
 * Plays the WebView2 runtime in memory and writes what it is told to do into a RuntimeLog. The
 * function from maker() notes the options, makes the view and later completes with a
 * FakeEnvironment; that in turn makes a FakeController, which hands out the same view. Completions
 * go through later(), a queue driven by thread timers, so a message loop has to run before they
 * arrive. Page events are not raised here: the add_ methods just keep the handlers in the view's
 * slots.
 */
#include "tests/windows/fake_runtime.h"

#include <algorithm>
#include <memory>

#include "tests/windows/fake_requests.h"
#include "win/wide_text.h"

namespace marovel::testing {
namespace {

// One queue for the whole process, so a task stays in it until some message loop runs it. Some
// tasks capture plain pointers to the fakes, which must still exist by then.
std::deque<std::function<void()>>& laterTasks() {
  static std::deque<std::function<void()>> tasks;
  return tasks;
}

// Runs the oldest task whichever timer fired, so tasks keep the order in which later() took them.
void CALLBACK runLater(HWND, UINT, UINT_PTR timer, DWORD) {
  // A Windows timer repeats until killed; this makes it fire for one task.
  KillTimer(nullptr, timer);
  if (laterTasks().empty()) return;
  // The task leaves the queue before it runs, because it may call later() or run a message loop
  // itself, and a nested tick must find the next task at the front, not this one again.
  auto task = std::move(laterTasks().front());
  laterTasks().pop_front();
  task();
}

// Takes over a string from a COM getter: copies it, frees the original and turns null into an
// empty string. CoTaskMemFree accepts null.
std::wstring taken(LPWSTR text) {
  std::wstring copy = text != nullptr ? text : L"";
  CoTaskMemFree(text);
  return copy;
}

// Hands the caller its own reference to `fake` through the interface it asked for.
template <typename Interface, typename Fake>
HRESULT handOut(const ComPtr<Fake>& fake, Interface** out) {
  // asked releases its own reference on return, which is why the caller's is added separately.
  // When the fake does not offer the interface, *out is left null and E_NOINTERFACE comes back.
  ComPtr<Interface> asked = fake.template query<Interface>();
  *out = asked.get();
  if (*out == nullptr) return E_NOINTERFACE;
  (*out)->AddRef();
  return S_OK;
}

template <typename Handler>
HRESULT keep(ComPtr<Handler>& slot, Handler* handler, EventRegistrationToken* token) {
  handler->AddRef();
  slot = ComPtr<Handler>::adopt(handler);
  // A static in a template exists once per Handler type, so each type counts for itself: its first
  // token is 1, the next 2, across all runtimes in the process.
  static std::int64_t next = 0;
  token->value = ++next;
  return S_OK;
}

// Holds no settings of its own: get_Settings makes a new one per call, and they append to the same
// log in call order.
class FakeSettings final : public fakes::NotImplemented<ICoreWebView2Settings9> {
 public:
  explicit FakeSettings(RuntimeLog& log) : log_(log) {}
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) override {
    return put("IsStatusBarEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) override {
    return put("AreDefaultContextMenusEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) override {
    return put("IsZoomControlEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override {
    return put("AreDevToolsEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) override {
    return put("IsScriptEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override {
    log_.settings.push_back("UserAgent=" + utf8FromWide(value));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL value) override {
    return put("AreBrowserAcceleratorKeysEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL value) override {
    return put("IsGeneralAutofillEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL value) override {
    return put("IsPinchZoomEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL value) override {
    return put("IsSwipeNavigationEnabled", value);
  }
  HRESULT STDMETHODCALLTYPE put_IsNonClientRegionSupportEnabled(BOOL value) override {
    return put("IsNonClientRegionSupportEnabled", value);
  }

 private:
  HRESULT put(const char* name, BOOL value) {
    log_.settings.push_back(std::string(name) + "=" + (value != FALSE ? "1" : "0"));
    return S_OK;
  }
  RuntimeLog& log_;
};

class FakeProfile final : public fakes::NotImplemented<ICoreWebView2Profile8> {
 public:
  explicit FakeProfile(RuntimeLog& log) : log_(log) {}
  HRESULT STDMETHODCALLTYPE
  put_PreferredColorScheme(COREWEBVIEW2_PREFERRED_COLOR_SCHEME value) override {
    log_.colorSchemes.push_back(static_cast<int>(value));
    return S_OK;
  }

 private:
  RuntimeLog& log_;
};

class FakeControllerOptions final : public fakes::NotImplemented<ICoreWebView2ControllerOptions4> {
 public:
  explicit FakeControllerOptions(RuntimeLog& log) : log_(log) {}
  HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) override {
    log_.privateMode = value != FALSE;
    return S_OK;
  }

 private:
  RuntimeLog& log_;
};

// Calls of different kinds go into one list, which keeps their relative order, such as Bounds
// before IsVisible.
class FakeController final : public fakes::NotImplemented<ICoreWebView2Controller4> {
 public:
  FakeController(RuntimeLog& log, ComPtr<FakeWebView> view) : log_(log), view_(std::move(view)) {}
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
    return handOut(view_, view);
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
    return record(std::string("IsVisible=") + (value != FALSE ? "1" : "0"));
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override {
    return record("MoveFocus");
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    // Only the size is logged: {10, 20, 810, 620} gives "Bounds=800x600", and a move without a
    // resize gives the same text again.
    return record("Bounds=" + std::to_string(bounds.right - bounds.left) + "x" +
                  std::to_string(bounds.bottom - bounds.top));
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    return record("ParentMoved");
  }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) override {
    return record(std::string("AllowExternalDrop=") + (value != FALSE ? "1" : "0"));
  }
  HRESULT STDMETHODCALLTYPE Close() override { return record("Close"); }

 private:
  HRESULT record(std::string what) {
    log_.controller.push_back(std::move(what));
    return S_OK;
  }
  RuntimeLog& log_;
  ComPtr<FakeWebView> view_;
};

class FakeEnvironment final : public fakes::NotImplemented<ICoreWebView2Environment15> {
 public:
  explicit FakeEnvironment(FakeRuntime& runtime) : runtime_(runtime) {}
  HRESULT STDMETHODCALLTYPE
  CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options) override {
    return handOut(fakes::makeFake<FakeControllerOptions>(runtime_.log), options);
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
      HWND parent, ICoreWebView2ControllerOptions*,
      ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    runtime_.log.hostWindow = parent;
    handler->AddRef();
    auto held = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::adopt(handler);
    // The handler is called after this method has returned, so the caller has no controller yet at
    // that point. The task holds its own reference to the handler but a plain this, so the
    // environment has to stay referenced until it runs.
    later([this, held] {
      // Released when the task ends, so a handler that wants to keep the controller must add its
      // own reference.
      auto controller = fakes::makeFake<FakeController>(runtime_.log, runtime_.view);
      held->Invoke(S_OK, controller.query<ICoreWebView2Controller>().get());
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) override {
    // adopt takes over a reference without adding one, so the stream needs this extra one; null
    // stays null for a response without a body. reason and headers must not be null, as they
    // become std::wstring.
    if (content != nullptr) content->AddRef();
    auto made = fakes::makeFake<request_fakes::FakeResponse>(
        request_fakes::MadeResponse{status, reason, headers, ComPtr<IStream>::adopt(content)});
    runtime_.responses.push_back(made.query<ICoreWebView2WebResourceResponse>());
    return handOut(made, response);
  }

 private:
  FakeRuntime& runtime_;
};

}  // namespace

void later(std::function<void()> task) {
  laterTasks().push_back(std::move(task));
  // With no window and id 0 each call starts a new timer, giving one tick per task. Its messages
  // go to the calling thread, whose loop must dispatch them for runLater to be called.
  SetTimer(nullptr, 0, 1, runLater);
}

HRESULT STDMETHODCALLTYPE FakeWebView::get_Settings(ICoreWebView2Settings** settings) {
  return handOut(fakes::makeFake<FakeSettings>(log_), settings);
}
HRESULT STDMETHODCALLTYPE FakeWebView::get_Profile(ICoreWebView2Profile** profile) {
  return handOut(fakes::makeFake<FakeProfile>(log_), profile);
}
HRESULT STDMETHODCALLTYPE FakeWebView::add_WindowCloseRequested(
    ICoreWebView2WindowCloseRequestedEventHandler* handler, EventRegistrationToken* token) {
  return remember(keep(closeRequested, handler, token), *token);
}
HRESULT STDMETHODCALLTYPE FakeWebView::add_ContentLoading(
    ICoreWebView2ContentLoadingEventHandler* handler, EventRegistrationToken* token) {
  return remember(keep(contentLoading, handler, token), *token);
}
HRESULT STDMETHODCALLTYPE FakeWebView::add_NavigationStarting(
    ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) {
  return remember(keep(navigationStarting, handler, token), *token);
}
HRESULT STDMETHODCALLTYPE FakeWebView::add_NewWindowRequested(
    ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken* token) {
  return remember(keep(newWindowRequested, handler, token), *token);
}
HRESULT STDMETHODCALLTYPE FakeWebView::add_DownloadStarting(
    ICoreWebView2DownloadStartingEventHandler* handler, EventRegistrationToken* token) {
  return remember(keep(downloadStarting, handler, token), *token);
}
HRESULT STDMETHODCALLTYPE FakeWebView::add_WebMessageReceived(
    ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) {
  return remember(keep(webMessageReceived, handler, token), *token);
}
HRESULT STDMETHODCALLTYPE FakeWebView::add_WebResourceRequested(
    ICoreWebView2WebResourceRequestedEventHandler* handler, EventRegistrationToken* token) {
  return remember(keep(webResourceRequested, handler, token), *token);
}
HRESULT STDMETHODCALLTYPE FakeWebView::add_ProcessFailed(
    ICoreWebView2ProcessFailedEventHandler* handler, EventRegistrationToken* token) {
  return remember(keep(processFailed, handler, token), *token);
}
HRESULT STDMETHODCALLTYPE FakeWebView::add_NavigationCompleted(
    ICoreWebView2NavigationCompletedEventHandler* handler, EventRegistrationToken* token) {
  return remember(keep(navigationCompleted, handler, token), *token);
}
HRESULT STDMETHODCALLTYPE FakeWebView::get_Source(LPWSTR* uri) {
  *uri = request_fakes::runtimeCopy(source);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE FakeWebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  log_.scripts.emplace_back(script);
  handler->AddRef();
  auto held =
      ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::adopt(handler);
  later([held] { held->Invoke(S_OK, L"script-id"); });
  return S_OK;
}
HRESULT STDMETHODCALLTYPE FakeWebView::AddWebResourceRequestedFilterWithRequestSourceKinds(
    LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) {
  // A filter that covers less than all contexts and all source kinds is logged with a suffix, so a
  // comparison with the bare address fails for it.
  const bool everything = context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL &&
                          kinds == COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL;
  log_.filters.push_back(std::wstring(uri) + (everything ? L"" : L" (not every request)"));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE FakeWebView::Navigate(LPCWSTR uri) {
  log_.navigations.emplace_back(uri);
  // get_Source answers with this address from now on. No navigation event is raised.
  source = uri;
  return S_OK;
}
// The completion handler is neither kept nor called, so code under test must not wait for a
// script's result.
HRESULT STDMETHODCALLTYPE FakeWebView::ExecuteScript(LPCWSTR script,
                                                     ICoreWebView2ExecuteScriptCompletedHandler*) {
  log_.executed.emplace_back(script);
  return S_OK;
}
HRESULT FakeWebView::remember(HRESULT added, EventRegistrationToken token) {
  log_.liveHandlers.push_back(token.value);
  return added;
}

// Erases one matching entry per call and leaves the handler in the slot that keep filled, so a
// removal shows in liveHandlers and not in the slot.
HRESULT FakeWebView::forget(EventRegistrationToken token) {
  auto& live = log_.liveHandlers;
  const auto found = std::find(live.begin(), live.end(), token.value);
  if (found == live.end()) return E_INVALIDARG;  // as the runtime answers a token it never gave
  live.erase(found);
  return S_OK;
}

#define MAROVEL_FAKE_REMOVAL(event)                                                     \
  HRESULT STDMETHODCALLTYPE FakeWebView::remove_##event(EventRegistrationToken token) { \
    return forget(token);                                                               \
  }
// Each event with an add_ method above needs its line here; the name is pasted after remove_ and
// must match the interface.
MAROVEL_FAKE_REMOVAL(WindowCloseRequested)
MAROVEL_FAKE_REMOVAL(ContentLoading)
MAROVEL_FAKE_REMOVAL(NavigationStarting)
MAROVEL_FAKE_REMOVAL(NavigationCompleted)
MAROVEL_FAKE_REMOVAL(NewWindowRequested)
MAROVEL_FAKE_REMOVAL(DownloadStarting)
MAROVEL_FAKE_REMOVAL(WebMessageReceived)
MAROVEL_FAKE_REMOVAL(WebResourceRequested)
MAROVEL_FAKE_REMOVAL(ProcessFailed)
#undef MAROVEL_FAKE_REMOVAL

HRESULT STDMETHODCALLTYPE FakeWebView::Reload() {
  ++log_.reloads;
  return S_OK;
}

// The returned function captures this, so the FakeRuntime has to outlive it and the task it
// queues.
EnvironmentMaker FakeRuntime::maker() {
  return [this](const wchar_t* profileFolder, ICoreWebView2EnvironmentOptions* options,
                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) {
    log.profileFolder = profileFolder != nullptr ? profileFolder : L"";
    LPWSTR text = nullptr;
    options->get_AdditionalBrowserArguments(&text);
    log.browserArguments = taken(text);
    options->get_Language(&text);
    log.language = taken(text);
    options->get_TargetCompatibleBrowserVersion(&text);
    log.targetVersion = taken(text);
    // Made here because FakeEnvironment takes the view from the runtime when it builds a
    // controller; another call replaces it.
    view = fakes::makeFake<FakeWebView>(log);
    completed->AddRef();
    auto held =
        ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::adopt(completed);
    later([this, held] {
      auto environment = fakes::makeFake<FakeEnvironment>(*this);
      held->Invoke(S_OK, environment.query<ICoreWebView2Environment>().get());
    });
    return S_OK;
  };
}

}  // namespace marovel::testing
