#pragma once

#include <memory>
#include <type_traits>

#include "base/result.h"
#include "base/rgba_image.h"
#include "win/windows_api.h"

namespace marovel {

struct IconDestroyer {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;

// A 32-bit icon with alpha from RGBA pixels: colour bits in the system's BGRA order, the mask
// set only where a pixel is fully transparent.
Result<IconHandle> nativeIconFrom(const RgbaImage& image);

}  // namespace marovel
