#!/usr/bin/env python3
"""Writes app/res/Lookfar.ico: Lookfar's 32x32 16-colour program icon.

The picture is a news page with a spyglass lens over it, drawn from a few
shapes so that it can be regenerated and changed here rather than in a
paint program. Usage: make-lookfar-icon.py OUTPUT.ico
"""
import struct
import sys

# The standard 16-colour VGA palette.
PALETTE = [
    (0, 0, 0), (0, 0, 128), (0, 128, 0), (0, 128, 128),
    (128, 0, 0), (128, 0, 128), (128, 128, 0), (192, 192, 192),
    (128, 128, 128), (0, 0, 255), (0, 255, 0), (0, 255, 255),
    (255, 0, 0), (255, 0, 255), (255, 255, 0), (255, 255, 255),
]  # given as R, G, B; written as B, G, R below
BLACK, NAVY, TEAL, DKGRAY, BLUE, AQUA, WHITE = 0, 1, 3, 8, 9, 11, 15
SIZE = 32


def draw():
    px = [[None] * SIZE for _ in range(SIZE)]  # None: transparent

    def rect(x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                px[y][x] = c

    # The page, with a shadow and ruled lines of text.
    rect(5, 3, 23, 27, DKGRAY)
    rect(3, 1, 21, 25, BLACK)
    rect(4, 2, 20, 24, WHITE)
    rect(6, 4, 18, 6, BLUE)  # the headline
    for y in range(9, 23, 3):
        rect(6, y, 18 if y % 2 else 15, y, DKGRAY)
    # The lens: a ring around a light-blue glass, bottom right.
    cx, cy, r_out, r_in = 19, 18, 8, 6
    for y in range(SIZE):
        for x in range(SIZE):
            d2 = (x - cx) ** 2 + (y - cy) ** 2
            if d2 <= r_in * r_in:
                px[y][x] = AQUA if (x - cx) + (y - cy) < -3 else TEAL  # glint, glass
            elif d2 <= r_out * r_out:
                px[y][x] = NAVY  # the ring
    # The handle, down to the corner.
    for i in range(6):
        for w in range(-1, 2):
            x, y = 25 + i + w, 24 + i
            if 0 <= x < SIZE and 0 <= y < SIZE:
                px[y][x] = BLACK if w else DKGRAY
    return px


def ico(px):
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(SIZE)):  # DIB rows go bottom-up
        row = px[y]
        for x in range(0, SIZE, 2):
            a = row[x] if row[x] is not None else 0
            b = row[x + 1] if row[x + 1] is not None else 0
            xor.append((a << 4) | b)
        bits = 0
        for x in range(SIZE):
            bits = (bits << 1) | (1 if row[x] is None else 0)
        mask += struct.pack(">I", bits)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0,
                         len(xor) + len(mask), 0, 0, 16, 0)
    image = header + palette + bytes(xor) + bytes(mask)
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return icondir + entry + image


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(ico(draw()))
