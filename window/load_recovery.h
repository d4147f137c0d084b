#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/scheme_request.h"
#include "window/crash_loop_guard.h"
#include "window/failed_load_screen.h"
#include "window/load_failure.h"
#include "window/page_notice.h"
#include "window/retry_backoff.h"

namespace marovel {

// What the view does after it told the recovery something.
struct RecoveryStep {
  // Back: to the last page in the view's history that is not the shell's own.
  enum class Load { Nothing, Address, Screen, Back };
  Load load = Load::Nothing;
  // With Load::Address: what to load.
  std::string address;
  // When the view calls wake() next, counted from now. None: no wake-up is wanted, and any the
  // view still holds is dropped.
  std::optional<std::chrono::milliseconds> wakeIn;
  // What the strip above the page shows from now on.
  NoticeChange notice = NoticeChange::Keep;

  bool operator==(const RecoveryStep&) const = default;
};

// The answer to a navigation the view is about to start.
struct NavigationDecision {
  bool allow = true;
  RecoveryStep step;
};

struct LoadRecoveryParts {
  // The view's first address, loaded again when its process ends before any page was shown.
  std::string startAddress;
  // The service's address: failures of another host name that host and wait for the user.
  // Empty: every failure counts as the service's.
  std::string serviceAddress = {};
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
  // Where the recovery writes its lines for standard error.
  std::function<void(const std::string& line)> log = {};
  RetryBackoff backoff = {};
  CrashLoopGuard crashes = {};
  // Attempts that the network or a wake-up set off come no closer together than this.
  std::chrono::milliseconds minimumGap = std::chrono::seconds(2);
};

// Keeps one view usable through failed loads and ended page processes. A failed load shows the
// shell's failed-load screen, which is tried again on a back-off, when the network comes back,
// when the window gets the focus after the computer slept, and when the user asks; a success
// ends the retries. An ended
// page process is reloaded at once, unless it keeps ending. At most one attempt is in flight.
// UI thread only; the view reports every event below and does what the returned step says.
class LoadRecovery {
 public:
  explicit LoadRecovery(LoadRecoveryParts parts);

  // The engine committed a document of `address` in the top frame.
  RecoveryStep loadCommitted(std::string_view address);
  // The engine finished loading `address` in the top frame, whether or not it failed.
  RecoveryStep loadFinished(std::string_view address);
  RecoveryStep loadFailed(const LoadFailure& failure);
  // A page process that ended by itself is reloaded, and the user told that what was typed is
  // gone; one the shell ended is left to whoever ended it.
  RecoveryStep webProcessEnded(WebProcessEnd how);
  // The page's process stopped answering the engine, or answers again.
  RecoveryStep responsivenessChanged(bool responsive);
  // The user asked to reload a page that stopped answering, whose process the view has ended.
  RecoveryStep reloadAsked();
  RecoveryStep networkChanged(bool available);
  // The window got the focus, and the computer has slept since it last had it: the user is
  // back, and the network may well be too.
  RecoveryStep windowFocusedAfterSleep();
  // The wake-up a step asked for has come.
  RecoveryStep wake();
  // The page of the view this recovery was made for closed its own view, and this one replaces
  // it: the view starts at the returned address, which shows the page-closed screen until the
  // user opens the start address again.
  std::string pageClosedItself();
  // The view is about to navigate its top frame to `address`.
  NavigationDecision navigationRequested(std::string_view address);

  // Answers a request to the shell's own pages: the failed-load screen, at its address and at
  // its button's, while one is shown.
  SchemeResponse serveShellPage(const SchemeRequest& request) const;

  bool screenShown() const { return screen_.has_value(); }

 private:
  enum class Trigger { Timer, NetworkBack, Woken, User };

  RecoveryStep attempt(Trigger trigger);
  RecoveryStep attemptIfDue(Trigger trigger);
  // An attempt the engine gave up on with no answer and no other load in its place.
  RecoveryStep attemptCutOff();
  // Loads the address, with `line` on standard error.
  RecoveryStep load(const std::string& line);
  RecoveryStep showScreen(FailedLoadScreen screen);
  // The screen now shown, brought up again as it is, retries and all.
  RecoveryStep showScreenAgain();
  // The service's own screen for its own pages, one naming the site for any other.
  FailedLoadScreen screenFor(const LoadFailure& failure) const;
  RecoveryStep pending() const;
  // Whole seconds until the next attempt of the recovery's own, if one is due.
  std::optional<int> secondsToNextAttempt() const;
  void log(const std::string& line) const;

  LoadRecoveryParts parts_;
  // What the view shows, or is about to show once its load is through.
  std::string address_;
  std::optional<FailedLoadScreen> screen_;
  // The view's document is the screen: a failed attempt leaves it standing, and the screen is
  // loaded again only when what it says changes.
  bool screenOnView_ = false;
  bool attemptInFlight_ = false;
  bool pageCommitted_ = false;
  // The screen's button was pressed; the attempt follows once its navigation has loaded.
  bool userAsked_ = false;
  int attempts_ = 0;  // since the screen first came up
  std::optional<std::chrono::steady_clock::time_point> nextAttempt_;
  std::optional<std::chrono::steady_clock::time_point> lastAttempt_;
  RetryBackoff::Delay lastWait_{0};
};

}  // namespace marovel
