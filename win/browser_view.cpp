/*
 * Builds a WebView2 browser view inside a child window of the shell's window and passes the
 * runtime's events on to the shell. BrowserView::create runs the building steps in a fixed order,
 * each using what earlier ones stored in the members. The runtime answers asynchronously, so a
 * step that needs an answer dispatches the thread's messages until its Completion is filled. Once
 * built, the view turns events into calls of the plan's callbacks and of the optional load
 * recovery. Teardown takes the handlers off first, as they hold a bare pointer to the view.
 */
#include "win/browser_view.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "base/ascii_case.h"
#include "bridge/wire/call_limits.h"
#include "win/com_callback.h"
#include "win/environment_options.h"
#include "win/file_drop_target.h"
#include "win/system_error.h"
#include "win/task_memory_text.h"
#include "win/web_resource_conversion.h"
#include "win/wide_text.h"
#include "win/window_class.h"
#include "window/browser_view_options.h"
#include "window/download_naming.h"
#include "window/shell_pages.h"

namespace marovel {
namespace {

constexpr const wchar_t* kHostClassName = L"Marovel Pelto View Host";

std::string webViewError(HRESULT result) {
  return "WebView2 error: " + systemErrorText(static_cast<std::uint32_t>(result));
}

// Gives every failed step the same beginning, such as "failed to create webview: the environment:
// WebView2 error: ...", so the message tells which step failed.
Error creationError(const std::string& step, HRESULT result) {
  return Error{"failed to create webview: " + step + ": " + webViewError(result)};
}

// Dispatches the thread's messages until `done`, as the runtime answers through them. A quit
// message ends the wait; it is posted again so that the loop outside sees it too.
Result<void> waitFor(const bool& done) {
  MSG message{};
  // `done` is a reference that a completion handler sets while DispatchMessageW runs below. It is
  // tested before GetMessageW, so an answer that is already there does not block. Other messages
  // of this thread are dispatched meanwhile too, so the shell's own window code can run in the
  // middle of a building step.
  while (!done) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) return Error{"failed to create webview: the message loop failed"};
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return Error{"failed to create webview: the program was asked to quit"};
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return success();
}

LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The view's own windows take the keyboard, not the host around them.
  if (message == WM_SETFOCUS) {
    // Before the controller is made the host has no child, and the focus stays where it is.
    if (HWND child = GetWindow(window, GW_CHILD)) SetFocus(child);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

RECT clientArea(HWND window) {
  RECT area{};
  GetClientRect(window, &area);
  return area;
}

// A completion the view waits for; shared with the runtime's handler, which may outlive a wait
// that a quit message ended.
template <typename Interface>
struct Completion {
  bool done = false;
  // Stays a failure until the runtime delivers an outcome.
  HRESULT result = E_FAIL;
  ComPtr<Interface> value;

  // The delivered interface belongs to the caller, so a reference of its own is taken to keep it
  // after the handler returns. The handler itself succeeds even when the outcome is a failure,
  // which the waiting step reads from `result`. `done` is set last, when the other fields are
  // ready.
  HRESULT deliver(HRESULT outcome, Interface* delivered) {
    result = outcome;
    if (delivered != nullptr) value = ComPtr<Interface>::retain(delivered);
    done = true;
    return S_OK;
  }
};

// `source`, run only where every one of `conditions` holds.
std::wstring guarded(const std::string& source, const std::vector<std::string>& conditions) {
  // Without conditions the source goes in unchanged. Otherwise {"a", "b"} gives "if (a && b) {",
  // the source and "}". The line break before the closing brace keeps a source that ends in a //
  // comment from swallowing it. Inside the braces, a script's let and const are local to the
  // block.
  if (conditions.empty()) return wideFromUtf8(source);
  std::string all;
  for (const auto& condition : conditions) all += (all.empty() ? "" : " && ") + condition;
  return wideFromUtf8("if (" + all + ") {\n" + source + "\n}");
}

// Accepts lower case alone, so callers lower the text first. Quotes, spaces and slashes are
// refused, which lets scriptlessCheck put the scheme between quotes in a script without escaping
// it.
bool isSchemeText(std::string_view scheme) {
  return !scheme.empty() && std::all_of(scheme.begin(), scheme.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
}

// WebView2 runs document-start scripts in every document, and takes no address patterns to
// spare: the scripts check where they run themselves. Pages reach a scheme S of the view only
// at the host S.localhost, so a pattern on S spares that whole host; one narrower than the
// scheme spares more documents than it names, never fewer. A pattern on any other scheme
// cannot be told apart by its host, and the view is not made rather than run the scripts there.
Result<std::string> scriptlessCheck(const std::vector<std::string>& patterns,
                                    const InterceptedSchemes& schemes) {
  std::string hosts;
  for (const auto& pattern : patterns) {
    // Without "://" find gives npos and the whole pattern is taken as the scheme; it then has to
    // pass both checks below like any other.
    const std::string scheme = lowerAscii(pattern.substr(0, pattern.find("://")));
    // The second test asks whether this view serves the scheme: webAddressOf gives no address for
    // one it does not.
    if (!isSchemeText(scheme) || !schemes.webAddressOf(scheme + "://localhost")) {
      return Error{"failed to create webview: the scripts cannot be kept from the pages at `" +
                   pattern + "`: only the view's own schemes can be told apart"};
    }
    hosts += (hosts.empty() ? "'" : ", '") + scheme + ".localhost'";
  }
  // Empty means that no page is spared, and addScripts then adds no condition.
  if (hosts.empty()) return std::string();
  // For a pattern on the scheme "app" this gives
  // !['app.localhost'].includes(window.location.hostname), which is true on all other hosts. The !
  // applies to the result of includes, so the text can be joined to others with &&.
  return "![" + hosts + "].includes(window.location.hostname)";
}

// Every scheme the view serves, the shell's own pages among them.
InterceptedSchemes::Handlers servedSchemes(const WindowPlan& plan) {
  // Works on a copy; the plan keeps its own handlers as they were.
  InterceptedSchemes::Handlers handlers = plan.schemes;
  if (plan.shellPages) handlers.emplace(std::string(kShellPageScheme), plan.shellPages);
  return handlers;
}

}  // namespace

EnvironmentMaker webView2Loader() {
  return [](const wchar_t* profileFolder, ICoreWebView2EnvironmentOptions* options,
            ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed) {
    // The null browser folder makes the loader use the WebView2 runtime installed on the machine.
    return CreateCoreWebView2EnvironmentWithOptions(nullptr, profileFolder, options, completed);
  };
}

// schemes_ is built from plan_, not from the parameter, which has been moved from by then. Members
// are initialised in the order the class declares them, so plan_ has to stay declared ahead of
// schemes_.
BrowserView::BrowserView(Made, WindowPlan plan, BrowserViewParts parts)
    : plan_(std::move(plan)),
      parts_(std::move(parts)),
      schemes_(servedSchemes(plan_), plan_.view.useHttpsScheme) {}

// The order of the steps matters. The controller needs the host and the environment, the later
// steps need the web view that the controller gives, and the handlers forward to the recovery. The
// handlers and scripts have to be in place before navigate, or the first page would load without
// them.
Result<std::unique_ptr<BrowserView>> BrowserView::create(WindowPlan plan, BrowserViewParts parts) {
  auto view = std::make_unique<BrowserView>(Made{}, std::move(plan), std::move(parts));
  for (auto step :
       {&BrowserView::createHost, &BrowserView::createEnvironment, &BrowserView::createController,
        &BrowserView::startRecovery, &BrowserView::applySettings, &BrowserView::addHandlers,
        &BrowserView::addScripts, &BrowserView::navigate}) {
    // The first error ends the building. The unique_ptr then destroys the half-built view, and the
    // destructor copes with members that were not yet set.
    if (auto done = ((*view).*step)(); !done) return done.error();
  }
  view->showAndFocus();
  return view;
}

// Handlers and drop targets go first, because they point back at this view. The recovery goes
// before the controller is closed, and the host window last, since the controller lives in it.
// After pageClosedItself the host is already null and the lists are empty, which leaves the
// controller to close.
BrowserView::~BrowserView() {
  removeHandlers();
  releaseDropTargets();
  recovery_.reset();
  if (controller_) controller_->Close();
  if (host_ != nullptr) DestroyWindow(host_);
}

Result<void> BrowserView::createHost() {
  if (auto registered = registerWindowClass(kHostClassName, hostProc, 0, "the view's window class");
      !registered) {
    return Error{"failed to create webview: " + registered.error().message};
  }
  const RECT area = clientArea(parts_.parent);
  host_ = CreateWindowExW(0, kHostClassName, L"", WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                          area.right, area.bottom, parts_.parent, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
  if (host_ == nullptr) {
    return Error{"failed to create webview: cannot create the view's window: " +
                 lastSystemErrorText()};
  }
  // A null second argument means the top of the z-order, and SWP_NOZORDER is left out on purpose
  // of the call: the host is raised above its siblings without being moved, resized or activated.
  SetWindowPos(host_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_ASYNCWINDOWPOS);
  return success();
}

Result<void> BrowserView::createEnvironment() {
  auto arguments =
      browserArguments(plan_.window.additionalBrowserArgs, plan_.window.proxyUrl,
                       plan_.view.autoplayWithoutUserGesture ? Autoplay::WithoutUserGesture
                                                             : Autoplay::RequiresUserGesture);
  // Arguments that cannot be put together end the creation before the runtime is asked for
  // anything.
  if (!arguments) return Error{"failed to create webview: " + arguments.error().message};
  EnvironmentSettings settings;
  settings.browserArguments = wideFromUtf8(*arguments);
  settings.language = parts_.language;
  settings.browserExtensions = plan_.window.browserExtensionsEnabled;
  auto options = EnvironmentOptions::create(settings);

  auto outcome = std::make_shared<Completion<ICoreWebView2Environment>>();
  auto completed = comCallback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [outcome](HRESULT result, ICoreWebView2Environment* environment) {
        return outcome->deliver(result, environment);
      });
  const std::wstring folder =
      plan_.view.profileFolder ? plan_.view.profileFolder->wstring() : std::wstring();
  // A call that fails at once is reported here, before the wait, as its handler may not be called
  // and the wait would then go on.
  if (const HRESULT started =
          parts_.makeEnvironment(folder.c_str(), options.get(), completed.get());
      FAILED(started)) {
    return creationError("the environment", started);
  }
  if (auto waited = waitFor(outcome->done); !waited) return waited;
  // Success needs both a good result and an object, as the steps after this one use environment_
  // without checking it.
  if (FAILED(outcome->result) || !outcome->value) {
    return creationError("the environment", outcome->result);
  }
  environment_ = outcome->value;
  return success();
}

Result<void> BrowserView::createController() {
  auto outcome = std::make_shared<Completion<ICoreWebView2Controller>>();
  auto completed = comCallback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [outcome](HRESULT result, ICoreWebView2Controller* controller) {
        return outcome->deliver(result, controller);
      });
  HRESULT started = E_FAIL;
  // Private mode is set through controller options, which the runtime offers from
  // ICoreWebView2Environment10 on. They have to be filled in before the controller is made.
  if (auto withOptions = environment_.query<ICoreWebView2Environment10>()) {
    ComPtr<ICoreWebView2ControllerOptions> options;
    started = withOptions->CreateCoreWebView2ControllerOptions(options.put());
    if (FAILED(started)) return creationError("the controller's options", started);
    options->put_IsInPrivateModeEnabled(plan_.view.privateMode ? TRUE : FALSE);
    started =
        withOptions->CreateCoreWebView2ControllerWithOptions(host_, options.get(), completed.get());
  } else {
    started = environment_->CreateCoreWebView2Controller(host_, completed.get());
  }
  if (FAILED(started)) return creationError("the controller", started);
  if (auto waited = waitFor(outcome->done); !waited) return waited;
  if (FAILED(outcome->result) || !outcome->value) {
    return creationError("the controller", outcome->result);
  }
  controller_ = outcome->value;
  // The controller handles placement, focus and visibility; webView_ handles pages, scripts and
  // events. The steps that follow rely on both being set.
  if (const HRESULT got = controller_->get_CoreWebView2(webView_.put()); FAILED(got)) {
    return creationError("the core web view", got);
  }
  // Set ahead of the first navigation, so the first page already sees the theme.
  setColorScheme(parts_.theme);
  return success();
}

Result<void> BrowserView::startRecovery() {
  // Without a recovery in the plan recovery_ stays null, which is why the handlers test it before
  // use.
  if (!plan_.recovery) return success();
  // The driver gets the address of schemes_, a member of this view, so it must not outlive the
  // view; the destructor resets it explicitly.
  recovery_ = std::make_unique<LoadRecoveryDriver>(
      LoadRecoveryDriverParts{webView_, plan_.recovery, &schemes_, parts_.postToUiThread});
  return success();
}

// Only failing to get the settings object stops the creation; the results of the single settings
// are not looked at. It runs before navigate, so that the first page loads under these settings.
Result<void> BrowserView::applySettings() {
  ComPtr<ICoreWebView2Settings> settings;
  if (const HRESULT got = webView_->get_Settings(settings.put()); FAILED(got)) {
    return creationError("the settings", got);
  }
  const BrowserViewOptions& view = plan_.view;
  const auto flag = [](bool value) { return value ? TRUE : FALSE; };
  settings->put_IsStatusBarEnabled(FALSE);
  settings->put_AreDefaultContextMenusEnabled(flag(view.defaultContextMenu));
  settings->put_IsZoomControlEnabled(flag(view.zoomHotkeysEnabled));
  settings->put_AreDevToolsEnabled(flag(view.developerTools));
  settings->put_IsScriptEnabled(flag(view.scriptingEnabled));
  // A runtime without a later interface skips its settings without error.
  if (view.userAgent) {
    if (auto second = settings.query<ICoreWebView2Settings2>()) {
      second->put_UserAgent(wideFromUtf8(*view.userAgent).c_str());
    }
  }
  // The browser's own shortcut keys are on by default, so the setting is touched just to turn them
  // off.
  if (!view.browserAcceleratorKeys) {
    if (auto third = settings.query<ICoreWebView2Settings3>()) {
      third->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    }
  }
  if (auto fourth = settings.query<ICoreWebView2Settings4>()) {
    fourth->put_IsGeneralAutofillEnabled(TRUE);
  }
  if (auto fifth = settings.query<ICoreWebView2Settings5>()) {
    // Pinch zoom follows the same option as the zoom control above, so the two cannot differ.
    fifth->put_IsPinchZoomEnabled(flag(view.zoomHotkeysEnabled));
  }
  if (auto sixth = settings.query<ICoreWebView2Settings6>()) {
    sixth->put_IsSwipeNavigationEnabled(flag(view.swipeNavigation));
  }
  if (auto ninth = settings.query<ICoreWebView2Settings9>()) {
    // Lets a page mark parts of itself as a title bar, by which the user can drag the window.
    ninth->put_IsNonClientRegionSupportEnabled(TRUE);
  }
  return success();
}

// Registers `function` for one event and remembers how to take it off. `add` and `remove` must be
// the pair of methods for the same event on `source`; `what` appears in the error text, as in "the
// close handler".
template <typename Source, typename Handler, typename Function>
Result<void> BrowserView::listen(
    const char* what, const ComPtr<Source>& source,
    HRESULT (STDMETHODCALLTYPE Source::*add)(Handler*, EventRegistrationToken*),
    HRESULT (STDMETHODCALLTYPE Source::*remove)(EventRegistrationToken), Function function) {
  auto handler = comCallback<Handler>(std::move(function));
  EventRegistrationToken token{};
  if (const HRESULT added = (source.get()->*add)(handler.get(), &token); FAILED(added)) {
    return creationError(std::string("the ") + what + " handler", added);
  }
  // Remembered only once adding has succeeded. The stored copy of `source` keeps the object alive
  // until removeHandlers has run the removal.
  removals_.push_back([source, remove, token] { (source.get()->*remove)(token); });
  return success();
}

// If one registration fails, those before it are already in removals_, and the destructor takes
// them off.
Result<void> BrowserView::addHandlers() {
  // Each handler is taken off again when the view goes, so that no event reaches a view that
  // is gone.
  const auto& view = webView_;
  if (auto added = listen("close", view, &ICoreWebView2::add_WindowCloseRequested,
                          &ICoreWebView2::remove_WindowCloseRequested,
                          [this](ICoreWebView2*, IUnknown*) {
                            pageClosedItself();
                            return S_OK;
                          });
      !added) {
    return added;
  }
  if (auto added = listen("load", view, &ICoreWebView2::add_ContentLoading,
                          &ICoreWebView2::remove_ContentLoading,
                          [this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs* args) {
                            return onContentLoading(args);
                          });
      !added) {
    return added;
  }
  if (auto added = listen("navigation", view, &ICoreWebView2::add_NavigationStarting,
                          &ICoreWebView2::remove_NavigationStarting,
                          [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                            return onNavigationStarting(args);
                          });
      !added) {
    return added;
  }
  if (auto added = listen("navigation's end", view, &ICoreWebView2::add_NavigationCompleted,
                          &ICoreWebView2::remove_NavigationCompleted,
                          [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                            return onNavigationCompleted(args);
                          });
      !added) {
    return added;
  }
  if (auto added = listen("new window", view, &ICoreWebView2::add_NewWindowRequested,
                          &ICoreWebView2::remove_NewWindowRequested,
                          [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                            return onNewWindowRequested(args);
                          });
      !added) {
    return added;
  }
  // Downloads are reported from ICoreWebView2_4 on. A runtime without it gets no handler, and
  // creation goes on.
  if (auto fourth = view.query<ICoreWebView2_4>()) {
    if (auto added = listen("download", fourth, &ICoreWebView2_4::add_DownloadStarting,
                            &ICoreWebView2_4::remove_DownloadStarting,
                            [this](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
                              return onDownloadStarting(args);
                            });
        !added) {
      return added;
    }
  }
  if (auto added = listen("message", view, &ICoreWebView2::add_WebMessageReceived,
                          &ICoreWebView2::remove_WebMessageReceived,
                          [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                            return onWebMessage(args);
                          });
      !added) {
    return added;
  }
  if (auto added = listen("process", view, &ICoreWebView2::add_ProcessFailed,
                          &ICoreWebView2::remove_ProcessFailed,
                          [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                            return onProcessFailed(args);
                          });
      !added) {
    return added;
  }
  return addResourceHandler();
}

Result<void> BrowserView::addScripts() {
  auto scriptless = scriptlessCheck(plan_.scriptlessPages, schemes_);
  // A pattern that cannot be honoured ends the creation here, before a script is registered.
  if (!scriptless) return scriptless.error();
  std::vector<std::string> everywhere;
  if (!scriptless->empty()) everywhere.push_back(*scriptless);
  // Scripts meant for the top-level document alone check that they run there.
  std::vector<std::string> topOnly{"window === window.top"};
  // With a spared scheme "app", a top-level script is wrapped in: if (window === window.top &&
  // !['app.localhost'].includes(window.location.hostname)).
  topOnly.insert(topOnly.end(), everywhere.begin(), everywhere.end());
  // The IPC definition is registered ahead of the plan's scripts. It runs in frames too, as it
  // takes the conditions for everywhere and not those for the top document.
  std::vector<std::wstring> scripts{guarded(plan_.ipcDefinitionScript, everywhere)};
  for (const auto& script : plan_.scripts) {
    scripts.push_back(
        guarded(script.source, script.frames == ScriptFrames::All ? everywhere : topOnly));
  }
  // One at a time, in order: each is registered before the next is handed over.
  for (const auto& script : scripts) {
    // The runtime answers with a script id, not an object. The id is dropped, so `value` stays
    // empty and only the result is checked.
    auto outcome = std::make_shared<Completion<IUnknown>>();
    auto completed = comCallback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        [outcome](HRESULT result, LPCWSTR) { return outcome->deliver(result, nullptr); });
    if (const HRESULT added =
            webView_->AddScriptToExecuteOnDocumentCreated(script.c_str(), completed.get());
        FAILED(added)) {
      return creationError("a bridge script", added);
    }
    if (auto waited = waitFor(outcome->done); !waited) return waited;
    if (FAILED(outcome->result)) return creationError("a bridge script", outcome->result);
  }
  return success();
}

