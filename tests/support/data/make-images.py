#!/usr/bin/env python3
"""Writes the picture tree in images/ that the image manager's tests index: GIF and PNG files of
known sizes and colours, one name in two language folders, a file that is no picture, a
truncated PNG, an icon family and a folder link that loops back to the tree's top. The files
are checked in; run this only to change or add one. The PNG and GIF writers are the fuzz
seeds' own."""
import importlib.util
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "images")

_spec = importlib.util.spec_from_file_location(
    "seeds", os.path.join(HERE, "..", "..", "..", "fuzz", "seeds", "make-image-seeds.py"))
seeds = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(seeds)


def solid_png(width, height, rgb):
    return seeds.png(width, height, 2, lambda y: bytes(rgb) * width)


def ring_png(size, outer, inner):
    """A square of colour inner with a two-pixel frame of colour outer, opaque."""
    def row(y):
        return b"".join(bytes(outer if min(x, y, size - 1 - x, size - 1 - y) < 2 else inner) for x in range(size))
    return seeds.png(size, size, 2, row)


def icon_family(png_bytes):
    """An 'icns' file with one PNG member of kind 'ic07'."""
    member = b"ic07" + struct.pack(">I", 8 + len(png_bytes)) + png_bytes
    return b"icns" + struct.pack(">I", 8 + len(member)) + member


# The seeds' GIF palette: 0 black, 1 white, 2 red, 3 blue.
FILES = {
    "State-On.gif": seeds.gif(32, 32, [[2 if 8 <= x < 24 and 8 <= y < 24 else 1 for y in range(32) for x in range(32)]]),
    "Mark.png": ring_png(24, (0, 0, 255), (255, 200, 0)),
    "Sizes/w60h30.png": solid_png(60, 30, (0, 128, 0)),
    "Sizes/w61h31.png": solid_png(61, 31, (0, 128, 0)),
    "Sizes/w65h35.png": solid_png(65, 35, (0, 128, 0)),
    "English.lproj/Flag.gif": seeds.gif(4, 4, [[2] * 16]),
    "German.lproj/Flag.gif": seeds.gif(6, 4, [[3] * 24]),
    "ReadMe.txt": b"Pictures of the image manager's tests.\n",
    "Badge.icns": icon_family(solid_png(16, 16, (255, 0, 0))),
}

if __name__ == "__main__":
    for name, data in FILES.items():
        path = os.path.join(OUT, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    # The first half of a picture: the header promises more than the file holds.
    whole = solid_png(20, 20, (10, 20, 30))
    with open(os.path.join(OUT, "Truncated.png"), "wb") as f:
        f.write(whole[:len(whole) // 2])
    # A folder link back to the top of the tree.
    loop = os.path.join(OUT, "English.lproj", "Loop")
    if not os.path.lexists(loop):
        os.symlink("..", loop)
