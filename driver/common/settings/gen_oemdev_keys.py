#!/usr/bin/env python3
"""Turns oemdev_keys.txt into the C++ rows of the "OEMDEV" key table: kKeyText, the keys laid
end to end, each NUL-terminated, and kKeyRows, each row the offset of its key in kKeyText, its
rule and the range of values it may hold. Offsets instead of pointers keep the table read-only data that needs no relocation when a
library is loaded.

usage: gen_oemdev_keys.py oemdev_keys.txt OUT.inc
"""
import sys

RULES = {'': 'kOEMDevAlways', 'preset': 'kOEMDevPresetOnly', 'settings': 'kOEMDevSettingsOnly',
         'flag0': 'kOEMDevFlag0', 'flag1': 'kOEMDevFlag1', 'flag2': 'kOEMDevFlag2',
         'selectcolor': 'kOEMDevSelectColor', 'etctype2': 'kOEMDevEtcType2',
         'shift1': 'kOEMDevShift1', 'shift2': 'kOEMDevShift2', 'copyprotect': 'kOEMDevCopyProtect'}


RANGES = {'': 'kOEMDevRangeOfType', 'copies': 'kOEMDevRangeCopies'}


def range_of(cell, where):
    if cell in RANGES:
        return RANGES[cell], 0, 0
    low, sep, high = cell.partition('..')
    try:
        low, high = int(low), int(high)
    except ValueError:
        sys.exit('%s: unknown range %r' % (where, cell))
    if not sep or low > high:
        sys.exit('%s: unknown range %r' % (where, cell))
    return 'kOEMDevRangeFixed', low, high


def main():
    src, out = sys.argv[1], sys.argv[2]
    rows, texts, seen, at = [], [], set(), 0
    for n, line in enumerate(open(src, encoding='utf-8'), 1):
        line = line.strip()
        if not line or line.startswith('#'):
            continue
        cells = [c.strip() for c in line.split('|')]
        key, rule = cells[0], cells[1] if len(cells) > 1 else ''
        kind, low, high = range_of(cells[2] if len(cells) > 2 else '', '%s:%d' % (src, n))
        if rule not in RULES:
            sys.exit('%s:%d: unknown rule %r' % (src, n, rule))
        if (key, rule) in seen:
            sys.exit('%s:%d: key %s listed twice' % (src, n, key))
        if '"' in key or '\\' in key:
            sys.exit('%s:%d: key %s needs escaping' % (src, n, key))
        seen.add((key, rule))
        rows.append('    {%d, %s, %s, %d, %d},  // %s' % (at, RULES[rule], kind, low, high, key))
        texts.append(key)
        at += len(key.encode()) + 1
    if at > 0xFFFF:
        sys.exit('%s: the keys outgrow a 16-bit offset' % src)
    pool = ['    "%s%s"' % (t, '\\0' if i + 1 < len(texts) else '') for i, t in enumerate(texts)]
    open(out, 'w').write('// Generated from oemdev_keys.txt.\n'
                         'const char kKeyText[%d] =\n%s;\n' % (max(at, 1), '\n'.join(pool) or '    ""') +
                         'const KeyRow kKeyRows[] = {\n' + '\n'.join(rows) + '\n};\n')


main()
