#!/usr/bin/env python3
"""Reads the watermark records a printer of the shipped model keeps with struct alone, from the
449-byte layout (key, title, text, font, style, size, colour, angle, two positions, frame and
three switches), not with the driver's readers: the user's own watermark imported from a
settings document comes back from the per-user value "WaterMark1", and the built-in "WM_004"
from the printer's "WaterMark4", field by field.

usage: watermark_records_test.py BIN_DIR WORK_DIR
"""
import os
import re
import shutil
import struct
import sys
from pagescript import check, run, registry_values, verdict

PRINTER = 'WM Printer'
RECORD = struct.Struct('<32s64s258s64shHihiiiiHBBB')


def text(raw, wide):
    if wide:
        return raw.decode('utf-16-le').split('\0', 1)[0]
    return raw.split(b'\0', 1)[0].decode('ascii')


def record(data):
    check(len(data) == RECORD.size == 449, 'a record is 449 bytes, not %d' % len(data))
    f = RECORD.unpack(data[:RECORD.size])
    return {'key': text(f[0], False), 'title': text(f[1], True), 'text': text(f[2], True),
            'font': text(f[3], True), 'style': f[4], 'size': f[5], 'colour': f[6], 'angle': f[7],
            'x': f[8], 'y': f[9], 'strx': f[10], 'stry': f[11], 'frame': f[12], 'background': f[13],
            'first': f[14], 'multi': f[15]}


def main():
    bin_dir, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = dict(os.environ, QXV_ROOT=work)
    drv = os.path.join(work, 'driver')
    os.makedirs(drv)
    for f in ('QXVPSUIP.so', 'QXVPSUIP.QDT', 'QXVUIPRC.so', 'QXVLIBWS.so', 'QXVUIRES.so', 'QXVDDPRC.QDT'):
        shutil.copy(os.path.join(bin_dir, f), drv)
    run([os.path.join(bin_dir, 'qxvadmin'), 'add-printer', PRINTER, '--driver-dir', drv, '--config-file',
         'QXVPSUIP.so', '--file', os.path.join(work, 'port.prn')], env)
    settings = os.path.join(bin_dir, 'qxvsettings')
    exported = os.path.join(work, 'exported.ini')
    run([settings, 'init', '--printer', PRINTER], env)
    run([settings, 'export', '--printer', PRINTER, exported], env)

    with open(exported, encoding='utf-8-sig') as f:
        doc = f.read()
    own = '\n'.join(['[Watermark_Private]', 'WMInfoCnt=1', 'WMInfo1.szKey=""', 'WMInfo1.szWmkTitle="MINE"',
                     'WMInfo1.szWmkStr="Hello there"', 'WMInfo1.szFontName="Times New Roman"', 'WMInfo1.nStyle=3',
                     'WMInfo1.wSize=60', 'WMInfo1.crColor=1193046', 'WMInfo1.nAngle=-30', 'WMInfo1.ptWmkPos.x=10',
                     'WMInfo1.ptWmkPos.y=-20', 'WMInfo1.ptStrPOS.x=3', 'WMInfo1.ptStrPOS.y=4', 'WMInfo1.wFrame=2',
                     'WMInfo1.bBkGrnd=1', 'WMInfo1.bFstPg=1', 'WMInfo1.bMultiStamp=1', ''])
    doc, n = re.subn(r'\[Watermark_Private\]\nWMInfoCnt=0\n', own + '\n', doc)
    check(n == 1, 'the exported document has an empty user watermark section')
    imported = os.path.join(work, 'imported.ini')
    with open(imported, 'w', encoding='utf-8') as f:
        f.write(doc)
    out = run([settings, 'import', '--printer', PRINTER, imported], env)
    check(out.startswith('0 '), 'import: ' + out)

    registry = os.path.join(work, 'registry.txt')
    run([os.path.join(bin_dir, 'qxvadmin'), 'export', registry], env)
    with open(registry, encoding='utf-8-sig') as f:
        export = f.read()
    user = registry_values(export, '\\Software\\TERVANE\\driver\\' + PRINTER)
    check('WaterMark1' in user, 'the per-user value WaterMark1 (values: %s)' % sorted(user))
    if 'WaterMark1' in user:
        r = record(user['WaterMark1'])
        expected = {'key': '', 'title': 'MINE', 'text': 'Hello there', 'font': 'Times New Roman', 'style': 3,
                    'size': 60, 'colour': 0x123456, 'angle': -30, 'x': 10, 'y': -20, 'strx': 3, 'stry': 4,
                    'frame': 2, 'background': 1, 'first': 1, 'multi': 1}
        for k, v in expected.items():
            check(r[k] == v, 'user watermark %s: %r, not %r' % (k, r[k], v))

    data = run([os.path.join(bin_dir, 'qxvadmin'), 'get-data', PRINTER, 'WaterMark4'], env)
    m = re.match(r'REG_BINARY ((?:[0-9a-fA-F]{2} ?)+)', data.strip())
    check(m is not None, 'the printer value WaterMark4: ' + data[:80])
    if m:
        r = record(bytes(int(h, 16) for h in m.group(1).split()))
        expected = {'key': 'WM_004', 'title': 'DO NOT COPY', 'text': 'Do Not Copy', 'font': 'Arial', 'style': 3,
                    'size': 48, 'colour': 0xFF, 'angle': -45, 'x': 50, 'y': -50, 'frame': 3, 'background': 1,
                    'first': 0, 'multi': 0}
        for k, v in expected.items():
            check(r[k] == v, 'built-in WM_004 %s: %r, not %r' % (k, r[k], v))

    return verdict()


if __name__ == '__main__':
    sys.exit(main())
