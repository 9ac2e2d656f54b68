#!/usr/bin/env python3
"""The printer's stores and the settings-import family through qxvsettings and qxvadmin, read by
readers of our own: struct over printer-data hex, configparser over settings files and ZVFORM.INI,
form file headers written here. Arguments: bin dir, docdmode_fields.txt, work dir."""
import configparser
import os
import re
import shutil
import struct
import subprocess
import sys

BIN, FIELDS, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
ROOT = os.environ["QXV_ROOT"]
DRIVER = "QX-C9500 Series PS"
PRINTER = "QXV Store"
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def run(*args, env=None, ok=True):
    e = dict(os.environ)
    if env:
        e.update(env)
    p = subprocess.run([os.path.join(BIN, args[0])] + list(args[1:]), capture_output=True, text=True, env=e)
    if ok and p.returncode != 0:
        print(p.stdout, p.stderr)
    return p


def data(name):
    p = run("qxvadmin", "get-data", PRINTER, name, ok=False)
    if p.returncode != 0:
        return None
    kind, _, rest = p.stdout.strip().partition(" ")
    if kind == "REG_DWORD":
        return int(rest.split()[0], 0)
    return bytes.fromhex(rest.replace(" ", ""))


def wide(b):
    return b.decode("utf-16-le").split("\0", 1)[0]


def field_offsets():
    offsets = {}
    for line in open(FIELDS, encoding="utf-8"):
        parts = [p.strip() for p in line.split("|")]
        if len(parts) >= 3 and parts[0].isdigit():
            offsets.setdefault(parts[2].strip("()"), int(parts[0]))
    return offsets


def settings_file(path):
    cp = configparser.ConfigParser(interpolation=None, strict=False)
    cp.optionxform = str
    cp.read(path, encoding="utf-8-sig")
    return cp


def registry():
    return run("qxvadmin", "export").stdout


