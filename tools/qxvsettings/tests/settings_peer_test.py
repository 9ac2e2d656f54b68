#!/usr/bin/env python3
"""Settings documents written and read by qxvsettings, checked by peers that share no code with
it: Python's configparser reads every file written, and a reader of its own lays the private
block out from docdmode_fields.txt to check each key's order and value (widened by its
signedness). Round trips run over model variants compiled with qdtc, one per steering switch.

usage: settings_peer_test.py BIN_DIR FIELDS.txt KEY_LAYOUT.txt WORK_DIR
"""
import configparser
import os
import re
import shutil
import struct
import subprocess
import sys
import unittest

BIN, FIELDS, LAYOUT, WORK = sys.argv[1:5]
del sys.argv[1:5]
SETTINGS = os.path.join(BIN, 'qxvsettings')
DEVMODE = os.path.join(BIN, 'qxvdevmode')
QDTC = os.path.join(BIN, 'qdtc')
MODEL = os.path.join(BIN, 'QXVDDPRC.QDT')

SCALARS = {'int8': ('b', 1), 'uint8': ('B', 1), 'int16': ('h', 2), 'uint16': ('H', 2),
           'int32': ('i', 4), 'uint32': ('I', 4)}


def put(path, data):
    with open(path, 'wb' if isinstance(data, bytes) else 'w') as f:
        f.write(data)


def get(path, mode='rb'):
    with open(path, mode) as f:
        return f.read()


def run(*args, ok=(0,)):
    p = subprocess.run(args, capture_output=True, text=True)
    if p.returncode not in ok:
        raise AssertionError('%s: exit %d\n%s%s' % (' '.join(args), p.returncode, p.stdout, p.stderr))
    return p


def field_table():
    """key -> (offset, type) for every keyed leaf of DocDMode, records expanded by hand."""
    records, block, cur = {}, [], None
    with open(FIELDS, encoding='utf-8') as f:
        lines = f.read().splitlines()
    for line in lines:
        line = line.rstrip('\n')
        # Comments, and the named values ("=" lines) that stand below a field's row.
        if not line.strip() or line.startswith('#') or line.startswith('='):
            continue
        m = re.match(r'^\[(block|record) (\w+) (\d+)\]$', line)
        if m:
            cur = block if m.group(1) == 'block' else records.setdefault(m.group(2), [])
            continue
        cells = [c.strip() for c in line.split('|')] + ['', '', '']
        cur.append((int(cells[0]), cells[1], cells[2], cells[4].split()))
    sizes = {}

    def size(t):
        if t in SCALARS:
            return SCALARS[t][1]
        m = re.match(r'^(char|wchar|byte|pad)\[(\d+)\]$', t)
        if m:
            return int(m.group(2)) * (2 if m.group(1) == 'wchar' else 1)
        rows = records[t]
        last = rows[-1]
        return last[0] + size(last[1])

    out = {}

    def walk(rows, base, prefix, renames):
        for off, t, name, flags in rows:
            m = re.match(r'^(.*?)\s*x(\d+)$', t)
            count = int(m.group(2)) if m else 0
            t = m.group(1) if m else t
            if name == '-' or name.startswith('(') or 'nokey' in flags:
                continue
            nokey = {f.split(':', 1)[1] for f in flags if f.startswith('nokey:')}
            ren = {}
            for f in flags:
                if f.startswith('rename:'):
                    for pair in f[7:].split(','):
                        a, b = pair.split('=')
                        ren[a] = b
            for e in (range(count) if count else [None]):
                key = name.replace('%d', str(e)) if e is not None else name
                o = base + off + (e or 0) * size(t)
                if t in records:
                    sub = [r for r in records[t] if r[2] not in nokey]
                    walk(sub, o, prefix + key + '.', ren)
                else:
                    k = prefix + key
                    for a, b in renames.items():
                        if key.startswith(a):
                            k = prefix + b + key[len(a):]
                    out[k] = (o, t)
    walk(block, 0, '', {})
    return out


def layout_keys():
    rows = []
    with open(LAYOUT, encoding='utf-8') as f:
        lines = f.read().splitlines()
    for line in lines:
        if line.strip() and not line.startswith('#'):
            cells = [c.strip() for c in line.split('|')] + ['']
            rows.append((cells[0], cells[3]))
    return rows


def block_of(path):
    data = get(path)
    at = data.find(struct.pack('<I', 11312) + b'SPLX')
    assert at >= 0, 'no private block in ' + path
    return data, at


