/*
 * A fixed set of threads takes tasks from one queue in the order they were submitted. The mutex
 * guards the queue, the thread list and the stop flag; destruction lets the workers empty the
 * queue, then joins them.
 */
#include "app/worker_pool.h"

#include "app/thread_names.h"

namespace marovel {

// hardware_concurrency may report 0, so at least one worker is ensured.
WorkerPool::WorkerPool(unsigned workerCount)
    : workerCount_(workerCount != 0 ? workerCount
                                    : std::max(1u, std::thread::hardware_concurrency())) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void WorkerPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (workers_.empty()) startLocked();
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

bool WorkerPool::started() const {
  std::lock_guard lock(mutex_);
  return !workers_.empty();
}

void WorkerPool::startLocked() {
  for (unsigned i = 0; i < workerCount_; ++i) {
    workers_.emplace_back([this] {
      nameCurrentThread("worker");
      workerLoop();
    });
  }
}

void WorkerPool::workerLoop() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;  // stopping, and nothing left to run
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Runs with the mutex released, so a task may itself call submit.
    task();
  }
}

}  // namespace marovel
