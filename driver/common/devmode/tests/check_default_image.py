#!/usr/bin/env python3
"""Independent check of the private document block's default image: reads the bytes with
struct, recomputes the checksum, and compares spot values taken from the block's documented
layout (not from the generated tables)."""
import struct
import sys

data = open(sys.argv[1], 'rb').read()
errors = []


def check(what, got, want):
    if got != want:
        errors.append('%s: got %r, want %r' % (what, got, want))


check('size', len(data), 11312)
words = struct.unpack_from('<2826I', data, 0)
check('checksum', struct.unpack_from('<I', data, 11304)[0], sum(words) & 0xFFFFFFFF)
check('header', struct.unpack_from('<I4sII', data, 0), (11312, b'SPLX', 1, 11312))
check('model id', data[16:32].rstrip(b'\0'), b'DQM5200')
check('language', data[32:52].rstrip(b'\0'), b'PS')
# Each font-substitution face name's number is the sum of the name's 32 bytes (the face names
# of entries 5-8 are code page 932 bytes).
for i in range(27):
    face = data[6992 + 32 * i:6992 + 32 * (i + 1)]
    check('face-name number %d' % i, struct.unpack_from('<i', data, 8752 + 4 * i)[0], sum(face))

spots = [  # (offset, struct format, value)
    (72, '<B', 1), (74, '<h', 9), (76, '<h', 2100), (78, '<h', 2970), (80, '<h', 43),
    (96, '<i', 827), (104, '<h', 357), (124, '<B', 1), (126, '<h', 100), (128, '<h', 7),
    (130, '<h', 257), (135 + 38, '<h', 256), (182 + 47 * 8 + 44, '<h', 257),
    (182 + 47 * 9 + 38, '<h', 0), (804, '<H', 1), (1836, '<H', 1), (2098, '<B', 1),
    (2101, '<B', 1), (3130, '<B', 1), (3144, '<H', 1), (3148, '<B', 1), (3162, '<B', 1),
    (3187, '<B', 0), (3188, '<B', 1), (3240, '<h', 1), (4686, '<h', 102), (4784, '<h', 101),
    (5481, '<B', 1), (5522, '<b', 1), (5539, '<B', 1), (5540, '<B', 2), (5542, '<h', 600),
    (5546, '<h', 848), (5548, '<h', 24), (6988, '<B', 95), (7856 + 5, '<B', 29),
    (8748, '<H', 9), (8752 + 4 * 1, '<i', 1059), (8752 + 4 * 2, '<i', 1385), (8752 + 4 * 9, '<i', 0),
    (8864, '<i', 1),
    (8871, '<B', 75), (9538, '<h', 2100), (9543, '<B', 128), (11290, '<B', 1),
    (11292, '<H', 1),
]
for off, fmt, want in spots:
    check('offset %d' % off, struct.unpack_from(fmt, data, off)[0], want)
check('sRGB', data[5944:5952].decode('utf-16-le'), 'sRGB')
check('face 5', data[6992 + 5 * 32:6992 + 6 * 32].rstrip(b'\0').decode('cp932'), '\uff2d\uff33 \u30b4\u30b7\u30c3\u30af')
check('printer face 1', data[7883 + 32:7883 + 64].rstrip(b'\0'), b'Courier')
for start, end in [(56, 64), (1018, 1538), (10722, 11290), (11308, 11312)]:
    check('unassigned %d-%d' % (start, end), data[start:end], bytes(end - start))

if errors:
    print('\n'.join(errors))
    sys.exit(1)
print('default image ok')
