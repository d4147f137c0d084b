/*
 * Builds a GdkPixbuf from raw RGBA bytes, or returns null when their size does not fit the
 * dimensions.
 */
#include "gtk/pixbuf_conversion.h"

namespace marovel {

GObjectPtr<GdkPixbuf> pixbufFromRgba(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                     std::uint32_t height) {
  if (width == 0 || height == 0 || pixels.size() != std::size_t{width} * height * 4) {
    return nullptr;
  }
  // g_bytes_new copies, so the caller's pixels need not outlive this call.
  g_autoptr(GBytes) bytes = g_bytes_new(pixels.data(), pixels.size());
  return adoptGObject(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                static_cast<int>(width), static_cast<int>(height),
                                                static_cast<int>(width * 4)));
}

}  // namespace marovel
