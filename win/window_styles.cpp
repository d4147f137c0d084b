/*
 * Builds the style bits from a fixed base plus one bit per setting; `decorations` is not read
 * here, so the caption bit is set whatever it says.
 */
#include "win/window_styles.h"

namespace marovel {

WindowStyles windowStylesFor(const WindowSettings& settings) {
  WindowStyles styles;
  styles.style = WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU;
  if (settings.resizable) styles.style |= WS_THICKFRAME;
  if (settings.minimizable) styles.style |= WS_MINIMIZEBOX;
  if (settings.maximizable) styles.style |= WS_MAXIMIZEBOX;
  styles.extended = WS_EX_WINDOWEDGE | WS_EX_ACCEPTFILES;
  if (!settings.skipTaskbar) styles.extended |= WS_EX_APPWINDOW;
  if (settings.alwaysOnTop) styles.extended |= WS_EX_TOPMOST;
  // Keeps a click from activating the window.
  if (!settings.focusable) styles.extended |= WS_EX_NOACTIVATE;
  return styles;
}

}  // namespace marovel
