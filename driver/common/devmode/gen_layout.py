#!/usr/bin/env python3
"""Generates the C++ layout, field table and default image of a byte-packed stored block from
its field table (docdmode_fields.txt and its sisters).

usage: gen_layout.py OUT_TEXT FIELDS.txt OUT_HEADER OUT_SOURCE [FIELDS.txt OUT_HEADER OUT_SOURCE ...]

Each output header declares the packed record structs and the block struct with a static_assert
on the offset of every member, and the named values of a field ("=" lines below its row) as an
enum; each source holds the leaf field table (every byte of the block is
covered by exactly one leaf, in offset order), the name table and the built-in default image.
OUT_TEXT holds kStoredFieldText, the one character pool of every key, member path and name of
all the lists given: the tables refer to their texts by offset into it and hold no pointers, so
they stay read-only data that the loader never has to relocate.
"""
import re
import sys

SCALARS = {'int8': (1, True), 'uint8': (1, False), 'int16': (2, True), 'uint16': (2, False),
           'int32': (4, True), 'uint32': (4, False)}
CTYPES = {'int8': 'int8_t', 'uint8': 'uint8_t', 'int16': 'int16_t', 'uint16': 'uint16_t',
          'int32': 'int32_t', 'uint32': 'uint32_t'}


class Row:
    def __init__(self, line, lineno):
        cells = [c.strip() for c in line.split('|')]
        while len(cells) < 5:
            cells.append('')
        self.lineno = lineno
        self.offset = int(cells[0])
        t = cells[1]
        m = re.match(r'^(.*?)\s*x(\d+)$', t)
        self.count = int(m.group(2)) if m else 0
        self.type = m.group(1) if m else t
        self.name = cells[2]
        self.default = cells[3]
        self.flags = cells[4].split()
        self.values = []  # (name, number, lineno) of the "=" lines below the row


def fail(msg):
    sys.stderr.write('gen_layout: ' + msg + '\n')
    sys.exit(1)


def type_size(t, records):
    if t in SCALARS:
        return SCALARS[t][0]
    m = re.match(r'^(char|wchar|byte|pad)\[(\d+)\]$', t)
    if m:
        return int(m.group(2)) * (2 if m.group(1) == 'wchar' else 1)
    if t in records:
        return records[t]['size']
    fail('unknown type ' + t)


def parse(path):
    blocks, records, order = {}, {}, []
    cur = None
    for i, line in enumerate(open(path, encoding='utf-8'), 1):
        line = line.rstrip('\n')
        if not line.strip() or line.startswith('#'):
            continue
        m = re.match(r'^\[(block|record) (\w+) (\d+)\]$', line)
        if m:
            cur = {'kind': m.group(1), 'name': m.group(2), 'size': int(m.group(3)), 'rows': []}
            (blocks if m.group(1) == 'block' else records)[m.group(2)] = cur
            order.append(cur)
            continue
        if cur is None:
            fail('%s:%d: row outside a section' % (path, i))
        if line.startswith('='):
            if not cur['rows']:
                fail('%s:%d: named values before any field' % (path, i))
            cur['rows'][-1].values += parse_named_values(line[1:], path, i)
            continue
        cur['rows'].append(Row(line, i))
    for name, blk in blocks.items():
        records.setdefault(name, blk)
    return blocks, records, order


def parse_named_values(text, path, lineno):
    """The "NAME number, NAME number" list of a "=" line."""
    out = []
    for item in text.split(','):
        m = re.match(r'^\s*([A-Z][A-Z0-9_]*)\s+(-?\d+)\s*$', item)
        if not m:
            fail('%s:%d: named value %r is not "NAME number"' % (path, lineno, item.strip()))
        out.append((m.group(1), int(m.group(2)), lineno))
    return out


