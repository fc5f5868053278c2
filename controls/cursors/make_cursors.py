#!/usr/bin/env python3
"""Writes the three selection cursors (32 x 32, monochrome) as .cur files.

Run once when the shapes change; the .cur files are kept beside this script.
A black arrow with a one-pixel white outline, hot spot in the middle.
"""
import os
import struct

SIZE = 32
HOT = (15, 15)


def triangle(up, apex_y, height):
    cells = set()
    for i in range(height):
        y = apex_y + i if up else apex_y - i
        for x in range(15 - i, 16 + i):
            cells.add((x, y))
    return cells


def stem(y0, y1):
    return {(x, y) for x in range(14, 17) for y in range(min(y0, y1), max(y0, y1) + 1)}


def shape(kind):
    if kind == "up":
        return triangle(True, 4, 9) | stem(12, 26)
    if kind == "down":
        return triangle(False, 27, 9) | stem(5, 19)
    return triangle(True, 3, 7) | triangle(False, 28, 7) | stem(9, 22)


def cur_bytes(black):
    white = set()
    for (x, y) in black:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                q = (x + dx, y + dy)
                if q not in black and 0 <= q[0] < SIZE and 0 <= q[1] < SIZE:
                    white.add(q)
    xor_rows, and_rows = [], []
    for y in range(SIZE - 1, -1, -1):  # bottom-up
        xr = ar = 0
        for x in range(SIZE):
            bit = 1 << (31 - x)
            if (x, y) in white:
                xr |= bit
            elif (x, y) not in black:
                ar |= bit
        xor_rows.append(struct.pack(">I", xr))
        and_rows.append(struct.pack(">I", ar))
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = struct.pack("<II", 0x000000, 0xFFFFFF)
    image = header + palette + b"".join(xor_rows) + b"".join(and_rows)
    icondir = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, HOT[0], HOT[1], len(image), 6 + 16)
    return icondir + entry + image


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, kind in (("seldown.cur", "down"), ("selupdown.cur", "updown"), ("selup.cur", "up")):
        with open(os.path.join(here, name), "wb") as f:
            f.write(cur_bytes(shape(kind)))


if __name__ == "__main__":
    main()
