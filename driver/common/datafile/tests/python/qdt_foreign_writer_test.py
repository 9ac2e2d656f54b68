#!/usr/bin/env python3
"""Writes a device data file, a rule file and a compact file with struct alone, from the byte
layouts of the data files (not with qdtc, and laid out differently from it: strings first,
node chains before records, the last header naming no next one, noise in every reserved word),
then dumps them with `qdtc dump` and loads them with the driver's own readers (`qxvmodel`,
`qxvrules`), checking that every key, text and value comes back.

usage: qdt_foreign_writer_test.py BIN_DIR WORK_DIR
"""
import os
import struct
import subprocess
import sys

FAILURES = []


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print('FAIL:', what)


class Image:
    def __init__(self):
        self.b = bytearray()

    def at(self):
        return len(self.b)

    def put(self, data):
        off = len(self.b)
        self.b += data
        return off

    def align(self, n=4):
        while len(self.b) % n:
            self.b += b'\0'

    def u32(self, off, value):
        struct.pack_into('<I', self.b, off, value & 0xFFFFFFFF)

    def narrow(self, text):
        return self.put(text.encode('cp1252') + b'\0')

    def wide(self, text):
        return self.put(text.encode('utf-16-le') + b'\0\0')


def fixed(text, size, enc='ascii'):
    raw = text.encode(enc)
    assert len(raw) < size
    return raw + b'\0' * (size - len(raw))


# --- the device data file --------------------------------------------------------------------

KEYTEXT = {
    'MessageStr': [('Msg1', 'The paper size does not suit the tray.'), ('Msg2', 'Caf\u00e9 \u20ac \u3042')],
    'Version': [('Ver_Basic', '7')],
}
OPTIONS = {  # section: (default key, [(key, display name, value, inline text)])
    'OutputMethod': ('Secure', [('Normal', 'Print', 0, 'NORMAL'), ('Sample', 'Proof Print', 1, 'PROOF'),
                                ('Secure', 'Secure Print', 3, 'SECURE')]),
    'Lonely': ('Only', [('Only', 'The only one', 4, 'ONLY')]),
}
RANGES = {'Copies': (1, 999, 5), 'Zoom': (25, 400, 100)}
RESOLUTIONS = [('R600', '600 dpi', 600, 600, 600, 24), ('R1200', '1200 dpi', 1200, 1200, 1200, 24)]
FEATURES = [('Staple', 'Enable'), ('HolePunch', 'TYPE2')]


def write_data_file(path):
    img = Image()
    img.put(struct.pack('<II', 0x5A5A1234, 0))  # reserved head word: noise; end patched below
    order = ['MessageStr', 'OutputMethod', 'Copies', 'Version', 'Resolution', 'FeatureSetting', 'Lonely', 'Zoom']
    headers = {}
    for name in order:
        headers[name] = img.put(b'\0' * 64)
        if name in RANGES:  # the range record sits right behind the descriptor
            img.put(b'\0' * 48)
    end = img.at()
    img.u32(4, end)
    # Every header: name, reserved words with noise, the chain; the last names nothing.
    for i, name in enumerate(order):
        h = headers[name]
        img.b[h:h + 32] = fixed(name, 32)
        img.u32(h + 36, 0xA5A5A5A5)
        img.u32(h + 40, 0x11110000 + i)
        img.u32(h + 48, headers[order[i + 1]] if i + 1 < len(order) else 0)
    # Strings first.
    keys, texts = {}, {}
    for rows in KEYTEXT.values():
        for k, t in rows:
            keys[k] = img.narrow(k)
            texts[t] = img.wide(t)
    for _, rows in OPTIONS.values():
        for k, t, _, _ in rows:
            keys[k] = img.narrow(k)
            texts[t] = img.wide(t)
    for k, t, *_ in RESOLUTIONS:
        keys[k] = img.narrow(k)
        texts[t] = img.wide(t)
    img.align()

    def chain(entries):
        """Node chain for [(key, text)]; answers the node offsets."""
        nodes = [img.put(b'\0' * 16) for _ in entries]
        for n, (k, t) in zip(nodes, entries):
            img.u32(n, keys[k])
            img.u32(n + 4, 0x77777777)  # reserved: noise
            img.u32(n + 8, texts[t] if t is not None else 0)
        for a, b in zip(nodes, nodes[1:]):
            img.u32(a + 12, b)
        return nodes

    for name, rows in KEYTEXT.items():
        h = headers[name]
        nodes = chain(rows)
        img.u32(h + 32, nodes[0])
        img.u32(h + 52, len(rows))
    for name, (default, rows) in OPTIONS.items():
        h = headers[name]
        nodes = chain([(k, t) for k, t, _, _ in rows])
        # Records after their chain, each followed by 12 spare bytes.
        records = []
        for k, t, value, text in rows:
            records.append(img.put(struct.pack('<IIIi', keys[k], 0, texts[t], value) + fixed(text, 132) + b'\0' * 12))
        arr = img.put(b''.join(struct.pack('<I', r) for r in records))
        img.u32(h + 32, nodes[0])
        img.u32(h + 52, len(rows))
        img.u32(h + 56, records[[r[0] for r in rows].index(default)])
        img.u32(h + 60, arr)
    for name, (lo, hi, default) in RANGES.items():
        h = headers[name]
        img.b[h + 64:h + 112] = b'\0' * 36 + struct.pack('<iii', lo, hi, default)
    h = headers['Resolution']
    nodes = chain([(k, t) for k, t, *_ in RESOLUTIONS])
    records = [img.put(struct.pack('<IIIiiiiii', keys[k], 0, texts[t], 0, 0, x, y, third, depth))
               for k, t, x, y, third, depth in RESOLUTIONS]
    arr = img.put(b''.join(struct.pack('<I', r) for r in records))
    img.u32(h + 32, nodes[0])
    img.u32(h + 52, len(RESOLUTIONS))
    img.u32(h + 56, records[0])
    img.u32(h + 60, arr)
    h = headers['FeatureSetting']
    block = img.put(b'\0' * 12)
    first = img.put(b''.join(fixed(k, 32) + fixed(v, 32) for k, v in FEATURES))
    img.b[block:block + 12] = struct.pack('<iiI', len(FEATURES), 0, first)
    arr = img.put(struct.pack('<I', block))
    img.u32(h + 52, 1)
    img.u32(h + 60, arr)
    open(path, 'wb').write(bytes(img.b))


