// Entry of test binaries that need a display: each run gets its own Xvfb, started before GTK.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/xvfb_display.h"

namespace {

// Each test gets a home of its own that does not exist yet. WebKit and GTK stall for seconds on
// a runtime folder that is missing, so the folders are made before either starts.
void makeUserFolders() {
  for (const char* variable :
       {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
    if (const char* folder = g_getenv(variable)) g_mkdir_with_parents(folder, 0700);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  auto display = marovel::testing::XvfbDisplay::start();
  if (!display) {
    std::fprintf(stderr, "%s\n", display.error().message.c_str());
    return 1;
  }
  makeUserFolders();
  setenv("DISPLAY", (*display)->name().c_str(), 1);
  setenv("GDK_BACKEND", "x11", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  gtk_init(nullptr, nullptr);
  return RUN_ALL_TESTS();
}
