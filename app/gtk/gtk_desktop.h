/*
 * Declares the desktop that owns every window and view by label, serving start-up through
 * DesktopBackend and the bridge through ShellPlatform. createEventLoop has to run before
 * createWindow or runEventLoop. The order of the data members matters, because they are destroyed
 * in reverse.
 */
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <string>

#include "app/build_variant.h"
#include "app/desktop_backend.h"
#include "app/shell_platform.h"
#include "app/worker_pool.h"
#include "bridge/bridge_receiver.h"
#include "bridge/permission_gate.h"
#include "bridge/script_assembly.h"
#include "window/gtk/browser_view.h"
#include "window/gtk/main_window.h"
#include "window/gtk/theme_monitor.h"

namespace marovel {

// The GTK event loop, its windows and their web views.
class GtkDesktop final : public DesktopBackend, public ShellPlatform {
 public:
  explicit GtkDesktop(const BuildVariant& variant);
  ~GtkDesktop() override;

  Result<void> createEventLoop() override;
  int runEventLoop(RunHandler& handler) override;
  Result<void> createWindow(const WindowSettings& window, Application& app) override;
  void destroyWindow(const std::string& label) override;
  std::size_t windowCount() const override { return windows_.size(); }
  void hideAllWindows() override;
  void requestExit(int status) override;

  void postToUiThread(std::function<void()> task) override;
  void evaluateScript(const std::string& viewLabel, std::string script) override;

 private:
  struct WindowEntry {
    // Declared before the view so that the view is destroyed first; the view stays null until it
    // has been built.
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<BrowserView> view;
  };

  void makeBridge(Application& app, bool useHttpsScheme);
  ViewScriptOptions viewScriptOptions(const Application& app,
                                      const BrowserViewOptions& options) const;
  void reportWindowEvent(const std::string& label, const WindowEvent& event);
  std::string helperFolder() const;

  BuildVariant variant_;
  bool runtimeAvailable_ = false;
  // Not owned; null until runEventLoop sets it, so events and exit requests before that skip the
  // handler.
  RunHandler* handler_ = nullptr;
  int exitStatus_ = 0;
  bool quitting_ = false;
  std::unique_ptr<ThemeMonitor> themes_;
  WorkerPool workers_;  // starts its threads with the first task
  // Must precede bridge_, which holds a reference to it.
  std::unique_ptr<PermissionGate> gate_;
  std::unique_ptr<BridgeReceiver> bridge_;
  // Placed after bridge_ and themes_ so that it is destroyed before them: view hooks keep a raw
  // pointer to the bridge.
  std::map<std::string, WindowEntry> windows_;
  // Windows destroyed inside their own signal handlers are released on the next idle.
  std::vector<WindowEntry> released_;
};

}  // namespace marovel