# --- the rule file ---------------------------------------------------------------------------

RULES = [  # kind, targets (feature, option, feature, option), conditions, tokens, actions
    (1022, ('Staple', '', 'Staple', 'StapleOFF'), [('PaperSize', 'A5', 1005), ('MediaType', 'Labels', 1012)],
     [0, 1, 1004, 1017], [(1029, 12), (1028, 0)]),
    (1023, ('HolePunch', '', 'HolePunch', 'Punch 4'), [('PaperSize', 'A6', 1006)], [0, 1017], []),
    (1024, ('DoubleSides', '', '', ''), [], [1017], [(1030, 5)]),
]


def wide_field(text, chars=32):
    raw = text.encode('utf-16-le')
    assert len(raw) < 2 * chars
    return raw + b'\0' * (2 * chars - len(raw))


def write_rule_file(path):
    conds = [c for r in RULES for c in r[2]]
    toks = [t for r in RULES for t in r[3]]
    acts = [a for r in RULES for a in r[4]]
    # Arrays in another order than the header lists them: actions, tokens, conditions, rules.
    at = 240
    act_at = at
    at += 8 * len(acts)
    tok_at = at
    at += 4 * len(toks)
    cond_at = at
    at += 132 * len(conds)
    rule_at = at
    head = struct.pack('<12i', len(RULES), rule_at, 0x0BADF00D, len(conds), cond_at, 0x0BADF00D, len(toks), tok_at,
                       0x0BADF00D, len(acts), act_at, 0x0BADF00D)
    head += fixed('Ver_Cst', 64) + fixed('9.1', 128)
    assert len(head) == 240
    body = b''.join(struct.pack('<ii', c, v) for c, v in acts)
    body += b''.join(struct.pack('<i', t) for t in toks)
    body += b''.join(wide_field(f) + wide_field(o) + struct.pack('<i', op) for f, o, op in conds)
    for kind, (f1, o1, f2, o2), c, t, a in RULES:
        row = struct.pack('<iB3xIiI', kind, len(c), 0, len(t), 0) + wide_field(f1) + wide_field(o1) + b'\0' * 4
        row += wide_field(f2) + wide_field(o2) + b'\0' * 4 + struct.pack('<B3xI', len(a), 0)
        assert len(row) == 292
        body += row
    open(path, 'wb').write(head + body)


# --- the compact file ------------------------------------------------------------------------

COMPACT = {'Version': [('Ver_Command', '8'), ('Ver_Extra', 'x\u00e9')], 'Notes': [('N1', 'first'), ('N2', 'second')]}


def write_compact_file(path):
    img = Image()
    img.put(struct.pack('<II', 0x00C0FFEE, 0))
    names = list(COMPACT)
    headers = [img.put(b'\0' * 48) for _ in names]
    end = img.at()
    img.u32(4, end)
    for i, (name, h) in enumerate(zip(names, headers)):
        img.b[h:h + 32] = fixed(name, 32)
        img.u32(h + 36, headers[i + 1] if i + 1 < len(headers) else end)
        img.u32(h + 44, 0x99999999)  # reserved: noise
    for name, h in zip(names, headers):
        rows = COMPACT[name]
        nodes = [img.put(b'\0' * 16) for _ in rows]
        for n, (k, t) in zip(nodes, rows):
            img.u32(n, img.narrow(k))
            img.align(2)
            img.u32(n + 8, img.wide(t))
        for a, b in zip(nodes, nodes[1:]):
            img.u32(a + 12, b)
        img.u32(h + 32, nodes[0])
        img.u32(h + 40, len(rows))
        img.align()
    open(path, 'wb').write(bytes(img.b))


