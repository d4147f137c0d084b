/*
 * Checks that a WorkerPool starts only when given work, finishes all of it, and sizes itself by
 * the processor count.
 */
#include "app/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace marovel {
namespace {

TEST(WorkerPool, StartsOnFirstUseAndRunsEveryTask) {
  WorkerPool pool(2);
  EXPECT_FALSE(pool.started());
  std::mutex mutex;
  std::condition_variable done;
  int finished = 0;
  for (int i = 0; i < 50; ++i) {
    pool.submit([&] {
      std::lock_guard lock(mutex);
      ++finished;
      done.notify_one();
    });
  }
  EXPECT_TRUE(pool.started());
  std::unique_lock lock(mutex);
  // The predicate is tested before sleeping, so tasks that finished before this point are not
  // missed.
  done.wait(lock, [&] { return finished == 50; });
  EXPECT_EQ(finished, 50);
}

TEST(WorkerPool, DefaultsToOneWorkerPerLogicalProcessor) {
  WorkerPool pool;
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
  EXPECT_EQ(pool.workerCount(), std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace
}  // namespace marovel
