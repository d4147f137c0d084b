/*
 * Converts between PNG files and 0xAARRGGBB pixels in memory through libpng's simplified API.
 * Reading and writing both go through PngImage, which holds the BGRA format and libpng's error
 * text, and both use the same byte order. A failure comes back as an Error with the file's path
 * and libpng's message.
 */
#include "tests/support/argb_image.h"

#include <png.h>

#include <string>

namespace marovel::e2e {
namespace {

// libpng's simplified API with PNG_FORMAT_BGRA lays bytes out as b, g, r, a.
std::uint32_t argbFromBgra(const png_byte* pixel) {
  return static_cast<std::uint32_t>(pixel[3]) << 24 | static_cast<std::uint32_t>(pixel[2]) << 16 |
         static_cast<std::uint32_t>(pixel[1]) << 8 | static_cast<std::uint32_t>(pixel[0]);
}

class PngImage {
 public:
  PngImage() {
    image_.version = PNG_IMAGE_VERSION;
    image_.format = PNG_FORMAT_BGRA;
  }
  // Releases what libpng still holds when a read stops between its begin and finish steps.
  ~PngImage() { png_image_free(&image_); }
  png_image* get() { return &image_; }
  std::string message() const { return image_.message; }

 private:
  png_image image_{};
};

}  // namespace

Result<ArgbImage> readPngAsArgb(const std::filesystem::path& file) {
  PngImage png;
  if (!png_image_begin_read_from_file(png.get(), file.c_str())) {
    return Error{"cannot read " + file.string() + ": " + png.message()};
  }
  // Beginning the read replaced the format with the file's own, so it is set again before the
  // buffer size is computed from it.
  png.get()->format = PNG_FORMAT_BGRA;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(*png.get()));
  if (!png_image_finish_read(png.get(), nullptr, bytes.data(), 0, nullptr)) {
    return Error{"cannot decode " + file.string() + ": " + png.message()};
  }
  ArgbImage image{static_cast<int>(png.get()->width), static_cast<int>(png.get()->height), {}};
  image.pixels.reserve(bytes.size() / 4);
  for (std::size_t offset = 0; offset + 4 <= bytes.size(); offset += 4) {
    image.pixels.push_back(argbFromBgra(&bytes[offset]));
  }
  return image;
}

Result<void> writeArgbAsPng(const ArgbImage& image, const std::filesystem::path& file) {
  std::vector<png_byte> bytes;
  bytes.reserve(image.pixels.size() * 4);
  for (std::uint32_t pixel : image.pixels) {
    // Lowest byte first gives b, g, r, a: 0xFF302010 becomes 10 20 30 FF.
    for (int shift : {0, 8, 16, 24}) bytes.push_back(static_cast<png_byte>(pixel >> shift));
  }
  PngImage png;
  png.get()->width = static_cast<png_uint_32>(image.width);
  png.get()->height = static_cast<png_uint_32>(image.height);
  if (!png_image_write_to_file(png.get(), file.c_str(), 0, bytes.data(), 0, nullptr)) {
    return Error{"cannot write " + file.string() + ": " + png.message()};
  }
  return success();
}

}  // namespace marovel::e2e
