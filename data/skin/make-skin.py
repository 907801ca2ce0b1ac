#!/usr/bin/python3
"""Draws the station's control-strip skin and packs it as the station reads it.

Writes <out>/skin.ini, the five state images as password-protected archives
(main.jpg, over.jpg, down.jpg, disabled.jpg, mask.jpg, each holding the
bitmap of the same name with ".bmp") and the two round button shapes as plain
bitmaps. The main, over and down bitmaps are stored minus the disabled bitmap,
byte by byte (mod 256); the station adds the disabled bytes back when it loads
them. Only the Python standard library and Info-ZIP's zip are used.

    data/skin/make-skin.py [--out data/skin/Zadaza] [--password TEXT]
"""
import argparse
import math
import os
import struct
import subprocess
import sys
import tempfile

WIDTH, HEIGHT = 280, 72
CORNER = 16
BUTTON_RADIUS = 22
BUTTON_BOX = 46  # the buttons' rectangles: BUTTON_BOX square around the centre
BUTTONS = [
    # name, centre x, centre y, tooltip, icon
    ("BUTTON_CONFIG", 180, 36, "Configuration", "gear"),
    ("BUTTON_POWER", 238, 36, "Power", "power"),
]
SUPERSAMPLE = 4
DEFAULT_PASSWORD = "HVQLD3862?"
WHITE = (255, 255, 255)

