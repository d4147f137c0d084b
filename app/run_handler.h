#pragma once

#include <string>

#include "app/application.h"
#include "app/desktop_backend.h"
#include "app/window_planner.h"

namespace marovel {

// Reacts to the loop for the application: makes the configured windows at loop start, closes
// windows nobody holds open, ends the loop with the last window and tells the modules at exit.
class ShellRunHandler final : public RunHandler {
 public:
  // The application and the desktop must outlive the handler.
  ShellRunHandler(Application& app, DesktopBackend& desktop);

  void loopStarted() override;
  bool exitRequested(std::optional<int> status) override;
  void loopEnding() override;

  // UI thread. What every window reports, through the sink of the window's plan.
  void windowEvent(const std::string& label, const WindowEvent& event);

 private:
  Application& app_;
  DesktopBackend& desktop_;
  WindowPlanner planner_;
};

}  // namespace marovel
