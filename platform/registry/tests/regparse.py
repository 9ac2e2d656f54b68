#!/usr/bin/env python3
"""Reads a REGEDIT4 export and prints the values of one key: name, type, data as hex.

Usage: regparse.py FILE KEY. Written from the format alone, apart from the exporter."""
import sys


def unquote(s, i):
    """Reads a quoted text starting at s[i] == '"'; returns (text, index after the closing quote)."""
    assert s[i] == '"', s
    out, i = [], i + 1
    while s[i] != '"':
        if s[i] == '\\':
            i += 1
        out.append(s[i])
        i += 1
    return ''.join(out), i + 1


def logical_lines(text):
    pending = ''
    for line in text.split('\n'):
        if pending:
            line = pending + line.lstrip()
            pending = ''
        if line.endswith('\\') and not line.startswith('['):
            pending = line[:-1]
            continue
        yield line


def parse(text):
    lines = list(logical_lines(text))
    if lines[0] != 'REGEDIT4':
        raise SystemExit('not a REGEDIT4 file')
    keys, current = {}, None
    for line in lines[1:]:
        if not line.strip() or line.startswith(';'):
            continue
        if line.startswith('['):
            current = line[1:line.rindex(']')]
            keys.setdefault(current.lower(), [])
            continue
        if line.startswith('@='):
            name, rest = '@', line[2:]
        else:
            name, end = unquote(line, 0)
            assert line[end] == '=', line
            rest = line[end + 1:]
        if rest.startswith('"'):
            value, _ = unquote(rest, 0)
            data = (value + '\0').encode('utf-16-le')
            vtype = 1
        elif rest.startswith('dword:'):
            data = int(rest[6:], 16).to_bytes(4, 'little')
            vtype = 4
        elif rest.startswith('hex'):
            head, _, body = rest.partition(':')
            vtype = 3 if head == 'hex' else int(head[4:-1], 16)
            data = bytes(int(b, 16) for b in body.split(',') if b.strip())
        else:
            raise SystemExit('cannot read value line: ' + line)
        keys[current.lower()].append((name, vtype, data))
    return keys


def main():
    with open(sys.argv[1], encoding='utf-8') as f:
        keys = parse(f.read())
    for name, vtype, data in keys.get(sys.argv[2].lower(), []):
        print(name, vtype, data.hex())


main()
