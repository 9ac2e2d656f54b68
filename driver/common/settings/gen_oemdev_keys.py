#!/usr/bin/env python3
"""Turns oemdev_keys.txt into the C++ rows of the "OEMDEV" key table.

usage: gen_oemdev_keys.py oemdev_keys.txt OUT.inc
"""
import sys

RULES = {'': 'kOEMDevAlways', 'preset': 'kOEMDevPresetOnly', 'settings': 'kOEMDevSettingsOnly',
         'flag0': 'kOEMDevFlag0', 'flag1': 'kOEMDevFlag1', 'flag2': 'kOEMDevFlag2',
         'selectcolor': 'kOEMDevSelectColor', 'etctype2': 'kOEMDevEtcType2',
         'shift1': 'kOEMDevShift1', 'shift2': 'kOEMDevShift2', 'copyprotect': 'kOEMDevCopyProtect'}


def main():
    src, out = sys.argv[1], sys.argv[2]
    rows, seen = [], set()
    for n, line in enumerate(open(src, encoding='utf-8'), 1):
        line = line.strip()
        if not line or line.startswith('#'):
            continue
        cells = [c.strip() for c in line.split('|')]
        key, rule = cells[0], cells[1] if len(cells) > 1 else ''
        if rule not in RULES:
            sys.exit('%s:%d: unknown rule %r' % (src, n, rule))
        if (key, rule) in seen:
            sys.exit('%s:%d: key %s listed twice' % (src, n, key))
        seen.add((key, rule))
        rows.append('{"%s", %s},' % (key, RULES[rule]))
    open(out, 'w').write('// Generated from oemdev_keys.txt.\n' + '\n'.join(rows) + '\n')


main()
