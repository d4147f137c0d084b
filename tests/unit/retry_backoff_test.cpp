/*
 * Draws successive waits from next() and compares them, with default bounds and with given ones,
 * to pin the growth, the cap and the restart of the retry delay.
 */
#include "window/retry_backoff.h"

#include <gtest/gtest.h>

#include <vector>

namespace marovel {
namespace {

using std::chrono::seconds;

std::vector<long> secondsOf(RetryBackoff& backoff, int count) {
  std::vector<long> waits;
  for (int i = 0; i < count; ++i) {
    // The cast drops fractions of a second.
    waits.push_back(static_cast<long>(std::chrono::duration_cast<seconds>(backoff.next()).count()));
  }
  return waits;
}

TEST(RetryBackoff, DoublesFromTwoSecondsAndStaysAtTheMinute) {
  RetryBackoff backoff;
  EXPECT_EQ(secondsOf(backoff, 8), (std::vector<long>{2, 4, 8, 16, 32, 60, 60, 60}));
  EXPECT_EQ(backoff.steps(), 8);
}

TEST(RetryBackoff, StartsOverAfterAReset) {
  RetryBackoff backoff;
  (void)secondsOf(backoff, 4);
  backoff.reset();
  EXPECT_EQ(secondsOf(backoff, 3), (std::vector<long>{2, 4, 8}));
}

TEST(RetryBackoff, AWholeDayOfStepsNeverPassesTheCap) {
  RetryBackoff backoff(std::chrono::milliseconds(1500), seconds(45));
  // Uncapped doubling from 1500 ms would overflow 64-bit milliseconds after 53 doublings, long
  // before 1440 steps.
  for (int i = 0; i < 24 * 60; ++i) ASSERT_LE(backoff.next(), seconds(45)) << "step " << i;
}

}  // namespace
}  // namespace marovel
