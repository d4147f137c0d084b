#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "base/result.h"
#include "win/windows_api.h"

namespace marovel {

// Work that other threads hand to the UI thread. A message-only window on the UI thread gets
// one posted message whenever its queue turns non-empty and runs every queued task, in order,
// when the loop delivers it; so tasks run on the next turn, never inside the caller.
class UiThreadTasks {
 public:
  // UI thread, once the process is prepared for windows.
  static Result<std::unique_ptr<UiThreadTasks>> create();
  ~UiThreadTasks();
  UiThreadTasks(const UiThreadTasks&) = delete;
  UiThreadTasks& operator=(const UiThreadTasks&) = delete;

  // Any thread. Tasks posted after the window is gone are dropped.
  void post(std::function<void()> task);

 private:
  struct Made {};

 public:
  explicit UiThreadTasks(Made) {}

 private:
  void runQueued();
  // With the lock held: posts the wake message unless the queue is empty or one is on its way.
  void wakeForQueuedLocked();
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND window_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  bool wakePosted_ = false;
};

}  // namespace marovel
