#!/usr/bin/env python3
"""Reads the cached device paper lists of one printer from a REGEDIT4 export (as `qxvadmin
export` writes it), checks each block's size and recomputes its checksum, and prints the rows.

usage: read_paper_cache.py EXPORT-FILE PRINTER-NAME

Each block is its rows followed by a 32-bit little-endian checksum: the rows read as
little-endian 32-bit words (zero-padded), summed modulo 2**32, plus the rows' length in bytes.
"""
import re
import struct
import sys

LISTS = {
    # value names, rows, row size
    'entry': ('EntryPaperNameNum', 'EntryPaperNameList', 257, 368),
    'profile': ('PaperProfileNum', 'PaperProfileList', 501, 200),
}


def checksum(rows):
    padded = rows + b'\0' * (-len(rows) % 4)
    words = struct.unpack('<%dI' % (len(padded) // 4), padded)
    return (sum(words) + len(rows)) & 0xFFFFFFFF


def wide(data):
    text = data.decode('utf-16-le')
    return text.split('\0', 1)[0]


def values_of_key(text, printer):
    """The values of the per-user key whose last part is the printer's name."""
    lines = text.replace('\\\n', '').splitlines()
    found, inside = {}, False
    for line in lines:
        if line.startswith('['):
            inside = line.rstrip(']').split('\\')[-1] == printer and 'HKEY_LOCAL_MACHINE' not in line
            continue
        if not inside:
            continue
        m = re.match(r'"((?:[^"\\]|\\.)*)"=(.*)$', line.strip())
        if m:
            found[m.group(1)] = m.group(2)
    return found


def parse_value(raw):
    if raw.startswith('dword:'):
        return struct.pack('<I', int(raw[6:], 16))
    if raw.startswith('hex:'):
        body = raw[4:].replace(',', ' ').replace('\\', ' ').split()
        return bytes(int(b, 16) for b in body)
    raise ValueError('not a dword or binary value: ' + raw[:20])


def main():
    path, printer = sys.argv[1], sys.argv[2]
    with open(path, encoding='utf-8') as f:
        values = values_of_key(f.read(), printer)
    for kind, (num_name, list_name, row_count, row_size) in LISTS.items():
        if list_name not in values or num_name not in values:
            print('%s absent' % kind)
            continue
        (count,) = struct.unpack('<i', parse_value(values[num_name]))
        block = parse_value(values[list_name])
        rows, stored = block[:-4], struct.unpack('<I', block[-4:])[0]
        sound = len(block) == row_count * row_size + 4 and stored == checksum(rows)
        print('%s count=%d size=%d checksum=%s' % (kind, count, len(block), 'ok' if sound else 'bad'))
        for n in range(1, count + 1):
            row = rows[n * row_size:(n + 1) * row_size]
            marks, icon = struct.unpack_from('<IH', row, 40)
            if kind == 'entry':
                name = wide(row[48:304])
                (rid,) = struct.unpack_from('<h', row, 304)
                number = wide(row[306:338])
                mtype, weight, colour = struct.unpack_from('<hhh', row, 338)
                hole = row[344]
                trays = [t for t in struct.unpack_from('<11h', row, 346) if t][:10]
                print('entry %d id=%d number=%s name=%s type=%d weight=%d colour=%d hole=%d trays=%s' %
                      (n, rid, number, name, mtype, weight, colour, hole, ','.join(map(str, trays))))
            else:
                name = wide(row[48:176])
                number, paper, width, length, direction, mtype, unit, weight, colour = \
                    struct.unpack_from('<hhiihhhhh', row, 176)
                hole = row[198]
                print('profile %d number=%d name=%s paper=%d width=%d length=%d dir=%d type=%d unit=%d '
                      'weight=%d colour=%d hole=%d icon=%d' %
                      (n, number, name, paper, width, length, direction, mtype, unit, weight, colour, hole, icon))


if __name__ == '__main__':
    main()
