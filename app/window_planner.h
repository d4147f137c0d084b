#pragma once

#include <memory>
#include <string>

#include "app/application.h"
#include "app/shell_modules.h"
#include "base/error_line.h"
#include "base/result.h"
#include "base/shell_platform.h"
#include "bridge/bridge_receiver.h"
#include "bridge/call_dispatcher.h"
#include "bridge/gate/permission_gate.h"
#include "bridge/page_scripts/script_assembly.h"
#include "window/browser_view_options.h"
#include "window/window_plan.h"

namespace marovel {

// What the planner is built from. The application and the platform must outlive the planner
// and every plan it makes.
struct WindowPlannerParts {
  Application& app;
  ShellPlatform& platform;
  ShellServices& services;
  // Where every planned window reports its events.
  WindowEventSink events;
  // Where the bridge writes its lines for standard error.
  ErrorLineSink errorLine = writeLineToStandardError;
  // Where every planned view reports that its page closed it.
  PageClosedHandler pageClosed = {};
};

// Decides everything a window and its view are made with: the resolved view options, the page
// scripts, the bridge's scheme and message handlers, the local application origin and the event
// sink. The bridge (its permission gate and receiver) is made with the first plan and shared by
// every window after it. UI thread only.
class WindowPlanner {
 public:
  explicit WindowPlanner(WindowPlannerParts parts);
  ~WindowPlanner();
  WindowPlanner(const WindowPlanner&) = delete;
  WindowPlanner& operator=(const WindowPlanner&) = delete;

  Result<WindowPlan> plan(const WindowSettings& window, const UserEnvironment& environment);
  // A fresh view for a window whose page closed its view: it shows the page-closed screen,
  // whose button opens the window's address again.
  Result<WindowPlan> planAfterPageClosed(const WindowSettings& window,
                                         const UserEnvironment& environment);

 private:
  BridgeReceiver& bridge();
  ViewScriptOptions scriptOptions(const BrowserViewOptions& options) const;
  SchemeHandler localOriginHandler(std::string pageOrigin) const;

  WindowPlannerParts parts_;
  std::unique_ptr<PermissionGate> gate_;
  std::unique_ptr<BridgeReceiver> bridge_;
};

}  // namespace marovel