Result<void> BrowserView::navigate() {
  // An address on one of the view's schemes, the shell's pages among them, is loaded where the
  // runtime serves it.
  const std::string& start = plan_.view.startAddress.text;
  // An address on an intercepted scheme S becomes one at the host S.localhost; for another address
  // webAddressOf gives nothing and the text is used as it stands.
  const std::wstring address = wideFromUtf8(schemes_.webAddressOf(start).value_or(start));
  // A success here means that loading has begun. How it ended arrives later, in
  // onNavigationCompleted.
  if (const HRESULT started = webView_->Navigate(address.c_str()); FAILED(started)) {
    return creationError("the first navigation", started);
  }
  return success();
}

// Runs after the steps of create have succeeded. fitToParent gives the controller its first bounds
// here.
void BrowserView::showAndFocus() {
  controller_->put_IsVisible(TRUE);
  if (plan_.view.takeFocus) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  fitToParent();
  // Dropped files are the window's, reported as its events; the page never takes them in.
  if (plan_.view.shellFileDropHandling) {
    if (auto fourth = controller_.query<ICoreWebView2Controller4>()) {
      // Turns off the runtime's own handling of drops from outside, where it offers that switch.
      // The targets are replaced below in either case.
      fourth->put_AllowExternalDrop(FALSE);
    }
    takeDropsFromTheViewsWindows();
  }
}

