#pragma once

#include "app/application.h"
#include "app/desktop_backend.h"

namespace marovel {

// Reacts to the loop for the application: makes the configured windows at loop start, closes
// windows nobody holds open, and ends the loop with the last window.
class ShellRunHandler final : public RunHandler {
 public:
  ShellRunHandler(Application& app, DesktopBackend& desktop) : app_(app), desktop_(desktop) {}

  void loopStarted() override;
  void windowEvent(const std::string& label, const WindowEvent& event) override;
  bool exitRequested(std::optional<int> status) override;
  void loopEnding() override;

  // Observers for window events; the event system hooks in here.
  void setWindowEventListener(std::function<void(const std::string&, const WindowEvent&)> l) {
    listener_ = std::move(l);
  }

 private:
  Application& app_;
  DesktopBackend& desktop_;
  std::function<void(const std::string&, const WindowEvent&)> listener_;
};

}  // namespace marovel