def value_of(block, offset, t):
    if t in SCALARS:
        fmt, _ = SCALARS[t]
        v = struct.unpack_from('<' + fmt, block, offset)[0]
        return struct.unpack('<i', struct.pack('<I', v & 0xFFFFFFFF))[0] if t == 'uint32' else v
    m = re.match(r'^(char|wchar)\[(\d+)\]$', t)
    n = int(m.group(2))
    if m.group(1) == 'wchar':
        raw = block[offset:offset + 2 * n].decode('utf-16-le')
    else:
        raw = block[offset:offset + n].decode('cp1252', errors='replace')
    return raw.split('\0', 1)[0]


def quoted(text):
    return '"' + text.replace('\\', '\\\\').replace('\n', '\\n').replace('\r', '\\r') \
        .replace('"', '\\"').replace("'", "\\'") + '"'


def read_ini(path):
    cp = configparser.ConfigParser(delimiters=('=',), interpolation=None, comment_prefixes=(';',),
                                   strict=True, empty_lines_in_values=False)
    cp.optionxform = str
    with open(path, encoding='utf-8-sig') as f:
        cp.read_file(f)
    return cp


def ordered_keys(path):
    """The OEMDEV keys in file order, read line by line."""
    keys, inside = [], False
    with open(path, encoding='utf-8-sig', newline='') as f:
        text = f.read()
    for line in text.split('\r\n'):
        if line.startswith('['):
            inside = line == '[OEMDEV]'
        elif inside and '=' in line:
            keys.append(line.split('=', 1)[0])
    return keys


def dump(path):
    lines = run(DEVMODE, 'dump', path).stdout.splitlines()
    return [l for l in lines if not l.startswith('# block at')]


