#!/usr/bin/env python3
# Writes the desktop icon, packaging/com.quillmoor.parking.png (256 x 256, RGBA): a white
# parking "P" on a blue rounded square with a car-coloured stripe, readable down to 32 px.
#
# Command (from the repository root):  python3 tools/desktop/make_icon.py packaging
#
# Python 3 standard library only; the output is the same on every run.

import math
import os
import struct
import sys
import zlib

SIZE = 256
SUB = 4  # coverage samples per pixel side

BLUE = (28, 86, 196)
WHITE = (255, 255, 255)
ORANGE = (247, 148, 29)


def rounded_box(x, y, hx, hy, r):
    qx, qy = abs(x) - (hx - r), abs(y) - (hy - r)
    ox, oy = max(qx, 0.0), max(qy, 0.0)
    return ox * ox + oy * oy <= r * r and max(qx, qy) <= r


def letter_p(x, y):
    # Stem and a bowl (a ring cut on its left), in [-1, 1]^2 with +y up.
    if -0.42 <= x <= -0.18 and -0.62 <= y <= 0.62:
        return True
    cx, cy = 0.02, 0.26
    r = math.hypot(x - cx, y - cy)
    if x >= -0.18 and 0.14 <= r <= 0.36 and x >= cx - 0.2:
        return True
    return -0.18 <= x <= cx and (0.50 <= y <= 0.62 or -0.10 <= y <= 0.02)


def colour_at(x, y):
    if not rounded_box(x, y, 0.94, 0.94, 0.26):
        return None
    if letter_p(x, y):
        return WHITE
    if -0.86 <= y <= -0.74 and abs(x) <= 0.6:
        return ORANGE
    return BLUE


def render():
    rows = []
    for py in range(SIZE - 1, -1, -1):
        row = bytearray()
        for px in range(SIZE):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    u = (px + (sx + 0.5) / SUB) / SIZE * 2.0 - 1.0
                    v = (py + (sy + 0.5) / SUB) / SIZE * 2.0 - 1.0
                    c = colour_at(u, v)
                    if c:
                        hits += 1
                        acc = [a + b for a, b in zip(acc, c)]
            if hits:
                row += bytes([round(a / hits) for a in acc] + [round(hits / (SUB * SUB) * 255)])
            else:
                row += bytes((0, 0, 0, 0))
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    height, width = len(rows), len(rows[0]) // 4

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "packaging"
    write_png(os.path.join(out, "com.quillmoor.parking.png"), render())


if __name__ == "__main__":
    main()
