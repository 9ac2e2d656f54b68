#!/usr/bin/env python3
"""The "OptionIdList" value a job's start writes into the printer's per-user key, read back with
struct from the registry as `qxvadmin export` writes it: a 32-bit count, then that many chosen
value indices of the device options (at most 64), the rest of its 260 bytes zero. The device
options are written by this script; the job starts through `qxvui print-start`."""
import os
import re
import shutil
import struct
import subprocess
import sys

BIN = os.environ["QXV_BIN_DIR"]
ROOT = os.environ["QXV_ROOT"]
DEVOPTION_SIZE = 6684
failures = []


def run(*args):
    r = subprocess.run([os.path.join(BIN, args[0])] + list(args[1:]), capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("%s failed (%d): %s%s" % (" ".join(args), r.returncode, r.stdout, r.stderr))
    return r.stdout


def registry_binary(export, name):
    """The bytes of every REG_BINARY value of that name in a REGEDIT4 text."""
    found = []
    lines = export.split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith('"%s"=hex:' % name):
            text = line.split("=hex:", 1)[1]
            while text.endswith("\\") and i + 1 < len(lines):
                i += 1
                text = text[:-1] + lines[i].strip()
            found.append(bytes(int(h, 16) for h in text.split(",") if h))
        i += 1
    return found


def main():
    shutil.rmtree(ROOT, ignore_errors=True)
    drv = os.path.join(ROOT, "drv")
    os.makedirs(drv)
    for f in ("QXVPSUIP.so", "QXVDDPRC.QDT", "QXVPSUIP.QDT", "QXVUIPRC.so", "QXVLIBWS.so", "QXVUIRES.so",
              "QXVKEYS.INI"):
        shutil.copy(os.path.join(BIN, f), drv)
    run("qxvadmin", "add-printer", "O", "--driver-dir", drv, "--config-file", "QXVPSUIP.so", "--file",
        os.path.join(ROOT, "o.prn"))

    cases = [
        ("three options", 3, [2, 0, 1]),
        ("none", 0, []),
        ("every slot", 64, [100 + k for k in range(64)]),
        # A count beyond the block's 64 slots: the count as stored, 64 indices, nothing past them.
        ("count beyond the slots", 70, [200 + k for k in range(64)]),
    ]
    for name, count, values in cases:
        block = bytearray(DEVOPTION_SIZE)
        struct.pack_into("<h", block, 5720, 0)  # no device query
        struct.pack_into("<i", block, 5852, count)
        for k, v in enumerate(values):
            struct.pack_into("<i", block, 5856 + 4 * k, v)
        # What follows the 64 slots must not reach the value.
        struct.pack_into("<h", block, 6112, 0x5A5A)
        struct.pack_into("<hhh", block, 6122, 0, 0, 0)  # no authentication pop-up, no check
        struct.pack_into("<h", block, 6130, 0)  # no secure-print pop-up
        run("qxvadmin", "set-data", "O", "DevOption", "--hex", block.hex())
        out = run("qxvui", "print-start", "--printer", "O")
        if "job kept" not in out:
            failures.append("%s: the job's start: %r" % (name, out))
        values_found = registry_binary(run("qxvadmin", "export"), "OptionIdList")
        if len(values_found) != 1:
            failures.append("%s: %d OptionIdList values" % (name, len(values_found)))
            continue
        raw = values_found[0]
        if len(raw) != 260:
            failures.append("%s: %d bytes" % (name, len(raw)))
            continue
        got = list(struct.unpack("<65i", raw))
        expected = [count] + values + [0] * (64 - len(values))
        if got != expected:
            failures.append("%s: %r, expected %r" % (name, got, expected))

    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
