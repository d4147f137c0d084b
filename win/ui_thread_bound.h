#pragma once

#include "win/windows_api.h"

#include <functional>
#include <memory>
#include <utility>

namespace marovel {

// Any thread; runs the task on the UI thread's next turn.
using UiThreadPoster = std::function<void(std::function<void()>)>;

// The UI thread as work that may run elsewhere sees it: whether it runs there, and a way to
// hand it a task.
class UiThreadHandle {
 public:
  // On the UI thread, which it then names.
  explicit UiThreadHandle(UiThreadPoster post)
      : thread_(GetCurrentThreadId()), post_(std::move(post)) {}

  bool isCurrent() const { return GetCurrentThreadId() == thread_; }
  void post(std::function<void()> task) const { post_(std::move(task)); }

 private:
  DWORD thread_;
  UiThreadPoster post_;
};

// `value`, shared, and destroyed on the UI thread whichever holder lets it go last: WebView2's
// objects, and whatever holds one, may be touched only there. Should the UI thread be gone, the
// task it was handed dies unrun with the value in it, wherever the queue is destroyed.
template <typename T>
std::shared_ptr<T> keptForUiThread(T value, std::shared_ptr<const UiThreadHandle> ui) {
  return std::shared_ptr<T>(std::make_unique<T>(std::move(value)).release(),
                            [ui = std::move(ui)](T* last) {
                              std::shared_ptr<T> owned(last);
                              if (ui->isCurrent()) return;
                              ui->post([owned = std::move(owned)] {});
                            });
}

}  // namespace marovel
