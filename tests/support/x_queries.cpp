/*
 * Inspects and drives windows on an X display through one Xlib connection, with xdotool run as a
 * separate process for keys and clicks. Readers ask the server afresh on each call and give an
 * empty or fallback value when a window or property is gone. The waiting methods hand such reads
 * as conditions to waitUntil(), which wakes on root window events or after a short slice. XSync
 * after a request shows only that the server has handled it, so its effect has to be confirmed by
 * a wait, as activate() does.
 */
#include "tests/support/x_queries.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <ostream>

#include "tests/support/child_process.h"

namespace marovel::e2e {
namespace {

// Re-check at least this often for changes that send us no event (properties of other clients).
constexpr std::chrono::milliseconds kRecheckSlice{50};
// Longer than any property we read, _NET_WM_ICON with a 256 px image included, in 32-bit units.
constexpr long kWholeProperty = 1L << 24;

// Windows come and go while we look at them; a request about a vanished window is expected and
// answered by the empty result of the call that made it.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

// One XGetWindowProperty reply, freed on every path.
class Property {
 public:
  // Leaves the property in place and accepts any type; readers tell values apart by format. On
  // failure the fields are reset, so present() is false and the destructor frees nothing.
  Property(Display* display, Window window, Atom name) {
    if (XGetWindowProperty(display, window, name, 0, kWholeProperty, False, AnyPropertyType, &type_,
                           &format_, &count_, &after_, &data_) != Success) {
      data_ = nullptr;
      count_ = 0;
    }
  }
  ~Property() {
    if (data_ != nullptr) XFree(data_);
  }
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;

  bool present() const { return data_ != nullptr && type_ != None; }
  int format() const { return format_; }
  // Xlib hands format-32 items back as longs, whatever the server's 32 bits.
  std::vector<unsigned long> items() const {
    std::vector<unsigned long> values;
    if (!present() || format_ != 32) return values;
    const auto* longs = reinterpret_cast<const unsigned long*>(data_);
    // Where a long has 64 bits, Xlib sign-extends into it, so an opaque pixel 0xFF336699 would
    // read as 0xFFFFFFFFFF336699 without the mask.
    for (unsigned long i = 0; i < count_; ++i) values.push_back(longs[i] & 0xffffffffUL);
    return values;
  }
  std::string bytes() const {
    if (!present() || format_ != 8) return {};
    return std::string(reinterpret_cast<const char*>(data_), count_);
  }

