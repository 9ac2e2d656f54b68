#!/usr/bin/env python3
"""Reads a compiled sectioned .QDT with struct alone and checks that its sections, keys and
texts agree with what `qdtc dump` prints for the same file."""
import struct
import subprocess
import sys

def read_qdt(data):
    end = struct.unpack_from('<I', data, 4)[0]
    at, sections = 8, []
    while at < end:
        name = data[at:at + 32].split(b'\0')[0].decode('ascii')
        first, _, _, _, nxt = struct.unpack_from('<5I', data, at + 32)
        count = struct.unpack_from('<I', data, at + 52)[0]
        entries = []
        # Key/text sections, option sections and the fixed-record lists all carry a node chain.
        if first:
            node = first
            for _ in range(count):
                key_off, _, val_off, node_next = struct.unpack_from('<4I', data, node)
                key = data[key_off:data.index(b'\0', key_off)].decode('cp1252')
                text = None
                if val_off:
                    e = val_off
                    while data[e:e + 2] != b'\0\0':
                        e += 2
                    text = data[val_off:e].decode('utf-16-le')
                entries.append((key, text))
                node = node_next
        sections.append((name, entries))
        if nxt <= at:
            raise ValueError('section chain does not advance')
        at = nxt
    return sections


def unquote(s, i):
    """Parses the quoted text at s[i] (the dump's quoting); answers (text, next index)."""
    assert s[i] == '"'
    out, i = [], i + 1
    while s[i] != '"':
        c = s[i]
        if c == '\\' and i + 1 < len(s):
            n = s[i + 1]
            if n in '"\\':
                out.append(n)
                i += 2
                continue
            if n == 'u':
                out.append(chr(int(s[i + 2:i + 6], 16)))
                i += 6
                continue
            if n == 'x':
                out.append(bytes([int(s[i + 2:i + 4], 16)]).decode('cp1252'))
                i += 4
                continue
        out.append(c)
        i += 1
    return ''.join(out), i + 1


def read_dump(text):
    sections, cur = [], None
    for line in text.splitlines():
        if not line or line.startswith('format') or line.startswith('#'):
            continue
        if line.startswith('section '):
            parts = line.split()
            cur = (parts[1].strip('"'), parts[2], [])
            sections.append(cur)
            continue
        if cur[1] not in ('keytext', 'options', 'paper', 'outpaper', 'extoption', 'resolution', 'tabpaper', 'watermark'):
            continue
        if line.startswith('default '):
            continue
        if line.startswith('"'):
            key, i = unquote(line, 0)
        else:
            key, _, rest = line.partition(' ')
            i = len(key)
        rest = line[i:].lstrip()
        text = None if rest.startswith('-') else unquote(rest, 0)[0]
        cur[2].append((key, text))
    return [(n, e) for n, _, e in sections]


def main():
    qdtc, path = sys.argv[1], sys.argv[2]
    data = open(path, 'rb').read()
    mine = read_qdt(data)
    dumped = read_dump(subprocess.run([qdtc, 'dump', path], check=True, capture_output=True, text=True).stdout)
    assert [n for n, _ in mine] == [n for n, _ in dumped], 'section lists differ'
    failures = 0
    for (name, a), (_, b) in zip(mine, dumped):
        if a != b:
            failures += 1
            print('section %s differs: %r ... vs %r ...' % (name, a[:3], b[:3]))
    keys = sum(len(e) for _, e in mine)
    print('%d sections, %d keys compared' % (len(mine), keys))
    print('%d passed, %d failed' % (len(mine) - failures, failures))
    return 1 if failures or not keys else 0


if __name__ == '__main__':
    sys.exit(main())
