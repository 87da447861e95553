#!/usr/bin/env python3
"""Writes the small PNG and GIF files in image/ that seed image_fuzz: each one a different path
through the readers (colour types, palette, interlacing, animation). Run it from this folder;
the files are checked in, so it is only needed to change or add one."""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "image")


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, colour_type, rows, palette=None, interlaced=False):
    """rows(y) gives the bytes of row y without its filter byte; the pass layout is done here."""
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 1 if interlaced else 0)
    channels = {0: 1, 2: 3, 3: 1, 6: 4}[colour_type]
    raw = b""
    if not interlaced:
        for y in range(height):
            raw += b"\0" + rows(y)
    else:
        # Adam7: (x start, y start, x step, y step) for each of the seven passes.
        for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
                               (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)):
            for y in range(y0, height, dy):
                row = rows(y)
                picked = b"".join(row[x * channels:(x + 1) * channels] for x in range(x0, width, dx))
                if picked:
                    raw += b"\0" + picked
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
    if palette:
        data += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    data += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    return data


def gif_pixels(indices):
    """LZW data for 2-bit pixel indices, a clear code before every pair so the codes stay 3 bits."""
    clear, end = 4, 5
    codes = []
    for i in range(0, len(indices), 2):
        codes.append(clear)
        codes.extend(indices[i:i + 2])
    codes.append(end)
    bits, count, out = 0, 0, bytearray()
    for code in codes:
        bits |= code << count
        count += 3
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    blocks = b"".join(bytes([len(out[i:i + 255])]) + bytes(out[i:i + 255]) for i in range(0, len(out), 255))
    return b"\x02" + blocks + b"\0"


def gif(width, height, frames, interlaced=False):
    """frames: lists of width*height indices into a four-colour table, in display row order."""
    palette = bytes([0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255])
    data = b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF1, 0, 0) + palette
    if len(frames) > 1:
        data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for frame in frames:
        data += b"\x21\xF9\x04" + struct.pack("<BHB", 0x04, 10, 0) + b"\0"  # 1/10 s each
        rows = [frame[y * width:(y + 1) * width] for y in range(height)]
        if interlaced:
            order = list(range(0, height, 8)) + list(range(4, height, 8)) + \
                    list(range(2, height, 4)) + list(range(1, height, 2))
            rows = [rows[y] for y in order]
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0x40 if interlaced else 0)
        data += gif_pixels([i for row in rows for i in row])
    return data + b"\x3B"


def checker(width, height, a, b):
    return [a if (x // 2 + y // 2) % 2 == 0 else b for y in range(height) for x in range(width)]


SEEDS = {
    "one-pixel-rgba.png": png(1, 1, 6, lambda y: bytes([200, 30, 30, 128])),
    "sixteen-rgb.png": png(16, 16, 2, lambda y: bytes(v for x in range(16) for v in (x * 16, y * 16, 128))),
    "palette.png": png(8, 4, 3, lambda y: bytes((x + y) % 4 for x in range(8)),
                       palette=[(0, 0, 0), (255, 255, 255), (0, 128, 0), (0, 0, 255)]),
    "interlaced-grey.png": png(9, 9, 0, lambda y: bytes((x * 28 + y * 3) % 256 for x in range(9)), interlaced=True),
    "one-pixel.gif": gif(1, 1, [[1]]),
    "two-frames.gif": gif(4, 4, [checker(4, 4, 0, 1), checker(4, 4, 2, 3)]),
    "interlaced.gif": gif(6, 10, [[(x + y) % 4 for y in range(10) for x in range(6)]], interlaced=True),
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