def main():
    # The test owns its system root: every run starts from an empty one.
    shutil.rmtree(ROOT, ignore_errors=True)
    os.makedirs(ROOT)
    shutil.rmtree(WORK, ignore_errors=True)
    drv = os.path.join(WORK, "driver")
    os.makedirs(drv)
    for f in os.listdir(BIN):
        if f.endswith(".QDT"):
            shutil.copy(os.path.join(BIN, f), drv)
    shutil.copy(os.path.join(BIN, "QXVPSUIP.so"), drv)
    run("qxvadmin", "add-printer", PRINTER, "--driver-dir", drv, "--driver", DRIVER, "--config-file", "QXVPSUIP.so",
        "--file", os.path.join(WORK, "port.prn"))

    # Printer initialisation: the six built-in watermarks and the built-in presets.
    check(run("qxvsettings", "init", "--printer", PRINTER).returncode == 0, "init")
    check(data("WMInfoCnt") == 6, "six printer watermarks")
    table = [("WM_001", "CONFIDENTIAL", 1, 200, 0, 0, 0, 2), ("WM_002", "TOP SECRET", 3, 48, 0, 28, -36, 3),
             ("WM_003", "COPY", 3, 48, 0, 28, -36, 3), ("WM_004", "DO NOT COPY", 3, 48, -45, 50, -50, 3),
             ("WM_005", "DRAFT", 1, 114, 45, 0, 0, 1), ("WM_006", "FINAL", 1, 88, 45, 0, 0, 1)]
    for i, row in enumerate(table):
        rec = data("WaterMark%d" % (i + 1))
        check(rec is not None and len(rec) == 449, "WaterMark%d is 449 bytes" % (i + 1))
        if not rec:
            continue
        key = rec[0:32].split(b"\0")[0].decode()
        style, size, color, angle, x, y = struct.unpack_from("<hHihii", rec, 418)
        frame, = struct.unpack_from("<H", rec, 444)
        got = (key, wide(rec[32:96]), style, size, angle, x, y, frame)
        check(got == row, "WaterMark%d %r" % (i + 1, got))
        check(color == 0xFF and wide(rec[354:418]) == "Arial" and rec[446:449] == b"\x01\x00\x00",
              "WaterMark%d colour, face, switches" % (i + 1))
    chunks = data("EasySetDataCnt")
    blob = b"".join(data("EasySetData%04d" % n) for n in range(1, (chunks or 0) + 1))
    names, at = [], 0
    while at < len(blob):
        tag, version = struct.unpack_from("<4si", blob, at)
        length, = struct.unpack_from("<I", blob, at + 788)
        protect, = struct.unpack_from("<H", blob, at + 778)
        check(tag == b"ZVES" and version == 1 and protect == 1, "preset record header at %d" % at)
        names.append(wide(blob[at + 8:at + 72]))
        text = blob[at + 792:at + 792 + length].decode("utf-16-le")
        cp = configparser.ConfigParser(interpolation=None, strict=False)
        cp.optionxform = str
        cp.read_string(text)
        check(cp.sections() == ["DriverInfo", "EasySetName", "OEMDEV"], "preset sections %r" % cp.sections())
        if names[-1] == "2-Sided":
            check(cp["OEMDEV"]["nDuplex"] == "2", "2-Sided preset duplex")
        at += 792 + length
    check(names == ["2-Sided", "Black and White", "Draft"], "installed presets %r" % names)
    check(data("SetEasySetPreset") == 1, "installation marked done")
    first = data("EasySetFirstOEMDev")
    off = field_offsets()
    check(first is not None and len(first) == 11312 and first[9544] == 1 and
          wide(first[9546:9610]) == "2-Sided", "EasySetFirstOEMDev")
    before = registry()
    check(run("qxvsettings", "init", "--printer", PRINTER).returncode == 0, "second init")
    check(registry() == before, "a second initialisation rewrites nothing")

    listing = run("qxvsettings", "preset", "list", "--printer", PRINTER).stdout.splitlines()
    check(len(listing) == 3 and all(l.startswith("shared protect=1") for l in listing), "preset list %r" % listing)
    out = os.path.join(WORK, "draft.dm")
    check(run("qxvsettings", "preset", "apply", "--printer", PRINTER, "Draft", "-o", out).returncode == 0, "apply")
    dm = open(out, "rb").read()
    block = dm.find(b"SPLX") - 4
    check(dm[block + off["nDuplex"]] == 2 and dm[block + off["nNup"]] == 2, "applied preset fields")
    check(dm[block + 9544] == 1 and wide(dm[block + 9546:block + 9610]) == "Draft", "applied preset marks its name")
    lines = run("qxvsettings", "watermarks", "--printer", PRINTER).stdout.splitlines()
    check(sum(l.startswith("printer ") for l in lines) == 6 and sum(l.startswith("order ") for l in lines) == 6,
          "watermark listing")

    # Export, import, export: the same file; the imported DEVMODE is marked for automatic apply.
    s1, s2 = os.path.join(WORK, "s1.ini"), os.path.join(WORK, "s2.ini")
    p = run("qxvsettings", "export", "--printer", PRINTER, s1)
    check(p.returncode == 0 and p.stdout.startswith("0 The operation completed successfully."), "export %r" % p.stdout)
    cp = settings_file(s1)
    check(cp["DriverInfo"]["model"] == '"%s"' % DRIVER and cp["EasySetName"]["name"] == '"DD-SETTING"', "export header")
    check("Watermark_Public" in cp.sections() or any("Watermark" in s for s in cp.sections()), "watermark sections")
    check(run("qxvsettings", "import", "--printer", PRINTER, s1).returncode == 0, "import")
    check(run("qxvsettings", "export", "--printer", PRINTER, s2).returncode == 0, "second export")
    check(open(s1, "rb").read() == open(s2, "rb").read(), "export, import, export gives the same file")
    check(data("AutoApplyChecksum") is not None, "the import records the checksum of the block it stored")

    # Files refused by the header check change nothing.
    text = open(s1, encoding="utf-8-sig").read()
    cases = [("other driver", text.replace('model="%s"' % DRIVER, 'model="QX-C7000 Series PS"'), 10),
             ("record version 2", text.replace("versionnum=1", "versionnum=2").replace('model="%s"' % DRIVER, 'model="x"'), 13),
             ("other language", text.replace('language="', 'language="XX', 1), 11)]
    for name, body, code in cases:
        path = os.path.join(WORK, name.replace(" ", "_") + ".ini")
        # The file also carries a driver-user value: a refused file must not store it either.
        body = re.sub(r'(?m)^VexlinkDrvUserPass=.*$', 'VexlinkDrvUserPass="0102"', body)
        check('VexlinkDrvUserPass="0102"' in body, "the exported file carries the driver-user key")
        open(path, "w", encoding="utf-8-sig", newline="\r\n").write(body)
        before = registry()
        p = run("qxvsettings", "import", "--printer", PRINTER, path, ok=False)
        check(p.returncode == 1 and p.stdout.startswith("%d " % code), "%s gives %d: %r" % (name, code, p.stdout))
        check(registry() == before, "%s changes nothing" % name)
    # Result codes: a table of what makes each.
    long_path = os.path.join(WORK, "x" * 300 + ".ini")
    for args, code in [(["import", "--printer", "No Such Printer", s1], 1),
                       (["export", "--printer", "P" * 300, s1], 1),
                       (["import", "--printer", PRINTER, os.path.join(WORK, "missing.ini")], 7),
                       (["import", "--printer", PRINTER, long_path], 7),
                       (["export", "--printer", PRINTER, long_path], 8),
                       (["default", "--printer", PRINTER, os.path.join(WORK, "missing.ini")], 7)]:
        p = run("qxvsettings", *args, ok=False)
        check(p.stdout.split(" ")[0] == str(code) and p.returncode == 1, "%r gives %d: %r" % (args[:2], code, p.stdout))

    # The default-setting export: the file's settings as the defaults for new users.
    check(run("qxvsettings", "default", "--printer", PRINTER, s1).returncode == 0, "default")
    d = data("DefaultOEMDEV")
    check(d is not None and len(d) == 11312 and d[9544] == 0, "DefaultOEMDEV")
    check(len(data("DefaultDevOption") or b"") == 6684, "DefaultDevOption")
    easy = (data("DefaultEasySet") or b"").decode("utf-16-le")
    check("[OEMDEV]" in easy and "[DriverInfo]" in easy, "DefaultEasySet holds the document")
    check(data("DefaultExcelJobCtrl") is not None, "DefaultExcelJobCtrl")

    # A user outside the administrators keeps the shared values as they are.
    text3 = open(s1, encoding="utf-8-sig").read()
    open(os.path.join(WORK, "s3.ini"), "w", encoding="utf-8-sig", newline="\r\n").write(text3)
    shared_before = [data(v) for v in ("WMInfoCnt", "WaterMark1", "DevOption", "LDCol")]
    ini = os.path.join(ROOT, "security.ini")
    open(ini, "w").write("[Administrators]\nUsers=nobody-here\nGroup=\n")
    os.chmod(ini, 0o644)
    p = run("qxvsettings", "import", "--printer", PRINTER, os.path.join(WORK, "s3.ini"), ok=False)
    os.remove(ini)
    check(p.stdout.startswith("0 "), "import without administrator rights %r" % p.stdout)
    check([data(v) for v in ("WMInfoCnt", "WaterMark1", "DevOption", "LDCol")] == shared_before,
          "shared watermarks, DevOption and LDCol untouched")

    # Personal information and fixed settings.
    pi = os.path.join(WORK, "personal.ini")
    open(pi, "w", newline="\r\n").write("[PersonalInfo]\nbox=Invoices\nZVSectionName=Sales\nZVSectionKey=123456789\n"
                                        "ServerSetting=4\n")
    p = run("qxvsettings", "personal", "--printer", PRINTER, pi, ok=False)
    check(p.stdout.startswith("14 "), "a nine-character account password gives 14: %r" % p.stdout)
    fx = os.path.join(WORK, "fixed.ini")
    open(fx, "w", newline="\r\n").write("[FixSetting]\nSelectColor=FullColor\nA=1\nB=2\nC=3\nD=4\nE=5\nF=6\n")
    check(run("qxvsettings", "fixed", "--printer", PRINTER, fx).returncode == 0, "fixed")
    fix = data("DD-FixSetting")
    check(fix is not None and len(fix) == 452, "DD-FixSetting is 452 bytes")
    if fix:
        count, = struct.unpack_from("<i", fix, 0)
        entries = [(fix[4 + 64 * i:36 + 64 * i].split(b"\0")[0], fix[36 + 64 * i:68 + 64 * i].split(b"\0")[0])
                   for i in range(7)]
        check(count == 7, "seven entries, SelectColor counting twice: %d" % count)
        check(entries[0] == (b"", b"FullColor") and entries[1] == (b"", b"FullColor"),
              "FullColor disables SelectColor and SelectColor_RB: %r" % entries[:2])
        check(entries[6] == (b"E", b"5"), "the seventh entry is the last recorded: %r" % (entries[6],))
    open(fx, "w").write("[FixSetting]\n")
    before = registry()
    check(run("qxvsettings", "fixed", "--printer", PRINTER, fx).stdout.startswith("0 "), "empty FixSetting")
    check(registry() == before, "an empty FixSetting section changes nothing")

    # Form files written here; ZVFORM.INI on NT 4.0.
    def qfm(name, version, ansi, uni, magic=b"QFM3", cut=0):
        head = bytearray(96 if version == 1 else 224)
        struct.pack_into("<4sHH", head, 0, magic, version, len(head))
        head[16:16 + len(ansi)] = ansi
        struct.pack_into("<iiHh", head, 80, 2100, 2970, 2, 1)
        if version == 2:
            raw = uni.encode("utf-16-le")
            head[96:96 + len(raw)] = raw
        body = bytes(head[:len(head) - cut]) + (b"PK\x03\x04" if not cut else b"")
        path = os.path.join(WORK, name)
        open(path, "wb").write(body)
        return path
    forms = [(qfm("v1.QFM", 1, b"Invoice", ""), 0, "Invoice"), (qfm("v2.QFM", 2, b"", "Formulaire"), 0, "Formulaire"),
             (qfm("short.QFM", 2, b"S", "S", cut=30), 1, None), (qfm("magic.QFM", 2, b"M", "M", magic=b"QFM2"), 1, None)]
    for path, code, shown in forms:
        p = run("qxvsettings", "forms", "--printer", PRINTER, "--add", path, ok=False)
        check(p.returncode == code, "forms --add %s exit %d" % (os.path.basename(path), p.returncode))
        if shown:
            check('"%s"' % shown in p.stdout, "form name %s listed: %r" % (shown, p.stdout))
    nt4 = {"QXV_OSVERSION": "4.0.1381"}
    p = run("qxvsettings", "forms", "--printer", PRINTER, "--add", forms[0][0], env=nt4)
    zv = configparser.ConfigParser(interpolation=None, strict=False)
    zv.optionxform = str
    zv.read(os.path.join(ROOT, "C", "Windows", "ZVFORM.INI"), encoding="utf-8-sig")
    check(PRINTER in zv and zv[PRINTER].get("FormCount") == "1" and zv[PRINTER].get("SharedFormCount") == "0",
          "ZVFORM.INI %r" % ({s: dict(zv[s]) for s in zv.sections()}))
    dm = os.path.join(WORK, "default.dm")
    run("qxvdevmode", "default", "-o", dm)
    check(run("qxvsettings", "forms", "--printer", PRINTER, "--check", dm).stdout.strip().endswith("CheckFormFile 1"),
          "CheckFormFile over the default DEVMODE")

    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    return 1 if failures else 0


sys.exit(main())
