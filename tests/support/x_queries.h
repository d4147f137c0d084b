#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "tests/support/argb_image.h"
#include "tests/support/deadline.h"

// Xlib's Display, declared here so that test files never see Xlib's macros (None, Status, Bool).
struct _XDisplay;

namespace marovel::e2e {

// An X11 window id (Xlib's Window).
using WindowId = unsigned long;

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Size& size);
std::ostream& operator<<(std::ostream& out, const Point& point);

// The window manager's decoration around a client (_NET_FRAME_EXTENTS).
struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

// What a user or a pager can learn about the windows on one X display, read straight from the
// server with Xlib, plus the requests a window manager or a user would make (close, resize,
// activate). Every wait re-checks on each X event and at least every 50 ms until its deadline.
class XQueries {
 public:
  static Result<std::unique_ptr<XQueries>> connect(const std::string& display);
  ~XQueries();
  XQueries(const XQueries&) = delete;
  XQueries& operator=(const XQueries&) = delete;

  const std::string& display() const { return display_; }

  // Top-level client windows whose _NET_WM_PID is `pid`: the window manager's client list, or,
  // without a window manager, the mapped children of the root window.
  std::vector<WindowId> toplevelsOf(pid_t pid);
  // Waits for a top-level window of `pid` that `accept` takes.
  Result<WindowId> waitForToplevel(pid_t pid, const std::function<bool(WindowId)>& accept,
                                   std::chrono::milliseconds timeout = kDefaultWait);
  Result<WindowId> waitForToplevelTitled(pid_t pid, std::string_view title,
                                         std::chrono::milliseconds timeout = kDefaultWait);
  // Waits until the window manager has framed and mapped `window`.
  Result<void> waitUntilManaged(WindowId window, std::chrono::milliseconds timeout = kDefaultWait);
  // Re-checks `condition` on every X event and at least every 50 ms; false once `timeout` passes.
  bool waitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = kDefaultWait);

  // _NET_WM_NAME, else WM_NAME.
  std::optional<std::string> title(WindowId window);
  // WM_CLASS: the instance name, then the class name.
  std::vector<std::string> wmClass(WindowId window);
  // Names of the atoms in _NET_WM_WINDOW_TYPE and in _NET_WM_STATE.
  std::vector<std::string> windowTypes(WindowId window);
  std::vector<std::string> windowStates(WindowId window);
  // Every image in _NET_WM_ICON.
  std::vector<ArgbImage> icons(WindowId window);
  // The client area: its top-left corner in root coordinates, and its size.
  std::optional<Rect> clientGeometry(WindowId window);
  std::optional<FrameExtents> frameExtents(WindowId window);
  // The minimum size from WM_NORMAL_HINTS, when the client gave one.
  std::optional<Size> minimumSize(WindowId window);
  // _NET_WORKAREA of the first desktop, else the whole screen.
  Rect workArea();
  std::optional<WindowId> activeWindow();
  // A window manager has announced itself (_NET_SUPPORTING_WM_CHECK) and published the work area.
  bool windowManagerReady();
  bool exists(WindowId window);

  // What the screen shows in `area` (root coordinates), as opaque pixels.
  Result<ArgbImage> capture(Rect area);

  // WM_DELETE_WINDOW, as a window manager sends it when the user clicks Close.
  Result<void> sendDeleteWindow(WindowId window);
  // A ConfigureRequest for a new client size, as `xdotool windowsize` makes it.
  Result<void> requestResize(WindowId window, Size size);
  // A ConfigureRequest for a new position, as `xdotool windowmove` makes it; the window manager
  // places the frame there.
  Result<void> requestMove(WindowId window, Point position);
  // Asks the window manager to activate `window` and waits until it is the active window.
  Result<void> activate(WindowId window, std::chrono::milliseconds timeout = kDefaultWait);

 private:
  XQueries(_XDisplay* connection, std::string display);
  unsigned long atom(const char* name);
  std::vector<unsigned long> cardinals(WindowId window, const char* property);
  std::vector<std::string> atomNames(WindowId window, const char* property);
  std::optional<std::string> text(WindowId window, const char* property);
  void drainEvents();

  _XDisplay* connection_;
  std::string display_;
};

// Input as a user gives it, through xdotool on `display`.
Result<void> pressKeys(const std::string& display, const std::string& keys);
// Button 1 is the primary button; 8 and 9 are the back and forward buttons of many mice.
Result<void> clickAt(const std::string& display, Point point, int button = 1);

}  // namespace marovel::e2e
