#!/usr/bin/env python3
"""GetFuncStatus's entry layouts read back with struct, from offsets written down independently of
the plug-in's headers, over a printer of the shipped model installed with qxvadmin and whose
device options were written by this script. The model's rows come from its readable sources."""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

BIN = os.environ["QXV_BIN_DIR"]
SRC = os.environ["QXV_SOURCE_DIR"]
ROOT = os.environ["QXV_ROOT"]
MODEL = os.path.join(SRC, "data", "model", "QXVDDPRC")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run(*args):
    r = subprocess.run([os.path.join(BIN, args[0])] + list(args[1:]), capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("%s failed (%d): %s%s" % (" ".join(args), r.returncode, r.stdout, r.stderr))
    return r.stdout


def text(raw, offset, room):
    """A UTF-16 text of `room` bytes, up to its terminator."""
    data = raw[offset:offset + room]
    end = 0
    while end + 1 < len(data) and data[end:end + 2] != b"\0\0":
        end += 2
    return data[:end].decode("utf-16-le")


# The layouts: (offset, kind, room) per field; kind "t" text (room in bytes), "i" signed, "I" unsigned.
LAYOUTS = {
    53: (68, [(4 * i, "i", 0) for i in range(17)]),
    514: (92, [(0, "t", 64), (64, "i", 0), (68, "i", 0), (72, "i", 0), (76, "i", 0), (80, "i", 0),
               (84, "i", 0), (88, "i", 0)]),
    529: (352, [(0, "t", 256), (256, "t", 96)]),
    530: (352, [(0, "t", 256), (256, "t", 96)]),
    531: (352, [(0, "t", 256), (256, "t", 96)]),
}


def query(code):
    raw_path = os.path.join(ROOT, "entries.bin")
    if os.path.exists(raw_path):
        os.remove(raw_path)
    out = run("qxvcaps", "--printer", "Q", "--query", str(code), "--raw", raw_path).split("\n")
    count = int(out[0].split()[1])
    result = int(out[1].split()[1])
    lines = [l for l in out[2:] if l != ""]
    raw = open(raw_path, "rb").read() if os.path.exists(raw_path) else b""
    size, fields = LAYOUTS[code]
    check(len(raw) == size * len(lines), "%d: %d bytes for %d entries" % (code, len(raw), len(lines)))
    entries = []
    for n in range(len(raw) // size):
        e = raw[n * size:(n + 1) * size]
        values = []
        for offset, kind, room in fields:
            if kind == "t":
                values.append(text(e, offset, room))
            else:
                values.append(struct.unpack_from("<" + kind, e, offset)[0])
        entries.append(values)
        shown = "\t".join(str(v) for v in values)
        check(n < len(lines) and lines[n] == shown, "%d entry %d: printed %r, bytes %r" %
              (code, n, lines[n] if n < len(lines) else None, shown))
    return count, result, entries


def section_rows(path, name):
    """The rows of a section of a model source: key, quoted name and the attributes."""
    rows, inside, last = [], False, None
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if line.startswith("section "):
            inside = line.split()[1] == name
            continue
        if not inside or not line.strip() or line.startswith("#") or line.startswith("default "):
            continue
        if line.startswith(" ") and last is not None:
            last["attrs"].update(dict(re.findall(r'(\w+)=("[^"]*"|\S+)', line)))
            continue
        m = re.match(r'(\S+)\s+"([^"]*)"(.*)', line)
        if m:
            last = {"key": m.group(1), "name": m.group(2), "attrs": dict(re.findall(r'(\w+)=("[^"]*"|\S+)', m.group(3)))}
            rows.append(last)
    return rows


def attr(row, key, default=""):
    v = row["attrs"].get(key, default)
    return v[1:-1] if v.startswith('"') else v


def main():
    drv = os.path.join(ROOT, "drv")
    shutil.rmtree(ROOT, ignore_errors=True)
    os.makedirs(drv)
    for f in ("QXVPSUIP.so", "QXVDDPRC.QDT", "QXVPSUIP.QDT"):
        shutil.copy(os.path.join(BIN, f), drv)
    run("qxvadmin", "add-printer", "Q", "--driver-dir", drv, "--config-file", "QXVPSUIP.so", "--file",
        os.path.join(ROOT, "q.prn"))

    # A device-option block written here: two trays, the option values 1000 + row.
    options = [r["key"] for r in section_rows(os.path.join(MODEL, "feature_deviceoptions.txt"), "DeviceOption")]
    block = bytearray(6684)
    tray_records = [(b"InTray1", 257, 9, 2, 256), (b"InTray2", 258, 8, 1, 256)]
    for n, (key, value, size, direction, ptype) in enumerate(tray_records):
        at = n * 564
        block[at:at + len(key)] = key
        struct.pack_into("<ihhh", block, at + 32, value, size, direction, ptype)
        struct.pack_into("<hhB", block, at + 42, -1, -1, 255)
    struct.pack_into("<h", block, 5720, 0)  # no device query
    struct.pack_into("<i", block, 5852, len(options))
    for k in range(len(options)):
        struct.pack_into("<i", block, 5856 + 4 * k, 1000 + k)
    run("qxvadmin", "set-data", "Q", "DevOption", "--hex", block.hex())

    # Tab settings: ten entries, the list number first and the same eight values twice.
    count, result, entries = query(53)
    check((count, result, len(entries)) == (10, 0, 10), "53: %r" % ((count, result, len(entries)),))
    for n, e in enumerate(entries):
        check(e[0] == n + 1 and e[1:9] == e[9:17], "53 entry %d: %r" % (n, e))

    # Trays: the two records, direction -1/1/2 as -1/0/1, the unset media values as -1 or 0.
    count, result, entries = query(514)
    check((count, result, len(entries)) == (2, 0, 2), "514: %r" % ((count, result, len(entries)),))
    for e, (key, value, size, direction, ptype) in zip(entries, tray_records):
        check(e[1:5] == [value, size, {1: 0, 2: 1}[direction], ptype], "514 %r: %r" % (key, e))
        check(e[5] in (0, -1) and e[6] in (0, -1) and e[7] in (0, -1), "514 %r media: %r" % (key, e))

    # Device options: the value of the option's row, -6 for an option the model does not have.
    names = ["OpDuplex", "OpInTrayUnit", "OpOutTrayUnit", "OpMailBinKit", "OpPunchKit", "OpSaddleKit",
             "OpMultiFoldUnit", "OpStacker", "OpStaplerUnit", "OpCoverSheetUnit", "OpTrimmerUnit", "OpZFoldUnit",
             "OpPerfectBinder", "OpStreamPunch"]
    for code, name in zip(range(515, 529), names):
        out = run("qxvcaps", "--printer", "Q", "--query", str(code)).split("\n")
        got = (int(out[1].split()[1]), int(out[2].split()[1]))
        want = (0, 1000 + options.index(name)) if name in options else (-6, 0)
        check(got == want, "%d %s: %r, want %r" % (code, name, got, want))

    # The model's names: the paper sizes with their job-command names, then "Unknown" when the
    # media-type size list has one; output sizes with the paper's command name; media types.
    papers = section_rows(os.path.join(MODEL, "paper.txt"), "PaperSize")
    count, result, entries = query(529)
    check(count == len(papers) + 1 and result == 0, "529 count %d for %d papers" % (count, len(papers)))
    check(len(entries) in (len(papers), len(papers) + 1), "529: %d entries" % len(entries))
    for e, row in zip(entries, papers):
        check(e == [attr(row, "command")[:127], row["name"]], "529 %s: %r" % (row["key"], e))
    if len(entries) == len(papers) + 1:
        check(entries[-1][0] == "Unknown", "529 last: %r" % entries[-1])
    by_id = {int(attr(r, "id")): r for r in reversed(papers)}
    outs = section_rows(os.path.join(MODEL, "paper.txt"), "OutPaperSize")
    count, result, entries = query(530)
    check(count == len(outs) + 1 and result == 0, "530 count %d for %d sizes" % (count, len(outs)))
    for e, row in zip(entries, outs):
        paper = by_id.get(int(attr(row, "value")))
        check(e == [attr(paper, "command")[:127] if paper else "", row["name"]], "530 %s: %r" % (row["key"], e))
    media = section_rows(os.path.join(MODEL, "media.txt"), "MediaType")
    count, result, entries = query(531)
    check((count, result, len(entries)) == (len(media), 0, len(media)), "531: %r" % ((count, result, len(entries)),))
    for e, row in zip(entries, media):
        check(e == [attr(row, "text")[:127], row["name"]], "531 %s: %r" % (row["key"], e))

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
