#include "win/win_desktop.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "win/missing_runtime_dialog.h"
#include "win/runtime_probe.h"
#include "win/system_random.h"
#include "win/user_folders.h"

namespace marovel {
namespace {

Result<void> createProfileFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    return Error{"failed to create the profile folder " + folder.string() + ": " + error.message()};
  }
  return success();
}

}  // namespace

WinDesktop::WinDesktop(ViewlessWindows viewless) : viewless_(viewless) {}

WinDesktop::~WinDesktop() = default;

Result<InstanceClaim> WinDesktop::claimInstance() {
  return Error{"the Windows program does not guard the user's one desk yet"};
}

Result<void> WinDesktop::fillWithSystemRandom(std::span<std::uint8_t> bytes) {
  return fillFromSystemRandom(bytes);
}

Result<void> WinDesktop::createEventLoop() {
  darkMode_ = prepareProcessForWindows();
  auto tasks = UiThreadTasks::create();
  if (!tasks) return tasks.error();
  tasks_ = std::move(tasks).value();
  runtimeAvailable_ = webView2RuntimeAvailable();
  return success();
}

int WinDesktop::runEventLoop(RunHandler& handler) {
  handler_ = &handler;
  postToUiThread([this] { handler_->loopStarted(); });
  MSG message{};
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // A quit message that the shell did not post is the system's: it ends the loop with 0.
  handler.loopEnding();
  released_.clear();
  return quitting_ ? exitStatus_ : 0;
}

void WinDesktop::requestExit(int status) {
  if (quitting_) return;
  if (handler_ != nullptr && handler_->exitRequested(status)) return;
  quitting_ = true;
  exitStatus_ = status;
  PostQuitMessage(status);
}

UserEnvironment WinDesktop::userEnvironment() const {
  UserEnvironment environment;
  environment.userDataDirectory = localAppDataFolder();
  environment.languageTags = userInterfaceLanguages();
  return environment;
}

Result<void> WinDesktop::createWindow(WindowPlan plan) {
  const std::string label = plan.window.label;
  if (windows_.contains(label)) return Error{"a webview with label `" + label + "` already exists"};
  if (plan.view.profileFolder) {
    if (auto made = createProfileFolder(*plan.view.profileFolder); !made) return made;
  }
  auto window =
      MainWindow::create(plan.window, plan.defaultIcon, darkMode_,
                         [this, label](const WindowEvent& event) { report(label, event); });
  if (!window) return window.error();
  if (viewless_ == ViewlessWindows::KeptForTesting) {
    windows_[label] = Entry{std::move(window).value(), plan.events};
    return success();
  }
  // The window is shown before the runtime is asked for, as on every start; it goes again
  // without a word to the shell, which is told of the failure instead.
  if (!runtimeAvailable_) showMissingRuntimeDialog();
  (*window)->destroy();
  return Error{runtimeAvailable_ ? kViewNotBuiltError : kMissingRuntimeError};
}

void WinDesktop::report(const std::string& label, const WindowEvent& event) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  WindowEventSink events = it->second.events;
  if (std::holds_alternative<window_events::Destroyed>(event)) {
    // The window is still inside its own WM_DESTROY: free it once that returns.
    releaseLater(std::move(it->second.window));
    windows_.erase(it);
  }
  if (events) events(label, event);
}

void WinDesktop::releaseLater(std::unique_ptr<MainWindow> window) {
  released_.push_back(std::move(window));
  postToUiThread([this] { released_.clear(); });
}

void WinDesktop::destroyWindow(const std::string& label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  it->second.window->destroy();
}

void WinDesktop::closeWindow(const std::string& label) {
  // With no view there is no page to ask before leaving.
  destroyWindow(label);
}

Result<void> WinDesktop::replaceView(WindowPlan plan) {
  if (!windows_.contains(plan.window.label)) {
    return Error{"no window is labelled `" + plan.window.label + "`"};
  }
  return Error{kViewNotBuiltError};
}

void WinDesktop::hideAllWindows() {
  for (auto& [label, entry] : windows_) entry.window->hide();
}

void WinDesktop::postToUiThread(std::function<void()> task) {
  if (tasks_) tasks_->post(std::move(task));
}

void WinDesktop::evaluateScript(const std::string&, std::string) {
  // No view holds a page yet, so no script has anywhere to run.
}

bool WinDesktop::hasView(const std::string&) const { return false; }

HWND WinDesktop::windowHandleForTesting(const std::string& label) const {
  auto it = windows_.find(label);
  return it != windows_.end() ? it->second.window->handle() : nullptr;
}

}  // namespace marovel
