"""What the pages' Python tests share: failures collected as they are found, tools run with their
output, the hex values of a REGEDIT4 export, and the closing verdict."""
import re
import subprocess
import sys

FAILURES = []


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print('FAIL:', what)


def run(args, env, may_fail=False):
    """A tool's output; a tool that fails ends the test unless may_fail."""
    r = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode != 0 and not may_fail:
        print(' '.join(args), '->', r.returncode, r.stdout)
        sys.exit(1)
    return r.stdout


def registry_values(export, key_tail):
    """The hex values of the keys of a REGEDIT4 export whose paths end with key_tail."""
    values, inside = {}, False
    for line in export.replace('\\\n', '').splitlines():
        if line.startswith('['):
            inside = line.rstrip(']').endswith(key_tail)
            continue
        m = re.match(r'"([^"]+)"=hex(?:\(\d+\))?:(.*)', line.strip()) if inside else None
        if m:
            values[m.group(1)] = bytes(int(h, 16) for h in m.group(2).replace(' ', '').split(',') if h)
    return values


def verdict():
    """1 after any failure, else 0, with a line saying which."""
    if FAILURES:
        print('%d failure(s)' % len(FAILURES))
        return 1
    print('ok')
    return 0
