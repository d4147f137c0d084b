#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "tests/support/child_process.h"
#include "tests/support/x_queries.h"

namespace marovel::e2e {

enum class WindowManager { kNone, kOpenbox };

struct XSessionOptions {
  Size screen{1920, 1080};
  WindowManager windowManager = WindowManager::kOpenbox;
};

// A private X display for one test: Xvfb on a free display number and, unless asked otherwise,
// openbox with a small configuration of its own (one desktop, Alt+F4 closes, a click focuses).
// DISPLAY points at it while the session lives. Destroying the session ends openbox, then Xvfb, and
// restores DISPLAY. Xvfb also ends when the thread that started it dies, however it dies, so start
// sessions from the test's main thread.
class XSession {
 public:
  static Result<std::unique_ptr<XSession>> start(XSessionOptions options = {});
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // ":N".
  const std::string& display() const { return display_; }
  // A connection to the display through which tests look at and act on windows.
  XQueries& queries() { return *queries_; }
  // Kills the X server with SIGKILL, as a crash or a power cut at the end of a session would,
  // and waits for it to end; every client loses its connection.
  Result<void> killServer();

 private:
  XSession() = default;
  Result<void> startServer(Size screen);
  Result<void> startWindowManager();

  std::filesystem::path folder_;
  std::string display_;
  std::optional<std::string> previousDisplay_;
  bool displaySet_ = false;
  std::unique_ptr<ChildProcess> server_;
  std::unique_ptr<ChildProcess> windowManager_;
  std::unique_ptr<XQueries> queries_;
};

}  // namespace marovel::e2e
