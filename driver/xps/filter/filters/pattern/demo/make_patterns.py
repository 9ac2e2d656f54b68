#!/usr/bin/env python3
"""Writes a sample package for the pattern filter: pages filled with tiled image brushes over PNG
and TIFF images of several pixel formats (a small PNG and TIFF writer of its own), one brush in a
resource dictionary that two pages share.

usage: make_patterns.py OUT.xps"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))
import xpsfixture as fx  # noqa: E402


def png(width, height, color_type, depth, rows, palette=None, trns=None):
    """rows: the raw scanlines (without filter bytes)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, 0))
    if palette:
        out += chunk(b"PLTE", palette)
    if trns:
        out += chunk(b"tRNS", trns)
    out += chunk(b"IDAT", zlib.compress(b"".join(b"\x00" + r for r in rows)))
    return out + chunk(b"IEND", b"")


def checker_rgba(n=8):
    return png(n, n, 6, 8, [b"".join(b"\xC0\x20\x20\xFF" if (x + y) % 2 else b"\x00\x00\x00\x00" for x in range(n)) for y in range(n)])


def checker_1bit(n=8):
    rows = [bytes([0xAA if y % 2 else 0x55]) for y in range(n)]
    return png(n, n, 3, 1, rows, palette=b"\x20\x20\xC0\xFF\xFF\xFF")


def checker_rgb(n=8):
    return png(n, n, 2, 8, [b"".join(b"\x20\xA0\x20" if (x + y) % 2 else b"\xFF\xFF\xFF" for x in range(n)) for y in range(n)])


def tiff(width, height, samples, bits, photometric, data, extra=None, big_endian=False):
    """An uncompressed single-strip TIFF."""
    e = ">" if big_endian else "<"
    entries = [(256, 3, 1, width), (257, 3, 1, height)]
    bps_offset = None
    if samples == 1:
        entries.append((258, 3, 1, bits))
    else:
        bps_offset = True
        entries.append((258, 3, samples, 0))  # offset filled below
    entries += [(259, 3, 1, 1), (262, 3, 1, photometric), (273, 4, 1, 0), (277, 3, 1, samples),
                (278, 3, 1, height), (279, 4, 1, len(data))]
    if extra is not None:
        entries.append((338, 3, 1, extra))
    entries.sort()
    ifd_size = 2 + 12 * len(entries) + 4
    bps_at = 8 + ifd_size
    data_at = bps_at + (2 * samples if bps_offset else 0)
    out = (b"MM" if big_endian else b"II") + struct.pack(e + "HI", 42, 8) + struct.pack(e + "H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 258 and bps_offset:
            value = bps_at
        if tag == 273:
            value = data_at
        if kind == 3 and count == 1:
            out += struct.pack(e + "HHIHH", tag, kind, count, value, 0)
        else:
            out += struct.pack(e + "HHII", tag, kind, count, value)
    out += struct.pack(e + "I", 0)
    if bps_offset:
        out += struct.pack(e + "H" * samples, *([bits] * samples))
    return out + data


def tiff_rgba(n=8, big_endian=False):
    data = b"".join(b"\x20\x20\xC0\xFF" if (x + y) % 2 else b"\xFF\xFF\xFF\x00" for y in range(n) for x in range(n))
    return tiff(n, n, 4, 8, 2, data, extra=2, big_endian=big_endian)


def tiff_1bit(n=8):
    return tiff(n, n, 1, 1, 1, bytes([0xAA if y % 2 else 0x55 for y in range(n)]))


IMAGES = {
    "/Resources/Images/rgba.png": ("image/png", checker_rgba),
    "/Resources/Images/mono.png": ("image/png", checker_1bit),
    "/Resources/Images/rgb.png": ("image/png", checker_rgb),
    "/Resources/Images/rgba.tif": ("image/tiff", tiff_rgba),
    "/Resources/Images/mono.tif": ("image/tiff", tiff_1bit),
}
SHARED = "/Resources/patterns.dict"


def brush(image, viewport="0,0,96,96", tile="Tile", key=None):
    k = f' x:Key="{key}"' if key else ""
    return (f'<ImageBrush{k} ImageSource="{image}" Viewbox="0,0,8,8" ViewboxUnits="Absolute" TileMode="{tile}" '
            f'Viewport="{viewport}" ViewportUnits="Absolute"/>')


def box(x, y, fill):
    return (f'<Path Data="M {x},{y} L {x + 300},{y} {x + 300},{y + 200} {x},{y + 200} Z"><Path.Fill>{fill}</Path.Fill></Path>')


def package():
    p = fx.Package()
    for name, (ctype, make) in IMAGES.items():
        p.add_part(name, ctype, make())
    p.add_part(SHARED, fx.T_DICT, fx.dictionary(brush("/Resources/Images/mono.png", key="Shared", viewport="0,0,48,48")))
    images = list(IMAGES)
    p.add_document()
    body = (box(40, 40, brush("/Resources/Images/rgba.png")) + box(420, 40, brush("/Resources/Images/mono.png")) +
            box(40, 300, brush("/Resources/Images/rgb.png")) + box(420, 300, brush("/Resources/Images/rgba.tif")) +
            box(40, 560, brush("/Resources/Images/mono.tif")) + box(420, 560, brush("/Resources/Images/rgba.png", tile="FlipXY")) +
            '<Path Fill="{StaticResource Shared}" Data="M 40,820 L 340,820 340,1000 40,1000 Z"/>')
    res = f'<ResourceDictionary Source="{SHARED}"/>'
    p.add_page(fx.page_markup(body, res), resources=images + [SHARED])
    p.add_page(fx.page_markup('<Path Fill="{StaticResource Shared}" Data="M 40,40 L 340,40 340,300 40,300 Z"/>', res),
               resources=images + [SHARED])
    return p


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(os.path.dirname(os.path.abspath(sys.argv[1])), exist_ok=True)
    package().write(sys.argv[1])
