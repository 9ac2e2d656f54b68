#!/usr/bin/env python3
"""An independent writer and reader of the middle-server setting record (903,772 bytes), laid out
from its stored format with struct, for the qxvsecure end-to-end test.

  setting_records.py write OUT.bin          a record with one field of each kind and a hostile count
  setting_records.py check-load FILE.bin    checks what `qxvsecure controlinfo load -o` wrote
"""
import struct
import sys

SIZE = 903772
FIELD = 9028
FIELDS_AT = 36
TRAILER_AT = 902836


def put(buf, at, data):
    buf[at:at + len(data)] = data


def field(i):
    return FIELDS_AT + FIELD * i


def define(buf, i, kind, label, fid, display=1, inp=1):
    f = field(i)
    put(buf, f + 1, label.encode())
    put(buf, f + 321, fid.encode())
    buf[f + 353] = display
    buf[f + 354] = inp
    buf[f + 363] = kind


def write(path):
    buf = bytearray(SIZE)
    put(buf, 0, b'DQM5200 test server')
    struct.pack_into('<h', buf, 32, 12)  # twelve fields: ten are kept
    put(buf, TRAILER_AT, b'closing text')
    define(buf, 0, 1, 'Name', 'F-NAME')
    put(buf, field(0) + 364, b'hello')
    define(buf, 1, 2, 'Copies', 'F-NUM')
    struct.pack_into('<iBB2xii', buf, field(1) + 624, -42, 1, 0, -100, 100)
    define(buf, 2, 4, 'When', 'F-DATE')
    d = field(2) + 706
    struct.pack_into('<h8s8s8s8s8s8sBB', buf, d, 2024, b'2', b'29', b'7', b'5', b'+5', b'20', 4, 0)
    define(buf, 3, 3, 'Colour', 'F-YES')
    struct.pack_into('<B32s32s', buf, field(3) + 640, 2, b'Yes', b'No')
    define(buf, 4, 6, 'Tray', 'F-LIST')
    l = field(4) + 1014
    struct.pack_into('<32sxB', buf, l, b'letter', 2)
    struct.pack_into('<32s136s', buf, l + 34, b'A4', 'A4 paper'.encode())
    struct.pack_into('<32s136s', buf, l + 34 + 168, b'LETTER', 'Letter \u00e9'.encode())
    define(buf, 5, 5, 'Notice', 'F-MSG')
    put(buf, field(5) + 758, b'Printing is logged')
    define(buf, 6, 7, 'Seven', 'F-SEVEN')
    define(buf, 7, 9, 'Code', 'F-NINE')
    put(buf, field(7) + 8411, b'code-9')
    # Two answers typed into password edits (entry style 2): a text and a number.
    define(buf, 8, 1, 'Password', 'F-PASS')
    put(buf, field(8) + 364, b's3cret-default')
    buf[field(8) + 364 + 256] = 2
    define(buf, 9, 2, 'PIN', 'F-PIN')
    struct.pack_into('<iBB2xii', buf, field(9) + 624, 4711, 2, 0, 0, 0)
    for i in range(10, 12):
        define(buf, i, 1, 'Extra %d' % i, 'F-X%d' % i)
    open(path, 'wb').write(bytes(buf))


def cstr(buf, at, size):
    return bytes(buf[at:at + size]).split(b'\0', 1)[0].decode()


def check_load(path):
    buf = open(path, 'rb').read()
    assert len(buf) == SIZE, len(buf)
    assert cstr(buf, 0, 32) == 'DQM5200 test server'
    (count,) = struct.unpack_from('<h', buf, 32)
    assert count == 12, count
    assert cstr(buf, TRAILER_AT, 32) == 'closing text'
    ids = [cstr(buf, field(i) + 321, 32) for i in range(10)]
    assert ids == ['F-NAME', 'F-NUM', 'F-DATE', 'F-YES', 'F-LIST', 'F-MSG', 'F-SEVEN', 'F-NINE', 'F-PASS', 'F-PIN'], ids
    assert cstr(buf, field(0) + 364, 256) == 'hello'
    value, style, _, lo, hi = struct.unpack_from('<iBB2xii', buf, field(1) + 624)
    assert (value, style, lo, hi) == (-42, 1, -100, 100)
    year, month, day, hour, minute, tzh, tzm, layout, _ = struct.unpack_from('<h8s8s8s8s8s8sBB', buf, field(2) + 706)
    assert year == 2024 and month.rstrip(b'\0') == b'2' and tzh.rstrip(b'\0') == b'+5' and layout == 4
    assert buf[field(3) + 640] == 1  # the value byte 2 comes back as 1
    assert cstr(buf, field(4) + 1014, 32) == 'letter' and buf[field(4) + 1014 + 33] == 2
    assert cstr(buf, field(4) + 1014 + 34 + 168 + 32, 136) == 'Letter \u00e9'
    assert all(b == 0 for b in buf[field(10):field(12)]), 'fields past the tenth are not zero'
    print('setting record ok')


if __name__ == '__main__':
    {'write': write, 'check-load': check_load}[sys.argv[1]](sys.argv[2])
