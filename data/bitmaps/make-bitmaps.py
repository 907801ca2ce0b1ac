#!/usr/bin/python3
"""Draws the station's own bitmaps (Qt resources ":/bitmaps/<id>.png").

146: the hatch of hatched analytics zones, 16 x 16, 24 bits: a white
diagonal cross-hatch with a period of 8 pixels on black. The painter tiles it
over a filled polygon; its black is transparent.

149-155: the PTZ panel's buttons, 24 x 24 on a light grey face: arrows down
(149), left (150), right (151) and up (152), home (153), and the patrol
button's start (154, a triangle) and stop (155, a square).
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


FACE = (236, 236, 236)
INK = (40, 40, 40)


def arrow(direction):
    # A triangle pointing `direction` ("up", "down", "left", "right").
    def at(x, y):
        u, v = {"up": (x, y), "down": (x, 23 - y), "left": (y, x), "right": (y, 23 - x)}[direction]
        # Tip at v = 4, base at v = 19, centred on u = 11.5.
        inside = 4 <= v <= 19 and abs(u - 11.5) <= (v - 4) * 0.55
        return INK if inside else FACE
    return at


def home(x, y):
    roof = 3 <= y <= 11 and abs(x - 11.5) <= (y - 3) + 0.5
    walls = 11 <= y <= 20 and 5 <= x <= 18
    door = 14 <= y <= 20 and 10 <= x <= 13
    return INK if (roof or walls) and not door else FACE


def start(x, y):
    inside = 5 <= x <= 19 and abs(y - 11.5) <= (19 - x) * 0.5 + 0.5
    return (30, 130, 40) if inside else FACE


def stop(x, y):
    return (180, 30, 30) if 6 <= x <= 17 and 6 <= y <= 17 else FACE


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_png(os.path.join(here, "146.png"), 16, 16, hatch)
    for number, draw in ((149, arrow("down")), (150, arrow("left")), (151, arrow("right")), (152, arrow("up")),
                         (153, home), (154, start), (155, stop)):
        write_png(os.path.join(here, "%d.png" % number), 24, 24, draw)
