#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/e2e/app_test.h"

namespace marovel::e2e {
namespace {

using ::testing::HasSubstr;

TEST(Startup, WithoutADisplayWritesFailedToStartAndExitsWithFailure) {
  auto home = TestHome::create();
  ASSERT_OK(home);
  // Neither DISPLAY nor WAYLAND_DISPLAY: there is nowhere to open a window.
  auto app = startProgram((*home)->environment(std::nullopt));
  ASSERT_OK(app);
  auto status = (*app)->waitForExit(kDefaultWait);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWithFailure()) << status->describe();
  // 101 belongs to a settings thread that delivered nothing; a failed start is a fail-fast stop.
  EXPECT_NE(status->value, 101);
  EXPECT_THAT((*app)->standardError(), HasSubstr("Marovel Pelto failed to start"));
  EXPECT_FALSE(std::filesystem::exists((*home)->profileDir()));
}

}  // namespace
}  // namespace marovel::e2e
