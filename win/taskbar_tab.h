#pragma once

#include "win/windows_api.h"

namespace marovel {

// Gives the window its taskbar button (or takes it away, for a window that skips the taskbar)
// through the shell's taskbar list. The button is a convenience: failures are ignored.
void placeOnTaskbar(HWND window, bool onTaskbar);

}  // namespace marovel
