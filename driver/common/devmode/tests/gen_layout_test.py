#!/usr/bin/env python3
"""Runs gen_layout.py on two small field lists and reads its output back as the compiler would:
the field and name rows refer to their texts by offset into the one generated pool. The lists
hold what the real ones lack: a key that is also another field's member path, and a key that two
fields carry; their named values reach the bounds of their fields' types, and lists of named
values that no field can hold are refused with the reason.

usage: gen_layout_test.py gen_layout.py
"""
import os
import re
import subprocess
import sys
import tempfile

TINY = """
[record Point 4]
0 | int16 | x
2 | int16 | y

[block Tiny 16]
0 | Point | (pt)
4 | int16 | pt.x | 7
= TINY_LOW -32768, TINY_ZERO 0
= TINY_HIGH 32767
6 | Point | Outer
10 | int16 | Outer.x
12 | pad[4] | -
"""

OTHER = """
[block Other 6]
0 | int16 | pt.x
2 | uint32 | (nOnly)
= OTHER_MOST 4294967295
"""

# Named values the generator refuses: each list replaces OTHER, and the message must say why.
BAD_VALUES = [
    ('a value beyond the field', '[block B 1]\n0 | uint8 | n\n= B_BIG 256\n', 'does not fit'),
    ('a negative unsigned value', '[block B 1]\n0 | uint8 | n\n= B_NEG -1\n', 'does not fit'),
    ('a name given twice', '[block B 2]\n0 | uint8 | n\n= B_ONE 1\n1 | uint8 | m\n= B_ONE 2\n', 'given twice'),
    ('a name of the other list', '[block B 1]\n0 | uint8 | n\n= TINY_ZERO 1\n', 'given twice'),
    ('two names of one number', '[block B 1]\n0 | uint8 | n\n= B_ONE 1, B_UNO 1\n', 'another name has'),
    ('values of text', '[block B 4]\n0 | char[4] | s\n= B_TEXT 1\n', 'not a single number'),
    ('values of an array', '[block B 2]\n0 | uint8 x2 | n%d\n= B_ONE 1\n', 'not a single number'),
    ('a value without a number', '[block B 1]\n0 | uint8 | n\n= B_ONE\n', 'not "NAME number"'),
    ('values before any field', '[block B 1]\n= B_ONE 1\n0 | uint8 | n\n', 'before any field'),
]

# (key or None, member path) of every field in offset order.
TINY_FIELDS = [(None, 'pt.x'), (None, 'pt.y'), ('pt.x', 'pt_x'), ('Outer.x', 'Outer.x'),
               ('Outer.y', 'Outer.y'), ('Outer.x', 'Outer_x'), (None, '_unassigned12')]
OTHER_FIELDS = [('pt.x', 'pt_x'), (None, 'nOnly')]
# A name that is a key names the last field of that key, even where it is also a member path.
TINY_NAMES = {'pt.x': 2, 'pt.y': 1, 'pt_x': 2, 'Outer.x': 5, 'Outer.y': 4, 'Outer_x': 5,
              '_unassigned12': 6}
OTHER_NAMES = {'pt.x': 0, 'pt_x': 0, 'nOnly': 1}

errors = []


def check(what, got, want):
    if got != want:
        errors.append('%s: got %r, want %r' % (what, got, want))


def read_pool(path):
    text = open(path).read()
    size = int(re.search(r'kStoredFieldText\[(\d+)\]', text).group(1))
    body = text[text.index('=', text.index('kStoredFieldText')):]
    raw = ''.join(re.findall(r'"((?:[^"\\]|\\.)*)"', body)).replace('\\0', '\0') + '\0'
    check('pool size', len(raw), size)
    return raw


def text_at(pool, at):
    return pool[at:pool.index('\0', at)]


def rows(source, table, pattern):
    body = re.search(r'%s\[\] = \{(.*?)\n\};' % table, source, re.S).group(1)
    return [tuple(int(x) for x in m) for m in re.findall(pattern, body)]


def check_block(pool, source, name, fields, names):
    got = rows(source, 'k%sFields' % name, r'\{\d+, \d+, StoredField::\w+, (\d+), (\d+)\}')
    check('%s field count' % name, len(got), len(fields))
    for i, ((key_at, cname_at), (key, cname)) in enumerate(zip(got, fields)):
        # Offset 0 is the "no key" of the accessor: no key may land there.
        check('%s field %d key' % (name, i), text_at(pool, key_at) if key_at else None, key)
        check('%s field %d member path' % (name, i), text_at(pool, cname_at), cname)
    listed = [(text_at(pool, at), field) for at, field in rows(source, 'k%sFieldNames' % name, r'\{(\d+), (\d+)\}')]
    check('%s names in byte order' % name, [t for t, _ in listed], sorted(names, key=lambda t: t.encode()))
    check('%s names' % name, dict(listed), names)


def main():
    gen = sys.argv[1]
    with tempfile.TemporaryDirectory() as d:
        paths = {}
        for stem, content in (('tiny', TINY), ('other', OTHER)):
            paths[stem] = os.path.join(d, stem + '_fields.txt')
            open(paths[stem], 'w').write(content)
        text = os.path.join(d, 'storedfield_text.cpp')
        subprocess.run([sys.executable, gen, text,
                        paths['tiny'], os.path.join(d, 'tiny_layout.h'), os.path.join(d, 'tiny_layout.cpp'),
                        paths['other'], os.path.join(d, 'other_layout.h'), os.path.join(d, 'other_layout.cpp')],
                       check=True)
        pool = read_pool(text)
        check('text at offset 0', text_at(pool, 0), '')
        tiny = open(os.path.join(d, 'tiny_layout.cpp')).read()
        other = open(os.path.join(d, 'other_layout.cpp')).read()
        check_block(pool, tiny, 'Tiny', TINY_FIELDS, TINY_NAMES)
        # The second list's rows refer to the same pool, where a text shared by both is laid once.
        check_block(pool, other, 'Other', OTHER_FIELDS, OTHER_NAMES)
        check('"pt.x" laid once', pool.count('\0pt.x\0'), 1)
        # The named values stand as enums beside the block, in the order of their lines.
        header = open(os.path.join(d, 'tiny_layout.h')).read()
        enum = re.search(r'// Named values of Tiny::pt_x\.\nenum : int32_t \{\n(.*?)\};', header, re.S)
        check('Tiny::pt_x values', enum and re.findall(r'(\w+) = (-?\d+),', enum.group(1)),
              [('TINY_LOW', '-32768'), ('TINY_ZERO', '0'), ('TINY_HIGH', '32767')])
        other_h = open(os.path.join(d, 'other_layout.h')).read()
        check('Other::nOnly values', re.search(r'enum : uint32_t \{\n  OTHER_MOST = 4294967295,\n\};', other_h) is not None,
              True)
        for what, content, why in BAD_VALUES:
            open(paths['other'], 'w').write(content)
            run = subprocess.run([sys.executable, gen, text,
                                  paths['tiny'], os.path.join(d, 'tiny_layout.h'), os.path.join(d, 'tiny_layout.cpp'),
                                  paths['other'], os.path.join(d, 'other_layout.h'), os.path.join(d, 'other_layout.cpp')],
                                 capture_output=True, text=True)
            check(what + ': exit status', run.returncode, 1)
            check(what + ': says why', why in run.stderr, True)
    for e in errors:
        print(e)
    sys.exit(1 if errors else 0)


main()