 private:
  Atom type_ = None;
  int format_ = 0;
  unsigned long count_ = 0;
  unsigned long after_ = 0;
  unsigned char* data_ = nullptr;
};

std::vector<std::string> splitAtNul(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // A NUL ends a part rather than separating two, so "a\0b\0" gives "a" and "b" with no empty
  // third part. Text without a final NUL still yields its last part.
  while (start < text.size()) {
    auto end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The values are a run of images, each a width, a height and then width times height ARGB pixels.
// For {2, 1, p, q, 5, 5} the first image takes p and q, and the second is dropped because its 25
// pixels are not there.
std::vector<ArgbImage> iconsFrom(const std::vector<unsigned long>& values) {
  std::vector<ArgbImage> images;
  std::size_t at = 0;
  while (at + 2 <= values.size()) {
    auto width = values[at];
    auto height = values[at + 1];
    at += 2;
    // Comparing with the number of values left, instead of adding the product to `at`, keeps a
    // huge size from wrapping the sum around.
    if (width * height > values.size() - at) break;
    ArgbImage image{static_cast<int>(width), static_cast<int>(height), {}};
    for (unsigned long i = 0; i < width * height; ++i) {
      image.pixels.push_back(static_cast<std::uint32_t>(values[at + i]));
    }
    at += width * height;
    images.push_back(std::move(image));
  }
  return images;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Size& size) {
  return out << size.width << " x " << size.height;
}

std::ostream& operator<<(std::ostream& out, const Point& point) {
  return out << "(" << point.x << ", " << point.y << ")";
}

Result<std::unique_ptr<XQueries>> XQueries::connect(const std::string& display) {
  Display* connection = XOpenDisplay(display.c_str());
  if (connection == nullptr) return Error{"cannot open X display " + display};
  // Xlib's default handler ends the process on an error. The handler is global to the process, so
  // this one serves other connections too.
  XSetErrorHandler(ignoreXErrors);
  // These masks let waitUntil() wake when children of the root appear, move or vanish, and when
  // root properties such as _NET_ACTIVE_WINDOW change.
  XSelectInput(connection, DefaultRootWindow(connection),
               SubstructureNotifyMask | PropertyChangeMask);
  return std::unique_ptr<XQueries>(new XQueries(connection, display));
}

XQueries::XQueries(_XDisplay* connection, std::string display)
    : connection_(connection), display_(std::move(display)) {}

XQueries::~XQueries() { XCloseDisplay(connection_); }

unsigned long XQueries::atom(const char* name) { return XInternAtom(connection_, name, False); }

// Serves any format-32 property, atoms and window ids included. An empty result can mean no
// property, another format, no items or a vanished window.
std::vector<unsigned long> XQueries::cardinals(WindowId window, const char* property) {
  return Property(connection_, window, atom(property)).items();
}

std::optional<std::string> XQueries::text(WindowId window, const char* property) {
  Property value(connection_, window, atom(property));
  if (!value.present() || value.format() != 8) return std::nullopt;
  return value.bytes();
}

std::vector<std::string> XQueries::atomNames(WindowId window, const char* property) {
  std::vector<std::string> names;
  for (auto value : cardinals(window, property)) {
    char* name = XGetAtomName(connection_, value);
    if (name == nullptr) continue;
    names.emplace_back(name);
    XFree(name);
  }
  return names;
}

void XQueries::drainEvents() {
  // XPending also flushes requests still in the buffer. The events are thrown away because only
  // their arrival matters: the condition reads the state again itself.
  while (XPending(connection_) > 0) {
    XEvent event;
    XNextEvent(connection_, &event);
  }
}

bool XQueries::waitUntil(const std::function<bool()>& condition,
                         std::chrono::milliseconds timeout) {
  Deadline deadline(timeout);
  while (true) {
    drainEvents();
    // The condition comes before the deadline, so a zero timeout still gets one check and a change
    // during the last poll is still seen.
    if (condition()) return true;
    if (deadline.passed()) return false;
    pollfd connection{ConnectionNumber(connection_), POLLIN, 0};
    // The condition's own calls can pull events off the socket into Xlib's queue, where poll
    // cannot see them; the slice limits that delay to about 50 ms.
    poll(&connection, 1, deadline.pollSlice(kRecheckSlice));
  }
}

bool XQueries::windowManagerReady() {
  Window root = DefaultRootWindow(connection_);
  auto check = cardinals(root, "_NET_SUPPORTING_WM_CHECK");
  // The named window has to exist as well, since a window manager that ended abruptly can leave
  // the property behind. _NET_WORKAREA holds x, y, width and height for each desktop, so four
  // values are the least.
  return !check.empty() && exists(check.front()) && cardinals(root, "_NET_WORKAREA").size() >= 4;
}

bool XQueries::exists(WindowId window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(connection_, window, &attributes) != 0;
}

std::vector<WindowId> XQueries::toplevelsOf(pid_t pid) {
  Window root = DefaultRootWindow(connection_);
  std::vector<WindowId> candidates;
  // A window manager commonly reparents clients into frames, and the root's children are then the
  // frames, so its client list is used. Without one, the clients are direct children of the root.
  if (!cardinals(root, "_NET_SUPPORTING_WM_CHECK").empty()) {
    candidates = cardinals(root, "_NET_CLIENT_LIST");
  } else {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(connection_, root, &rootReturn, &parent, &children, &count) != 0) {
      for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A child may vanish between the tree query and this call, which then returns 0.
        // Override-redirect windows, such as menus and tooltips, do not count as top-level windows
        // here.
        if (XGetWindowAttributes(connection_, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable && !attributes.override_redirect) {
          candidates.push_back(children[i]);
        }
      }
      if (children != nullptr) XFree(children);
    }
  }
  std::vector<WindowId> owned;
  for (auto window : candidates) {
    // The process id is what the client declared about itself; a window without _NET_WM_PID is
    // left out.
    auto owner = cardinals(window, "_NET_WM_PID");
    if (!owner.empty() && owner.front() == static_cast<unsigned long>(pid)) {
      owned.push_back(window);
    }
  }
  return owned;
}

Result<WindowId> XQueries::waitForToplevel(pid_t pid, const std::function<bool(WindowId)>& accept,
                                           std::chrono::milliseconds timeout) {
  WindowId found = 0;
  bool seen = waitUntil(
      [&] {
        // This runs on each wake-up, so `accept` may see the same window many times and should
        // have no side effects. The first match in list order wins.
        for (auto window : toplevelsOf(pid)) {
          if (accept(window)) {
            found = window;
            return true;
          }
        }
        return false;
      },
      timeout);
  if (!seen) {
    return Error{"no matching top-level window of process " + std::to_string(pid) + " within " +
                 std::to_string(timeout.count()) + " ms"};
  }
  return found;
}

Result<WindowId> XQueries::waitForToplevelTitled(pid_t pid, std::string_view title,
                                                 std::chrono::milliseconds timeout) {
  auto window = waitForToplevel(
      pid, [&](WindowId candidate) { return this->title(candidate) == title; }, timeout);
  if (!window)
    return Error{"no window titled \"" + std::string(title) + "\": " + window.error().message};
  return window;
}

Result<void> XQueries::waitUntilManaged(WindowId window, std::chrono::milliseconds timeout) {
  // Read once, before the wait: a window manager that starts later does not add the state and
  // frame conditions.
  bool managedByWindowManager =
      !cardinals(DefaultRootWindow(connection_), "_NET_SUPPORTING_WM_CHECK").empty();
  bool managed = waitUntil(
      [&] {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(connection_, window, &attributes) == 0 ||
            attributes.map_state != IsViewable) {
          return false;
        }
        if (!managedByWindowManager) return true;
        auto state = cardinals(window, "WM_STATE");
        // Being viewable is not enough under a window manager: WM_STATE and the frame extents show
        // that it has taken the window over and published its decoration.
        return !state.empty() && state.front() == NormalState && frameExtents(window).has_value();
      },
      timeout);
  if (!managed) return Error{"window was not mapped and framed in time"};
  return success();
}

std::optional<std::string> XQueries::title(WindowId window) {
  if (auto name = text(window, "_NET_WM_NAME")) return name;
  return text(window, "WM_NAME");
}

std::vector<std::string> XQueries::wmClass(WindowId window) {
  auto value = text(window, "WM_CLASS");
  return value ? splitAtNul(*value) : std::vector<std::string>{};
}

std::vector<std::string> XQueries::windowTypes(WindowId window) {
  return atomNames(window, "_NET_WM_WINDOW_TYPE");
}

std::vector<std::string> XQueries::windowStates(WindowId window) {
  return atomNames(window, "_NET_WM_STATE");
}

std::vector<ArgbImage> XQueries::icons(WindowId window) {
  return iconsFrom(cardinals(window, "_NET_WM_ICON"));
}

std::optional<Rect> XQueries::clientGeometry(WindowId window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(connection_, window, &attributes) == 0) return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  // The attributes' x and y are relative to the parent, which can be a frame. A client at (5, 30)
  // in a frame at (100, 50), with no X borders, is therefore reported at (105, 80).
  if (!XTranslateCoordinates(connection_, window, DefaultRootWindow(connection_), 0, 0, &x, &y,
                             &child)) {
    return std::nullopt;
  }
  return Rect{x, y, attributes.width, attributes.height};
}

std::optional<FrameExtents> XQueries::frameExtents(WindowId window) {
  auto values = cardinals(window, "_NET_FRAME_EXTENTS");
  if (values.size() < 4) return std::nullopt;
  return FrameExtents{static_cast<int>(values[0]), static_cast<int>(values[1]),
                      static_cast<int>(values[2]), static_cast<int>(values[3])};
}

std::optional<Size> XQueries::minimumSize(WindowId window) {
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(connection_, window, &hints, &supplied) == 0) return std::nullopt;
  // Hints can exist without a minimum size, and only this flag says whether the two fields were
  // set.
  if ((hints.flags & PMinSize) == 0) return std::nullopt;
  return Size{hints.min_width, hints.min_height};
}

