#!/usr/bin/env python3
"""Writes the busy window's animation: a sheet that travels from a computer to a printer, as an
uncompressed RIFF AVI (one video stream of bottom-up 24-bit frames, 100 ms a frame) that the
animation control plays. The background is the dialog face colour, so the animation looks the
same drawn plain or transparent.

usage: busyanimation.py OUT.avi
"""
import struct
import sys

WIDTH, HEIGHT, FRAMES, MICROS = 96, 40, 16, 100000
FACE = (240, 240, 240)
DARK = (64, 64, 64)
GREY = (160, 160, 160)
SCREEN = (40, 110, 200)
WHITE = (255, 255, 255)
INK = (40, 90, 170)


def frame(n):
    px = [[FACE] * WIDTH for _ in range(HEIGHT)]

    def box(x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(HEIGHT, y1)):
            for x in range(max(0, x0), min(WIDTH, x1)):
                px[y][x] = colour

    # The computer on the left: a monitor on its stand.
    box(2, 6, 22, 22, DARK)
    box(4, 8, 20, 20, SCREEN)
    box(10, 22, 14, 26, DARK)
    box(6, 26, 18, 28, DARK)
    # The printer on the right, with its paper slot.
    box(72, 12, 94, 32, GREY)
    box(72, 12, 94, 13, DARK)
    box(76, 16, 90, 18, DARK)
    box(74, 32, 92, 34, DARK)
    # The sheet on its way: from beside the computer into the printer's slot.
    x = 22 + (76 - 22) * n // (FRAMES - 1)
    y = 14 - (4 if 3 < n < FRAMES - 4 else 0)
    box(x, y, x + 12, y + 16, DARK)
    box(x + 1, y + 1, x + 11, y + 15, WHITE)
    for line in range(3):
        box(x + 3, y + 4 + 3 * line, x + 9, y + 5 + 3 * line, INK)
    # Bottom-up rows of BGR pixels, each padded to four bytes.
    stride = (WIDTH * 3 + 3) // 4 * 4
    out = bytearray()
    for row in reversed(px):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        out += line + bytes(stride - len(line))
    return bytes(out)


def chunk(fourcc, body):
    return fourcc + struct.pack('<I', len(body)) + body + (b'\0' if len(body) % 2 else b'')


def riff_list(kind, body):
    return chunk(b'LIST', kind + body)


def avi(frames):
    size = len(frames[0])
    avih = struct.pack('<14I', MICROS, size * 10, 0, 0x10, len(frames), 0, 1, size, WIDTH, HEIGHT, 0, 0, 0, 0)
    strh = struct.pack('<4s4sIHHIIIIIIIIhhhh', b'vids', b'DIB ', 0, 0, 0, 0, MICROS, 1000000, 0, len(frames),
                       size, 0xFFFFFFFF, 0, 0, 0, WIDTH, HEIGHT)
    strf = struct.pack('<IiiHHIIiiII', 40, WIDTH, HEIGHT, 1, 24, 0, size, 0, 0, 0, 0)
    hdrl = riff_list(b'hdrl', chunk(b'avih', avih) + riff_list(b'strl', chunk(b'strh', strh) + chunk(b'strf', strf)))
    movi_body = b''
    index = b''
    for f in frames:
        index += struct.pack('<4sIII', b'00db', 0x10, 4 + len(movi_body), len(f))
        movi_body += chunk(b'00db', f)
    movi = riff_list(b'movi', movi_body)
    return chunk(b'RIFF', b'AVI ' + hdrl + movi + chunk(b'idx1', index))


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    with open(argv[1], 'wb') as f:
        f.write(avi([frame(n) for n in range(FRAMES)]))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
