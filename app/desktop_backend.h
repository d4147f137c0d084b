#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"
#include "base/shell_platform.h"
#include "window/browser_view_options.h"
#include "window/window_plan.h"

namespace marovel {

// What the event loop reports to the shell. Every method runs on the UI thread, inside the
// loop; each may call any method of the desktop.
class RunHandler {
 public:
  virtual ~RunHandler() = default;
  // Once, on the loop's first turn, before any window exists.
  virtual void loopStarted() = 0;
  // An exit was asked for with `status` (nullopt: by the system, with no status of its own).
  // Returns true to keep the loop running.
  virtual bool exitRequested(std::optional<int> status) = 0;
  // Once, after the loop has stopped turning and before runEventLoop returns.
  virtual void loopEnding() = 0;
};

// What a start found when it claimed the user's one desk.
enum class InstanceClaim {
  // No other process of the user holds the desk: this one runs it.
  First,
  // Another process held it but did not answer; this one runs it now.
  TookOver,
  // Another process runs the desk and has presented its window; this one has nothing to do.
  PresentedTheRunningOne,
};

// The desktop toolkit as start-up and the run handler use it. Every method runs on the UI
// (main) thread; the desktop must outlive the loop and everything planned against it.
class DesktopBackend {
 public:
  virtual ~DesktopBackend() = default;

  // Once, first of all. Claims the user's one desk for this process, or has the process that
  // holds it present its window. Fails when the claim cannot be made safely (no private
  // runtime folder, say).
  virtual Result<InstanceClaim> claimInstance() = 0;
  // Fills `bytes` from the system's cryptographic random source; fails, with the system's reason,
  // only when that source cannot be read. Any time, before or during the loop.
  virtual Result<void> fillWithSystemRandom(std::span<std::uint8_t> bytes) = 0;
  // Once, before any method but claimInstance and fillWithSystemRandom. Prepares the process for
  // windows and probes once for the browser runtime. Fails when no display can be opened.
  virtual Result<void> createEventLoop() = 0;
  // Runs the loop until an exit is requested and not refused; returns the exit status. The
  // handler must outlive the call.
  virtual int runEventLoop(RunHandler& handler) = 0;
  // The pages' side of the desktop, as the bridge reaches it. Lives as long as the desktop.
  virtual ShellPlatform& platform() = 0;
  // What the desktop knows of the user: data folder and languages. Read afresh on each call.
  virtual UserEnvironment userEnvironment() const = 0;
  // Builds the window and its view as `plan` says and shows them. Fails with the reason; no
  // window then remains, except a missing browser runtime, whose dialog has been shown first.
  virtual Result<void> createWindow(WindowPlan plan) = 0;
  // Releases the window and its view; the window's Destroyed event follows through its plan's
  // sink, possibly before this returns. Unknown labels are ignored.
  virtual void destroyWindow(const std::string& label) = 0;
  // Builds a new view from `plan` inside the existing window `plan.window.label`, whose page
  // closed the old one; the old view object is freed once its own handlers have returned.
  // Fails when there is no such window, or the view cannot be made.
  virtual Result<void> replaceView(WindowPlan plan) = 0;
  // A close that went ahead: the page's own leave check runs first, and the window is destroyed
  // as above once the page lets it go. A page that asks its user to stay, and is told to, keeps
  // the window open; a page that does not answer does not. Unknown labels are ignored.
  virtual void closeWindow(const std::string& label) = 0;
  virtual std::size_t windowCount() const = 0;
  // Hides the remaining windows as the loop ends.
  virtual void hideAllWindows() = 0;
  // Asks the loop to end with `status`; the run handler may refuse. Safe to call again.
  virtual void requestExit(int status) = 0;
};

}  // namespace marovel
