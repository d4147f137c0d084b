/*
 * Owns one top-level GTK window and reports what happens to it as events through a sink. create()
 * builds the window, connects its signals, applies the settings, places it and only then shows it.
 * GTK speaks in logical pixels while the reported sizes and positions are physical, so values are
 * multiplied by the scale on the way out. The theme, scale and last geometry are shared under a
 * mutex that is released before the sink is called. Centring may take two passes, the second once
 * the window manager has announced its frame.
 */
#include "gtk/main_window.h"

#include <cmath>

#include "gtk/frame_extents.h"
#include "gtk/pixbuf_conversion.h"

namespace marovel {
namespace {

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int roundedInt(double value) { return static_cast<int>(std::lround(value)); }

GdkMonitor* primaryMonitor(GdkDisplay* display) {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Some displays name no primary monitor; the first one stands in. With no monitor at all the
  // result is null, which callers check.
  return monitor != nullptr ? monitor : gdk_display_get_monitor(display, 0);
}

PhysicalRect physicalRect(const GdkRectangle& logical, int scale) {
  return {logical.x * scale, logical.y * scale, logical.width * scale, logical.height * scale};
}

}  // namespace

// Makes no toolkit window yet; until create() has set window_, the other methods have nothing to
// work on.
MainWindow::MainWindow(const WindowSettings& settings, ThemeMonitor& themes, EventSink sink)
    : label_(settings.label), themes_(themes), sink_(std::move(sink)) {}

Result<std::unique_ptr<MainWindow>> MainWindow::create(const WindowSettings& settings,
                                                       const std::optional<RgbaImage>& icon,
                                                       ThemeMonitor& themes, EventSink sink) {
  auto window = std::make_unique<MainWindow>(settings, themes, std::move(sink));
  window->window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  if (window->window_ == nullptr) return Error{"the toolkit could not create a window"};
  GtkWidget* widget = GTK_WIDGET(window->window_);
  // The handlers keep the object's bare address. It stays valid when the unique_ptr is returned,
  // since moving that does not move the object.
  g_signal_connect(widget, "delete-event", G_CALLBACK(onDelete), window.get());
  g_signal_connect(widget, "destroy", G_CALLBACK(onDestroy), window.get());
  g_signal_connect(widget, "configure-event", G_CALLBACK(onConfigure), window.get());
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(onFocusIn), window.get());
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(onFocusOut), window.get());
  g_signal_connect(widget, "notify::scale-factor", G_CALLBACK(onScaleFactor), window.get());
  g_signal_connect(widget, "map-event", G_CALLBACK(onMapped), window.get());
  g_signal_connect(widget, "property-notify-event", G_CALLBACK(onPropertyNotify), window.get());

  // Recorded before anything is placed, as the value that later scale notifications are compared
  // with.
  window->scale_ = gtk_widget_get_scale_factor(widget);
  // This comes first because placement needs the size, limits and decoration it stores, and the
  // theme needs the stored preference.
  window->applyFlags(settings);
  window->applyIcon(icon);
  window->placeBeforeShowing();
  // The initial theme is no change, so it is stored without an event.
  window->applyTheme(false);
  // The listener can fire after the toolkit window has gone but before this object does, hence the
  // check before applyTheme() uses the window.
  window->themeListener_ = themes.addListener([raw = window.get()] {
    if (raw->alive()) raw->applyTheme(true);
  });
  if (settings.visible) {
    if (settings.focus) {
      gtk_window_present(window->window_);
    } else {
      gtk_widget_show(widget);
    }
  }
  return window;
}

MainWindow::~MainWindow() {
  // The listener holds a bare pointer to this object, so it goes first. The signal handlers are
  // cut before the widget is destroyed, so no Destroyed event leaves a half-destroyed object;
  // destroy() keeps them connected and does report it.
  themes_.removeListener(themeListener_);
  if (window_ == nullptr) return;
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(GTK_WIDGET(window_));
}