void BrowserView::takeDropsFromTheViewsWindows() {
  // Drags go to the innermost window that takes drops: the runtime's own windows inside the
  // host would otherwise hand files to the page. Each gets the shell's target instead, which
  // reports them as the window's events, at the host's client coordinates.
  EnumChildWindows(
      host_,
      [](HWND child, LPARAM self) {
        // A Windows callback cannot capture, so the view travels in the LPARAM.
        auto& view = *reinterpret_cast<BrowserView*>(self);
        // A window can have one drop target, and registering a second one fails, so the runtime's
        // is revoked first. A child without a target makes this call fail, which does no harm.
        RevokeDragDrop(child);
        // The target's callback refers to the view, so releaseDropTargets has to disconnect it
        // before the view goes.
        auto target = FileDropTarget::create(view.host_, [&view](const WindowEvent& event) {
          if (view.plan_.events) view.plan_.events(view.plan_.window.label, event);
        });
        if (SUCCEEDED(RegisterDragDrop(child, target.get()))) {
          // Kept only if the registration succeeded, so that releaseDropTargets does not revoke a
          // target it did not set.
          view.dropTargets_.emplace_back(child, std::move(target));
        }
        // TRUE goes on to the next child. The enumeration covers nested windows too, but just
        // those that exist now.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(this));
}

void BrowserView::releaseDropTargets() {
  for (auto& [window, target] : dropTargets_) {
    // Disconnected before revoking, because something else may still hold a reference to the
    // target, and the object then outlives this list.
    target->disconnect();
    // The runtime may have destroyed its windows already, so a handle is checked before it is
    // used.
    if (IsWindow(window) != FALSE) RevokeDragDrop(window);
  }
  // Leaves nothing for a second call: the destructor comes here again after pageClosedItself.
  dropTargets_.clear();
}

// Fire and forget: with no completion handler, neither the script's value nor its failure comes
// back.
void BrowserView::evaluateScript(const std::string& script) {
  if (!webView_) return;
  webView_->ExecuteScript(wideFromUtf8(script).c_str(), nullptr);
}

// The scheme belongs to the runtime's profile, so other views on the same profile take it too.
// Without ICoreWebView2_13 the call does nothing. A theme other than Theme::Dark gives the light
// scheme.
void BrowserView::setColorScheme(Theme theme) {
  auto thirteenth = webView_.query<ICoreWebView2_13>();
  if (!thirteenth) return;
  ComPtr<ICoreWebView2Profile> profile;
  if (FAILED(thirteenth->get_Profile(profile.put())) || !profile) return;
  profile->put_PreferredColorScheme(theme == Theme::Dark
                                        ? COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK
                                        : COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT);
}

void BrowserView::fitToParent() {
  // A minimised window has an empty client area; leaving early keeps the last real size for when
  // it is restored.
  if (!controller_ || IsIconic(parts_.parent)) return;
  const RECT area = clientArea(parts_.parent);
  controller_->put_Bounds(area);
  // pageClosedItself leaves the controller but no host, so the two are tested separately.
  if (host_ != nullptr) {
    SetWindowPos(host_, nullptr, 0, 0, area.right, area.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void BrowserView::parentMoved() {
  // The runtime cannot see the parent move by itself, and places things like its popups by the
  // position it last knew.
  if (controller_) controller_->NotifyParentWindowPositionChanged();
}

void BrowserView::takeFocus() {
  if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void BrowserView::pageClosedItself() {
  // The main window stays; only the view's host goes, and the shell is told.
  removeHandlers();
  // From here on the recovery cannot act on a page that has gone.
  recovery_.reset();
  // The controller is closed with the view, outside the runtime's own handler: closing it may
  // run the loop, where the view itself could go.
  releaseDropTargets();
  if (host_ != nullptr) DestroyWindow(host_);
  // Cleared so that the destructor does not destroy the window a second time and fitToParent
  // leaves it alone.
  host_ = nullptr;
  // The document's end is reported before the page's. pageClosed comes last, and nothing in this
  // method touches the view after it.
  if (plan_.documentEnded) plan_.documentEnded(plan_.window.label);
  if (plan_.pageClosed) plan_.pageClosed(plan_.window.label);
}

void BrowserView::removeHandlers() {
  for (auto& remove : removals_) remove();
  // Emptied so that a later call, such as the destructor's after pageClosedItself, does not remove
  // a handler twice.
  removals_.clear();
}

HRESULT BrowserView::onNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
  // Every address may be shown but the shell page's actions, which the recovery takes; which
  // pages may use the bridge is decided per call.
  const bool allowed = !recovery_ || recovery_->navigationStarting(args);
  // When the recovery answers false it has taken the address as an action, and the navigation is
  // cancelled.
  return args->put_Cancel(allowed ? FALSE : TRUE);
}

HRESULT BrowserView::onContentLoading(ICoreWebView2ContentLoadingEventArgs* args) {
  // A new document: whatever the shell kept for the last one goes.
  if (plan_.documentEnded) plan_.documentEnded(plan_.window.label);
  // Told after documentEnded, so the shell has dropped the old document's state before the
  // recovery looks at the new one.
  if (recovery_) recovery_->contentLoading(args);
  return S_OK;
}

HRESULT BrowserView::onNavigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args) {
  if (recovery_) recovery_->navigationCompleted(args);
  return S_OK;
}

HRESULT BrowserView::onNewWindowRequested(ICoreWebView2NewWindowRequestedEventArgs* args) {
  // Handled with no window given: nothing opens, and the page's window.open yields null.
  return args->put_Handled(TRUE);
}

// Chooses where the download goes: the runtime's proposal is cut down to its file name, made fit
// for Windows, moved to the configured folder and changed if a file of that name is there.
HRESULT BrowserView::onDownloadStarting(ICoreWebView2DownloadStartingEventArgs* args) {
  if (recovery_) recovery_->downloadStarted();
  TaskMemoryText proposed;
  if (const HRESULT got = args->get_ResultFilePath(proposed.put()); FAILED(got)) return got;
  const std::filesystem::path suggested(proposed.wide());
  const std::string name = windowsSafeDownloadName(utf8FromWide(suggested.filename().wstring()));
  // Without a configured folder the runtime's proposed one is kept.
  const std::filesystem::path folder =
      parts_.downloadFolder.empty() ? suggested.parent_path() : parts_.downloadFolder;
  const std::string free = firstFreeName(name, [&folder](const std::string& candidate) {
    std::error_code error;
    // The error_code form does not throw out of the runtime's callback; a path that cannot be
    // examined counts as free.
    return std::filesystem::exists(folder / std::filesystem::path(wideFromUtf8(candidate)), error);
  });
  // The check below compares with the parent of a made-up child, not with `folder` itself. That
  // gives both sides the same form: a folder written with a trailing backslash would otherwise
  // differ from the parent of a file in it.
  const std::filesystem::path path = folder / std::filesystem::path(wideFromUtf8(free));
  // The name is one plain name by now; should it ever name another folder, nothing is saved.
  if (path.parent_path() != (folder / L"x").parent_path()) return args->put_Cancel(TRUE);
  if (const HRESULT put = args->put_ResultFilePath(path.wstring().c_str()); FAILED(put)) return put;
  // Saved without the runtime's own download bubble.
  return args->put_Handled(TRUE);
}

HRESULT BrowserView::onWebMessage(ICoreWebView2WebMessageReceivedEventArgs* args) {
  TaskMemoryText message;
  // Anything but text reaches nothing.
  if (FAILED(args->TryGetWebMessageAsString(message.put())) || message.empty()) return S_OK;
  // The sender's address comes from the runtime and not from the message, so the shell can decide
  // by it. If it cannot be read, the message is not passed on.
  TaskMemoryText source;
  if (const HRESULT got = args->get_Source(source.put()); FAILED(got)) return got;
  if (plan_.postedMessage) {
    // No more is copied than the bridge takes: a longer text is refused there by its length.
    plan_.postedMessage(plan_.window.label, message.utf8UpTo(kMaxCallBodyBytes), source.utf8());
  }
  return S_OK;
}

HRESULT BrowserView::onWebResourceRequested(ICoreWebView2WebResourceRequestedEventArgs* args) {
  // The environment goes along because WebView2 creates its responses through it.
  handOverWebResourceRequest(args, environment_.get(), plan_.window.label, schemes_,
                             parts_.postToUiThread);
  return S_OK;
}

Result<void> BrowserView::addResourceHandler() {
  // From ICoreWebView2_22 on a filter can name the sources of a request, and here it takes
  // requests from workers as well as documents. An older runtime gets the plain filter.
  auto twentySecond = webView_.query<ICoreWebView2_22>();
  for (const auto& filter : webResourceFilters(schemes_)) {
    const HRESULT added = twentySecond
                              ? twentySecond->AddWebResourceRequestedFilterWithRequestSourceKinds(
                                    filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
                                    COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL)
                              : webView_->AddWebResourceRequestedFilter(
                                    filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    if (FAILED(added)) return creationError("a scheme's filter", added);
  }
  // The event is raised for addresses that match a filter, so the filters added above decide what
  // reaches this handler.
  return listen("scheme", webView_, &ICoreWebView2::add_WebResourceRequested,
                &ICoreWebView2::remove_WebResourceRequested,
                [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                  return onWebResourceRequested(args);
                });
}

HRESULT BrowserView::onProcessFailed(ICoreWebView2ProcessFailedEventArgs* args) {
  if (recovery_) {
    // With a recovery, what to do about a failed process is left to it entirely.
    recovery_->processFailed(args);
    return S_OK;
  }
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (const HRESULT got = args->get_ProcessFailedKind(&kind); FAILED(got)) return got;
  // Without a recovery, a page whose process ended is simply loaded again.
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED && webView_) {
    // Other kinds of failure, such as the end of the browser process, are not answered with a
    // reload.
    webView_->Reload();
  }
  return S_OK;
}

}  // namespace marovel
