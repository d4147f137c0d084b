#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "gtk/gobject_ptr.h"
#include "gtk/theme_monitor.h"
#include "settings/application_settings.h"
#include "window/centring.h"
#include "window/window_event.h"

namespace marovel {

// One top-level window made from its settings. It reports what happens to it through the
// event sink and never closes itself: a close request goes to the shell, which decides.
class MainWindow {
 public:
  using EventSink = std::function<void(const WindowEvent&)>;

  static Result<std::unique_ptr<MainWindow>> create(const WindowSettings& settings,
                                                    const std::optional<RgbaImage>& icon,
                                                    ThemeMonitor& themes, EventSink sink);
  MainWindow(const WindowSettings& settings, ThemeMonitor& themes, EventSink sink);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  GtkWindow* gtkWindow() const { return window_; }
  const std::string& label() const { return label_; }
  Theme theme() const;
  double scaleFactor() const;
  bool alive() const { return window_ != nullptr; }

  // Puts `child` into the client area, filling it.
  void setContent(GtkWidget* child);
  // Asks for the window to close as its Close button does: the shell decides.
  void requestClose() { sink_(window_events::CloseRequested{}); }
  void destroy();
  void hide();

 private:
  void applyFlags(const WindowSettings& settings);
  void applyIcon(const std::optional<RgbaImage>& icon);
  void placeBeforeShowing();
  void fitToWorkArea(FrameSize frame);
  void correctCentringForFrame();
  void applyTheme(bool report);
  FrameSize frameSize() const;
  std::vector<MonitorArea> monitorAreas(FrameSize frame) const;
  std::optional<LogicalPosition> centredSpot(FrameSize frame) const;

  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self);
  static void onDestroy(GtkWidget*, gpointer self);
  static gboolean onConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static gboolean onFocusIn(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onFocusOut(GtkWidget*, GdkEvent*, gpointer self);
  static void onScaleFactor(GObject*, GParamSpec*, gpointer self);
  static gboolean onMapped(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onPropertyNotify(GtkWidget*, GdkEventProperty* event, gpointer self);

  GtkWindow* window_ = nullptr;  // owned by GTK's toplevel list until destroyed
  std::string label_;
  ThemeMonitor& themes_;
  EventSink sink_;
  std::size_t themeListener_ = 0;
  LogicalSize configuredSize_;
  SizeConstraints constraints_;
  std::optional<Theme> preferredTheme_;
  bool decorated_ = true;
  bool centre_ = false;
  bool centringPending_ = false;

  mutable std::mutex stateMutex_;  // guards the fields below, read from other threads
  Theme theme_ = Theme::Light;
  double scale_ = 1.0;
  PhysicalSize lastSize_;
  PhysicalPosition lastPosition_;
  LogicalSize steadySize_;  // the client size at the window's own scale
  bool hasGeometry_ = false;
};

}  // namespace marovel
