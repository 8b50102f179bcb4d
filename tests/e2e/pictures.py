"""Small pictures the image tests send and the icon files they compare against."""

import struct
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

# A 3 x 2 picture, row by row: red, green, blue / white, black, half-transparent grey.
PNG_PIXELS = [255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
              255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128, 128]


def png_bytes(width, height, rgba):
    """A PNG file of `width` x `height` RGBA pixels, unfiltered."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    return (PNG_SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def ico_largest(path):
    """The largest (width, height) among the pictures of an ICO file; a PNG picture says its own size."""
    with open(path, "rb") as f:
        data = f.read()
    sizes = []
    for i in range(struct.unpack_from("<H", data, 4)[0]):
        width, height = data[6 + 16 * i], data[7 + 16 * i]
        _, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        if data[offset:offset + 8] == PNG_SIGNATURE:
            width, height = struct.unpack_from(">II", data, offset + 16)
        sizes.append((width or 256, height or 256))
    return max(sizes)
