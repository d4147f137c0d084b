#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop_backend.h"
#include "base/shell_platform.h"
#include "win/browser_view.h"
#include "win/main_window.h"
#include "win/ole_apartment.h"
#include "win/process_preparation.h"
#include "win/ui_thread_tasks.h"

namespace marovel {

// The Windows event loop, its windows and their WebView2 views, each built from the shell's
// plan. Where the loader finds no runtime, a window's view is not made: the missing-runtime
// dialog says so and the window goes again.
class WinDesktop final : public DesktopBackend, public ShellPlatform {
 public:
  // What the tests change: windows kept without a view, to drive them as the program's own, or
  // a runtime of fakes behind WebView2's loader call. The program changes neither.
  enum class ViewlessWindows { Refused, KeptForTesting };
  struct TestingOptions {
    ViewlessWindows viewless = ViewlessWindows::Refused;
    std::optional<EnvironmentMaker> runtime;
  };
  WinDesktop();
  explicit WinDesktop(TestingOptions testing);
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
  std::string_view pageScriptOsName() const override { return "windows"; }
  bool hasView(const std::string& viewLabel) const override;

  // The window `label` as the system knows it, or null; for the Windows tests.
  HWND windowHandleForTesting(const std::string& label) const;

 private:
  struct Entry {
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<BrowserView> view;
    WindowEventSink events;
  };
  Result<std::unique_ptr<BrowserView>> makeView(WindowPlan plan, const MainWindow& window);
  BrowserView* view(const std::string& label) const;
  void followWindow(BrowserView& view, const WindowEvent& event);
  void report(const std::string& label, const WindowEvent& event);
  void releaseLater(Entry entry);

  TestingOptions testing_;
  // OLE for the loop thread, once: file drops and the shell's COM objects need it.
  std::unique_ptr<OleApartment> apartment_;
  bool runtimeAvailable_ = false;
  DarkModeSupport darkMode_;
  std::unique_ptr<UiThreadTasks> tasks_;
  RunHandler* handler_ = nullptr;
  int exitStatus_ = 0;
  bool quitting_ = false;
  std::map<std::string, Entry, std::less<>> windows_;
  std::vector<Entry> released_;
};

}  // namespace marovel
