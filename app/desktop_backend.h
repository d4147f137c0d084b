#pragma once

#include <optional>
#include <string>

#include "app/result.h"
#include "window/window_event.h"

namespace marovel {

class Application;
struct WindowSettings;

// What the event loop reports to the application, always on the UI thread.
class RunHandler {
 public:
  virtual ~RunHandler() = default;
  virtual void loopStarted() = 0;
  virtual void windowEvent(const std::string& label, const WindowEvent& event) = 0;
  // Returns true to keep the loop running; nothing in this application refuses an exit.
  virtual bool exitRequested(std::optional<int> status) = 0;
  virtual void loopEnding() = 0;
};

// The desktop toolkit as start-up and the run handler use it. Every method runs on the UI
// (main) thread.
class DesktopBackend {
 public:
  virtual ~DesktopBackend() = default;

  // Prepares the process for windows and probes once for the browser runtime. Fails when no
  // display can be opened.
  virtual Result<void> createEventLoop() = 0;
  // Runs the loop until an exit is requested and not refused; returns the exit status.
  virtual int runEventLoop(RunHandler& handler) = 0;
  // Creates the window and its browser view. Fails with the reason; no window then remains.
  virtual Result<void> createWindow(const WindowSettings& window, Application& app) = 0;
  // Releases the window and its view; the destroyed event follows.
  virtual void destroyWindow(const std::string& label) = 0;
  virtual std::size_t windowCount() const = 0;
  // Hides the remaining windows as the loop ends.
  virtual void hideAllWindows() = 0;
  // Asks the loop to end with `status`; the run handler may refuse.
  virtual void requestExit(int status) = 0;
};

}  // namespace marovel
