#include "gtk/frame_extents.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <chrono>

namespace marovel {
namespace {

// A window manager answers within a few round trips; this only bounds one that stays silent.
constexpr auto kAnswerDeadline = std::chrono::milliseconds(100);

// The property counts the X server's pixels, which are the physical ones at any GDK scale.
std::optional<FrameSize> readExtents(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, 4, False, XA_CARDINAL, &type,
                                        &format, &count, &remaining, &data);
  std::optional<FrameSize> extents;
  if (status == Success && type == XA_CARDINAL && format == 32 && count == 4) {
    const auto* values = reinterpret_cast<const long*>(data);  // Xlib hands 32-bit items as long
    extents = FrameSize{static_cast<std::int32_t>(values[0] + values[1]),
                        static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3])};
  }
  if (data != nullptr) XFree(data);
  return extents;
}

}  // namespace

std::optional<FrameSize> requestFrameExtents(GtkWindow* window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdkWindow == nullptr || !GDK_IS_X11_WINDOW(gdkWindow)) return std::nullopt;
  GdkScreen* screen = gdk_window_get_screen(gdkWindow);
  if (!gdk_x11_screen_supports_net_wm_hint(
          screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"))) {
    return std::nullopt;
  }
  Display* display = GDK_WINDOW_XDISPLAY(gdkWindow);
  const Window xid = GDK_WINDOW_XID(gdkWindow);
  const Atom property = gdk_x11_get_xatom_by_name_for_display(gdk_window_get_display(gdkWindow),
                                                              "_NET_FRAME_EXTENTS");

  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = xid;
  request.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(
      gdk_window_get_display(gdkWindow), "_NET_REQUEST_FRAME_EXTENTS");
  request.xclient.format = 32;
  XSendEvent(display, GDK_WINDOW_XID(gdk_screen_get_root_window(screen)), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &request);
  XFlush(display);

  const auto deadline = std::chrono::steady_clock::now() + kAnswerDeadline;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto extents = readExtents(display, xid, property)) return extents;
    // Polling the property leaves GDK's event queue alone; the answer takes a round trip or two.
    g_usleep(2000);
  }
  return std::nullopt;
}

}  // namespace marovel