void MainWindow::applyFlags(const WindowSettings& settings) {
  gtk_window_set_title(window_, settings.title.c_str());
  gtk_window_set_resizable(window_, settings.resizable);
  gtk_window_set_decorated(window_, settings.decorations);
  gtk_window_set_deletable(window_, settings.closable);
  gtk_window_set_accept_focus(window_, settings.focusable);
  gtk_window_set_focus_on_map(window_, settings.focus);
  gtk_window_set_skip_taskbar_hint(window_, settings.skipTaskbar);
  gtk_window_set_keep_above(window_, settings.alwaysOnTop);
  gtk_window_set_keep_below(window_, settings.alwaysOnBottom);
  decorated_ = settings.decorations;
  // Both coordinates are needed to override centring. With center set and x alone given, the
  // window is centred and x is ignored.
  centre_ = settings.center && !(settings.x && settings.y);
  configuredSize_ = {settings.width, settings.height};
  constraints_ = {settings.minWidth, settings.minHeight, settings.maxWidth, settings.maxHeight};
  preferredTheme_ = settings.theme;

  // The size and limits are logical. A scale of 1 clamps them without converting, so the result
  // can go to GTK, which expects logical pixels too.
  const PhysicalSize client = clampedClientSize(configuredSize_, constraints_, 1.0);
  gtk_window_set_default_size(window_, static_cast<int>(client.width),
                              static_cast<int>(client.height));
  GdkGeometry geometry{};
  int hints = 0;
  // One limit is enough to set the hint; the missing one gets a value that does not restrict. A
  // minimum width of 400 alone gives a minimum of 400 by 0, and a maximum width alone leaves the
  // height at G_MAXINT.
  if (constraints_.minWidth || constraints_.minHeight) {
    geometry.min_width = roundedInt(constraints_.minWidth.value_or(0));
    geometry.min_height = roundedInt(constraints_.minHeight.value_or(0));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (constraints_.maxWidth || constraints_.maxHeight) {
    geometry.max_width = constraints_.maxWidth ? roundedInt(*constraints_.maxWidth) : G_MAXINT;
    geometry.max_height = constraints_.maxHeight ? roundedInt(*constraints_.maxHeight) : G_MAXINT;
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints != 0) {
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  }
  if (settings.x && settings.y) {
    gtk_window_move(window_, roundedInt(*settings.x), roundedInt(*settings.y));
  }
}

void MainWindow::applyIcon(const std::optional<RgbaImage>& icon) {
  if (!icon) return;
  auto pixbuf = pixbufFromRgba(icon->pixels, icon->width, icon->height);
  // If the pixels cannot be converted, the window keeps the toolkit's default icon.
  if (pixbuf) gtk_window_set_icon(window_, pixbuf.get());
}

FrameSize MainWindow::frameSize() const {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_));
  // Before the window is realized there is nothing to measure. An empty frame is also what callers
  // take as "not framed yet".
  if (!decorated_ || gdkWindow == nullptr) return {};
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdkWindow, &frame);
  int originX = 0, originY = 0;
  gdk_window_get_origin(gdkWindow, &originX, &originY);
  const int scale = gdk_window_get_scale_factor(gdkWindow);
  // The origin is the top left of the client area, so its distance from the frame's top is the
  // title bar. With the frame at y 100 and 640 high, and a client area at y 130 and 600 high, the
  // top is 30 and the bottom 640 - 600 - 30 = 10; at scale 2 they are returned as 60 and 20. The
  // width covers both side borders together.
  const int top = originY - frame.y;
  const int bottom = frame.height - gdk_window_get_height(gdkWindow) - top;
  return {(frame.width - gdk_window_get_width(gdkWindow)) * scale, top * scale, bottom * scale};
}

std::vector<MonitorArea> MainWindow::monitorAreas(FrameSize frame) const {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  std::vector<MonitorArea> areas;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(monitor, &geometry);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    // Each monitor's area is multiplied by its own scale. Half the frame's width stands for one
    // side border, which takes the two sides to be equal.
    areas.push_back({physicalRect(geometry, scale), static_cast<double>(scale), frame.width / 2});
  }
  return areas;
}

std::optional<LogicalPosition> MainWindow::centredSpot(FrameSize frame) const {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkMonitor* monitor = primaryMonitor(display);
  if (monitor == nullptr) return std::nullopt;
  GdkRectangle work{};
  gdk_monitor_get_workarea(monitor, &work);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  // The work area, frame and monitors go in as physical pixels; the spot comes back logical, ready
  // for gtk_window_move.
  const auto monitors = monitorAreas(frame);
  return centredPlacement(physicalRect(work, scale), scale, configuredSize_, constraints_, frame,
                          monitors);
}

