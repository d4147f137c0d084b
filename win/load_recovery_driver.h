#pragma once

#include "win/webview2_api.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "win/com_ptr.h"
#include "win/ui_thread_bound.h"
#include "window/intercepted_schemes.h"
#include "window/load_recovery.h"

namespace marovel {

struct LoadRecoveryDriverParts {
  ComPtr<ICoreWebView2> webView;
  std::shared_ptr<LoadRecovery> recovery;
  // The view's own schemes, the shell's pages among them; they outlive the driver.
  const InterceptedSchemes* schemes = nullptr;
  UiThreadPoster postToUiThread;
};

// Carries out, for one WebView2 view, what the shell's load recovery decides. The view hands it
// the runtime's navigation and process events; it reports them to the recovery with the view's
// own addresses in their "S://localhost/..." form, loads what each step names in the form the
// runtime can load, and wakes the recovery when a step asks. UI thread only.
//
// What it cannot carry out here: the notices (the recovery's log line says the same, and the
// view fills its window with no strip beside it), and going back from the failed-load screen,
// as WebView2 shows no history to find the last page before it; a failure therefore reports
// no page to go back to, and the screen offers none.
class LoadRecoveryDriver {
 public:
  explicit LoadRecoveryDriver(LoadRecoveryDriverParts parts);
  ~LoadRecoveryDriver();
  LoadRecoveryDriver(const LoadRecoveryDriver&) = delete;
  LoadRecoveryDriver& operator=(const LoadRecoveryDriver&) = delete;

  // Whether the top-level navigation may go ahead. The shell page's actions are the
  // recovery's to take; a navigation to one of the view's schemes by its own name, which the
  // runtime cannot load, is cancelled and started again at the address it can.
  bool navigationStarting(ICoreWebView2NavigationStartingEventArgs* args);
  void contentLoading(ICoreWebView2ContentLoadingEventArgs* args);
  void navigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args);
  void processFailed(ICoreWebView2ProcessFailedEventArgs* args);
  // A download began: the navigation that gave it ends as an aborted one, and is no failure.
  void downloadStarted();

 private:
  void reportFailure(LoadFailure failure);
  void follow(const RecoveryStep& step);
  void wakeIn(std::optional<std::chrono::milliseconds> wait);
  // Loads `address` once the runtime's handler that asked for it has returned.
  void loadSoon(std::string_view address);
  void loadPending();
  std::string coreAddressOf(std::string engineAddress) const;
  // The document the view shows now, in the core's form.
  std::string shownAddress() const;
  void rememberNavigation(std::uint64_t id, std::string address);
  std::string addressOfNavigation(ICoreWebView2NavigationCompletedEventArgs* args);
  static void CALLBACK onWake(HWND, UINT, UINT_PTR timer, DWORD);

  LoadRecoveryDriverParts parts_;
  // A thread timer: the view's host window may go before the driver does.
  UINT_PTR wakeTimer_ = 0;
  std::optional<std::wstring> pendingLoad_;
  bool loadPosted_ = false;
  // The address each top-level navigation under way has reached, redirects included: the
  // runtime names none when it reports the end.
  std::map<std::uint64_t, std::string> navigations_;
  // Whether a download began since the last top-level navigation started; an aborted
  // navigation waits one turn for it, as the runtime may tell of the download after its end.
  bool downloadSinceNavigation_ = false;
  // Handed to posted tasks, which find it empty once the driver is gone.
  std::shared_ptr<LoadRecoveryDriver*> self_;
};

}  // namespace marovel
