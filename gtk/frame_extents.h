#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "window/centring.h"

namespace marovel {

// Asks the window manager how large the frame of the realized, not yet shown `window` will be
// (_NET_REQUEST_FRAME_EXTENTS) and waits briefly for the answer. nullopt where the display is
// not X11, the window manager does not offer the request, or no answer came in time.
std::optional<FrameSize> requestFrameExtents(GtkWindow* window);

}  // namespace marovel
