#include "win/system_random.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/invoke_key.h"

namespace marovel {
namespace {

// Wine has no ProcessPrng, so there this reads BCryptGenRandom, the fallback Windows before 10
// takes; on Windows 10 and later the same test reads ProcessPrng.
TEST(SystemRandom, KeysFromTheSystemSourceAllDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    auto key = makeInvokeKey(fillFromSystemRandom);
    ASSERT_TRUE(key.ok()) << key.error().message;
    ASSERT_EQ(key->size(), 20u);
    for (char c : key.value()) EXPECT_NE(kZ85Alphabet.find(c), std::string_view::npos) << c;
    seen.insert(key.value());
  }
  EXPECT_EQ(seen.size(), 200u);
  RecordProperty("source", systemRandomSourceKind() == RandomSourceKind::ProcessPrng
                               ? "ProcessPrng"
                               : "BCryptGenRandom");
}

}  // namespace
}  // namespace marovel
