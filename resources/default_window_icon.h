#pragma once

#include <cstdint>

#include "base/rgba_image.h"

namespace marovel {

inline constexpr std::uint32_t kDefaultWindowIconSize = 32;

// The window icon when the application gives none: the 32 x 32 image of the application icon,
// fully opaque, as constant program data.
const RgbaImage& defaultWindowIcon();

}  // namespace marovel
