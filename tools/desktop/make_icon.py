#!/usr/bin/env python3
# Writes the desktop icon, packaging/com.quillmoor.parking.png (256 x 256, RGBA): a white
# parking "P" on a blue rounded square with a car-coloured stripe, readable down to 32 px.
#
# Command (from the repository root):  python3 tools/desktop/make_icon.py  [--out DIR]
#
# Python 3 standard library only; the output is the same on every run.

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import content_writer as cw  # noqa: E402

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


def main(argv=None):
    cw.setup(__file__, argv, default_out="packaging")
    cw.write_png("com.quillmoor.parking.png", render())


if __name__ == "__main__":
    main()
