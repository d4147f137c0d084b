/*
 * Tests the small parts that start-up is built from: the fatal stop, the settings thread, the
 * shared state and the worker pool. The fatal stops end the process, so they run in a child
 * process whose status and error output are compared. The other tests run in place, and the pool
 * test waits on a condition variable until its tasks are done.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "app/fatal_stop.h"
#include "app/settings_thread.h"
#include "app/shared_state.h"
#include "app/worker_pool.h"

namespace marovel {
namespace {

TEST(FatalStop, LineNamesTheThreadAndStaysOneLine) {
  EXPECT_EQ(fatalStopLine("main", "Marovel Pelto failed to start: no display"),
            "main: Marovel Pelto failed to start: no display\n");
  // Each line-break character becomes one space, so \r\n leaves two spaces between version and
  // text.
  EXPECT_EQ(fatalStopLine("settings-ctx", "bad\nversion\r\ntext"),
            "settings-ctx: bad version  text\n");
}

TEST(FatalStop, StopsTheProcessWithTheFatalStatusAndNoExitHandlers) {
  // The handler registered in the child would print a line if it ran. The pattern is anchored at
  // both ends, so that extra line would make the match fail.
  EXPECT_EXIT(
      {
        std::atexit([] { std::fputs("exit handler ran\n", stderr); });
        fatalStop(std::string(kSetupFailedText) + "window creation failed");
      },
      testing::ExitedWithCode(kFatalStopStatus),
      "^main: Failed to setup app: window creation failed\n$");
}

TEST(FatalStop, LostSettingsEndTheProcessWithStatus101AndOneLine) {
  EXPECT_EXIT(settingsLostStop(kSettingsThreadName), testing::ExitedWithCode(kSettingsLostStatus),
              "^thread 'settings-ctx' panicked: the generated settings context panicked during "
              "creation\n$");
}

TEST(SettingsThread, RunsOnANamedThreadWithAnEightMebibyteStack) {
  std::string name;
  std::size_t stack = 0;
  // The function writes to locals of this test through references, so it must have finished when
  // the call returns.
  auto produced = produceOnSettingsThread<int>([&] {
    name = currentThreadName();
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    return 42;
  });
  ASSERT_TRUE(produced.ok());
  EXPECT_EQ(produced.value(), 42);
  EXPECT_EQ(name, "settings-ctx");
  EXPECT_GE(stack, kSettingsThreadStack);
}

TEST(SettingsThread, ReportsWhenNothingWasDelivered) {
  auto produced = produceOnSettingsThread<int>([]() -> int { throw std::runtime_error("boom"); });
  ASSERT_TRUE(produced.ok());
  EXPECT_FALSE(produced.value().has_value());
}

TEST(SharedState, KeepsTheFirstValueOfEachKind) {
  SharedState state;
  EXPECT_TRUE(state.store(std::make_shared<int>(1)));
  EXPECT_FALSE(state.store(std::make_shared<int>(2)));
  EXPECT_TRUE(state.store(std::make_shared<std::string>("queue")));
  EXPECT_EQ(*state.get<int>(), 1);
  EXPECT_EQ(*state.get<std::string>(), "queue");
  EXPECT_EQ(state.get<double>(), nullptr);
}

TEST(WorkerPool, StartsOnFirstUseAndRunsEveryTask) {
  WorkerPool pool(2);
  // Building the pool starts no threads; the first submit does.
  EXPECT_FALSE(pool.started());
  std::mutex mutex;
  std::condition_variable done;
  int finished = 0;
  for (int i = 0; i < 50; ++i) {
    pool.submit([&] {
      // The lock guards the counter. Because the notification is sent while it is held, the
      // waiting test cannot see 50 before the last notify call is over.
      std::lock_guard lock(mutex);
      ++finished;
      done.notify_one();
    });
  }
  EXPECT_TRUE(pool.started());
  std::unique_lock lock(mutex);
  // The predicate is tested before sleeping, so the wait also ends when all 50 tasks finished
  // before it began.
  done.wait(lock, [&] { return finished == 50; });
  EXPECT_EQ(finished, 50);
}

TEST(WorkerPool, DefaultsToOneWorkerPerLogicalProcessor) {
  WorkerPool pool;
  // hardware_concurrency may return 0 when the number is unknown, and the pool must still have one
  // worker.
  EXPECT_EQ(pool.workerCount(), std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace
}  // namespace marovel