def value_enums(sec, taken):
    """The enum declarations of the named values of a section's fields. `taken` holds every
    name given so far, so that no two fields of the lists share an enumerator."""
    out = []
    for r in sec['rows']:
        if not r.values:
            continue
        if r.type not in SCALARS or r.count:
            fail('%s: named values at line %d belong to %s, which is not a single number' % (
                sec['name'], r.values[0][2], r.name))
        size, signed = SCALARS[r.type]
        lo, hi = (-(1 << (8 * size - 1)), (1 << (8 * size - 1)) - 1) if signed else (0, (1 << (8 * size)) - 1)
        seen = set()
        for name, number, lineno in r.values:
            if name in taken:
                fail('line %d: the value name %s is given twice' % (lineno, name))
            if number in seen:
                fail('line %d: %s names a value of %s that another name has' % (lineno, name, r.name))
            if not lo <= number <= hi:
                fail('line %d: %s %d does not fit %s %s' % (lineno, name, number, r.type, r.name))
            taken.add(name)
            seen.add(number)
        field = cname(r.name, r.offset)
        out.append('// Named values of %s::%s.' % (sec['name'], field))
        # Every named value fits a 32-bit signed number but those of an unsigned 32-bit field.
        out.append('enum : %s {' % ('uint32_t' if r.type == 'uint32' else 'int32_t'))
        out.extend('  %s = %d,' % (name, number) for name, number, _ in r.values)
        out.append('};')
    return out


def cname(name, offset):
    if name == '-':
        return '_unassigned%d' % offset
    if name.startswith('('):
        return name.strip('()')
    n = name.replace('[%d]', '').replace('[nIndex]', '')
    n = n.split('.')[-1] if '.' in n and n.split('.')[0] in ('Match', 'Balance', 'Others') else n
    return n.replace('.', '_')


def check_tiling(sec, records):
    pos = 0
    for r in sec['rows']:
        if r.offset != pos:
            fail('%s: row at line %d starts at %d, expected %d' % (sec['name'], r.lineno, r.offset, pos))
        pos += type_size(r.type, records) * (r.count or 1)
    if pos != sec['size']:
        fail('%s: rows cover %d bytes, size is %d' % (sec['name'], pos, sec['size']))


def parse_values(text):
    """A default: number, "text", comma list of either, or member=value overrides."""
    if not text:
        return None
    if re.match(r'^\w+=', text):
        out = {}
        for m in re.finditer(r'(\w+)=("[^"]*"|-?\d+)', text):
            out[m.group(1)] = parse_values(m.group(2))
        return out
    items = re.findall(r'"[^"]*"|-?\d+', text)
    vals = [i[1:-1] if i.startswith('"') else int(i) for i in items]
    return vals if len(vals) > 1 or ',' in text else vals[0]


def encode_text(kind, value, size):
    if kind == 'wchar':
        b = value.encode('utf-16-le')
    else:
        try:
            b = value.encode('cp1252')
        except UnicodeEncodeError:
            b = value.encode('cp932')
    if len(b) > size:
        fail('text %r does not fit %d bytes' % (value, size))
    return b


def row_options(r):
    opts = {'nokey_members': set(), 'zero_at': set(), 'renames': {}}
    for f in r.flags:
        if f.startswith('nokey:'):
            opts['nokey_members'].add(f.split(':', 1)[1])
        elif f.startswith('zero@'):
            opts['zero_at'].add(int(f.split('@')[1]))
        elif f.startswith('rename:'):
            for pair in f[len('rename:'):].split(','):
                a, b = pair.split('=')
                opts['renames'][a] = b
    return opts


def leaves(sec, records):
    """Yields (offset, type, key or None, cpath, default) for every leaf of a section."""
    yield from _leaves(sec['rows'], records, 0, '', None, None, {})


def _row_key(r, prefix_key, index):
    """The settings key of a row: None when no key carries it."""
    if r.name == '-' or r.name.startswith('(') or 'nokey' in r.flags:
        return None
    name = r.name
    if index is not None:
        name = name.replace('%d', str(index + (1 if 'base1' in r.flags else 0)))
    return prefix_key + name if prefix_key is not None else name


