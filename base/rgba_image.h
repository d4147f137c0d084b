#pragma once

#include <cstdint>
#include <span>

namespace marovel {

// Pixels of an image: 4 bytes each (red, green, blue, alpha), rows top to bottom, each row left
// to right. The pixels are borrowed, not owned: the image the program ships is constant data, so
// it is never copied; any other image must keep its bytes alive while this view is in use.
struct RgbaImage {
  std::span<const std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

}  // namespace marovel
