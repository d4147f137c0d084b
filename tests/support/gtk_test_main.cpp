// Entry of test binaries that run GTK in the test process: each run gets its own X display,
// started before GTK, and GTK stays connected to it until every test has run.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/x_session.h"

namespace {

// Each test gets a home of its own that does not exist yet. WebKit and GTK stall for seconds on
// a runtime folder that is missing, so the folders are made before either starts.
void makeUserFolders() {
  for (const char* variable :
       {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
    if (const char* folder = g_getenv(variable)) g_mkdir_with_parents(folder, 0700);
  }
}

// A session bus address where nothing listens: the tester's own desktop (its colour-scheme
// portal, say) cannot reach the tests, and nothing starts a bus on demand.
void detachFromSessionBus() {
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  const std::string folder = runtime != nullptr ? runtime : g_get_tmp_dir();
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder + "/no-bus").c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // No window manager: tests focus their windows themselves, and nothing else moves them.
  auto session = marovel::e2e::XSession::start({{1920, 1080}, marovel::e2e::WindowManager::kNone});
  if (!session) {
    std::fprintf(stderr, "%s\n", session.error().message.c_str());
    return 1;
  }
  makeUserFolders();
  detachFromSessionBus();
  setenv("GDK_BACKEND", "x11", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  gtk_init(nullptr, nullptr);
  return RUN_ALL_TESTS();
}
