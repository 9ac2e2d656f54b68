#!/usr/bin/env python3
"""Writes a printer's colour-configuration status answer (75,316 bytes, little-endian) as the
device library hands it over, for the colour-list tests.

usage: colour_status.py OUT CONFIGS OTHERS [TONES]
  CONFIGS  the count written for the colour configurations (the block holds 8)
  OTHERS   the count written for the RGB source, device-link and destination profiles (50 each)
  TONES    the count written for the tone curves (default OTHERS; the block holds 50)
Each block is filled as far as it has room; the names say what they are and where they stand.
"""
import struct
import sys

SIZE = 75316


def wide(text, chars):
    data = text.encode('utf-16-le')[:(chars - 1) * 2]
    return data + b'\0' * (chars * 2 - len(data))


def main():
    out, configs, others = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    tones = int(sys.argv[4]) if len(sys.argv) > 4 else others
    b = bytearray(SIZE)

    def put(offset, data):
        b[offset:offset + len(data)] = data

    put(0, struct.pack('<i', configs))
    for j in range(min(configs, 8)):
        # A long name: the list keeps 30 characters of it.
        put(4 + 260 * j, struct.pack('<i', 10 + j) + wide('Configuration %02d with a long name' % j, 128))
    put(2084, struct.pack('<i', tones))
    for j in range(min(tones, 50)):
        put(2088 + 1028 * j, struct.pack('<i', 200 + j) + wide('Tone curve %02d' % j, 512))
    for count_at, names_at, label in ((53488, 53492, 'RGB source'), (59892, 59896, 'Device link'),
                                      (66296, 66300, 'Destination')):
        put(count_at, struct.pack('<i', others))
        for j in range(min(others, 50)):
            put(names_at + 128 * j, wide('%s %02d' % (label, j), 64))
    put(72700, wide('Tone curve 01', 512))
    put(73724, struct.pack('<ii', 2, 2))  # destination method, replace-colour mode
    put(73732, wide('RGB source 03', 128))
    put(73988, struct.pack('<iiii', 3, 4, 5, 2))  # images, text, graphics, RGB conversion
    put(74004, wide('Destination 02', 128))
    put(74260, wide('Configuration 01 with a long name', 128))
    put(74516, wide('Link for images', 128))
    put(74772, wide('Link for text', 128))
    put(75028, wide('Link for graphics', 128))
    put(75284, struct.pack('<8i', 1, -2, 3, -2, 5, 6, -2, 8))
    assert len(b) == SIZE
    with open(out, 'wb') as f:
        f.write(bytes(b))


if __name__ == '__main__':
    main()