class Peer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)
        cls.fields = field_table()
        cls.layout = layout_keys()
        cls.dm = os.path.join(WORK, 'a.dm')
        run(DEVMODE, 'default', '--model', MODEL, '-o', cls.dm)

    def path(self, name):
        return os.path.join(WORK, name)

    def check_against_block(self, ini, dm, preset):
        cp = read_ini(ini)
        data, at = block_of(dm)
        block = data[at:at + 11312]
        keys = ordered_keys(ini)
        self.assertEqual(len(keys), len(set(keys)))
        for key in keys:
            self.assertIn(key, self.fields, key)
            off, t = self.fields[key]
            raw = cp['OEMDEV'][key]
            v = value_of(block, off, t)
            if isinstance(v, int):
                if key == 'bCopyProtect':
                    continue
                self.assertEqual(raw, str(v), key)
            else:
                self.assertEqual(raw, quoted(v), key)
        # The keys come in the documented order (a subsequence of the full list).
        dropped = 'shift1' if 'ImgShiftFronSide.nInterval2' in keys else 'shift2'
        listed = [k for k, rule in self.layout if rule != dropped]
        positions = [listed.index(k) if k in listed else -1 for k in keys]
        self.assertNotIn(-1, positions)
        self.assertEqual(positions, sorted(positions))
        self.assertEqual(keys[0], 'bPassthruOff' if preset else 'nOrientation')
        self.assertNotIn('szZVUserKey', keys)
        self.assertNotIn('szZVSectionKey', keys)
        return keys

    def test_oemdev_files_read_by_configparser_and_match_the_block(self):
        for preset in (False, True):
            ini = self.path('oemdev%s.ini' % ('-preset' if preset else ''))
            run(SETTINGS, 'oemdev', 'write', '--devmode', self.dm, *(['--preset'] if preset else []), '-o', ini)
            keys = self.check_against_block(ini, self.dm, preset)
            self.assertEqual('nOutputMethod' in keys, not preset)
            out = self.path('b%d.dm' % preset)
            run(SETTINGS, 'oemdev', 'read', ini, '--devmode', self.dm, *(['--preset'] if preset else []), '-o', out)
            self.assertEqual(dump(self.dm), dump(out))

    def test_widening_of_narrow_fields(self):
        data, at = block_of(self.dm)
        data = bytearray(data)
        cases = {'ColorAdjustMFP.MatchAll.nBrightness': (b'\xff', '-1'), 'WmkInfo.wSize': (b'\xff\xff', '65535'),
                 'nAngle': (struct.pack('<h', -45), '-45'), 'bCollate': (b'\xc8', '200')}
        for key, (raw, _) in cases.items():
            off, _t = self.fields[key]
            data[at + off:at + off + len(raw)] = raw
        dm = self.path('wide.dm')
        put(dm, bytes(data))
        ini = self.path('wide.ini')
        run(SETTINGS, 'oemdev', 'write', '--devmode', dm, '-o', ini)
        cp = read_ini(ini)
        for key, (_, text) in cases.items():
            self.assertEqual(cp['OEMDEV'][key], text, key)

    def test_file_written_by_hand_is_read(self):
        text = ('[OEMDEV]\r\nnCopies = 3\r\nnAngle=-45\r\nbCollate=200\r\nWmkInfo.szWmkStr="Caf\u00e9 \\"draft\\""\r\n'
                'nOutPaperSize=356\r\nsizPaper.cx=1000\r\n; a comment\r\nunknownKey=1\r\n')
        ini = self.path('hand.ini')
        put(ini, b'\xef\xbb\xbf' + text.encode('utf-8'))
        out = self.path('hand.dm')
        run(SETTINGS, 'oemdev', 'read', ini, '--devmode', self.dm, '-o', out)
        d = dict(l.split('=', 1) for l in dump(out) if '=' in l)
        self.assertEqual(d['nCopies'], '3')
        self.assertEqual(d['nAngle'], '-45')
        self.assertEqual(d['bCollate'], '200')
        self.assertEqual(d['WmkInfo_szWmkStr'], 'Caf\u00e9 "draft"')
        self.assertEqual(d['sizOutPaper_cx'], '1000')
        # Without the copies flag the count stays.
        out2 = self.path('hand2.dm')
        run(SETTINGS, 'oemdev', 'read', ini, '--devmode', self.dm, '--flags', '0,2', '-o', out2)
        d2 = dict(l.split('=', 1) for l in dump(out2) if '=' in l)
        d0 = dict(l.split('=', 1) for l in dump(self.dm) if '=' in l)
        self.assertEqual(d2['nCopies'], d0['nCopies'])

    def test_values_beyond_their_fields_fail_their_key(self):
        cp = configparser.ConfigParser(interpolation=None)
        cp.optionxform = str
        cp['OEMDEV'] = {'nAngle': '-30', 'nCopies': '-5', 'bCollate': '300', 'nPaperSize': '99999999999',
                        'nOrientation': '2'}
        ini = self.path('beyond.ini')
        with open(ini, 'w', encoding='utf-8') as f:
            cp.write(f)
        out = self.path('beyond.dm')
        p = run(SETTINGS, 'oemdev', 'read', ini, '--devmode', self.dm, '-o', out, ok=(3,))
        self.assertIn('[OEMDEV] nPaperSize=99999999999: out of range (-32768 to 32767) (and 2 more)', p.stderr)
        d = dict(l.split('=', 1) for l in dump(out) if '=' in l)
        d0 = dict(l.split('=', 1) for l in dump(self.dm) if '=' in l)
        for kept in ('nCopies', 'bCollate', 'nPaperSize'):
            self.assertEqual(d[kept], d0[kept], kept)
        self.assertEqual((d['nAngle'], d['nOrientation']), ('-30', '2'))

    def test_record_file_every_section_and_rewrite(self):
        full = self.path('full.ini')
        run(SETTINGS, 'record', 'write', '--devmode', self.dm, '--name', 'Weekly', '-o', full)
        cp = read_ini(full)
        self.assertEqual(cp.sections(), ['DriverInfo', 'EasySetName', 'OEMDEV', 'ExcelJobCtrl', 'Overlay',
                                         'Watermark_Private', 'Watermark_Public', 'Watermark_Order',
                                         'DeviceOption', 'SourceTraySetting', 'AcquistionSetting',
                                         'InitialSetting', 'Lumidex', 'CustomPaper'])
        self.assertEqual(cp['EasySetName']['name'], '"Weekly"')
        self.assertEqual(cp['Overlay']['FormListNum'], '0')
        self.assertEqual(cp['AcquistionSetting']['VexlinkDrvUserPass'], '""')
        out = self.path('c.dm')
        p = run(SETTINGS, 'record', 'read', full, '--devmode', self.dm, '-o', out)
        lines = p.stdout.splitlines()
        self.assertEqual(len(lines), 14)
        # The record holds no inter-sheet list, so the file holds none of their sections.
        self.assertEqual([l for l in lines if not l.endswith(': ok')], ['InterSheet: absent'], p.stdout)
        self.assertEqual(dump(self.dm), dump(out))
        again = self.path('full2.ini')
        run(SETTINGS, 'doc', full, '--rewrite', again)
        self.assertEqual(get(full), get(again))
        self.assertEqual(run(SETTINGS, 'doc', full, '--get', 'DriverInfo', 'versionnum').stdout, '1\n')

    def test_hostile_files(self):
        cases = {
            'bom-only': b'\xef\xbb\xbf',
            'empty': b'',
            'huge-count': b'[InterSheet1]\r\nISPerPageNum=2147483647\r\n[Watermark_Public]\r\nWMInfoCnt=99999999\r\n',
            'odd-hex': b'[AcquistionSetting]\r\nVexlinkDrvUserPass="ABC"\r\n',
            'long-value': b'[OEMDEV]\r\nszChapterPage="' + b'x' * 1024 + b'"\r\n',
            'not-utf8': b'[OEMDEV]\r\nnCopies=\xff\xfe\r\n',
            'cut': b'[OEMDEV]\r\nnCopies=3\r\nnDupl',
            'nul': b'[OEMDEV]\r\nnCopies=3\x00\r\n',
        }
        refused = {'bom-only': 'the file is empty', 'empty': 'the file is empty',
                   'not-utf8': 'line 2 is not UTF-8 text', 'cut': 'ends inside line 3 (section [OEMDEV])',
                   'nul': 'line 2 (section [OEMDEV]) holds a NUL'}
        for name, body in cases.items():
            with self.subTest(name):
                ini = self.path(name + '.ini')
                put(ini, body)
                out = self.path(name + '.dm')
                p = run(SETTINGS, 'record', 'read', ini, '--devmode', self.dm, '-o', out, ok=(0, 1, 3))
                if name in refused:
                    self.assertEqual(p.returncode, 1)
                    self.assertIn('cannot read', p.stderr)
                    self.assertIn(refused[name], p.stderr)
                    self.assertFalse(os.path.exists(out))
                elif name in ('huge-count', 'odd-hex'):
                    self.assertEqual(p.returncode, 3)
                    self.assertIn('error 13', p.stdout)
                else:
                    self.assertIn(p.returncode, (0, 3))

    def variant(self, switch, value):
        src = self.path('model.src')
        if not os.path.exists(src):
            put(src, run(QDTC, 'dump', MODEL).stdout)
        text = get(src, 'r')
        # Only the switch of section "FeatureSetting" (display strings share some names).
        start = text.index('section FeatureSetting ')
        end = text.find('\nsection ', start + 1)
        end = len(text) if end < 0 else end
        body, n = re.subn(r'(?m)^%s(\s+)"[^"]*"' % re.escape(switch),
                          lambda m: switch + m.group(1) + '"%s"' % value, text[start:end], count=1)
        new = text[:start] + body + text[end:]
        self.assertEqual(n, 1, switch)
        vsrc = self.path('model-%s.src' % switch)
        put(vsrc, new)
        out = self.path('model-%s.QDT' % switch)
        run(QDTC, 'compile', vsrc, '-o', out)
        return out

    def test_round_trips_per_steering_switch(self):
        variants = [(None, None, None), ('ImageShiftType', 'TYPE1', 'ImgShiftBackSide.byHShift'),
                    ('Dlg_ColorAdjust', 'Enable', None), ('CopyProtect', 'Enable', None),
                    ('MediaTypeDetail', 'Disable', None), ('PaperSourceTraySetting', 'Disable', None)]
        for switch, value, expected in variants:
            model = MODEL if switch is None else self.variant(switch, value)
            for preset in (False, True):
                with self.subTest(switch=switch, preset=preset):
                    flag = ['--preset'] if preset else []
                    ini = self.path('v-%s-%d.ini' % (switch, preset))
                    run(SETTINGS, 'oemdev', 'write', '--devmode', self.dm, '--model', model, *flag, '-o', ini)
                    keys = self.check_against_block(ini, self.dm, preset)
                    shift2 = 'ImgShiftFronSide.nInterval2' in keys
                    self.assertEqual(shift2, switch != 'ImageShiftType')
                    self.assertEqual('ColorAdjustMFP.EachEtcType2.Match.nType' in keys, switch != 'Dlg_ColorAdjust')
                    if expected:
                        self.assertIn(expected, keys)
                    out = self.path('v-%s-%d.dm' % (switch, preset))
                    run(SETTINGS, 'oemdev', 'read', ini, '--devmode', self.dm, '--model', model, *flag, '-o', out)
                    self.assertEqual(dump(self.dm), dump(out))


if __name__ == '__main__':
    unittest.main(verbosity=1)
