#include "app/fatal_stop.h"
#include "app/process_end.h"
#include "app/settings_thread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace marovel {
namespace {

TEST(FatalStop, LineNamesTheThreadAndStaysOneLine) {
  EXPECT_EQ(fatalStopLine("main", "Marovel Pelto failed to start: no display"),
            "main: Marovel Pelto failed to start: no display");
  // CR and LF are replaced one for one, so "\r\n" leaves two spaces.
  EXPECT_EQ(fatalStopLine("settings-ctx", "bad\nversion\r\ntext"),
            "settings-ctx: bad version  text");
}

TEST(FatalStop, StopsTheProcessWithTheFatalStatusAndNoExitHandlers) {
  EXPECT_EXIT(
      {
        std::atexit([] { std::fputs("exit handler ran\n", stderr); });
        fatalStop(std::string(kSetupFailedText) + "window creation failed");
      },
      testing::ExitedWithCode(exitCodeAfterEndingAtOnce(kFatalStopStatus)),
      "^main: Failed to setup app: window creation failed\n$");
}

TEST(FatalStop, LostSettingsEndTheProcessWithStatus101AndOneLine) {
  EXPECT_EXIT(settingsLostStop(kSettingsThreadName), testing::ExitedWithCode(kSettingsLostStatus),
              "^thread 'settings-ctx' panicked: the generated settings context panicked during "
              "creation\n$");
}

}  // namespace
}  // namespace marovel
