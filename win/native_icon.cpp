#include "win/native_icon.h"

#include <cstdint>
#include <vector>

#include "win/system_error.h"

namespace marovel {

Result<IconHandle> nativeIconFrom(const RgbaImage& image) {
  const std::size_t pixelCount = std::size_t{image.width} * image.height;
  if (image.width == 0 || image.height == 0 || image.width > 256 || image.height > 256 ||
      image.pixels.size() != pixelCount * 4) {
    return Error{"an icon needs 1 to 256 pixels a side and 4 bytes a pixel"};
  }
  std::vector<std::uint8_t> colour(image.pixels.begin(), image.pixels.end());
  for (std::size_t i = 0; i < colour.size(); i += 4) std::swap(colour[i], colour[i + 2]);
  // One bit a pixel, each row padded to 16 bits.
  const std::size_t rowBytes = (image.width + 15) / 16 * 2;
  std::vector<std::uint8_t> mask(rowBytes * image.height, 0);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      if (image.pixels[(std::size_t{y} * image.width + x) * 4 + 3] != 0) continue;
      mask[y * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
  }
  HICON icon = CreateIcon(GetModuleHandleW(nullptr), static_cast<int>(image.width),
                          static_cast<int>(image.height), 1, 32, mask.data(), colour.data());
  if (icon == nullptr) return Error{"cannot make the window icon: " + lastSystemErrorText()};
  return IconHandle(icon);
}

}  // namespace marovel
