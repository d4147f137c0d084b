#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/rgba_image.h"
#include "gtk/gobject_ptr.h"
#include "window/desktop_notification.h"

namespace marovel {

// Shows a view's page notifications through the desktop's notification service on the session
// bus, with the product's name and icon. A click on one brings the window forward and reaches
// the page's onclick; a notification the page closes goes from the desktop too, and one the
// desktop closes is closed for the page.
class DesktopNotifier {
 public:
  DesktopNotifier(WebKitWebView* view, std::string applicationName, std::string applicationId,
                  std::optional<RgbaImage> icon);
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  const std::string& applicationName() const { return applicationName_; }
  const std::string& applicationId() const { return applicationId_; }

  // A notification of the shell's own, such as a finished download's; `acted` hears the key of
  // each of its actions the user takes, never after this object has gone.
  using ActionHandler = std::function<void(const std::string& action)>;
  void notifyFromShell(const DesktopNotification& plan, ActionHandler acted);

 private:
  struct Shown {
    GObjectPtr<WebKitNotification> notification;
    SignalConnection closedByPage;
  };

  GDBusConnection* bus();
  bool show(WebKitNotification* notification);
  // Asks the service to show `plan`; `shownAs` hears the id it was given.
  void send(const DesktopNotification& plan, std::uint32_t replaces,
            std::function<void(std::uint32_t id)> shownAs);
  void shown(GObjectPtr<WebKitNotification> notification, std::uint32_t id);
  void clicked(std::uint32_t id, const char* action);
  void closedByDesktop(std::uint32_t id);
  void closeOnDesktop(WebKitNotification* notification);
  GVariant* hints() const;

  static gboolean onShow(WebKitWebView*, WebKitNotification* notification, gpointer self);
  static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* name, GVariant* parameters, gpointer self);

  WebKitWebView* view_;  // weak: cleared when the view goes
  std::string applicationName_;
  std::string applicationId_;
  std::optional<RgbaImage> icon_;
  GObjectPtr<GDBusConnection> bus_;
  bool busTried_ = false;
  guint subscription_ = 0;
  GObjectPtr<GCancellable> cancellable_;
  std::map<std::uint32_t, Shown> shown_;
  std::map<std::uint32_t, ActionHandler> shellShown_;
};

}  // namespace marovel