def _leaves(rows, records, base, cprefix, prefix_key, outer, overrides):
    for r in rows:
        opts = row_options(r)
        d = parse_values(r.default)
        plain = r.name.split('.')[-1]
        if plain in overrides:
            d = overrides[plain]
        cbase = cprefix + cname(r.name, r.offset)
        esize = type_size(r.type, records)
        member_keys = 'base1' in r.flags and r.name.startswith('(')
        for e in (range(r.count) if r.count else [None]):
            off = base + r.offset + (e or 0) * esize
            cpath = cbase + ('[%d]' % e if e is not None else '')
            if outer is not None and r.name in outer['nokey_members']:
                key = None
            elif prefix_key is None and outer is not None:
                key = None
            else:
                key = _row_key(r, prefix_key, e)
                if key is not None and outer is not None:
                    for a, b in outer['renames'].items():
                        if key.startswith(prefix_key + a):
                            key = prefix_key + b + key[len(prefix_key + a):]
            if r.type in records:
                sub = d if isinstance(d, dict) else {}
                if e is not None and e in opts['zero_at']:
                    sub = {'*zero*': True}
                if member_keys:
                    # Members carry their own keys, numbered by the element (from 1).
                    yield from _member_keyed(records[r.type]['rows'], records, off, cpath + '.', e, sub)
                else:
                    yield from _leaves(records[r.type]['rows'], records, off, cpath + '.',
                                       None if key is None else key + '.', opts, sub)
            else:
                if overrides.get('*zero*'):
                    v = None
                elif isinstance(d, list):
                    v = d[e] if e is not None and e < len(d) else None
                else:
                    v = d
                yield (off, r.type, key, cpath, v)


def _member_keyed(rows, records, base, cprefix, index, overrides):
    for r in rows:
        key = None
        if not (r.name == '-' or r.name.startswith('(') or 'nokey' in r.flags):
            key = r.name + str(index + 1)
        yield (base + r.offset, r.type, key, cprefix + cname(r.name, r.offset), parse_values(r.default))


def kind_of(t):
    if t in SCALARS:
        return 'k' + t[0].upper() + t[1:].replace('int', 'Int')
    m = re.match(r'^(char|wchar|byte|pad)\[(\d+)\]$', t)
    return {'char': 'kChar', 'wchar': 'kWChar', 'byte': 'kBytes', 'pad': 'kUnassigned'}[m.group(1)]


def default_image(sec, records):
    img = bytearray(sec['size'])
    for off, t, key, cpath, v in leaves(sec, records):
        if v is None or v == '':
            continue
        size = type_size(t, records)
        if t in SCALARS:
            signed = SCALARS[t][1]
            img[off:off + size] = int(v).to_bytes(size, 'little', signed=signed and int(v) < 0)
        else:
            kind = re.match(r'^(\w+)\[', t).group(1)
            if kind not in ('char', 'wchar'):
                fail('default given for raw bytes at %d' % off)
            b = encode_text(kind, v, size)
            img[off:off + len(b)] = b
    return img


def member_decl(r, records):
    n = cname(r.name, r.offset)
    arr = '[%d]' % r.count if r.count else ''
    if r.type in SCALARS:
        return '%s %s%s;' % (CTYPES[r.type], n, arr)
    if r.type in records:
        return '%s %s%s;' % (r.type, n, arr)
    m = re.match(r'^(char|wchar|byte|pad)\[(\d+)\]$', r.type)
    ct = {'char': 'char', 'wchar': 'char16_t', 'byte': 'uint8_t', 'pad': 'uint8_t'}[m.group(1)]
    return '%s %s%s[%s];' % (ct, n, arr, m.group(2))


class TextPool:
    """Texts laid end to end, each NUL-terminated and stored once. Offset 0 is the empty text,
    which a key offset of 0 reads as "no key"."""

    def __init__(self):
        self.at = {'': 0}
        self.size = 1

    def offset(self, text):
        if text not in self.at:
            self.at[text] = self.size
            self.size += len(text.encode()) + 1
            if self.size > 0xFFFFFFFF:
                fail('the field texts outgrow a 32-bit offset')
        return self.at[text]

    def write(self, path, sources):
        c = ['// Generated by gen_layout.py from %s: do not edit.' % ', '.join(sources),
             '#include "storedfield.h"', '',
             '// Every text of the generated field and name tables, each NUL-terminated.',
             'const char kStoredFieldText[%d] =' % self.size]
        texts = list(self.at)  # in offset order
        for n, text in enumerate(texts):
            if '"' in text or '\\' in text:
                fail('field text %r needs escaping' % text)
            # The last text ends with the literal's own NUL.
            c.append('    "%s%s"' % (text, '\\0' if n + 1 < len(texts) else ''))
        c[-1] += ';'
        open(path, 'w').write('\n'.join(c) + '\n')


