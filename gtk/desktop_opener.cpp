/*
 * Finds the desktop's program for a scheme and launches addresses through GIO without blocking.
 * open puts the caller's callback into a heap record that travels with the request, and onLaunched
 * reports the outcome through it unless the DesktopOpener's destructor cancelled the launch.
 */
#include "gtk/desktop_opener.h"

#include <memory>

#include "gtk/glib_error.h"

namespace marovel {
namespace {

struct Launch {
  std::function<void(Result<void>)> done;
};

void onLaunched(GObject*, GAsyncResult* result, gpointer data) {
  // GIO calls back once for each launch, cancelled or not, so the record released in open is freed
  // here in every case.
  std::unique_ptr<Launch> launch(static_cast<Launch*>(data));
  g_autoptr(GError) error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error)) {
    launch->done(success());
    return;
  }
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // nobody to tell
  launch->done(toError(error));
}

}  // namespace

std::optional<std::string> desktopProgramFor(const std::string& scheme) {
  g_autoptr(GAppInfo) program = g_app_info_get_default_for_uri_scheme(scheme.c_str());
  if (program == nullptr) return std::nullopt;
  const char* name = g_app_info_get_display_name(program);
  return std::string(name != nullptr ? name : g_app_info_get_name(program));
}

void DesktopOpener::open(const std::string& address, GtkWidget* from,
                         std::function<void(Result<void>)> done) {
  // The launch context carries the display and the user's click time, so that the program's
  // window is allowed to come forward.
  g_autoptr(GdkAppLaunchContext) context = gdk_display_get_app_launch_context(
      from != nullptr ? gtk_widget_get_display(from) : gdk_display_get_default());
  // Outside the handling of an event the time is GDK_CURRENT_TIME and tells nothing about a click,
  // so call open directly from the handler of the user's action.
  gdk_app_launch_context_set_timestamp(context, gtk_get_current_event_time());
  auto launch = std::make_unique<Launch>(Launch{std::move(done)});
  g_app_info_launch_default_for_uri_async(address.c_str(), G_APP_LAUNCH_CONTEXT(context),
                                          cancellable_.get(), onLaunched, launch.release());
}

}  // namespace marovel