# Colours of the states: face top, face bottom, rim of the face, logo tiles,
# button fill, button rim, button icon.
PALETTES = {
    "main": dict(top=(46, 62, 80), bottom=(22, 32, 44), edge=(92, 112, 136),
                 tile=(58, 130, 200), fill=(60, 78, 98), rim=(96, 116, 140), icon=(214, 222, 230)),
    "over": dict(top=(46, 62, 80), bottom=(22, 32, 44), edge=(92, 112, 136),
                 tile=(58, 130, 200), fill=(70, 92, 116), rim=(79, 195, 247), icon=(79, 195, 247)),
    "down": dict(top=(46, 62, 80), bottom=(22, 32, 44), edge=(92, 112, 136),
                 tile=(58, 130, 200), fill=(30, 42, 56), rim=(79, 195, 247), icon=(140, 220, 250)),
    "disabled": dict(top=(66, 68, 72), bottom=(44, 46, 50), edge=(100, 102, 106),
                     tile=(100, 104, 110), fill=(64, 66, 70), rim=(90, 92, 96), icon=(120, 124, 128)),
}


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def inside_rounded_rect(x, y, w, h, r):
    cx = min(max(x, r), w - r)
    cy = min(max(y, r), h - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and 0 <= x <= w and 0 <= y <= h


def power_icon(dx, dy):
    radius = math.hypot(dx, dy)
    angle = math.degrees(math.atan2(dx, -dy))  # 0 straight up, clockwise positive
    on_arc = 8.5 <= radius <= 11.5 and abs(angle) >= 40
    on_bar = abs(dx) <= 1.5 and -13 <= dy <= -2
    return on_arc or on_bar


def gear_icon(dx, dy):
    radius = math.hypot(dx, dy)
    if radius < 4.5:
        return False
    if radius <= 9.5:
        return True
    angle = math.degrees(math.atan2(dy, dx)) % 45
    return radius <= 13 and (angle <= 10 or angle >= 35)


ICONS = {"power": power_icon, "gear": gear_icon}


def logo_tile(x, y):
    """A small video-wall picture on the left: three by two screens."""
    left, top, tile_w, tile_h, gap = 18, 18, 22, 16, 4
    for row in range(2):
        for col in range(3):
            tx = left + col * (tile_w + gap)
            ty = top + row * (tile_h + gap)
            if tx <= x < tx + tile_w and ty <= y < ty + tile_h:
                return True
    return False


def face_colour(state, x, y, pressed_offset):
    p = PALETTES[state]
    if not inside_rounded_rect(x - 1.5, y - 1.5, WIDTH - 3, HEIGHT - 3, CORNER - 1.5):
        return p["edge"]
    colour = mix(p["top"], p["bottom"], y / HEIGHT)
    if logo_tile(x, y):
        colour = p["tile"]
    for _, bx, by, _, icon in BUTTONS:
        dx, dy = x - bx, y - by
        radius = math.hypot(dx, dy)
        if radius > BUTTON_RADIUS:
            continue
        if radius > BUTTON_RADIUS - 2:
            return p["rim"]
        colour = mix(p["fill"], p["bottom"], (dy + BUTTON_RADIUS) / (4 * BUTTON_RADIUS))
        if ICONS[icon](dx, dy - pressed_offset):
            colour = p["icon"]
        return colour
    return colour


def render(state):
    pressed = 1 if state == "down" else 0
    pixels = []
    n = SUPERSAMPLE
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            # Pixels outside the outline are white, as in the mask, so the
            # main image can stand in for a missing mask.
            if not inside_rounded_rect(x + 0.5, y + 0.5, WIDTH, HEIGHT, CORNER):
                row.append(WHITE)
                continue
            total = [0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    c = face_colour(state, x + (sx + 0.5) / n, y + (sy + 0.5) / n, pressed)
                    for i in range(3):
                        total[i] += c[i]
            row.append(tuple(int(round(t / (n * n))) for t in total))
        pixels.append(row)
    return pixels


def render_mask():
    """Black inside the strip's outline, white outside (no blending)."""
    return [[(0, 0, 0) if inside_rounded_rect(x + 0.5, y + 0.5, WIDTH, HEIGHT, CORNER) else WHITE
             for x in range(WIDTH)] for y in range(HEIGHT)]


def render_button_shape():
    centre = BUTTON_BOX / 2
    return [[(0, 0, 0) if math.hypot(x + 0.5 - centre, y + 0.5 - centre) <= BUTTON_RADIUS + 0.5 else WHITE
             for x in range(BUTTON_BOX)] for y in range(BUTTON_BOX)]


def bmp_bytes(pixels):
    """A 24-bit bottom-up Windows bitmap."""
    height, width = len(pixels), len(pixels[0])
    stride = (width * 3 + 3) & ~3
    body = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        body += line
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(body), 0, 0, 14 + len(header))
    return file_header + header + bytes(body)


def minus(data, reference):
    if len(reference) < len(data):
        sys.exit("the disabled bitmap must be at least as long as the others")
    return bytes((data[i] - reference[i]) & 0xFF for i in range(len(data)))


def pack(archive, name, data, password, scratch):
    path = os.path.join(scratch, name)
    with open(path, "wb") as f:
        f.write(data)
    os.utime(path, (946684800, 946684800))  # a fixed date keeps the archives comparable
    if os.path.exists(archive):
        os.remove(archive)
    subprocess.run(["zip", "-q", "-X", "-j", "-P", password, archive, path], check=True)


def write_ini(out):
    lines = ["[Screen]", "Main=main.jpg", "Mask=mask.jpg", "Over=over.jpg", "Down=down.jpg",
             "Disabled=disabled.jpg", "", "[BUTTONINFO]"]
    for index, (name, bx, by, tooltip, icon) in enumerate(BUTTONS, start=1):
        left, top = bx - BUTTON_BOX // 2, by - BUTTON_BOX // 2
        lines.append(f"{index}={name}, {left}, {top}, {BUTTON_BOX}, {BUTTON_BOX}, {tooltip}, F, "
                     f"{icon}_shape.bmp,")
    with open(os.path.join(out, "skin.ini"), "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "Zadaza"))
    parser.add_argument("--password", default=DEFAULT_PASSWORD)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    bitmaps = {state: bmp_bytes(render(state)) for state in PALETTES}
    bitmaps["mask"] = bmp_bytes(render_mask())
    with tempfile.TemporaryDirectory() as scratch:
        for state in ("main", "over", "down", "disabled", "mask"):
            data = bitmaps[state]
            if state in ("main", "over", "down"):
                data = minus(data, bitmaps["disabled"])
            pack(os.path.join(args.out, state + ".jpg"), state + ".bmp", data, args.password, scratch)
    shape = bmp_bytes(render_button_shape())
    for _, _, _, _, icon in BUTTONS:
        with open(os.path.join(args.out, f"{icon}_shape.bmp"), "wb") as f:
            f.write(shape)
    write_ini(args.out)


if __name__ == "__main__":
    main()
