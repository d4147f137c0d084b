/*
 * Checks a store keyed by type: the first value of a type stays, a second is refused, and a type
 * never stored reads as null.
 */
#include "app/shared_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace marovel {
namespace {

TEST(SharedState, KeepsTheFirstValueOfEachKind) {
  SharedState state;
  EXPECT_TRUE(state.store(std::make_shared<int>(1)));
  EXPECT_FALSE(state.store(std::make_shared<int>(2)));
  EXPECT_TRUE(state.store(std::make_shared<std::string>("queue")));
  EXPECT_EQ(*state.get<int>(), 1);
  EXPECT_EQ(*state.get<std::string>(), "queue");
  EXPECT_EQ(state.get<double>(), nullptr);
}

}  // namespace
}  // namespace marovel
