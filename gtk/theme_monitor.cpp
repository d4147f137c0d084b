/*
 * Gathers the inputs a theme is chosen from and tells listeners when one may have changed. The
 * desktop's preference arrives from the settings portal, first as the reply to a Read call and
 * later through SettingChanged signals, and is kept in desktop_. The toolkit's dark flag is read
 * once at construction, while the theme name is read afresh in each themeFor(). Listeners are told
 * without arguments, so they have to call themeFor() for the outcome.
 */
#include "gtk/theme_monitor.h"

#include <cstring>

namespace marovel {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";

// The portal wraps the value in one or two variants depending on its version.
std::optional<ColorSchemePreference> preferenceFrom(GVariant* value) {
  g_autoptr(GVariant) inner = g_variant_ref(value);
  // Each turn swaps in the inner value and releases the outer one: a number inside two variants
  // takes two turns to reach.
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* unwrapped = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = unwrapped;
  }
  // A value of another type counts as no preference.
  if (!g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) return std::nullopt;
  return colorSchemeFromPortal(g_variant_get_uint32(inner));
}

bool highContrastTheme() {
  g_autofree gchar* name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-theme-name", &name, nullptr);
  return name != nullptr && isHighContrastThemeName(name);
}

}  // namespace

ThemeMonitor::ThemeMonitor() : cancellable_(adoptGObject(g_cancellable_new())) {
  GtkSettings* settings = gtk_settings_get_default();
  gboolean prefersDark = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefersDark, nullptr);
  toolkitPrefersDark_ = prefersDark != FALSE;
  themeNameConnection_ = SignalConnection(
      settings,
      g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(onThemeNameChanged), this));
  connectPortal();
}

ThemeMonitor::~ThemeMonitor() {
  // A Read still under way holds this object as its data; once cancelled, its reply comes back
  // null and onPortalReply returns before touching it.
  g_cancellable_cancel(cancellable_.get());
  if (bus_ && portalSubscription_ != 0) {
    g_dbus_connection_signal_unsubscribe(bus_.get(), portalSubscription_);
  }
}

void ThemeMonitor::connectPortal() {
  // Without a session bus address GLib would try to autolaunch one, which costs a process and
  // start-up time for a preference that nobody could have set.
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) return;
  g_autoptr(GError) error = nullptr;
  bus_ = adoptGObject(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus_) return;
  // Subscribed before the first Read, so a change made in between is not missed. The last match is
  // on the signal's first argument, so other namespaces are not delivered.
  portalSubscription_ = g_dbus_connection_signal_subscribe(
      bus_.get(), kPortalName, kSettingsInterface, "SettingChanged", kPortalPath, kAppearance,
      G_DBUS_SIGNAL_FLAGS_NONE, onPortalSignal, this, nullptr);
  // Asynchronous, so a slow portal does not hold up the constructor; after 2000 ms the call fails
  // and desktop_ is left as it is.
  g_dbus_connection_call(bus_.get(), kPortalName, kPortalPath, kSettingsInterface, "Read",
                         g_variant_new("(ss)", kAppearance, kColorScheme), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, 2000, cancellable_.get(), onPortalReply, this);
}

void ThemeMonitor::onPortalReply(GObject* source, GAsyncResult* result, gpointer self) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply == nullptr) return;  // cancelled, or no portal: the toolkit's preference stands
  g_autoptr(GVariant) value = g_variant_get_child_value(reply, 0);
  static_cast<ThemeMonitor*>(self)->setDesktopPreference(preferenceFrom(value));
}

void ThemeMonitor::onPortalSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                  const gchar*, GVariant* parameters, gpointer self) {
  const gchar* nameSpace = nullptr;
  const gchar* key = nullptr;
  g_autoptr(GVariant) value = nullptr;
  // g_variant_get needs a matching type. The two strings are borrowed from parameters; the value
  // is a new reference, released on return.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  g_variant_get(parameters, "(&s&sv)", &nameSpace, &key, &value);
  if (std::strcmp(nameSpace, kAppearance) != 0 || std::strcmp(key, kColorScheme) != 0) return;
  static_cast<ThemeMonitor*>(self)->setDesktopPreference(preferenceFrom(value));
}

void ThemeMonitor::onThemeNameChanged(GObject*, GParamSpec*, gpointer self) {
  static_cast<ThemeMonitor*>(self)->notifyListeners();
}

Theme ThemeMonitor::themeFor(std::optional<Theme> preferred) const {
  return chooseTheme({preferred, desktop_, toolkitPrefersDark_, highContrastTheme()});
}

// Ids count up from 0 and are not handed out twice, so a stale id cannot remove a newer listener.
std::size_t ThemeMonitor::addListener(std::function<void()> listener) {
  listeners_.emplace(nextListenerId_, std::move(listener));
  return nextListenerId_++;
}

void ThemeMonitor::removeListener(std::size_t id) { listeners_.erase(id); }

void ThemeMonitor::setDesktopPreferenceForTesting(std::optional<ColorSchemePreference> preference) {
  setDesktopPreference(preference);
}

// Notifies even when the value is unchanged.
void ThemeMonitor::setDesktopPreference(std::optional<ColorSchemePreference> preference) {
  desktop_ = preference;
  notifyListeners();
}

void ThemeMonitor::notifyListeners() {
  // A listener may remove itself, or another, while it runs: walk the ids, not the map.
  std::vector<std::size_t> ids;
  for (const auto& entry : listeners_) ids.push_back(entry.first);
  for (std::size_t id : ids) {
    auto it = listeners_.find(id);
    // An earlier listener in this round removed it; one added during the round waits for the next.
    if (it == listeners_.end()) continue;
    const auto listener = it->second;  // the listener may erase its own entry
    listener();
  }
}

}  // namespace marovel
