#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "tests/support/argb_image.h"
#include "tests/support/child_process.h"
#include "tests/support/deadline.h"
#include "tests/support/x_queries.h"

namespace marovel::e2e {

struct WaylandSessionOptions {
  Size screen{1920, 1080};
};

// A top-level window as the compositor lists it.
struct WaylandToplevel {
  pid_t pid = 0;
  std::string title;
  std::string appId;

  bool operator==(const WaylandToplevel&) const = default;
};

std::ostream& operator<<(std::ostream& out, const WaylandToplevel& toplevel);

// A private Wayland desktop for one test: weston's headless backend with its desktop shell, in a
// runtime folder of its own. It draws with pixman, since the headless backend draws nothing
// otherwise and the test wants to see the screen. Its debug extension is on: through it the test
// reads the scene graph and captures the screen as a plain client, because weston takes no input
// and offers no other way to look from outside. Destroying the session ends weston; every client
// loses its connection. weston ends with the process that started it, however that ends.
class WaylandSession {
 public:
  static Result<std::unique_ptr<WaylandSession>> start(WaylandSessionOptions options = {});
  ~WaylandSession();
  WaylandSession(const WaylandSession&) = delete;
  WaylandSession& operator=(const WaylandSession&) = delete;

  // The compositor's socket as a full path, which WAYLAND_DISPLAY may name, so that a client
  // keeps a runtime folder of its own.
  std::filesystem::path socketPath() const;
  // What puts a GTK client on this compositor and on nothing else: GDK_BACKEND and
  // WAYLAND_DISPLAY, as "NAME=value" entries.
  std::vector<std::string> clientEnvironment() const;

  // Every top-level window the compositor shows, as its scene graph lists them.
  Result<std::vector<WaylandToplevel>> toplevels();
  // The whole output as the compositor last drew it.
  Result<ArgbImage> captureScreen();
  // Re-checks `condition` every 50 ms until it holds, the deadline passes or weston ends.
  bool waitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = kDefaultWait);
  // weston's own log, for failure messages.
  std::string log() const;

 private:
  WaylandSession() = default;
  Result<void> startCompositor(Size screen);
  std::vector<std::string> toolEnvironment() const;

  std::filesystem::path folder_;
  std::unique_ptr<ChildProcess> compositor_;
};

}  // namespace marovel::e2e
