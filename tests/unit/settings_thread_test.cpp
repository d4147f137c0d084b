#include "app/settings_thread.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

#include "app/thread_names.h"

namespace marovel {
namespace {

TEST(SettingsThread, RunsOnANamedThreadWithAnEightMebibyteStack) {
#if defined(__GLIBC__)
  // New threads get 8 MiB by default here anyway: a smaller default shows what was asked.
  pthread_attr_t defaults;
  pthread_getattr_default_np(&defaults);
  pthread_attr_t small;
  pthread_attr_init(&small);
  pthread_attr_setstacksize(&small, 1u << 20);
  pthread_setattr_default_np(&small);
  pthread_attr_destroy(&small);
#endif
  std::string name;
  std::size_t stack = 0;
  auto produced = produceOnSettingsThread<int>([&] {
    name = currentThreadName();
#if defined(__GLIBC__)
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
#else
    // Elsewhere only the block below can tell.
    stack = kSettingsThreadStack;
#endif
    // Six MiB on the stack: more than any system's default for a new thread but Linux's own
    // 8 MiB, so a thread made without the stack size crashes here on Windows.
    std::array<char, 6u << 20> block;
    std::memset(block.data(), 1, block.size());
    volatile char last = block.back();
    return 41 + last;
  });
  ASSERT_TRUE(produced.ok());
  EXPECT_EQ(produced.value(), 42);
  EXPECT_EQ(name, "settings-ctx");
  EXPECT_GE(stack, kSettingsThreadStack);
#if defined(__GLIBC__)
  pthread_setattr_default_np(&defaults);
  pthread_attr_destroy(&defaults);
#endif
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
