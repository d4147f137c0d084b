#!/usr/bin/env python3
"""Writes the program's .ico from the application icon's PNG files, for the resource compiler.

Usage: make_icon_group.py OUTPUT.ico SIZE=PNG [SIZE=PNG ...]

The entries keep the order given on the command line. Each one holds its PNG file unchanged: the
resource compiler copies an entry's bytes into an icon resource as they are, and Windows Vista
and later read PNG icon images directly. The directory entry says 32 bits per pixel, one plane and
no palette, which is only true of an 8-bit RGBA PNG, so any other PNG is refused rather than
described wrongly. Python 3 standard library only.
"""

import pathlib
import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# 8 bits per channel, colour type 6 (truecolour with alpha), deflate, adaptive filtering, and no
# interlacing.
RGBA_IHDR_TAIL = (8, 6, 0, 0, 0)
# The icon directory's width and height are a byte each; 0 stands for 256.
LARGEST_SIZE = 256


class IconError(Exception):
    pass


def png_chunks(data):
    """Yields (type, body) for each chunk, checking the framing and every CRC."""
    if not data.startswith(PNG_SIGNATURE):
        raise IconError("not a PNG file (no PNG signature)")
    offset = len(PNG_SIGNATURE)
    while offset < len(data):
        if offset + 8 > len(data):
            raise IconError("truncated chunk header")
        length, kind = struct.unpack_from(">I4s", data, offset)
        end = offset + 8 + length + 4
        if end > len(data):
            raise IconError(f"truncated {kind.decode('latin-1')} chunk")
        body = data[offset + 8 : offset + 8 + length]
        (crc,) = struct.unpack_from(">I", data, end - 4)
        if zlib.crc32(kind + body) != crc:
            raise IconError(f"bad CRC in the {kind.decode('latin-1')} chunk")
        yield kind, body
        offset = end


def check_png(data, size):
    """Raises IconError unless data is a size x size, 8-bit RGBA, non-interlaced PNG made of IHDR,
    one or more IDAT and IEND only."""
    chunks = list(png_chunks(data))
    kinds = [kind for kind, _ in chunks]
    if (
        len(kinds) < 3
        or kinds[0] != b"IHDR"
        or kinds[-1] != b"IEND"
        or any(kind != b"IDAT" for kind in kinds[1:-1])
    ):
        names = [kind.decode("latin-1") for kind in kinds]
        raise IconError(f"chunks are {names}, not IHDR, IDAT..., IEND")
    ihdr = chunks[0][1]
    if len(ihdr) != 13:
        raise IconError(f"IHDR is {len(ihdr)} bytes, not 13")
    width, height, *tail = struct.unpack(">IIBBBBB", ihdr)
    if (width, height) != (size, size):
        raise IconError(f"image is {width}x{height}, not {size}x{size}")
    if tuple(tail) != RGBA_IHDR_TAIL:
        bit_depth, colour_type, _, _, interlace = tail
        raise IconError(
            f"bit depth {bit_depth}, colour type {colour_type}, interlace {interlace}: "
            "not 8-bit RGBA (colour type 6) without interlacing"
        )


def icon_file(images):
    """The .ico bytes for [(size, png_bytes), ...], in that order."""
    header = struct.pack("<HHH", 0, 1, len(images))
    directory = b""
    offset = len(header) + 16 * len(images)
    for size, png in images:
        side = 0 if size == LARGEST_SIZE else size
        # width, height, colour count, reserved, planes, bits per pixel, bytes, offset
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    return header + directory + b"".join(png for _, png in images)


def parse_argument(argument):
    size_text, separator, path = argument.partition("=")
    if not separator or not size_text.isdigit() or not path:
        raise IconError(f"{argument!r} is not SIZE=PNG")
    size = int(size_text)
    if not 1 <= size <= LARGEST_SIZE:
        raise IconError(f"{argument!r}: an icon is 1 to {LARGEST_SIZE} pixels wide")
    return size, pathlib.Path(path)


def main(arguments):
    if len(arguments) < 2:
        print(__doc__.splitlines()[2], file=sys.stderr)
        return 2
    output = pathlib.Path(arguments[0])
    images = []
    try:
        for argument in arguments[1:]:
            size, path = parse_argument(argument)
            try:
                png = path.read_bytes()
                check_png(png, size)
            except (OSError, IconError) as error:
                raise IconError(f"{path}: {error}") from error
            images.append((size, png))
        sizes = [size for size, _ in images]
        if len(set(sizes)) != len(sizes):
            raise IconError(f"sizes {sizes} name a size twice")
    except IconError as error:
        print(f"make_icon_group.py: {error}", file=sys.stderr)
        return 1
    output.parent.mkdir(parents=True, exist_ok=True)
    # Written beside and renamed, so a failed run never leaves a half-written icon for the
    # resource compiler to pick up as up to date.
    partial = output.with_name(output.name + ".partial")
    partial.write_bytes(icon_file(images))
    partial.replace(output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