# --- checks ----------------------------------------------------------------------------------

def run(*args):
    p = subprocess.run(list(args), capture_output=True, text=True)
    return p.returncode, p.stdout, p.stderr


def quoted(text):
    """The dump's quoting of a text (ASCII-only texts and UTF-8 otherwise)."""
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def main():
    bin_dir, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    qdtc = os.path.join(bin_dir, 'qdtc')
    data, rules, compact = (os.path.join(work, n) for n in ('FOREIGN.QDT', 'FOREIGN_RULES.QDT', 'FOREIGN_PJL.QDT'))
    write_data_file(data)
    write_rule_file(rules)
    write_compact_file(compact)

    code, out, err = run(qdtc, 'dump', data)
    check(code == 0, 'dump of the data file: ' + err.strip())
    for name, rows in KEYTEXT.items():
        check('section %s keytext' % name in out, 'keytext section %s in the dump' % name)
        for k, t in rows:
            check('%s %s' % (k, quoted(t)) in out, 'entry %s of %s in the dump' % (k, name))
    for name, (default, rows) in OPTIONS.items():
        check('section %s options' % name in out, 'options section %s in the dump' % name)
        check('default %s' % default in out, 'default of %s in the dump' % name)
        for k, t, value, text in rows:
            shown = '%s %s%s text=%s' % (k, quoted(t), ' value=%d' % value if value else '', quoted(text))
            check(shown in out, 'option %s in the dump' % k)
    for name, (lo, hi, default) in RANGES.items():
        check('section %s range\nminimum %d\nmaximum %d\ndefault %d\n' % (name, lo, hi, default) in out,
              'range %s in the dump' % name)
    for k, t, x, y, third, depth in RESOLUTIONS:
        check('%s %s dpi=%d,%d third=%d depth=%d' % (k, quoted(t), x, y, third, depth) in out, 'resolution %s' % k)
    for k, v in FEATURES:
        check('%s %s' % (k, quoted(v)) in out, 'setting %s in the dump' % k)
    # The dump compiles, and the compiled file dumps to the same text.
    src = os.path.join(work, 'foreign.txt')
    open(src, 'w').write(out)
    again = os.path.join(work, 'FOREIGN_AGAIN.QDT')
    code, _, err = run(qdtc, 'compile', src, '-o', again)
    check(code == 0, 'compile of the dump: ' + err.strip())
    code, out2, _ = run(qdtc, 'dump', again)
    check(out2 == out, 'the recompiled file dumps to the same text')

    # The driver's reader takes the same file.
    code, out, err = run(os.path.join(bin_dir, 'qxvmodel'), data, '--section', 'OutputMethod')
    check(code == 0, 'qxvmodel --section OutputMethod: ' + err.strip())
    for k, t, value, text in OPTIONS['OutputMethod'][1]:
        line = [l for l in out.splitlines() if l.split()[:1] == [k]]
        check(line and str(value) in line[0].split() and ('"%s"' % t) in line[0], 'model row %s: %r' % (k, line))
    code, out, err = run(os.path.join(bin_dir, 'qxvmodel'), data, '--section', 'Resolution')
    check(code == 0 and '1200' in out and 'R1200' in out, 'model resolution rows: %s %s' % (out, err))
    code, out, err = run(os.path.join(bin_dir, 'qxvmodel'), data)
    check(code == 0, 'qxvmodel over the whole file: ' + err.strip())
    staple = [l.split() for l in out.splitlines() if l.split()[:1] == ['Staple']]
    check(staple and staple[0][-1] != '0', 'the Staple switch read from FeatureSetting: %r' % staple)

    code, out, err = run(qdtc, 'dump', rules)
    check(code == 0, 'dump of the rule file: ' + err.strip())
    check('format rules' in out and 'version Ver_Cst "9.1"' in out, 'rule file head in the dump')
    check('rule forcing Staple - Staple StapleOFF' in out, 'the forcing rule in the dump')
    check('if MediaType Labels 1012' in out or 'if MediaType Labels' in out, 'the second condition in the dump')
    check('rule restriction HolePunch - HolePunch "Punch 4"' in out, 'the restriction rule in the dump')
    check('rule hint DoubleSides - - -' in out, 'the hint rule in the dump')
    code, out, err = run(os.path.join(bin_dir, 'qxvrules'), 'check', rules, '--model',
                         os.path.join(bin_dir, 'QXVDDPRC.QDT'))
    check(code in (0, 1) and '3 rules' in out, 'qxvrules loads the rule file: %s %s' % (out, err))

    code, out, err = run(qdtc, 'dump', compact)
    check(code == 0, 'dump of the compact file: ' + err.strip())
    check('format compact' in out, 'compact format in the dump')
    for name, rows in COMPACT.items():
        check('section %s keytext' % name in out, 'compact section %s' % name)
        for k, t in rows:
            check('%s %s' % (k, quoted(t)) in out, 'compact entry %s' % k)

    print('%d checks failed' % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == '__main__':
    sys.exit(main())
