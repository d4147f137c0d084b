/*
 * Reads the application's PNG icons from the source tree and checks them byte by byte, using zlib
 * and a small decoder of its own. parsePng splits a file into chunks, and decodeRgba turns the
 * data chunk into pixels. The tests use them to check the file structure, the opacity, and that
 * the window icon built into the program equals the 32-pixel file.
 */
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "resources/default_window_icon.h"

namespace marovel {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Chunk {
  std::string type;
  Bytes data;
  bool crcMatches = false;
};

struct PngFile {
  bool signatureMatches = false;
  std::vector<Chunk> chunks;
  // Set when the file ends inside a chunk; the chunks read before that point are kept.
  bool truncated = false;
};

// Without MAROVEL_SOURCE_DIR the path starts at the working directory, which must then be the
// source root.
std::filesystem::path iconPath(int size) {
  const char* source = std::getenv("MAROVEL_SOURCE_DIR");
  const std::string folder = std::to_string(size) + "x" + std::to_string(size);
  return std::filesystem::path(source ? source : ".") / "resources/icons/hicolor" / folder /
         "apps/com.marovelpelto.desktop.png";
}

// A missing file gives an empty result, so callers have to check for it.
Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes are widened before the shift: as a plain int, a first byte of 0x80 or more shifted by
// 24 would not fit.
std::uint32_t bigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

PngFile parsePng(const Bytes& file) {
  static const Bytes kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  PngFile png;
  png.signatureMatches = file.size() >= kSignature.size() &&
                         std::equal(kSignature.begin(), kSignature.end(), file.begin());
  // Reading starts after the eight signature bytes whether or not they matched; the caller checks
  // signatureMatches. A file of eight bytes or fewer gives no chunks.
  std::size_t at = kSignature.size();
  while (at < file.size()) {
    // A chunk has 12 bytes besides its data: four each for length, type and CRC.
    if (file.size() - at < 12) {
      png.truncated = true;
      break;
    }
    const std::uint32_t length = bigEndian32(&file[at]);
    // Written as a subtraction, which the check above keeps from going below zero, so that a huge
    // length read from the file cannot overflow a sum.
    if (file.size() - at - 12 < length) {
      png.truncated = true;
      break;
    }
    Chunk chunk;
    chunk.type.assign(file.begin() + static_cast<long>(at) + 4,
                      file.begin() + static_cast<long>(at) + 8);
    chunk.data.assign(file.begin() + static_cast<long>(at) + 8,
                      file.begin() + static_cast<long>(at + 8 + length));
    // The CRC covers the type and the data but not the length field, hence the start at 4 and the
    // size length + 4.
    const auto crc = crc32(0, &file[at + 4], static_cast<uInt>(length + 4));
    chunk.crcMatches = crc == bigEndian32(&file[at + 8 + length]);
    png.chunks.push_back(std::move(chunk));
    // For the 13-byte header chunk this moves from 8 to 8 + 12 + 13 = 33.
    at += 12 + length;
  }
  return png;
}

// Picks the neighbour closest to left + up - upLeft. For 10, 20 and 15 the estimate is 15, so
// upLeft is chosen. Ties go to left, then up; PNG fixes this order, and another one would decode
// wrong pixels.
std::uint8_t paeth(int left, int up, int upLeft) {
  const int estimate = left + up - upLeft;
  const int toLeft = std::abs(estimate - left);
  const int toUp = std::abs(estimate - up);
  const int toUpLeft = std::abs(estimate - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<std::uint8_t>(left);
  return static_cast<std::uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// Inflates 8-bit RGBA image data and undoes the per-row filters; empty on any malformation.
Bytes decodeRgba(const Bytes& compressed, std::uint32_t width, std::uint32_t height) {
  const std::size_t stride = std::size_t{width} * 4;
  // Each row is preceded by one filter byte, so a 32-pixel icon inflates to 32 * (128 + 1) = 4128
  // bytes.
  Bytes raw(height * (stride + 1));
  uLongf rawSize = static_cast<uLongf>(raw.size());
  // uncompress fails when the data needs more room than this, and sets rawSize to what it wrote,
  // so data that is too short is caught as well.
  if (uncompress(raw.data(), &rawSize, compressed.data(), static_cast<uLong>(compressed.size())) !=
          Z_OK ||
      rawSize != raw.size()) {
    return {};
  }
  Bytes pixels(height * stride);
  for (std::size_t row = 0; row < height; ++row) {
    const std::uint8_t filter = raw[row * (stride + 1)];
    const std::uint8_t* in = &raw[row * (stride + 1) + 1];
    std::uint8_t* out = &pixels[row * stride];
    // Points into the finished pixels, not the raw data, because the filters refer to neighbours
    // that are already restored.
    const std::uint8_t* above = row > 0 ? &pixels[(row - 1) * stride] : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      // Four bytes back is the same colour channel of the pixel to the left. Neighbours outside
      // the image count as 0.
      const int left = i >= 4 ? out[i - 4] : 0;
      const int up = above ? above[i] : 0;
      const int upLeft = above && i >= 4 ? above[i - 4] : 0;
      int predictor = 0;
      switch (filter) {
        case 0:
          predictor = 0;
          break;
        case 1:
          predictor = left;
          break;
        case 2:
          predictor = up;
          break;
        case 3:
          // The sum is taken as int, so it can reach 510 without wrapping before it is halved.
          predictor = (left + up) / 2;
          break;
        case 4:
          predictor = paeth(left, up, upLeft);
          break;
        default:
          return {};
      }
      // The cast keeps the sum modulo 256, as the filters require: 200 + 100 gives 44.
      out[i] = static_cast<std::uint8_t>(in[i] + predictor);
    }
  }
  return pixels;
}

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 256};

TEST(IconFiles, EachPngHoldsOnlyHeaderDataAndEndChunks) {
  for (int size : kIconSizes) {
    SCOPED_TRACE(size);
    const Bytes file = readFile(iconPath(size));
    ASSERT_FALSE(file.empty()) << iconPath(size);
    const PngFile png = parsePng(file);
    EXPECT_TRUE(png.signatureMatches);
    EXPECT_FALSE(png.truncated);
    // Exactly three chunks leaves no room for text, time or colour profile chunks. It is an ASSERT
    // because the lines below index into the list.
    ASSERT_EQ(png.chunks.size(), 3u);
    EXPECT_EQ(png.chunks[0].type, "IHDR");
    EXPECT_EQ(png.chunks[1].type, "IDAT");
    EXPECT_EQ(png.chunks[2].type, "IEND");
    EXPECT_TRUE(png.chunks[2].data.empty());
    for (const auto& chunk : png.chunks) EXPECT_TRUE(chunk.crcMatches) << chunk.type;

    const Bytes& header = png.chunks[0].data;
    ASSERT_EQ(header.size(), 13u);
    EXPECT_EQ(bigEndian32(&header[0]), static_cast<std::uint32_t>(size));  // width
    EXPECT_EQ(bigEndian32(&header[4]), static_cast<std::uint32_t>(size));  // height
    EXPECT_EQ(header[8], 8);                                               // bits per sample
    EXPECT_EQ(header[9], 6);                                               // colour type RGBA
    EXPECT_EQ(header[10], 0);                                              // deflate
    EXPECT_EQ(header[11], 0);                                              // adaptive filtering
    EXPECT_EQ(header[12], 0);                                              // not interlaced
  }
}

TEST(IconFiles, EveryIconIsFullyOpaque) {
  for (int size : kIconSizes) {
    SCOPED_TRACE(size);
    const PngFile png = parsePng(readFile(iconPath(size)));
    ASSERT_EQ(png.chunks.size(), 3u);
    const auto side = static_cast<std::uint32_t>(size);
    const Bytes pixels = decodeRgba(png.chunks[1].data, side, side);
    // Also stops the test when decoding failed, since an empty result would pass the loop
    // unchecked.
    ASSERT_EQ(pixels.size(), std::size_t{side} * side * 4);
    // Alpha is the fourth byte of each pixel, so the walk starts at 3.
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
      ASSERT_EQ(pixels[i], 255) << "pixel " << i / 4;
    }
  }
}

TEST(IconFiles, DefaultWindowIconEqualsTheDecoded32PixelIcon) {
  const RgbaImage& icon = defaultWindowIcon();
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 * 32 * 4 = 4096. The size must be certain before the comparison below, which reads as many
  // bytes from the icon as were decoded.
  ASSERT_EQ(icon.pixels.size(), 4096u);

  const PngFile png = parsePng(readFile(iconPath(32)));
  ASSERT_EQ(png.chunks.size(), 3u);
  const Bytes decoded = decodeRgba(png.chunks[1].data, 32, 32);
  ASSERT_EQ(decoded.size(), 4096u);
  EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), icon.pixels.begin()));
}

}  // namespace
}  // namespace marovel
