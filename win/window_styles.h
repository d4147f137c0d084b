#pragma once

#include "settings/window_settings.h"
#include "win/windows_api.h"

namespace marovel {

struct WindowStyles {
  DWORD style = 0;
  DWORD extended = 0;
  bool operator==(const WindowStyles&) const = default;
};

// The window's styles from its settings. Never WS_VISIBLE: the window is shown once it is
// complete.
WindowStyles windowStylesFor(const WindowSettings& settings);

}  // namespace marovel
