#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop_backend.h"
#include "base/shell_platform.h"
#include "win/main_window.h"
#include "win/process_preparation.h"
#include "win/ui_thread_tasks.h"

namespace marovel {

// The Windows event loop and its windows, each built from the shell's plan. The browser view
// inside them is not built yet: a start on a machine that has the WebView2 runtime stops with
// a line saying so, where one without it shows the missing-runtime dialog first.
class WinDesktop final : public DesktopBackend, public ShellPlatform {
 public:
  // The tests keep a window that has no view, to drive it as the program's own; the program
  // never does.
  enum class ViewlessWindows { Refused, KeptForTesting };
  explicit WinDesktop(ViewlessWindows viewless = ViewlessWindows::Refused);
  ~WinDesktop() override;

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
  bool hasView(const std::string& viewLabel) const override;

  // The window `label` as the system knows it, or null; for the Windows tests.
  HWND windowHandleForTesting(const std::string& label) const;

 private:
  struct Entry {
    std::unique_ptr<MainWindow> window;
    WindowEventSink events;
  };
  void report(const std::string& label, const WindowEvent& event);
  void releaseLater(std::unique_ptr<MainWindow> window);

  ViewlessWindows viewless_;
  bool runtimeAvailable_ = false;
  DarkModeSupport darkMode_;
  std::unique_ptr<UiThreadTasks> tasks_;
  RunHandler* handler_ = nullptr;
  int exitStatus_ = 0;
  bool quitting_ = false;
  std::map<std::string, Entry, std::less<>> windows_;
  std::vector<std::unique_ptr<MainWindow>> released_;
};

inline constexpr const char* kViewNotBuiltError =
    "the WebView2 browser view is not built into this Windows program yet";

}  // namespace marovel
