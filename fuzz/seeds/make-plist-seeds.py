#!/usr/bin/env python3
"""Writes the binary property list whose objects share sub-trees: a 600-byte dictionary shaped
like a ticket, a watermark store and an input-history file at once, whose values are array 0,
where array k holds two references to array k + 1 for 89 levels. A reader that builds every
reference it follows makes 2^90 nodes of it. The file seeds every fuzz target that reads
property lists (plist/ and history/ with the selecting first byte those targets take, store/ and
nib/ as it is) and is the fixture of the tests that it is refused in little memory
(tests/support/data).
Run it from anywhere; the files are checked in, so it is only needed to change them."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
LEVELS = 89


def ascii_string(text):
    data = text.encode("ascii")
    if len(data) < 15:
        return bytes([0x50 | len(data)]) + data
    return bytes([0x5F, 0x10, len(data)]) + data


def shared_subtrees():
    keys = ["com.apple.ticket.type", "items", "Names", "WatermarkListEntries"]
    first_key, type_string, first_array = 1, 1 + len(keys), 2 + len(keys)
    values = [type_string] + [first_array] * (len(keys) - 1)
    objects = [bytes([0xD0 | len(keys)] + [first_key + k for k in range(len(keys))] + values)]
    objects += [ascii_string(key) for key in keys]
    objects.append(ascii_string("com.apple.printsettingsticket"))
    for k in range(LEVELS):
        objects.append(bytes([0xA2, first_array + k + 1, first_array + k + 1]))
    objects.append(b"\x09")
    data = b"bplist00"
    offsets = []
    for obj in objects:
        offsets.append(len(data))
        data += obj
    table = len(data)
    data += b"".join(struct.pack(">H", offset) for offset in offsets)
    return data + bytes(6) + bytes([2, 1]) + struct.pack(">QQQ", len(objects), 0, table)


def write(path, data):
    with open(os.path.join(ROOT, path), "wb") as out:
        out.write(data)


bomb = shared_subtrees()
write("fuzz/seeds/plist/shared-subtrees.bplist", b"\0" + bomb)
write("fuzz/seeds/history/shared-subtrees.bplist", b"\0" + bomb)
write("fuzz/seeds/store/shared-subtrees.bplist", bomb)
write("fuzz/seeds/nib/shared-subtrees.bplist", bomb)
write("tests/support/data/shared-subtrees.bplist", bomb)
print(len(bomb), "bytes")
