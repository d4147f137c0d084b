/*
 * Carries notifications between a web view, the shell and the desktop's notification service over
 * D-Bus. Page notifications enter through onShow and the shell's own through notifyFromShell; both
 * go out through send, an asynchronous call whose reply brings the id the service gave. Only then
 * is the notification filed under that id, in shown_ or shellShown_. Clicks and closings come back
 * through onSignal, which finds its target by id in those maps. The destructor cancels pending
 * calls and drops the handlers and the subscription, since they all carry a bare pointer to the
 * object.
 */
#include "gtk/desktop_notifier.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "base/error_line.h"
#include "window/desktop_notification.h"

namespace marovel {
namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
constexpr int kCallTimeoutMs = 10000;
// Upper limit for shellShown_, enforced in notifyFromShell.
constexpr std::size_t kMaxShellShown = 64;

// What an answer to Notify needs once it comes back.
struct NotifyCall {
  std::function<void(std::uint32_t id)> shownAs;
};

}  // namespace

DesktopNotifier::DesktopNotifier(WebKitWebView* view, std::string applicationName,
                                 std::string applicationId, std::optional<RgbaImage> icon)
    : view_(view),
      applicationName_(std::move(applicationName)),
      applicationId_(std::move(applicationId)),
      icon_(icon),
      cancellable_(adoptGObject(g_cancellable_new())) {
  // GObject sets view_ to null when the view is destroyed first, which is what the null checks in
  // the destructor and in clicked rely on.
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  g_signal_connect(view_, "show-notification", G_CALLBACK(onShow), this);
}

DesktopNotifier::~DesktopNotifier() {
  g_cancellable_cancel(cancellable_.get());  // answers still on their way find nobody
  if (view_ != nullptr) {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  }
  if (bus_ && subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

// Connects on first use and tries only once. A failure is remembered through busTried_, so the
// message is written a single time and later calls return null at once. The connection is made
// synchronously, so the first notification may wait for it.
GDBusConnection* DesktopNotifier::bus() {
  if (busTried_) return bus_.get();
  busTried_ = true;
  g_autoptr(GError) error = nullptr;
  bus_ = adoptGObject(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus_) {
    writeLineToStandardError(std::string("No desktop notifications: ") +
                             (error != nullptr ? error->message : "no session bus"));
    return nullptr;
  }
  // Signals count only from the service itself, whoever else is on the bus.
  subscription_ =
      g_dbus_connection_signal_subscribe(bus_.get(), kService, kInterface, nullptr, kPath, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, onSignal, this, nullptr);
  return bus_.get();
}

gboolean DesktopNotifier::onShow(WebKitWebView*, WebKitNotification* notification, gpointer self) {
  // FALSE, given when there is no session bus, leaves the notification to WebKit's default
  // handling.
  return static_cast<DesktopNotifier*>(self)->show(notification) ? TRUE : FALSE;
}

// Returns a floating variant, which the g_variant_new call in send takes over, so nobody has to
// release it.
GVariant* DesktopNotifier::hints() const {
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                        g_variant_new_string(applicationId_.c_str()));
  // The icon goes along as pixels too: the product's icon may not be installed where the
  // notification service looks for icons by name.
  if (icon_ && !icon_->pixels.empty()) {
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, icon_->pixels.data(),
                                                icon_->pixels.size(), 1);
    // The fields are width, height, bytes per row, has alpha, bits per sample, channels and the
    // pixels. Rows must be packed without padding: a 48 by 48 icon gives 192 bytes per row and
    // 9216 bytes in all.
    g_variant_builder_add(&hints, "{sv}", "image-data",
                          g_variant_new("(iiibii@ay)", static_cast<gint32>(icon_->width),
                                        static_cast<gint32>(icon_->height),
                                        static_cast<gint32>(icon_->width * 4), TRUE, 8, 4, bytes));
  }
  return g_variant_builder_end(&hints);
}

bool DesktopNotifier::show(WebKitNotification* notification) {
  if (bus() == nullptr) return false;
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  const DesktopNotification plan = planDesktopNotification(
      applicationName_, applicationId_, title != nullptr ? title : "", body != nullptr ? body : "");
  // A notification of the same tag replaces the one shown before it.
  std::uint32_t replaces = 0;
  // A null or empty tag never matches, so untagged notifications do not replace one another. With
  // replaces left at 0 the service assigns a new id.
  const char* tag = webkit_notification_get_tag(notification);
  for (const auto& [id, shown] : shown_) {
    const char* shownTag = webkit_notification_get_tag(shown.notification.get());
    if (tag != nullptr && *tag != '\0' && g_strcmp0(tag, shownTag) == 0) replaces = id;
  }
  g_object_ref(notification);
  // std::function needs a copyable callable, so the owning pointer travels inside a shared_ptr.
  // The reference added above is the one it adopts; it keeps the notification alive until the
  // reply comes.
  auto held = std::make_shared<GObjectPtr<WebKitNotification>>(adoptGObject(notification));
  send(plan, replaces, [this, held](std::uint32_t id) { shown(std::move(*held), id); });
  return true;
}

