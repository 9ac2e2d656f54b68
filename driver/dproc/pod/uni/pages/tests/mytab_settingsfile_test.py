#!/usr/bin/env python3
"""The My Tab sections of a printer's settings file, read and written by independent readers: the
exported file with configparser, the stored "MyTabData" and "MyTabInfo" values and the DevOption
management bytes with struct. A file the export wrote comes back as it was; a file from another
writer (bytes other than 0 and 1, leaders the model does not offer, far more leaders than it
offers) is held to what the model can show.

usage: mytab_settingsfile_test.py BIN_DIR WORK_DIR
"""
import configparser
import os
import re
import shutil
import struct
import subprocess
import sys
from pagescript import check, run, registry_values, verdict

PRINTER = 'MyTab Settings Printer'
MANAGEMENT_OFFSET = 6132  # MT_MngOpen, MT_MngShare, MT_MngEdit, MT_MngGuide


def read_ini(path):
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    with open(path, encoding='utf-8-sig') as f:
        parser.read_string(f.read())
    return parser


def int32s(data):
    check(len(data) % 4 == 0, 'a stored arrangement of whole int32 values, not %d bytes' % len(data))
    return list(struct.unpack('<%di' % (len(data) // 4), data[:len(data) // 4 * 4]))


class Printer:
    def __init__(self, bin_dir, work):
        self.bin_dir, self.work = bin_dir, work
        self.env = dict(os.environ, QXV_ROOT=work)
        drv = os.path.join(work, 'driver')
        os.makedirs(drv)
        for f in ('QXVPSUIP.so', 'QXVPSUIP.QDT', 'QXVUIPRC.so', 'QXVLIBWS.so', 'QXVUIRES.so', 'QXVDDPRC.QDT'):
            shutil.copy(os.path.join(bin_dir, f), drv)
        run([self.tool('qxvadmin'), 'add-printer', PRINTER, '--driver-dir', drv, '--config-file', 'QXVPSUIP.so',
             '--file', os.path.join(work, 'port.prn')], self.env)
        run([self.tool('qxvsettings'), 'init', '--printer', PRINTER], self.env)

    def tool(self, name):
        return os.path.join(self.bin_dir, name)

    def export(self, name):
        path = os.path.join(self.work, name)
        out = run([self.tool('qxvsettings'), 'export', '--printer', PRINTER, path], self.env)
        check(out.startswith('0 '), 'export: ' + out)
        return path

    def import_text(self, name, text):
        path = os.path.join(self.work, name)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        out = run([self.tool('qxvsettings'), 'import', '--printer', PRINTER, path], self.env)
        check(out.startswith('0 '), 'import %s: %s' % (name, out))

    def user_values(self):
        registry = os.path.join(self.work, 'registry.txt')
        run([self.tool('qxvadmin'), 'export', registry], self.env)
        with open(registry, encoding='utf-8-sig') as f:
            return registry_values(f.read(), '\\Software\\TERVANE\\driver\\' + PRINTER)

    def printer_value(self, name):
        out = subprocess.run([self.tool('qxvadmin'), 'get-data', PRINTER, name], env=self.env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True).stdout
        m = re.match(r'REG_BINARY ((?:[0-9a-fA-F]{2} ?)+)', out.strip())
        return bytes(int(h, 16) for h in m.group(1).split()) if m else None

    def management(self):
        dev = self.printer_value('DevOption')
        check(dev is not None and len(dev) > MANAGEMENT_OFFSET + 3, 'the printer keeps a DevOption')
        return tuple(dev[MANAGEMENT_OFFSET:MANAGEMENT_OFFSET + 4]) if dev else None


def with_sections(doc, management, arrangement):
    """The exported document with its My Tab sections replaced by the given lines."""
    doc = re.sub(r'\[MyTab_Management\][^\[]*', '', doc)
    doc = re.sub(r'\[MyTab_Arrangement\][^\[]*', '', doc)
    return doc.rstrip('\n') + '\n[MyTab_Management]\n' + ''.join(l + '\n' for l in management) + \
        '[MyTab_Arrangement]\n' + ''.join(l + '\n' for l in arrangement)


def main():
    bin_dir, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    p = Printer(bin_dir, work)

    # A fresh printer: the default management bytes and no stored arrangement.
    first = read_ini(p.export('first.ini'))
    check(first.has_section('MyTab_Management'), 'the export has a MyTab_Management section')
    if first.has_section('MyTab_Management'):
        m = first['MyTab_Management']
        got = {k: m.get(k) for k in ('Type', 'MT_MngOpen', 'MT_MngShare', 'MT_MngEdit', 'MT_MngGuide')}
        check(got == {'Type': '2', 'MT_MngOpen': '1', 'MT_MngShare': '0', 'MT_MngEdit': '1', 'MT_MngGuide': '1'},
              'first export management: %r' % got)
    check(first.get('MyTab_Arrangement', 'Is_MyTab_Arrangement', fallback=None) == '0',
          'no arrangement stored yet')
    with open(os.path.join(work, 'first.ini'), encoding='utf-8-sig') as f:
        doc = f.read()

    # An arrangement written by hand comes back as the user's MyTabData and in the next export.
    p.import_text('hand.ini', with_sections(doc, ['Type=2', 'MT_MngOpen=1', 'MT_MngShare=0', 'MT_MngEdit=1',
                                                  'MT_MngGuide=0'],
                                            ['Is_MyTab_Arrangement=1', 'MyTab_Left01=1063', 'MyTab_Left02=1036',
                                             'MyTab_Right01=1026']))
    user = p.user_values()
    check('MyTabData' in user, 'the user keeps MyTabData (values: %s)' % sorted(user))
    if 'MyTabData' in user:
        check(int32s(user['MyTabData']) == [1063, 1036, -1, 1026, 0], 'MyTabData %r' % int32s(user['MyTabData']))
    check(user.get('MyTabInfo') == struct.pack('<i', 1), 'guide off: MyTabInfo 1, not %r' % user.get('MyTabInfo'))
    check(p.management() == (1, 0, 1, 0), 'management bytes after import: %r' % (p.management(),))
    second = read_ini(p.export('second.ini'))
    arr = second['MyTab_Arrangement'] if second.has_section('MyTab_Arrangement') else {}
    got = {k: arr.get(k) for k in ('Is_MyTab_Arrangement', 'MyTab_Left01', 'MyTab_Left02', 'MyTab_Left03',
                                   'MyTab_Right01', 'MyTab_Right02')}
    check(got == {'Is_MyTab_Arrangement': '1', 'MyTab_Left01': '1063', 'MyTab_Left02': '1036', 'MyTab_Left03': None,
                  'MyTab_Right01': '1026', 'MyTab_Right02': None}, 'second export arrangement: %r' % got)

    # An empty left column: right keys only, read back as -1, right, 0.
    p.import_text('right.ini', with_sections(doc, ['MT_MngShare=0'],
                                             ['Is_MyTab_Arrangement=1', 'MyTab_Right01=1064', 'MyTab_Right02=1026']))
    user = p.user_values()
    check(int32s(user.get('MyTabData', b'')) == [-1, 1064, 1026, 0], 'right column only: %r' %
          int32s(user.get('MyTabData', b'')))
    check(p.management() == (1, 0, 1, 0), 'settings missing from the file stay: %r' % (p.management(),))

    # Another writer's file: bytes out of range, unknown leaders, far too many leaders; shared.
    lefts = ['MyTab_Left%02d=%d' % (i + 1, 4242 if i % 2 else 1063) for i in range(99)]
    p.import_text('wild.ini', with_sections(doc, ['Type=7', 'MT_MngOpen=5', 'MT_MngShare=255', 'MT_MngEdit=-3',
                                                  'MT_MngGuide=2'],
                                            ['Is_MyTab_Arrangement=1'] + lefts + ['MyTab_Right01=1026',
                                                                                  'MyTab_Right02=777']))
    check(p.management() == (1, 1, 1, 1), 'bytes held to 0 or 1: %r' % (p.management(),))
    shared = p.printer_value('MyTabData')
    check(shared is not None, 'shared: the printer keeps MyTabData')
    if shared is not None:
        values = int32s(shared)
        check(values[-1] == 0 and values.count(-1) == 1, 'the shared arrangement ends -1 .. 0: %r' % values[-8:])
        check(4242 not in values and 777 not in values, 'leaders the model does not offer are dropped')
        check(values == [1063, -1, 1026, 0], 'the shared arrangement: %r' % values)
    third = read_ini(p.export('third.ini'))
    check(third.get('MyTab_Arrangement', 'MyTab_Right01', fallback=None) == '1026',
          'a shared arrangement is exported from the printer')
    check(third.get('MyTab_Management', 'MT_MngShare', fallback=None) == '1', 'sharing exported')

    # The management dialog on the printer sheet: forbidding edits disables the guide, OK stores
    # the four bytes, Cancel stores nothing.
    script = os.path.join(work, 'manage.txt')
    with open(script, 'w') as f:
        f.write('dialog 861\n  state 865\n  click 863\n  click 864\n  state 865\n  click 862\n  state 863\n'
                '  click 862\n  ok\n')
    out = run([p.tool('qxvui'), 'dialog', '--printer', PRINTER, '--id', '861', '--script', script, '--png',
               os.path.join(work, 'manage')], p.env)
    lines = [l for l in out.splitlines() if l.startswith('control 865') or l.startswith('control 863')]
    check(len(lines) == 3 and 'disabled' in lines[0] and 'disabled' in lines[1] and 'disabled' in lines[2],
          'the guide follows sharing and editing, sharing follows the offer: %r' % lines)
    check('result IDOK' in out, 'management dialog OK: ' + out)
    check('MT_MngShare: 1 -> 0' in out and 'MT_MngEdit: 1 -> 0' in out, 'management bytes stored: ' + out)
    with open(script, 'w') as f:
        f.write('dialog 861\n  click 862\n  cancel\n')
    out = run([p.tool('qxvui'), 'dialog', '--printer', PRINTER, '--id', '861', '--script', script], p.env)
    check('result IDCANCEL' in out and 'MT_Mng' not in out, 'Cancel stores nothing: ' + out)

    return verdict()


if __name__ == '__main__':
    sys.exit(main())
