/*
 * Follows the "n of m" label of a text search through counting, stepping and restarting.
 */
#include "window/find_progress.h"

#include <gtest/gtest.h>

namespace marovel {
namespace {

TEST(FindProgress, CountsStepsAndWrapsAroundBothEnds) {
  FindProgress progress;
  EXPECT_EQ(progress.label(), "") << "nothing is said before the count";
  progress.counted(3);
  EXPECT_EQ(progress.label(), "1 of 3");
  progress.movedToNext();
  progress.movedToNext();
  EXPECT_EQ(progress.label(), "3 of 3");
  progress.movedToNext();
  EXPECT_EQ(progress.label(), "1 of 3");
  progress.movedToPrevious();
  EXPECT_EQ(progress.label(), "3 of 3");
  progress.restart();
  EXPECT_EQ(progress.label(), "");
  // With no matches there is nothing to wrap around, so steps in either direction must leave the
  // label as it is.
  progress.counted(0);
  EXPECT_EQ(progress.label(), "No matches");
  progress.movedToNext();
  progress.movedToPrevious();
  EXPECT_EQ(progress.label(), "No matches");
}

}  // namespace
}  // namespace marovel