Rect XQueries::workArea() {
  auto values = cardinals(DefaultRootWindow(connection_), "_NET_WORKAREA");
  // The first four values are the first desktop's area; without them the whole screen counts.
  if (values.size() >= 4) {
    return Rect{static_cast<int>(values[0]), static_cast<int>(values[1]),
                static_cast<int>(values[2]), static_cast<int>(values[3])};
  }
  int screen = DefaultScreen(connection_);
  return Rect{0, 0, DisplayWidth(connection_, screen), DisplayHeight(connection_, screen)};
}

std::optional<WindowId> XQueries::activeWindow() {
  auto values = cardinals(DefaultRootWindow(connection_), "_NET_ACTIVE_WINDOW");
  if (values.empty() || values.front() == None) return std::nullopt;
  return values.front();
}

Result<ArgbImage> XQueries::capture(Rect area) {
  // Reading the root includes the windows visible on it. An area reaching beyond the screen is an
  // X error, which shows up here as a null image.
  XImage* image = XGetImage(connection_, DefaultRootWindow(connection_), area.x, area.y,
                            static_cast<unsigned int>(area.width),
                            static_cast<unsigned int>(area.height), AllPlanes, ZPixmap);
  if (image == nullptr) return Error{"the X server gave no image of the area"};
  ArgbImage captured{area.width, area.height, {}};
  captured.pixels.reserve(static_cast<std::size_t>(area.width) * area.height);
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      // Xvfb's 24-bit visual keeps red, green and blue in the low three bytes.
      captured.pixels.push_back(0xFF000000u |
                                static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFFu));
    }
  }
  XDestroyImage(image);
  return captured;
}

