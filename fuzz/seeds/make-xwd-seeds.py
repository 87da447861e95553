#!/usr/bin/env python3
"""Writes the small X window dumps in xwd/ that seed xwd_fuzz: 32-bit pixels least significant
byte first (what Xvfb gives), 24-bit pixels most significant first, and 16-bit 5-6-5 pixels with
a colour table. Run it from this folder; the files are checked in, so it is only needed to change
or add one."""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xwd")


def dump(width, height, bits, msb_first, masks, colours=0, name=b"seed\0"):
    bpp = bits // 8
    row = width * bpp
    row += -row % 4
    header_size = 100 + len(name)
    fields = [header_size, 7, 2, 24, width, height, 0, 1 if msb_first else 0, 32, 1 if msb_first else 0,
              32, bits, row, 4, masks[0], masks[1], masks[2], 8, 256, colours, width, height, 0, 0, 0]
    out = struct.pack(">25I", *fields) + name
    out += b"".join(struct.pack(">IHHHBB", i, i * 257, i * 257, i * 257, 7, 0) for i in range(colours))
    for y in range(height):
        line = b""
        for x in range(width):
            r, g, b = (x * 60) & 0xFF, (y * 80) & 0xFF, (x * y * 30) & 0xFF
            pixel = 0
            for value, mask in zip((r, g, b), masks):
                shift = (mask & -mask).bit_length() - 1
                width_bits = bin(mask).count("1")
                pixel |= (value >> (8 - width_bits)) << shift
            line += pixel.to_bytes(bpp, "big" if msb_first else "little")
        out += line + b"\0" * (row - len(line))
    return out


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        "lsb-32.xwd": dump(4, 3, 32, False, (0xFF0000, 0xFF00, 0xFF)),
        "msb-24.xwd": dump(3, 2, 24, True, (0xFF0000, 0xFF00, 0xFF)),
        "rgb565-colours.xwd": dump(2, 2, 16, True, (0xF800, 0x07E0, 0x001F), colours=2),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