// The frame belongs to the window manager. Where it tells the frame's size before the window is
// shown, the window is centred with it at once; otherwise it is centred as if it had none and
// moved once the frame is known, when the window manager announces the extents.
void MainWindow::placeBeforeShowing() {
  if (!centre_) return;
  FrameSize frame{};
  if (decorated_) {
    // Realizing creates the underlying window without showing it, so that there is one to ask the
    // window manager about.
    gtk_widget_realize(GTK_WIDGET(window_));
    if (auto announced = requestFrameExtents(window_)) frame = *announced;
  }
  // The size is settled before the position, so that a window too large for the screen is shrunk
  // as well as centred.
  fitToWorkArea(frame);
  if (auto spot = centredSpot(frame)) {
    gtk_window_move(window_, roundedInt(spot->x), roundedInt(spot->y));
    // A second pass is due only for a decorated window whose frame is still unknown; an
    // undecorated one is final here.
    centringPending_ = decorated_ && frame.width == 0 && frame.top == 0;
  }
}

// On a small screen, or at a high scale, the configured size can be larger than the work area,
// and whatever lies outside it cannot be reached. Such a window opens as large as fits instead.
void MainWindow::fitToWorkArea(FrameSize frame) {
  GdkMonitor* monitor = primaryMonitor(gtk_widget_get_display(GTK_WIDGET(window_)));
  if (monitor == nullptr) return;
  GdkRectangle work{};
  gdk_monitor_get_workarea(monitor, &work);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const PhysicalSize fitted =
      fittedClientSize(configuredSize_, constraints_, scale, physicalRect(work, scale), frame);
  // A size that already fits is left as GTK has it. Otherwise the result is floored: 1365 physical
  // pixels at scale 2 are 682.5 logical, and rounding up to 683 would take 1366.
  if (fitted == clampedClientSize(configuredSize_, constraints_, scale)) return;
  // Rounded down, so that the window never grows past the room it was fitted to.
  gtk_window_resize(window_, static_cast<int>(std::floor(toLogical(fitted.width, scale))),
                    static_cast<int>(std::floor(toLogical(fitted.height, scale))));
}

void MainWindow::correctCentringForFrame() {
  // Reached from both the map event and the frame property, in whichever order they come. Once the
  // flag is cleared, later frame changes no longer move the window from where the user has put it.
  if (!centringPending_) return;
  const FrameSize frame = frameSize();
  if (frame.width == 0 && frame.top == 0) return;  // not framed yet: wait for the extents
  centringPending_ = false;
  fitToWorkArea(frame);
  if (auto spot = centredSpot(frame)) {
    gtk_window_move(window_, roundedInt(spot->x), roundedInt(spot->y));
  }
}

void MainWindow::applyTheme(bool report) {
  const Theme chosen = themes_.themeFor(preferredTheme_);
  // These settings belong to the screen, so the dark preference affects the program's other
  // windows on it too.
  g_object_set(gtk_widget_get_settings(GTK_WIDGET(window_)), "gtk-application-prefer-dark-theme",
               chosen == Theme::Dark, nullptr);
  bool changed = false;
  {
    // The lock covers just the comparison and the store. The sink runs after it, since a receiver
    // may call theme() or scaleFactor(), which take the same mutex.
    std::lock_guard lock(stateMutex_);
    changed = chosen != theme_;
    theme_ = chosen;
  }
  if (changed && report) sink_(window_events::ThemeChanged{chosen});
}

Theme MainWindow::theme() const {
  std::lock_guard lock(stateMutex_);
  return theme_;
}

double MainWindow::scaleFactor() const {
  std::lock_guard lock(stateMutex_);
  return scale_;
}

void MainWindow::setContent(GtkWidget* child) {
  // A window holds a single child, so the old one has to leave before the new one is added.
  // Removing it drops the container's reference, which destroys the widget unless someone else
  // holds one.
  if (GtkWidget* old = gtk_bin_get_child(GTK_BIN(window_))) {
    gtk_container_remove(GTK_CONTAINER(window_), old);
  }
  gtk_container_add(GTK_CONTAINER(window_), child);
  gtk_widget_show(child);
}

void MainWindow::destroy() {
  // onDestroy() clears window_ during this call, so a second call does nothing.
  if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
}

