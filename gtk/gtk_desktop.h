#pragma once

#include <memory>
#include <string>

#include "app/desktop_backend.h"
#include "base/shell_platform.h"
#include "bridge/page_scripts/script_assembly.h"
#include "gtk/instance_claim.h"
#include "gtk/instance_server.h"
#include "gtk/theme_monitor.h"
#include "gtk/window_table.h"

namespace marovel {

// The GTK event loop, its windows and their web views, each built from the shell's plan.
class GtkDesktop final : public DesktopBackend, public ShellPlatform {
 public:
  // `webkitHelperFolder` is where the web engine's helper programs are looked for; without them
  // no view is made, and the missing-runtime dialog says why.
  explicit GtkDesktop(std::string webkitHelperFolder);
  ~GtkDesktop() override;

  Result<InstanceClaim> claimInstance() override;
  Result<void> fillWithSystemRandom(std::span<std::uint8_t> bytes) override;
  Result<void> createEventLoop() override;
  int runEventLoop(RunHandler& handler) override;
  ShellPlatform& platform() override { return *this; }
  UserEnvironment userEnvironment() const override;
  Result<void> createWindow(WindowPlan plan) override;
  void destroyWindow(const std::string& label) override;
  void closeWindow(const std::string& label) override;
  Result<void> replaceView(WindowPlan plan) override;
  std::size_t windowCount() const override { return windows_.size(); }
  void hideAllWindows() override;
  void requestExit(int status) override;

  void postToUiThread(std::function<void()> task) override;
  void evaluateScript(const std::string& viewLabel, std::string script) override;
  std::string_view pageScriptOsName() const override { return kPageScriptOsName; }
  bool hasView(const std::string& viewLabel) const override;

 private:
  // A later start asked for the desk: every window comes to the front with the focus.
  void presentWindows(const PresentRequest& request);
  // After the loop: the views and windows go, and the engine is given time to write and end.
  void releaseEngine();

  std::string webkitHelperFolder_;
  bool runtimeAvailable_ = false;
  RunHandler* handler_ = nullptr;
  int exitStatus_ = 0;
  bool quitting_ = false;
  std::unique_ptr<ThemeMonitor> themes_;
  std::unique_ptr<InstanceLock> instanceLock_;
  std::unique_ptr<InstanceServer> instanceServer_;
  WindowTable windows_;
};

}  // namespace marovel