def main():
    args = sys.argv[1:]
    if len(args) < 4 or (len(args) - 1) % 3:
        fail('usage: gen_layout.py OUT_TEXT FIELDS.txt OUT_HEADER OUT_SOURCE [...]')
    pool = TextPool()
    value_names = set()
    for i in range(1, len(args), 3):
        generate(args[i], args[i + 1], args[i + 2], pool, value_names)
    pool.write(args[0], [a.split('/')[-1] for a in args[1::3]])


def generate(src, out_h, out_cpp, pool, value_names):
    blocks, records, order = parse(src)
    for sec in order:
        check_tiling(sec, records)
    stem = re.sub(r'\W', '_', out_h.split('/')[-1].rsplit('.', 1)[0])
    h = ['// Generated by gen_layout.py from %s: do not edit.' % src.split('/')[-1],
         '#pragma once', '', '#include <cstddef>', '#include <cstdint>', '',
         '#include "storedfield.h"', '', '#pragma pack(push, 1)']
    decl_order = [x for x in order if x['kind'] == 'record'] + [x for x in order if x['kind'] == 'block']
    for sec in decl_order:
        kw = 'struct'
        h.append('')
        h.append('%s %s {' % (kw, sec['name']))
        for r in sec['rows']:
            h.append('  ' + member_decl(r, records))
        h.append('};')
    h.append('#pragma pack(pop)')
    h.append('')
    for sec in order:
        h.append('static_assert(sizeof(%s) == %d, "%s size");' % (sec['name'], sec['size'], sec['name']))
        for r in sec['rows']:
            h.append('static_assert(offsetof(%s, %s) == %d, "%s.%s");' % (
                sec['name'], cname(r.name, r.offset), r.offset, sec['name'], cname(r.name, r.offset)))
    for sec in order:
        enums = value_enums(sec, value_names)
        if enums:
            h.append('')
            h.extend(enums)
    h.append('')
    for name in blocks:
        h.append('// Every leaf field of %s in offset order, covering all its bytes.' % name)
        h.append('extern const StoredField k%sFields[];' % name)
        h.append('extern const size_t k%sFieldCount;' % name)
        h.append('// The names the defaults address the fields of %s by, sorted by byte value.' % name)
        h.append('extern const StoredFieldName k%sFieldNames[];' % name)
        h.append('extern const size_t k%sFieldNameCount;' % name)
        h.append('// The built-in default image of %s.' % name)
        h.append('extern const uint8_t k%sDefaultImage[%d];' % (name, blocks[name]['size']))
    open(out_h, 'w').write('\n'.join(h) + '\n')

    c = ['// Generated by gen_layout.py from %s: do not edit.' % src.split('/')[-1],
         '#include "%s"' % out_h.split('/')[-1], '']
    for name, sec in blocks.items():
        c.append('const StoredField k%sFields[] = {' % name)
        n = 0
        for off, t, key, cpath, v in leaves(sec, records):
            size = type_size(t, records)
            kq = pool.offset(key) if key else 0
            c.append('    {%d, %d, StoredField::%s, %d, %d},  // %s %s' % (
                off, size, kind_of(t), kq, pool.offset(cpath), cpath, key or '-'))
            n += 1
        c.append('};')
        c.append('const size_t k%sFieldCount = %d;' % (name, n))
        # Each member path names the first field of that path, unless it is also a key; each
        # key names the last field that carries it.
        names = {}
        for i, (off, t, key, cpath, v) in enumerate(leaves(sec, records)):
            names.setdefault(cpath, i)
            if key:
                names[key] = i
        if n > 0xFFFF:
            fail('%s has more fields than a name index holds' % name)
        c.append('const StoredFieldName k%sFieldNames[] = {' % name)
        for text, i in sorted(names.items(), key=lambda item: item[0].encode()):
            c.append('    {%d, %d},  // %s' % (pool.offset(text), i, text))
        c.append('};')
        c.append('const size_t k%sFieldNameCount = %d;' % (name, len(names)))
        img = default_image(sec, records)
        c.append('const uint8_t k%sDefaultImage[%d] = {' % (name, sec['size']))
        for i in range(0, len(img), 24):
            c.append('    ' + ','.join(str(b) for b in img[i:i + 24]) + ',')
        c.append('};')
    open(out_cpp, 'w').write('\n'.join(c) + '\n')


if __name__ == '__main__':
    main()
