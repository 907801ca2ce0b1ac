#!/usr/bin/python3
"""Draws the station's own bitmaps (Qt resources ":/bitmaps/<id>.png").

146: the hatch of hatched analytics zones, 16 x 16, 24 bits: a white
diagonal cross-hatch with a period of 8 pixels on black. The painter tiles it
over a filled polygon; its black is transparent.
"""
import os
import struct
import zlib


def write_png(path, width, height, rgb_at):
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(rgb_at(x, y)) for x in range(width))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
                  + chunk(b"IEND", b""))


def hatch(x, y):
    on = (x + y) % 8 == 0 or (x - y) % 8 == 0
    return (255, 255, 255) if on else (0, 0, 0)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_png(os.path.join(here, "146.png"), 16, 16, hatch)
