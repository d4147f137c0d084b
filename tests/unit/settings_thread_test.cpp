#include "app/settings_thread.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

#include "app/thread_names.h"

namespace marovel {
namespace {

TEST(SettingsThread, RunsOnANamedThreadWithAnEightMebibyteStack) {
  std::string name;
  auto produced = produceOnSettingsThread<int>([&] {
    name = currentThreadName();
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
}

TEST(SettingsThread, ReportsWhenNothingWasDelivered) {
  auto produced = produceOnSettingsThread<int>([]() -> int { throw std::runtime_error("boom"); });
  ASSERT_TRUE(produced.ok());
  EXPECT_FALSE(produced.value().has_value());
}

}  // namespace
}  // namespace marovel
