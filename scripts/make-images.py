#!/usr/bin/env python3
"""Draws the pane's pictures and writes them as GIF files into resources/ (or the folder given):

  Accounting-On.gif   32x32  a green badge with a white check mark (accounting is on)
  Accounting-Off.gif  32x32  a grey badge with a white slash (accounting is off)
  ErrorIcon.gif       48x48  a red stop sign with a white exclamation mark

Each shape is drawn with 4x4 samples a pixel. Edge pixels are blended over the window's grey
(#ececec), pixels with less than a quarter coverage are transparent, so the pictures sit cleanly
on the dialogs. Python 3 alone: the palette and the LZW coder are written here. The files are
checked in; run this (from anywhere) only to change the artwork."""
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(os.path.dirname(HERE), "resources")
BACKGROUND = (0xEC, 0xEC, 0xEC)
SAMPLES = 4


# ---- Shapes: each answers whether a point (in pixel units) is inside ---------------------------

def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, outer, inner):
    return lambda x, y: inner * inner < (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer


def stroke(points, width):
    """A polyline of the given width with round ends and joins."""
    half = width / 2.0
    segments = list(zip(points, points[1:]))

    def inside(x, y):
        for (ax, ay), (bx, by) in segments:
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
            if (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= half * half:
                return True
        return False
    return inside


def polygon(points):
    """Even-odd fill of a closed polygon."""
    def inside(x, y):
        hit = False
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                hit = not hit
        return hit
    return inside


def octagon(cx, cy, r):
    return polygon([(cx + r * math.cos(math.pi / 8 + k * math.pi / 4), cy + r * math.sin(math.pi / 8 + k * math.pi / 4))
                    for k in range(8)])


def rounded_bar(x0, y0, x1, y1):
    """A vertical bar with round ends, x0..x1 wide, from y0 to y1."""
    w = x1 - x0
    return stroke([((x0 + x1) / 2, y0 + w / 2), ((x0 + x1) / 2, y1 - w / 2)], w)


def vertical_gradient(top_colour, bottom_colour, y0, y1):
    def colour(x, y):
        t = max(0.0, min(1.0, (y - y0) / float(y1 - y0)))
        return tuple(a + (b - a) * t for a, b in zip(top_colour, bottom_colour))
    return colour


def solid(c):
    return lambda x, y: c


# ---- Rendering ---------------------------------------------------------------------------------

def render(size, layers):
    """layers: (shape, colour function) painted in order. Returns rows of (r, g, b) or None."""
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    c = None
                    for shape, colour in layers:
                        if shape(x, y):
                            c = colour(x, y)
                    if c is not None:
                        covered += 1
                        for i in range(3):
                            acc[i] += c[i]
            total = SAMPLES * SAMPLES
            if covered * 4 < total:
                row.append(None)
                continue
            # Partly covered pixels are blended over the window background.
            rgb = tuple(int(round((acc[i] + BACKGROUND[i] * (total - covered)) / total)) for i in range(3))
            row.append(rgb)
        pixels.append(row)
    return pixels


def palette_of(pixels):
    """Up to 255 colours (index 0 stays transparent); colours are rounded until they fit."""
    step = 1
    while True:
        def q(c):
            return tuple(min(255, int(round(v / step)) * step) for v in c)
        colours = sorted({q(c) for row in pixels for c in row if c is not None})
        if len(colours) <= 255:
            index = {c: i + 1 for i, c in enumerate(colours)}
            indices = [[0 if c is None else index[q(c)] for c in row] for row in pixels]
            return [(0, 0, 0)] + colours, indices
        step += 1


def lzw(min_code_size, data):
    """GIF's variable-width LZW, codes packed least significant bit first."""
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    bits = 0
    count = 0
    width = min_code_size + 1

    def emit(code):
        nonlocal bits, count
        bits |= code << count
        count += width
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8

    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    emit(clear)
    current = ()
    for value in data:
        candidate = current + (value,)
        if candidate in table:
            current = candidate
            continue
        emit(table[current])
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            next_code = end + 1
            width = min_code_size + 1
        current = (value,)
    if current:
        emit(table[current])
    emit(end)
    if count:
        out.append(bits & 0xFF)
    return bytes(out)


def gif(pixels):
    height = len(pixels)
    width = len(pixels[0])
    colours, indices = palette_of(pixels)
    depth = max(1, (len(colours) - 1).bit_length())
    table_size = 1 << depth
    colours = colours + [(0, 0, 0)] * (table_size - len(colours))
    data = b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF0 | (depth - 1), 0, 0)
    data += b"".join(bytes(c) for c in colours)
    # Graphic control: index 0 is transparent.
    data += b"\x21\xF9\x04" + struct.pack("<BHB", 0x01, 0, 0) + b"\0"
    data += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    min_code_size = max(2, depth)
    coded = lzw(min_code_size, [i for row in indices for i in row])
    data += bytes([min_code_size])
    data += b"".join(bytes([len(coded[i:i + 255])]) + coded[i:i + 255] for i in range(0, len(coded), 255))
    return data + b"\0\x3B"


# ---- The artwork -------------------------------------------------------------------------------

WHITE = (255, 255, 255)


def badge(size, top, bottom, rim, mark):
    c = size / 2.0
    r = size / 2.0 - 1.0
    return render(size, [
        (circle(c, c, r), vertical_gradient(top, bottom, c - r, c + r)),
        (ring(c, c, r, r - 1.2), solid(rim)),
        (mark, solid(WHITE)),
    ])


def accounting_on():
    check = stroke([(9.0, 16.5), (14.0, 21.5), (23.0, 11.0)], 3.6)
    return badge(32, (0x6B, 0xD0, 0x5A), (0x2E, 0x95, 0x2A), (0x24, 0x76, 0x22), check)


def accounting_off():
    slash = stroke([(10.5, 21.5), (21.5, 10.5)], 3.6)
    return badge(32, (0xC4, 0xC4, 0xC4), (0x8E, 0x8E, 0x8E), (0x74, 0x74, 0x74), slash)


def error_icon():
    c = 24.0
    return render(48, [
        (octagon(c, c, 23.0), solid((0x9E, 0x12, 0x12))),
        (octagon(c, c, 21.6), vertical_gradient((0xF0, 0x4A, 0x3E), (0xC0, 0x1C, 0x1C), 2, 46)),
        (octagon(c, c, 19.2), solid(WHITE)),
        (octagon(c, c, 17.6), vertical_gradient((0xE8, 0x3A, 0x30), (0xB8, 0x16, 0x16), 6, 42)),
        (rounded_bar(21.0, 10.5, 27.0, 29.5), solid(WHITE)),
        (circle(c, 35.0, 3.3), solid(WHITE)),
    ])


IMAGES = {
    "Accounting-On.gif": accounting_on,
    "Accounting-Off.gif": accounting_off,
    "ErrorIcon.gif": error_icon,
}

if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else OUT
    for name, draw in IMAGES.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(gif(draw()))
