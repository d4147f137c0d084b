#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/result.h"

namespace marovel::e2e {

// Pixels as X11 window icons carry them: one 0xAARRGGBB value per pixel, not premultiplied,
// rows top to bottom.
struct ArgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  bool operator==(const ArgbImage&) const = default;
};

Result<ArgbImage> readPngAsArgb(const std::filesystem::path& file);
Result<void> writeArgbAsPng(const ArgbImage& image, const std::filesystem::path& file);

}  // namespace marovel::e2e
