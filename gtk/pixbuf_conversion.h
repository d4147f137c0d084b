#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <span>

#include "gtk/gobject_ptr.h"

namespace marovel {

// A pixbuf holding a copy of RGBA pixels (4 bytes a pixel, rows top to bottom).
GObjectPtr<GdkPixbuf> pixbufFromRgba(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                     std::uint32_t height);

}  // namespace marovel
