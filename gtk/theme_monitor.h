#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "gtk/gobject_ptr.h"
#include "window/theme_choice.h"

namespace marovel {

// Follows the desktop's colour-scheme preference (the settings portal, when a session bus has
// one) and the toolkit's theme name, and tells its listeners what they amount to.
class ThemeMonitor {
 public:
  ThemeMonitor();
  ~ThemeMonitor();
  ThemeMonitor(const ThemeMonitor&) = delete;
  ThemeMonitor& operator=(const ThemeMonitor&) = delete;

  // The theme for a window with the given own preference, as things stand now.
  Theme themeFor(std::optional<Theme> preferred) const;

  // Called on the UI thread whenever any input changed; listeners recompute and compare.
  // Returns the id that removes the listener again.
  std::size_t addListener(std::function<void()> listener);
  void removeListener(std::size_t id);

  // Stands in for the desktop's preference in tests, as a portal change would.
  void setDesktopPreferenceForTesting(std::optional<ColorSchemePreference> preference);

 private:
  static void onPortalReply(GObject* source, GAsyncResult* result, gpointer self);
  static void onPortalSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar*, GVariant* parameters, gpointer self);
  static void onThemeNameChanged(GObject*, GParamSpec*, gpointer self);
  void connectPortal();
  void setDesktopPreference(std::optional<ColorSchemePreference> preference);
  void notifyListeners();

  bool toolkitPrefersDark_ = false;  // as the desktop set it, before any window applied a theme
  std::optional<ColorSchemePreference> desktop_;
  GObjectPtr<GDBusConnection> bus_;
  guint portalSubscription_ = 0;
  GObjectPtr<GCancellable> cancellable_;
  SignalConnection themeNameConnection_;
  std::map<std::size_t, std::function<void()>> listeners_;
  std::size_t nextListenerId_ = 0;
};

}  // namespace marovel
