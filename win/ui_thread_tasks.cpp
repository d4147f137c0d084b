#include "win/ui_thread_tasks.h"

#include <utility>

#include "win/system_error.h"
#include "win/window_class.h"

namespace marovel {
namespace {

constexpr const wchar_t* kClassName = L"Marovel Pelto Tasks";
constexpr UINT kRunTasks = WM_APP + 1;

}  // namespace

Result<std::unique_ptr<UiThreadTasks>> UiThreadTasks::create() {
  if (auto registered = registerWindowClass(kClassName, windowProc, 0, "the task window's class");
      !registered) {
    return registered.error();
  }
  auto tasks = std::make_unique<UiThreadTasks>(Made{});
  tasks->window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
  if (tasks->window_ == nullptr) {
    return Error{"cannot create the task window: " + lastSystemErrorText()};
  }
  SetWindowLongPtrW(tasks->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(tasks.get()));
  return tasks;
}

UiThreadTasks::~UiThreadTasks() {
  {
    std::lock_guard lock(mutex_);
    queue_.clear();
  }
  if (window_ != nullptr) DestroyWindow(window_);
}

void UiThreadTasks::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(task));
  wakeForQueuedLocked();
}

void UiThreadTasks::wakeForQueuedLocked() {
  // A post the system refused (its queue full) is tried again by the next post or run.
  if (queue_.empty() || wakePosted_) return;
  wakePosted_ = PostMessageW(window_, kRunTasks, 0, 0) != FALSE;
}

void UiThreadTasks::runQueued() {
  // One at a time, each taken under the lock: a task that runs a nested loop (a view being
  // made, a dialog) lets the tasks behind it run there, still in the order they were posted.
  // Those posted while these run wait for the next message, so a task that posts again does
  // not hold the loop.
  std::size_t left = 0;
  {
    std::lock_guard lock(mutex_);
    left = queue_.size();
    wakePosted_ = false;
  }
  while (left-- > 0) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
      // Should this task run a nested loop, the ones behind it are woken there.
      wakeForQueuedLocked();
    }
    task();
  }
  std::lock_guard lock(mutex_);
  wakeForQueuedLocked();
}

LRESULT CALLBACK UiThreadTasks::windowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  if (message == kRunTasks) {
    auto* tasks = reinterpret_cast<UiThreadTasks*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (tasks != nullptr) tasks->runQueued();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace marovel
