#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/desktop_backend.h"
#include "tests/support/recording_shell_platform.h"

namespace marovel::testing {

// A desktop with no toolkit behind it: it keeps the plans it is given as its windows, reports
// window events through each plan's sink as a toolkit would, and records what the shell asked.
// Its loop runs the handler's start, then `duringLoop`, then the handler's end.
class RecordingDesktop : public DesktopBackend {
 public:
  Result<InstanceClaim> claimInstance() override {
    calls.push_back("claimInstance");
    return claimResult;
  }
  // Counts up, so that every key it makes differs from the last.
  Result<void> fillWithSystemRandom(std::span<std::uint8_t> bytes) override {
    calls.push_back("fillWithSystemRandom");
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(++randomCounter);
    return randomResult;
  }
  Result<void> createEventLoop() override {
    calls.push_back("createEventLoop");
    return loopResult;
  }
  int runEventLoop(RunHandler& handler) override {
    calls.push_back("runEventLoop");
    handler_ = &handler;
    handler.loopStarted();
    if (duringLoop) duringLoop(*this);
    handler.loopEnding();
    handler_ = nullptr;
    return exitStatus;
  }
  ShellPlatform& platform() override { return shellPlatform; }
  UserEnvironment userEnvironment() const override { return environment; }
  Result<void> createWindow(WindowPlan plan) override {
    if (!createResult) return createResult;
    const std::string label = plan.window.label;
    windows.emplace(label, std::move(plan));
    return success();
  }
  void destroyWindow(const std::string& label) override {
    auto it = windows.find(label);
    if (it == windows.end()) return;
    WindowEventSink events = it->second.events;
    // The window's view goes with it, and with the view its document, as in the toolkit.
    if (it->second.documentEnded) it->second.documentEnded(label);
    windows.erase(it);
    destroyed.push_back(label);
    if (events) events(label, window_events::Destroyed{});
  }
  Result<void> replaceView(WindowPlan plan) override {
    auto it = windows.find(plan.window.label);
    if (it == windows.end()) return Error{"no window is labelled " + plan.window.label};
    // The old view's document ends with it, as in the toolkit.
    if (it->second.documentEnded) it->second.documentEnded(it->first);
    it->second = std::move(plan);
    ++replacedViews;
    return success();
  }
  void closeWindow(const std::string& label) override {
    askedToLeave.push_back(label);
    if (!pagesStay) destroyWindow(label);
  }
  std::size_t windowCount() const override { return windows.size(); }
  void hideAllWindows() override { hiddenAll = true; }
  void requestExit(int status) override {
    if (handler_ != nullptr && handler_->exitRequested(status)) return;
    exitRequests.push_back(status);
  }

  // Reports `event` for window `label` through its plan, as the toolkit does.
  void report(const std::string& label, const WindowEvent& event) {
    windows.at(label).events(label, event);
  }

  Result<InstanceClaim> claimResult = InstanceClaim::First;
  Result<void> loopResult = success();
  Result<void> randomResult = success();
  unsigned randomCounter = 0;
  Result<void> createResult = success();
  UserEnvironment environment;
  int exitStatus = 0;
  std::function<void(RecordingDesktop&)> duringLoop;
  // Every page's leave check keeps its window open.
  bool pagesStay = false;
  int replacedViews = 0;

  RecordingShellPlatform shellPlatform;
  std::map<std::string, WindowPlan> windows;
  std::vector<std::string> calls;
  std::vector<std::string> destroyed;
  // Windows whose pages were asked whether they may be left, for a close.
  std::vector<std::string> askedToLeave;
  std::vector<int> exitRequests;
  bool hiddenAll = false;

 private:
  RunHandler* handler_ = nullptr;
};

}  // namespace marovel::testing
