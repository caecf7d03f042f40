#!/usr/bin/env python3
"""Writes the page's icons: a white parking "P" on the launch screen's blue with a yellow bay
line, as icon-192.png and icon-512.png in the folder given. Standard library only."""
import struct
import sys
import zlib


def icon(size):
    bg, white, yellow = (23, 33, 51), (255, 255, 255), (245, 194, 56)
    rows = []
    s = size / 192.0  # designed on a 192 grid
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            gx, gy = x / s, y / s
            c = bg
            # the bay line under the letter
            if 146 <= gy <= 158 and 40 <= gx <= 152:
                c = yellow
            # the P: a stem and a bowl (a ring, its left half cut by the stem)
            if 52 <= gx <= 74 and 36 <= gy <= 136:
                c = white
            dx, dy = gx - 98, gy - 70
            r2 = dx * dx + dy * dy
            if gx >= 74 and 12 ** 2 <= r2 <= 34 ** 2 and (gx >= 98 or 36 <= gy <= 58 or 82 <= gy <= 104):
                c = white
            if 74 <= gx <= 98 and (36 <= gy <= 58 or 82 <= gy <= 104):
                c = white
            row += bytes(c)
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", raw) + chunk(b"IEND", b""))


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    for n in (192, 512):
        with open(f"{out}/icon-{n}.png", "wb") as f:
            f.write(icon(n))
