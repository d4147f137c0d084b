#!/usr/bin/env python3
"""Draws the application icon and writes every file made from it.

The emblem, a light sailing ship on a dark blue square, is drawn from a few convex shapes with
4 x 4 supersampling, so each size is rendered from the shapes rather than scaled from another
size. Outputs, relative to the resources folder:

  icons/hicolor/<N>x<N>/apps/com.marovelpelto.desktop.png   for N in 16, 24, 32, 48, 64, 256
  default_window_icon.cpp                                    the 32 x 32 pixels as C++ data

Every PNG holds only IHDR, IDAT and IEND: 8-bit RGBA, not interlaced, fully opaque. The C++
pixels are the very bytes encoded into the 32 x 32 PNG, which a unit test checks.

Run it again after changing the artwork and commit what it writes. Python 3 standard library only.
"""

import math
import pathlib
import struct
import zlib

APPLICATION_ID = "com.marovelpelto.desktop"
SIZES = (16, 24, 32, 48, 64, 256)
WINDOW_ICON_SIZE = 32
SUPERSAMPLING = 4

BACKGROUND = (11, 37, 69)  # dark blue
EMBLEM = (244, 247, 250)  # near white
WAVE = (150, 192, 228)  # light blue

# Convex polygons in unit coordinates, y growing downwards.
MAIN_SAIL = ((0.47, 0.13), (0.47, 0.60), (0.19, 0.60))
JIB = ((0.53, 0.23), (0.75, 0.60), (0.53, 0.60))
HULL = ((0.15, 0.65), (0.85, 0.65), (0.73, 0.78), (0.27, 0.78))
SHIP = (MAIN_SAIL, JIB, HULL)


def inside_convex(polygon, x, y):
    """True when (x, y) lies inside the clockwise (in y-down space) convex polygon."""
    count = len(polygon)
    for i in range(count):
        (x0, y0), (x1, y1) = polygon[i], polygon[(i + 1) % count]
        if (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0) < 0:
            return False
    return True


def on_wave(x, y):
    if not 0.15 <= x <= 0.85:
        return False
    middle = 0.865 + 0.018 * math.sin(2 * math.pi * 2.5 * (x - 0.15))
    return abs(y - middle) <= 0.022


def sample_colour(x, y):
    if any(inside_convex(shape, x, y) for shape in SHIP):
        return EMBLEM
    if on_wave(x, y):
        return WAVE
    return BACKGROUND


def render(size):
    """Returns the image as bytes: rows top to bottom, 4 bytes (R, G, B, A) per pixel."""
    samples = SUPERSAMPLING * SUPERSAMPLING
    pixels = bytearray()
    for row in range(size):
        for column in range(size):
            totals = [0, 0, 0]
            for sy in range(SUPERSAMPLING):
                for sx in range(SUPERSAMPLING):
                    x = (column + (sx + 0.5) / SUPERSAMPLING) / size
                    y = (row + (sy + 0.5) / SUPERSAMPLING) / size
                    colour = sample_colour(x, y)
                    for channel in range(3):
                        totals[channel] += colour[channel]
            pixels.extend((total + samples // 2) // samples for total in totals)
            pixels.append(255)
    return bytes(pixels)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def encode_png(size, pixels):
    stride = size * 4
    # Filter type 0 on every row keeps the encoder trivially reproducible.
    raw = b"".join(b"\x00" + pixels[row * stride:(row + 1) * stride] for row in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def cpp_source(pixels):
    lines = [
        "// Written by resources/icons/generate_icons.py from the icon artwork; do not edit.",
        "// The bytes equal the decoded pixels of the 32x32 PNG icon.",
        '#include "resources/default_window_icon.h"',
        "",
        "#include <cstdint>",
        "",
        "namespace marovel {",
        "namespace {",
        "",
        "// clang-format off",
        f"constexpr std::uint8_t kPixels[{len(pixels)}] = {{",
    ]
    for start in range(0, len(pixels), 16):
        lines.append("  " + ", ".join(f"0x{b:02x}" for b in pixels[start:start + 16]) + ",")
    lines += [
        "};",
        "// clang-format on",
        "",
        "constexpr RgbaImage kDefaultWindowIcon{kPixels, kDefaultWindowIconSize, kDefaultWindowIconSize};",
        "",
        "}  // namespace",
        "",
        "const RgbaImage& defaultWindowIcon() { return kDefaultWindowIcon; }",
        "",
        "}  // namespace marovel",
        "",
    ]
    return "\n".join(lines)


def main():
    resources = pathlib.Path(__file__).resolve().parent.parent
    for size in SIZES:
        pixels = render(size)
        folder = resources / "icons" / "hicolor" / f"{size}x{size}" / "apps"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / f"{APPLICATION_ID}.png").write_bytes(encode_png(size, pixels))
        if size == WINDOW_ICON_SIZE:
            (resources / "default_window_icon.cpp").write_text(cpp_source(pixels))


if __name__ == "__main__":
    main()
