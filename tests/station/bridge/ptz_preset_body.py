#!/usr/bin/python3
"""Writes PTZGETPRESET preset bodies with Python's struct, apart from the
station's reader, and prints each as one hex line.

Usage: ptz_preset_body.py CASE   (full, four, cut_in_user, name_past_end,
bad_utf8)"""
import struct
import sys


def preset_entry(i):
    name = "Größe" if i == 3 else "Preset %d" % i
    raw = name.encode("utf-8")
    return struct.pack("<B", i % 2) + struct.pack("<I", len(raw)) + raw + struct.pack("<BB", i, 100 + i)


def patrol_block():
    block = struct.pack("<iiii", 1, 7, 2, 3)
    for g in range(4):
        block += struct.pack("<64i", *[g * 100 + p for p in range(64)])
        block += struct.pack("<iiii", 10 + g, 20 + g, 30 + g, 40 + g)
        block += struct.pack("<32s", ("Tour %d" % g).encode())
    assert len(block) == 1232
    return block


def full():
    body = struct.pack("<I", 40)
    for i in range(32):
        body += preset_entry(i)
    body += struct.pack("<I", 1) + patrol_block()
    body += struct.pack("<II", 5, 1) + struct.pack("<B", 9) + struct.pack("<III", 1, 1, 1)
    for k in range(10):
        # The last entry fills its name field without a zero byte.
        name = b"U" * 32 if k == 9 else ("User %d" % k).encode()
        body += struct.pack("<32sI", name, 500 + k)
    return body


CASES = {
    "full": full,
    "four": lambda: struct.pack("<I", 12),
    # Seven user presets complete, the eighth cut after 26 bytes.
    "cut_in_user": lambda: full()[: len(full()) - 36 * 3 + 26],
    # Preset 0 announces 1000 name bytes and the body ends after 10.
    "name_past_end": lambda: struct.pack("<IBI", 8, 1, 1000) + b"x" * 10,
    "bad_utf8": lambda: struct.pack("<IBI", 1, 1, 2) + b"\xff\xfe" + struct.pack("<BB", 4, 6),
}

print(CASES[sys.argv[1]]().hex())
