#!/usr/bin/env python3
"""Reads form files that the driver's writer made, with a reader of its own: the header by the
offsets of the stored layout through struct, the archive through zipfile, its local headers byte
by byte, and unzip -t / zipinfo / xmllint on the extracted parts."""
import os
import struct
import subprocess
import sys
import tempfile
import zipfile

SAMPLE = sys.argv[1]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def header_fields(data):
    magic = data[0:4]
    version, size = struct.unpack_from("<HH", data, 4)
    ansi = data[16:80].split(b"\0", 1)[0]
    width, length = struct.unpack_from("<ii", data, 80)
    kind, orientation = struct.unpack_from("<HH", data, 88)
    wide = data[96:224].decode("utf-16-le").split("\0", 1)[0]
    return dict(magic=magic, version=version, size=size, ansi=ansi, width=width, length=length, kind=kind,
                orientation=orientation, wide=wide, reserved=data[8:16] + data[92:96])


def local_headers(archive):
    """(name, flags, method, time, date, extra length) of each local header in file order."""
    out, at = [], 0
    while archive[at:at + 4] == b"PK\x03\x04":
        (_, _, flags, method, time, date, _, csize, _, nlen, xlen) = struct.unpack_from("<IHHHHHIIIHH", archive, at)
        name = archive[at + 30:at + 30 + nlen].decode("cp1252")
        out.append((name, flags, method, time, date, xlen))
        at += 30 + nlen + xlen + csize
        if flags & 8:
            at += 16 if archive[at:at + 4] == b"PK\x07\x08" else 12
    return out


with tempfile.TemporaryDirectory() as work:
    cases = [
        ("Letterhead", 21000, 29700, "0", dict(ansi=b"Letterhead", wide="", width=2100, length=2970, orientation=1)),
        ("Wide form", 29701, 21009, "1", dict(ansi=b"Wide form", wide="", width=2970, length=2100, orientation=2)),
        ("\u8acb\u6c42\u66f8", 21590, 27940, "0", dict(ansi=b"", wide="\u8acb\u6c42\u66f8", width=2159, length=2794,
                                                  orientation=1)),
    ]
    for index, (name, width, length, landscape, expected) in enumerate(cases):
        target = os.path.join(work, "form%d.QFM" % index)
        env = dict(os.environ, QXV_ACP="1252")
        run = subprocess.run([SAMPLE, work, target, name, str(width), str(length), landscape], capture_output=True,
                             env=env, text=True)
        check(run.returncode == 0, "sample %s: %s" % (name, run.stderr))
        if run.returncode:
            continue
        image, font, dictionary, form = run.stdout.split()
        data = open(target, "rb").read()
        fields = header_fields(data)
        check(fields["magic"] == b"QFM3", "magic")
        check(fields["version"] == 2 and fields["size"] == 224, "version and size")
        check(fields["kind"] == 2, "2 at offset 88")
        check(fields["reserved"] == bytes(12), "reserved bytes zero")
        for key, value in expected.items():
            check(fields[key] == value, "%s: %r != %r" % (key, fields[key], value))
        archive = data[224:]
        zpath = os.path.join(work, "f%d.zip" % index)
        open(zpath, "wb").write(archive)
        # The archive's own offsets count from its first byte.
        with zipfile.ZipFile(zpath) as z:
            names = [i.filename for i in z.infolist()]
            check(names == [image, font, dictionary, form, "parts.txt"], "entry order %r" % names)
            for info in z.infolist():
                check(info.compress_type == zipfile.ZIP_DEFLATED, "deflated " + info.filename)
                check(info.extra == b"" and info.comment == b"", "no extra field or comment " + info.filename)
                check(info.date_time[3:] == (0, 0, 0), "no time " + info.filename)
            check(z.comment == b"", "no archive comment")
            manifest = z.read("parts.txt").decode("cp1252")
            check(manifest == "Count=4\r\n"
                  "0=%s,3,application/vnd.ms-package.xps-resourcedictionary+xml\r\n"
                  "1=%s,0,image/png\r\n"
                  "2=%s,2,application/vnd.ms-package.obfuscated-opentype\r\n"
                  "3=%s,3,application/vnd.ms-package.xps-resourcedictionary+xml\r\n" % (form, image, font, dictionary),
                  "parts.txt: %r" % manifest)
            check(font.endswith("/0A1B2C3D-0000-1111-2222-333344445555.odttf"), "obfuscated font keeps its file name")
            check(image.startswith("ZVForm_GP_") and image.endswith(".png"), "image name " + image)
            check(form.startswith("ZVForm_RD_") and form.endswith(".xml"), "dictionary name " + form)
            check(z.read(image).startswith(b"\x89PNG") and len(z.read(image)) == 70008, "image bytes")
            z.extractall(os.path.join(work, "x%d" % index))
            for part in (form, dictionary):
                lint = subprocess.run(["xmllint", "--noout", os.path.join(work, "x%d" % index, part)],
                                      capture_output=True, text=True)
                check(lint.returncode == 0, "xmllint %s: %s" % (part, lint.stderr))
            head = z.read(form).decode("utf-8")
            check(head.startswith('<?xml version="1.0" encoding="utf-8"?><ResourceDictionary xmlns = '), "form head")
        for name_, flags, method, time, date, xlen in local_headers(archive):
            check(method == 8 and xlen == 0, "local header of %s: method %d extra %d" % (name_, method, xlen))
            check(flags & 1 == 0 and flags & 6 == 0, "no password, default level: %s flags %x" % (name_, flags))
            check(time == 0, "no time in the local header of " + name_)
        test = subprocess.run(["unzip", "-t", zpath], capture_output=True, text=True)
        check(test.returncode == 0 and "No errors detected" in test.stdout, "unzip -t: " + test.stdout)
        info = subprocess.run(["zipinfo", zpath], capture_output=True, text=True).stdout
        rows = [l for l in info.splitlines() if l[:1] in "-?" and ("defN" in l or "stor" in l or "def" in l)]
        check(len(rows) == 5 and all("defN" in r for r in rows), "zipinfo defN: " + info)
        verbose = subprocess.run(["zipinfo", "-v", zpath], capture_output=True, text=True).stdout
        check(verbose.count("length of extra field:                          0 bytes") == 5, "zipinfo -v: no extra fields")
        check(not [f for f in os.listdir(work) if f.upper().endswith(".TMP")], "no temporary file left")

print("%d failure(s)" % len(failures))
sys.exit(1 if failures else 0)
