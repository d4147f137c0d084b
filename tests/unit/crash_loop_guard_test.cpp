/*
 * Drives a guard that is told each time something ends and answers whether to reload it. It
 * refuses once three ends fall within sixty seconds, and allows reloads again when older ends have
 * left that window. Times are made up from whole seconds, so no test waits on a real clock.
 */
#include "window/crash_loop_guard.h"

#include <gtest/gtest.h>

#include <vector>

namespace marovel {
namespace {

using Clock = CrashLoopGuard::Clock;

// The guard is taken by reference, so its history carries over from one call to the next on the
// same guard.
std::vector<bool> reloadsFor(CrashLoopGuard& guard, std::initializer_list<int> endSeconds) {
  std::vector<bool> reloads;
  for (int at : endSeconds)
    reloads.push_back(guard.recordEnd(Clock::time_point{} + std::chrono::seconds(at)));
  return reloads;
}

TEST(CrashLoopGuard, ReloadsUntilTheThirdEndWithinAMinute) {
  struct Case {
    const char* what;
    std::initializer_list<int> ends;
    std::vector<bool> reloads;
  };
  // The window excludes its far edge: with ends at 0, 30 and 59 the third is refused, but at 60
  // the first no longer counts and only two remain. In the last case every earlier end is at least
  // sixty seconds old at 62, so that one is allowed.
  const Case cases[] = {
      {"three in a row", {0, 1, 2}, {true, true, false}},
      {"the third just inside the minute", {0, 30, 59}, {true, true, false}},
      {"the first falls out at sixty seconds", {0, 30, 60}, {true, true, true}},
      {"spread over the day", {0, 50, 100, 150, 200}, {true, true, true, true, true}},
      {"keeps refusing while the loop goes on", {0, 1, 2, 3, 4}, {true, true, false, false, false}},
      {"recovers once the loop has quietened", {0, 1, 2, 62, 200}, {true, true, false, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CrashLoopGuard guard;
    EXPECT_EQ(reloadsFor(guard, c.ends), c.reloads);
  }
}

TEST(CrashLoopGuard, ForgettingStartsTheCountAfresh) {
  CrashLoopGuard guard;
  ASSERT_EQ(reloadsFor(guard, {0, 1, 2}), (std::vector<bool>{true, true, false}));
  guard.forget();
  // Without the call to forget, the end at 3 would be the fourth within a few seconds and would be
  // refused.
  EXPECT_EQ(reloadsFor(guard, {3, 4, 5}), (std::vector<bool>{true, true, false}));
}

}  // namespace
}  // namespace marovel
