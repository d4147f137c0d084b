#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace marovel {

// Runs module work off the UI thread. The workers, one per logical processor, start with the
// first task; results travel back through ShellPlatform::postToUiThread.
class WorkerPool {
 public:
  explicit WorkerPool(unsigned workerCount = 0);  // 0: one per logical processor
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> task);
  // submit as a function, for parts that take "run this off the UI thread" without the pool.
  // The pool must outlive it.
  std::function<void(std::function<void()>)> submitter() {
    return [this](std::function<void()> task) { submit(std::move(task)); };
  }
  bool started() const;
  unsigned workerCount() const { return workerCount_; }

 private:
  void startLocked();
  void workerLoop();

  unsigned workerCount_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
};

}  // namespace marovel
