#include "win/win_desktop.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "win/missing_runtime_dialog.h"
#include "win/runtime_probe.h"
#include "win/system_random.h"
#include "win/user_folders.h"
#include "win/wide_text.h"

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

WinDesktop::WinDesktop() = default;

WinDesktop::WinDesktop(TestingOptions testing) : testing_(std::move(testing)) {}

WinDesktop::~WinDesktop() {
  // Windows report their end as they go: the table is emptied first, so that nothing reported
  // finds a half-destroyed one, and no handler hears of it.
  handler_ = nullptr;
  auto windows = std::move(windows_);
  windows_.clear();
  for (auto& [label, entry] : windows) entry.view.reset();
  windows.clear();
  released_.clear();
}

Result<InstanceClaim> WinDesktop::claimInstance() {
  return Error{"the Windows program does not guard the user's one desk yet"};
}

Result<void> WinDesktop::fillWithSystemRandom(std::span<std::uint8_t> bytes) {
  return fillFromSystemRandom(bytes);
}

Result<void> WinDesktop::createEventLoop() {
  darkMode_ = prepareProcessForWindows();
  auto apartment = OleApartment::enter();
  if (!apartment) return apartment.error();
  apartment_ = std::move(apartment).value();
  auto tasks = UiThreadTasks::create();
  if (!tasks) return tasks.error();
  tasks_ = std::move(tasks).value();
  runtimeAvailable_ = testing_.runtime.has_value() || webView2RuntimeAvailable();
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
  if (testing_.viewless == ViewlessWindows::KeptForTesting) {
    windows_[label] = Entry{std::move(window).value(), nullptr, plan.events};
    return success();
  }
  // The window is shown before the runtime is asked for, as on every start. On a failure it
  // goes again without a word to the shell, which is told of the failure instead.
  if (!runtimeAvailable_) {
    showMissingRuntimeDialog();
    (*window)->destroy();
    return Error{kMissingRuntimeError};
  }
  // In the table while its view is made, which runs the loop: the window's events, a close
  // among them, reach the shell meanwhile, and no second window takes the label.
  windows_[label] = Entry{std::move(window).value(), nullptr, plan.events};
  auto view = makeView(std::move(plan), *windows_[label].window);
  auto it = windows_.find(label);
  // Closed while its view was made (the runtime may take seconds): the shell has been told of
  // its end as of any window's, and that is no failure to start.
  if (it == windows_.end()) return success();
  if (!view) {
    auto failed = std::move(it->second.window);
    windows_.erase(it);
    failed->destroy();
    // A wait for the runtime that ended because the program is ending is no failure either.
    if (quitting_) return success();
    return view.error();
  }
  it->second.view = std::move(view).value();
  return success();
}

Result<std::unique_ptr<BrowserView>> WinDesktop::makeView(WindowPlan plan,
                                                          const MainWindow& window) {
  BrowserViewParts parts;
  parts.parent = window.handle();
  parts.theme = window.theme();
  parts.makeEnvironment = testing_.runtime ? *testing_.runtime : webView2Loader();
  parts.postToUiThread = [this](std::function<void()> task) { postToUiThread(std::move(task)); };
  const auto languages = userInterfaceLanguages();
  if (!languages.empty()) parts.language = wideFromUtf8(languages.front());
  parts.downloadFolder = downloadsFolder().value_or(std::filesystem::path());
  return BrowserView::create(std::move(plan), std::move(parts));
}

BrowserView* WinDesktop::view(const std::string& label) const {
  auto it = windows_.find(label);
  return it != windows_.end() ? it->second.view.get() : nullptr;
}

void WinDesktop::followWindow(BrowserView& view, const WindowEvent& event) {
  if (const auto* resized = std::get_if<window_events::Resized>(&event)) {
    if (resized->size.width != 0 || resized->size.height != 0) view.fitToParent();
  } else if (std::holds_alternative<window_events::Moved>(event)) {
    view.parentMoved();
  } else if (const auto* focused = std::get_if<window_events::Focused>(&event)) {
    if (focused->focused) view.takeFocus();
  } else if (const auto* theme = std::get_if<window_events::ThemeChanged>(&event)) {
    view.setColorScheme(theme->theme);
  }
}

void WinDesktop::report(const std::string& label, const WindowEvent& event) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  WindowEventSink events = it->second.events;
  if (std::holds_alternative<window_events::Destroyed>(event)) {
    // The window is still inside its own WM_DESTROY: free it once that returns.
    releaseLater(std::move(it->second));
    windows_.erase(it);
  } else if (it->second.view) {
    followWindow(*it->second.view, event);
  }
  if (events) events(label, event);
}

void WinDesktop::releaseLater(Entry entry) {
  released_.push_back(std::move(entry));
  postToUiThread([this] { released_.clear(); });
}

void WinDesktop::destroyWindow(const std::string& label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  // Closing the view may run the loop, where the window can go: look it up again after.
  auto view = std::move(it->second.view);
  view.reset();
  it = windows_.find(label);
  if (it != windows_.end()) it->second.window->destroy();
}

void WinDesktop::closeWindow(const std::string& label) {
  // WebView2 gives the page no leave check the shell could wait for: a close that went ahead
  // ends the window at once, as the window module's destroy does.
  destroyWindow(label);
}

Result<void> WinDesktop::replaceView(WindowPlan plan) {
  const std::string label = plan.window.label;
  auto it = windows_.find(label);
  if (it == windows_.end()) return Error{"no window is labelled `" + label + "`"};
  // The old view may still be inside its own handler: it goes once that has returned.
  if (it->second.view) releaseLater(Entry{nullptr, std::move(it->second.view), {}});
  auto view = makeView(std::move(plan), *it->second.window);
  if (!view) return view.error();
  // Making the view runs the loop, in which the window may have gone.
  it = windows_.find(label);
  if (it == windows_.end()) return Error{"the window `" + label + "` went while its view was made"};
  it->second.view = std::move(view).value();
  return success();
}

void WinDesktop::hideAllWindows() {
  for (auto& [label, entry] : windows_) entry.window->hide();
}

void WinDesktop::postToUiThread(std::function<void()> task) {
  if (tasks_) tasks_->post(std::move(task));
}

void WinDesktop::evaluateScript(const std::string& viewLabel, std::string script) {
  // Callers may be on any thread; the view is the UI thread's.
  postToUiThread([this, viewLabel, script = std::move(script)] {
    if (BrowserView* target = view(viewLabel)) target->evaluateScript(script);
  });
}

bool WinDesktop::hasView(const std::string& viewLabel) const {
  const BrowserView* found = view(viewLabel);
  return found != nullptr && found->showsPages();
}

HWND WinDesktop::windowHandleForTesting(const std::string& label) const {
  auto it = windows_.find(label);
  return it != windows_.end() ? it->second.window->handle() : nullptr;
}

}  // namespace marovel
