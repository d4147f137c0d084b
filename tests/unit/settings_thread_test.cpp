/*
 * Runs small functions through produceOnSettingsThread, then checks the thread they ran on and
 * what the caller gets when one throws.
 */
#include "app/settings_thread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <stdexcept>
#include <string>

#include "app/fatal_stop.h"

namespace marovel {
namespace {

TEST(SettingsThread, RunsOnANamedThreadWithAnEightMebibyteStack) {
  std::string name;
  std::size_t stack = 0;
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
  // At least, not equal, because the system may give a thread more stack than was asked for.
  EXPECT_GE(stack, kSettingsThreadStack);
}

TEST(SettingsThread, ReportsWhenNothingWasDelivered) {
  auto produced = produceOnSettingsThread<int>([]() -> int { throw std::runtime_error("boom"); });
  // The result has two layers: the call itself succeeded, but the optional inside is empty because
  // the function threw before it returned a value.
  ASSERT_TRUE(produced.ok());
  EXPECT_FALSE(produced.value().has_value());
}

}  // namespace
}  // namespace marovel