// Without a session bus this returns silently and `acted` is never called.
void DesktopNotifier::notifyFromShell(const DesktopNotification& plan, ActionHandler acted) {
  if (bus() == nullptr) return;
  send(plan, 0, [this, acted = std::move(acted)](std::uint32_t id) {
    // Not every service says when a notification goes; the oldest are forgotten first.
    if (shellShown_.size() >= kMaxShellShown && shellShown_.find(id) == shellShown_.end()) {
      shellShown_.erase(shellShown_.begin());
    }
    shellShown_.insert_or_assign(id, acted);
  });
}

void DesktopNotifier::send(const DesktopNotification& plan, std::uint32_t replaces,
                           std::function<void(std::uint32_t id)> shownAs) {
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // Notify expects a flat list in which keys and labels alternate, so plan.actions must be laid
  // out that way. The key is what comes back in ActionInvoked.
  for (const auto& action : plan.actions) g_variant_builder_add(&actions, "s", action.c_str());
  auto call = std::make_unique<NotifyCall>(NotifyCall{std::move(shownAs)});
  g_dbus_connection_call(
      bus_.get(), kService, kPath, kInterface, "Notify",
      g_variant_new("(susss@as@a{sv}i)", plan.appName.c_str(), replaces, plan.appIcon.c_str(),
                    plan.summary.c_str(), plan.body.c_str(), g_variant_builder_end(&actions),
                    hints(), -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable_.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes back the ownership given up by call.release() below, so the record is freed on
        // every path out of here.
        std::unique_ptr<NotifyCall> answered(static_cast<NotifyCall*>(data));
        g_autoptr(GError) error = nullptr;
        g_autoptr(GVariant) reply =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        // Must come before any use of shownAs: cancellation means the DesktopNotifier is being or
        // has been destroyed, and the callback holds a pointer to it.
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
        if (reply == nullptr) {
          writeLineToStandardError(std::string("The desktop did not show a notification: ") +
                                   error->message);
          return;
        }
        guint32 id = 0;
        g_variant_get(reply, "(u)", &id);
        answered->shownAs(id);
      },
      call.release());
}

void DesktopNotifier::shown(GObjectPtr<WebKitNotification> notification, std::uint32_t id) {
  WebKitNotification* page = notification.get();
  Shown entry{std::move(notification), {}};
  entry.closedByPage = SignalConnection(
      page,
      g_signal_connect(page, "closed", G_CALLBACK(+[](WebKitNotification* closed, gpointer self) {
                         static_cast<DesktopNotifier*>(self)->closeOnDesktop(closed);
                       }),
                       this));
  // When a tag replaced an earlier notification and the service reused its id, the old entry is
  // overwritten here.
  shown_.insert_or_assign(id, std::move(entry));
}

void DesktopNotifier::onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* name, GVariant* parameters, gpointer self) {
  auto* notifier = static_cast<DesktopNotifier*>(self);
  // The type is checked before unpacking because g_variant_get requires a matching format. Signals
  // can also concern other programs' notifications; their ids are simply not found in the maps.
  if (g_strcmp0(name, "ActionInvoked") == 0 &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const gchar* action = nullptr;
    // The & borrows the string from `parameters`, so `action` is valid only during this call.
    g_variant_get(parameters, "(u&s)", &id, &action);
    notifier->clicked(id, action);
  } else if (g_strcmp0(name, "NotificationClosed") == 0 &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 id = 0;
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    notifier->closedByDesktop(id);
  }
}

void DesktopNotifier::clicked(std::uint32_t id, const char* action) {
  if (const auto shell = shellShown_.find(id); shell != shellShown_.end()) {
    // The handler may notify again, which changes the map.
    const ActionHandler acted = shell->second;
    acted(action != nullptr ? action : "");
    return;
  }
  // Page notifications react to the click action alone. The entry stays in shown_ afterwards and
  // goes when either side closes the notification.
  const auto found = shown_.find(id);
  if (found == shown_.end() || DesktopNotification::kClickAction != action) return;
  if (view_ != nullptr) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view_));
    if (GTK_IS_WINDOW(toplevel)) gtk_window_present(GTK_WINDOW(toplevel));
  }
  webkit_notification_clicked(found->second.notification.get());
}

void DesktopNotifier::closedByDesktop(std::uint32_t id) {
  shellShown_.erase(id);
  const auto found = shown_.find(id);
  if (found == shown_.end()) return;
  // Taken out of the map and disconnected before the close, because webkit_notification_close
  // emits "closed", which would otherwise run closeOnDesktop and ask the service to close what it
  // has just closed.
  Shown entry = std::move(found->second);
  shown_.erase(found);
  entry.closedByPage.reset();
  webkit_notification_close(entry.notification.get());
}

void DesktopNotifier::closeOnDesktop(WebKitNotification* notification) {
  for (auto it = shown_.begin(); it != shown_.end(); ++it) {
    if (it->second.notification.get() != notification) continue;
    if (bus_) {
      // No reply is awaited, and no cancellable is passed, so destroying this object does not call
      // the request back. The NotificationClosed that follows finds no entry and does nothing.
      g_dbus_connection_call(bus_.get(), kService, kPath, kInterface, "CloseNotification",
                             g_variant_new("(u)", it->first), nullptr, G_DBUS_CALL_FLAGS_NONE,
                             kCallTimeoutMs, nullptr, nullptr, nullptr);
    }
    // The handler that called us goes with the entry, once the signal is done with it.
    Shown entry = std::move(it->second);
    shown_.erase(it);
    return;
  }
}

}  // namespace marovel
