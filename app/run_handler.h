#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/application.h"
#include "app/desktop_backend.h"
#include "app/shell_events.h"
#include "app/shell_modules.h"
#include "app/window_planner.h"
#include "base/error_line.h"
#include "bridge/events/event_emitter.h"

namespace marovel {

// Reacts to the loop for the application: makes the configured windows at loop start, raises
// what happens to them as events for pages, closes windows nobody holds open, ends the loop
// with the last window and tells the modules at exit. It carries out the window module's close
// and destroy requests while it lives.
class ShellRunHandler final : public RunHandler {
 public:
  // The application, the desktop and the services must outlive the handler.
  ShellRunHandler(Application& app, DesktopBackend& desktop, ShellServices& services,
                  ErrorLineSink errorLine = writeLineToStandardError);
  ~ShellRunHandler() override;
  ShellRunHandler(const ShellRunHandler&) = delete;
  ShellRunHandler& operator=(const ShellRunHandler&) = delete;

  void loopStarted() override;
  bool exitRequested(std::optional<int> status) override;
  void loopEnding() override;

  // UI thread. Plans and builds one window and its view, then raises their creation.
  Result<void> openWindow(const WindowSettings& window);

  // UI thread. What every window reports, through the sink of the window's plan.
  void windowEvent(const std::string& label, const WindowEvent& event);

 private:
  // A close asked for by the user, the system or a page: raised either way, carried out
  // unless a page holds it back.
  void requestClose(const std::string& label);
  void raise(const RaisedEvent& event);
  // A page closed its own view: the window gets a fresh one, showing why it is empty.
  void pageClosedItself(const std::string& label);
  void replaceClosedView(const std::string& label);

  Application& app_;
  DesktopBackend& desktop_;
  ShellServices& services_;
  ErrorLineSink errorLine_;
  // The settings of every window open now, to plan it again.
  std::map<std::string, WindowSettings> openWindows_;
  WindowPlanner planner_;
  // What work posted to the UI thread holds on to: once the handler is gone, it does nothing.
  std::shared_ptr<ShellRunHandler*> self_ = std::make_shared<ShellRunHandler*>(this);
};

}  // namespace marovel