Result<void> XQueries::sendDeleteWindow(WindowId window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom("WM_PROTOCOLS");
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
  event.xclient.data.l[1] = CurrentTime;
  // The message goes straight to the client, so it needs no window manager. Success means only
  // that it was sent: the client may ignore it, and an error about a vanished window is swallowed
  // by ignoreXErrors.
  if (XSendEvent(connection_, window, False, NoEventMask, &event) == 0) {
    return Error{"cannot send WM_DELETE_WINDOW"};
  }
  XSync(connection_, False);
  return success();
}

Result<void> XQueries::requestResize(WindowId window, Size size) {
  // A window manager can intercept this and adjust or refuse it, so success says nothing about the
  // resulting size; clientGeometry() tells it.
  XResizeWindow(connection_, window, static_cast<unsigned int>(size.width),
                static_cast<unsigned int>(size.height));
  XSync(connection_, False);
  return success();
}

Result<void> XQueries::requestMove(WindowId window, Point position) {
  XMoveWindow(connection_, window, position.x, position.y);
  XSync(connection_, False);
  return success();
}

Result<void> XQueries::activate(WindowId window, std::chrono::milliseconds timeout) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // source indication: a pager, which window managers obey
  event.xclient.data.l[1] = CurrentTime;
  // The root with both substructure masks is where a window manager listens. The result is ignored
  // because the wait below decides, so without a window manager this ends in the time-out error.
  XSendEvent(connection_, DefaultRootWindow(connection_), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(connection_, False);
  if (!waitUntil([&] { return activeWindow() == window; }, timeout)) {
    return Error{"the window manager did not activate the window"};
  }
  return success();
}

Result<void> pressKeys(const std::string& display, const std::string& keys) {
  // The keys go to whichever window has the focus, so the target has to be activated first.
  // Modifiers already held down are released for the stroke.
  auto ran = runTool("xdotool", {"key", "--clearmodifiers", keys},
                     inheritedEnvironment({"DISPLAY=" + display}), kDefaultWait);
  if (!ran) return ran.error();
  return success();
}

Result<void> clickAt(const std::string& display, Point point, int button) {
  const auto environment = inheritedEnvironment({"DISPLAY=" + display});
  // --sync waits for the pointer to move, which it never does when it is there already: xdotool
  // would wait out its own time-out first.
  std::vector<std::string> move{"mousemove", "--sync", std::to_string(point.x),
                                std::to_string(point.y)};
  auto where = runTool("xdotool", {"getmouselocation", "--shell"}, environment, kDefaultWait);
  // The newline keeps X=10 from matching X=100. If the query failed, --sync stays in the command.
  if (where && where->find("X=" + std::to_string(point.x) + "\n") != std::string::npos &&
      where->find("Y=" + std::to_string(point.y) + "\n") != std::string::npos) {
    move.erase(move.begin() + 1);
  }
  // One xdotool run does both, so the click follows the move: for (40, 60) and button 1 the
  // arguments are mousemove --sync 40 60 click 1.
  move.insert(move.end(), {"click", std::to_string(button)});
  auto ran = runTool("xdotool", move, environment, kDefaultWait);
  if (!ran) return ran.error();
  return success();
}

}  // namespace marovel::e2e