void MainWindow::hide() {
  if (window_ != nullptr) gtk_widget_hide(GTK_WIDGET(window_));
}

gboolean MainWindow::onDelete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<MainWindow*>(self)->sink_(window_events::CloseRequested{});
  return TRUE;  // the shell decides, and destroys the window itself when it goes ahead
}

void MainWindow::onDestroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  // Cleared before the event goes out, so that a receiver calling hide() or destroy() finds no
  // window instead of a dying one.
  window->window_ = nullptr;
  window->sink_(window_events::Destroyed{});
}

gboolean MainWindow::onConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  // The toolkit's scale, which runs ahead of the window's own while a scale change is on its
  // way to notify::scale-factor.
  const double scale = gtk_widget_get_scale_factor(widget);
  // An event of 800 by 600 at scale 2 is reported as 1600 by 1200.
  const PhysicalSize size{toPhysical(event->width, scale), toPhysical(event->height, scale)};
  const PhysicalPosition position{static_cast<std::int32_t>(std::lround(event->x * scale)),
                                  static_cast<std::int32_t>(std::lround(event->y * scale))};
  bool resized = false, moved = false;
  {
    std::lock_guard lock(window->stateMutex_);
    // Configure events arrive for moves and resizes alike, so each half is compared with the last
    // one seen. The first event has nothing to compare with and reports both.
    resized = !window->hasGeometry_ || !(size == window->lastSize_);
    moved = !window->hasGeometry_ || !(position == window->lastPosition_);
    window->lastSize_ = size;
    window->lastPosition_ = position;
    window->hasGeometry_ = true;
    // Sizes seen during a scale change are the toolkit's way to the new scale; the size the
    // window keeps across it is the last one seen before.
    if (std::abs(scale - window->scale_) < std::numeric_limits<double>::epsilon()) {
      // Kept in logical pixels, for onScaleFactor() to use.
      window->steadySize_ = {static_cast<double>(event->width), static_cast<double>(event->height)};
    }
  }
  if (resized) window->sink_(window_events::Resized{size});
  if (moved) window->sink_(window_events::Moved{position});
  // The toolkit still has to handle the event itself to lay out the content at the new size.
  return FALSE;
}

gboolean MainWindow::onFocusIn(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<MainWindow*>(self)->sink_(window_events::Focused{true});
  return FALSE;
}

gboolean MainWindow::onFocusOut(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<MainWindow*>(self)->sink_(window_events::Focused{false});
  return FALSE;
}

void MainWindow::onScaleFactor(GObject*, GParamSpec*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  GtkWidget* widget = GTK_WIDGET(window->window_);
  const double scale = gtk_widget_get_scale_factor(widget);
  LogicalSize kept;
  {
    std::lock_guard lock(window->stateMutex_);
    // A notification without a real change ends here, with no event.
    if (std::abs(scale - window->scale_) < std::numeric_limits<double>::epsilon()) return;
    // From here on, configure events at the new scale count as steady again.
    window->scale_ = scale;
    kept = window->steadySize_;
  }
  // No steady size has been seen yet, so the toolkit's current one is used. Normally the kept size
  // serves: 800 by 600 going from scale 1 to 2 is reported as 1600 by 1200.
  if (kept.width == 0 && kept.height == 0) {
    int width = 0, height = 0;
    gtk_window_get_size(window->window_, &width, &height);
    kept = {static_cast<double>(width), static_cast<double>(height)};
  }
  // The window keeps its logical size, so its size in physical pixels follows the scale.
  window->sink_(window_events::ScaleFactorChanged{scale, toPhysical(kept, scale)});
}

gboolean MainWindow::onMapped(GtkWidget*, GdkEvent*, gpointer self) {
  // The frame may be known by now; if it is not, the pending flag stays set and the property
  // change below tries again.
  static_cast<MainWindow*>(self)->correctCentringForFrame();
  return FALSE;
}

gboolean MainWindow::onPropertyNotify(GtkWidget*, GdkEventProperty* event, gpointer self) {
  // Interned atoms of the same name are equal, so comparing them is enough to recognise the
  // property.
  if (event->atom == gdk_atom_intern_static_string("_NET_FRAME_EXTENTS")) {
    static_cast<MainWindow*>(self)->correctCentringForFrame();
  }
  return FALSE;
}

}  // namespace marovel
