/*
 * Draws 200 invoke keys from the kernel's random source and checks each one's length and alphabet,
 * then that none repeats.
 */
#include "gtk/system_random.h"

#include <gtest/gtest.h>

#include <set>

#include "app/invoke_key.h"

namespace marovel {
namespace {

TEST(SystemRandom, KeysFromTheKernelSourceAllDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    auto key = makeInvokeKey(fillFromKernelRandom);
    ASSERT_TRUE(key.ok()) << key.error().message;
    ASSERT_EQ(key->size(), 20u);
    for (char c : key.value()) EXPECT_NE(kZ85Alphabet.find(c), std::string_view::npos) << c;
    seen.insert(key.value());
  }
  // The set drops duplicates, so one repeated key would leave 199 here.
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace marovel
