#!/usr/bin/env bash
# qxvcolor against its peers: colours against transicc; an image (a BMP laid out by this script)
# converted to HD Photo and decoded again by JxrDecApp.
set -euo pipefail
bin=$1
work=$QXV_ROOT
mkdir -p "$work"
got=$("$bin/qxvcolor" color --to xdCMYKPrinter.icc --intent perceptual '#FF0000')
want=$(echo '255 0 0' | transicc -n -t0 "-i$bin/sRGB Color Space Profile.icm" "-o$bin/xdCMYKPrinter.icc" 2>/dev/null)
python3 - "$got" "$want" <<'PY'
import sys
got = [float(v) for v in sys.argv[1].split()[:5]]
want = [float(v) / 100 for v in sys.argv[2].split()]
assert got[0] == 1.0, got
assert all(abs(a - b) <= 1 / 255 for a, b in zip(got[1:], want)), (got, want)
PY
# sc#1,1,0,0 converts like #FF0000.
sc=$("$bin/qxvcolor" color --to xdCMYKPrinter.icc --intent perceptual 'sc#1,1,0,0')
python3 - "$got" "$sc" <<'PY'
import sys
a = [float(v) for v in sys.argv[1].split()[:5]]
b = [float(v) for v in sys.argv[2].split()[:5]]
assert all(abs(x - y) <= 1.5 / 255 for x, y in zip(a, b)), (a, b)
PY
# A 4 x 2 BMP (24-bit, bottom-up rows padded to 4 bytes) written here byte by byte.
python3 - "$work/photo.bmp" <<'PY'
import struct, sys
w, h = 4, 2
rows = [[(0, 0, 255), (0, 255, 0), (255, 0, 0), (255, 255, 255)], [(0, 0, 0), (128, 128, 128), (30, 20, 10), (200, 100, 50)]]
stride = (w * 3 + 3) // 4 * 4
pixels = b''
for row in reversed(rows):
    line = b''.join(bytes(p) for p in row)
    pixels += line + b'\0' * (stride - len(line))
header = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
open(sys.argv[1], 'wb').write(header + info + pixels)
PY
line=$("$bin/qxvcolor" image "$work/photo.bmp" --to xdCMYKPrinter.icc -o "$work/photo.wdp")
[ "$line" = "24bppBGR -> 32bppCMYK 4x2, profile embedded" ] || { echo "unexpected: $line"; exit 1; }
JxrDecApp -i "$work/photo.wdp" -o "$work/photo.tif" -c 17 >/dev/null
# Read back by an independent TIFF reader: the first pixel (red) has no cyan and nearly full
# magenta and yellow; white has no ink; the file holds 4 x 2 pixels of 4 samples.
want_red=$(echo '255 0 0' | transicc -n -t1 "-i$bin/sRGB Color Space Profile.icm" "-o$bin/xdCMYKPrinter.icc" 2>/dev/null)
python3 - "$work/photo.tif" "$want_red" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
e = '<' if d[:2] == b'II' else '>'
off = struct.unpack(e + 'I', d[4:8])[0]
n = struct.unpack(e + 'H', d[off:off + 2])[0]
tags = {}
for i in range(n):
    tag, typ, count, value = struct.unpack(e + 'HHII', d[off + 2 + 12 * i: off + 14 + 12 * i])
    if typ == 3 and count == 1:
        value = struct.unpack(e + 'H', d[off + 2 + 12 * i + 8: off + 2 + 12 * i + 10])[0]
    tags[tag] = (count, value)
assert tags[256][1] == 4 and tags[257][1] == 2 and tags[277][1] == 4, tags
count, strips = tags[273]
first = strips if count == 1 else struct.unpack(e + 'I', d[strips:strips + 4])[0]
px = d[first:first + 32]
red = [round(float(v) * 255 / 100) for v in sys.argv[2].split()]
assert all(abs(a - b) <= 1 for a, b in zip(px[0:4], red)), (list(px[0:4]), red)
assert sum(px[12:16]) <= 4, list(px[12:16])
PY
echo "qxvcolor: ok"
