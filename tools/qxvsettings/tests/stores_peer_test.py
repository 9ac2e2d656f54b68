#!/usr/bin/env python3
"""The printer's stores and the settings-import family through qxvsettings and qxvadmin, read by
readers of our own: struct over printer-data hex and DEVMODE files, configparser over settings
files and ZVFORM.INI, settings files written by configparser and by hand (cut, NUL, LF, CR,
UTF-16, out-of-range numbers), form file headers written here. Arguments: bin dir,
docdmode_fields.txt, work dir."""
import configparser
import io
import os
import re
import shutil
import sqlite3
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


def export_copies(path):
    """nCopies of a fresh export of the printer, as configparser reads the file."""
    p = run("qxvsettings", "export", "--printer", PRINTER, path)
    check(p.returncode == 0, "export to %s: %r" % (os.path.basename(path), p.stdout))
    return settings_file(path)["OEMDEV"].get("nCopies")


def devmode_fields(path, off):
    """Public and private duplex and colour of a DEVMODE file."""
    dm = open(path, "rb").read()
    block = dm.find(struct.pack("<I", 11312) + b"SPLX")
    duplex, = struct.unpack_from("<h", dm, 94)
    color, = struct.unpack_from("<h", dm, 92)
    return {"dmDuplex": duplex, "dmColor": color, "nDuplex": dm[block + off["nDuplex"]],
            "nColorMode": dm[block + off["nColorMode"]]}


def ticket_options(xml):
    """Selected option of each feature of a PrintTicket, by its name without prefix."""
    import xml.etree.ElementTree as ET
    root = ET.fromstring(xml)
    out = {}
    for feature in root.iter():
        if not feature.tag.endswith("}Feature"):
            continue
        option = next((c for c in feature if c.tag.endswith("}Option")), None)
        if option is not None:
            out[feature.get("name").split(":")[-1]] = (option.get("name") or "").split(":")[-1]
    return out


def presets_agree(off):
    """Every shipped preset read into a DEVMODE: the public duplex and colour say what the
    private block says, in the DEVMODE and in the ticket made from it."""
    base = ticket_options(run("qxvticket", "to-ticket", "--printer", PRINTER).stdout)
    one_sided, full_color = base.get("PageZVdmDuplexType"), base.get("JobZVdmPrintQualityColorMode")
    check(base.get("JobDuplexAllDocumentsContiguously") == "OneSided" and base.get("PageOutputColor") == "Color",
          "the default ticket is one-sided colour: %r" % base)
    names = re.findall(r'"([^"]*)" \d+$', run("qxvsettings", "preset", "list", "--printer", PRINTER).stdout, re.M)
    check(len(names) == 3, "three shipped presets %r" % names)
    for name in names:
        out = os.path.join(WORK, "preset.dm")
        p = run("qxvsettings", "preset", "apply", "--printer", PRINTER, name, "-o", out)
        check(p.returncode == 0, "apply %s: %s" % (name, p.stderr))
        if p.returncode:
            continue
        f = devmode_fields(out, off)
        check((f["dmDuplex"] == 1) == (f["nDuplex"] == 1), "%s: DEVMODE duplex %r" % (name, f))
        check((f["dmColor"] == 1) == (f["nColorMode"] == 1), "%s: DEVMODE colour %r" % (name, f))
        t = run("qxvticket", "to-ticket", "--printer", PRINTER, "--devmode", out)
        check(t.returncode == 0, "%s: to-ticket: %s" % (name, t.stderr))
        o = ticket_options(t.stdout)
        public_two = o.get("JobDuplexAllDocumentsContiguously") != "OneSided"
        private_two = o.get("PageZVdmDuplexType") != one_sided
        check(public_two == private_two == (f["nDuplex"] != 1), "%s: ticket duplex %r" % (name, o))
        public_mono = o.get("PageOutputColor") == "Monochrome"
        private_mono = o.get("JobZVdmPrintQualityColorMode") != full_color
        check(public_mono == private_mono == (f["nColorMode"] == 1), "%s: ticket colour %r" % (name, o))
    wanted = {"2-Sided": (True, False), "Black and White": (False, True), "Draft": (True, False)}
    for name, (two, mono) in wanted.items():
        if name in names:
            out = os.path.join(WORK, "preset.dm")
            run("qxvsettings", "preset", "apply", "--printer", PRINTER, name, "-o", out)
            f = devmode_fields(out, off)
            check((f["dmDuplex"] != 1, f["dmColor"] == 1) == (two, mono), "%s asks for %r: %r" % (name, (two, mono), f))


def store_counts_held():
    """Counts of the printer's stores, written through qxvadmin beyond what the stores hold, are
    held to what they hold: the export says so and imports again. The printer keeps the two
    custom papers."""
    options, chunks = data("DevOption"), data("EasySetDataCnt")
    check(options is not None and len(options) == 6684, "the printer holds its device options")
    paper = "Short A5".encode("utf-16-le").ljust(136, b"\0") + struct.pack("<6iHH", 1480, 2100, 0, 0, 0, 0, 9, 1)
    run("qxvadmin", "set-data", PRINTER, "CustomPaperData", "--hex", (struct.pack("<hh", 32767, 0) + paper * 2).hex())
    held = bytearray(options)
    struct.pack_into("<i", held, 5852, 1000)
    run("qxvadmin", "set-data", PRINTER, "DevOption", "--hex", bytes(held).hex())
    out = os.path.join(WORK, "held.ini")
    p = run("qxvsettings", "export", "--printer", PRINTER, out, ok=False)
    check(p.returncode == 0, "export over counts beyond their stores: %r" % p.stdout)
    if p.returncode == 0:
        cp = settings_file(out)
        check((cp["CustomPaper"]["PaperCount"], cp["DeviceOption"]["OptionCount"]) == ("2", "64"),
              "counts held: %r" % ((cp["CustomPaper"]["PaperCount"], cp["DeviceOption"]["OptionCount"]),))
        check(run("qxvsettings", "import", "--printer", PRINTER, out).returncode == 0, "the held export imports")
        check(struct.unpack_from("<h", data("CustomPaperData"))[0] == 2, "two custom papers stored")
    # A chunk count of 0xFFFFFFFF names no shared presets; the list ends at once.
    run("qxvadmin", "set-data", PRINTER, "EasySetDataCnt", "--dword", "4294967295")
    p = subprocess.run([os.path.join(BIN, "qxvsettings"), "preset", "list", "--printer", PRINTER],
                       capture_output=True, text=True, timeout=30)
    check(p.returncode == 0 and "shared" not in p.stdout, "preset list over a huge chunk count: %r" % p.stdout)
    run("qxvadmin", "set-data", PRINTER, "EasySetDataCnt", "--dword", str(chunks))
    run("qxvadmin", "set-data", PRINTER, "DevOption", "--hex", options.hex())
    # The user's preset order with a count of 0xFFFFFFFF and no entries: the list reads the
    # positions the order holds and ends at once with the shared presets.
    before = run("qxvsettings", "preset", "list", "--printer", PRINTER).stdout
    put_user_dword(["Software", "TERVANE", DRIVER, PRINTER], "EasySetOrderCnt", 0xFFFFFFFF)
    try:
        p = subprocess.run([os.path.join(BIN, "qxvsettings"), "preset", "list", "--printer", PRINTER],
                           capture_output=True, text=True, timeout=30)
        check(p.returncode == 0 and p.stdout == before, "preset list over a huge order count: %r" % p.stdout)
    except subprocess.TimeoutExpired:
        check(False, "preset list over a huge order count still runs after 30 s")


def put_user_dword(path, name, value):
    """A DWORD in the user's hive, written into its database by hand, as a damaged or hostile
    profile holds it."""
    hive = next(os.path.join(d, "ntuser.db") for d in
                (os.path.join(ROOT, "users", u) for u in os.listdir(os.path.join(ROOT, "users")))
                if os.path.exists(os.path.join(d, "ntuser.db")))
    db = sqlite3.connect(hive)
    key = db.execute("SELECT id FROM keys WHERE parent = 0").fetchone()[0]
    for part in path:
        key = db.execute("SELECT id FROM keys WHERE parent = ? AND fold = ?", (key, part.upper())).fetchone()[0]
    db.execute("INSERT OR REPLACE INTO vals(key, name, fold, type, data) VALUES (?, ?, ?, 4, ?)",
               (key, name, name.upper(), struct.pack("<I", value)))
    db.commit()
    db.close()


def write_config(path, sections, encoding="utf-8"):
    """A settings file as Python's configparser writes it ("key = value", LF)."""
    cp = configparser.ConfigParser(interpolation=None)
    cp.optionxform = str
    for name, keys in sections:
        cp[name] = keys
    text = io.StringIO()
    cp.write(text)
    open(path, "w", encoding=encoding, newline="").write(text.getvalue())


def settings_files(s1):
    """Files as editors and tools write them, damaged ones, and values beyond their fields."""
    text = open(s1, encoding="utf-8-sig", newline="").read()
    raw = open(s1, "rb").read()
    check(raw.endswith(b"\r\n") and "\r\n" in text, "an export ends with a line break")
    # The same settings in every encoding and line ending an editor writes import alike.
    dm = os.path.join(WORK, "read-base.dm")
    run("qxvdevmode", "default", "-o", dm)
    run("qxvsettings", "record", "read", s1, "--devmode", dm, "-o", os.path.join(WORK, "read-utf8.dm"))
    reference = open(os.path.join(WORK, "read-utf8.dm"), "rb").read()
    forms = [("LF", "utf-8", "\n"), ("CR", "utf-8", "\r"), ("UTF-8 without mark", "utf-8", "\r\n"),
             ("UTF-16 little-endian", "utf-16-le", "\r\n"), ("UTF-16 big-endian", "utf-16-be", "\r\n"),
             ("UTF-16 with LF", "utf-16-le", "\n")]
    for what, encoding, ending in forms:
        path = os.path.join(WORK, "form.ini")
        body = text.replace("\r\n", ending).encode(encoding)
        mark = {"utf-16-le": b"\xff\xfe", "utf-16-be": b"\xfe\xff"}.get(encoding, b"")
        open(path, "wb").write(mark + body)
        out = os.path.join(WORK, "read-form.dm")
        p = run("qxvsettings", "record", "read", path, "--devmode", dm, "-o", out, ok=False)
        lines = p.stdout.splitlines()
        check(p.returncode == 0 and "OEMDEV: ok" in lines and "CustomPaper: ok" in lines,
              "%s: record read %d %r %s" % (what, p.returncode, lines, p.stderr))
        check(os.path.exists(out) and open(out, "rb").read() == reference, "%s reads as the UTF-8 file does" % what)
        before = registry()
        p = run("qxvsettings", "import", "--printer", PRINTER, path, ok=False)
        check(p.returncode == 0, "%s imports: %r %s" % (what, p.stdout, p.stderr))
        check(registry() == before, "%s imports the same settings" % what)
    # A file that holds no section of a settings file says so.
    open(os.path.join(WORK, "nothing.ini"), "w").write("just some text\n")
    p = run("qxvsettings", "record", "read", os.path.join(WORK, "nothing.ini"), "--devmode", dm, "-o",
            os.path.join(WORK, "nothing.dm"), ok=False)
    check(p.returncode == 1 and "holds none of the sections" in p.stderr, "no sections: %r" % p.stderr)

    # Damaged files and values beyond their fields are refused whole: nothing changes, and the
    # message says where.
    long_line = re.compile(rb"\n([^\r\n]{20,})").search(raw, len(raw) // 2)
    half = raw[:long_line.start(1) + 10]  # inside a line
    nul_at = raw.find(b"[Watermark_Public]")
    cases = [("cut short", half, "cut short"),
             ("a NUL", raw[:nul_at + 30] + b"\0" + raw[nul_at + 30:], "holds a NUL"),
             ("UTF-16 without its mark", text.encode("utf-16-le"), "byte-order mark"),
             ("not UTF-8", raw.replace(b'"Arial"', b'"Ari\xe9l"', 1), "is not UTF-8")]
    for key, value, section in [("nCopies", "-5", "OEMDEV"), ("nCopies", "99999999999", "OEMDEV"),
                                ("nCopies", "0", "OEMDEV"), ("PaperCount", "32768", "CustomPaper"),
                                ("PaperCount", "65535", "CustomPaper"), ("PaperCount", "510", "CustomPaper"),
                                ("OptionCount", "65", "DeviceOption"), ("WMInfoCnt", "-1", "Watermark_Public")]:
        body = re.sub(r"(\[%s\]\r\n(?:[^\r\n]*\r\n)*?)%s=[^\r\n]*" % (section, key), r"\g<1>%s=%s" % (key, value),
                      text, 1)
        check(body != text, "%s=%s replaced in [%s]" % (key, value, section))
        cases.append(("%s=%s" % (key, value), ("\ufeff" + body).encode("utf-8"), "[%s] %s=%s" % (section, key, value)))
    for what, body, reason in cases:
        path = os.path.join(WORK, "damaged.ini")
        open(path, "wb").write(body)
        before = registry()
        p = run("qxvsettings", "import", "--printer", PRINTER, path, ok=False)
        check(p.returncode == 1 and p.stdout.startswith("7 "), "%s is refused: %r" % (what, p.stdout))
        check(reason in p.stderr, "%s: the reason names it: %r" % (what, p.stderr))
        check(registry() == before, "%s changes nothing" % what)
        p = run("qxvsettings", "default", "--printer", PRINTER, path, ok=False)
        check(p.stdout.startswith("7 ") and registry() == before, "%s as defaults changes nothing" % what)

    # A file written by configparser with seven copies: the next export and a personal import
    # start from the stored default.
    language = settings_file(s1)["DriverInfo"]["language"]
    seven = os.path.join(WORK, "seven-copies.ini")
    write_config(seven, [("DriverInfo", {"model": '"%s"' % DRIVER, "versionnum": "1", "language": language}),
                         ("EasySetName", {"name": '"Seven"'}), ("OEMDEV", {"nCopies": "7", "bCollate": "1"})])
    p = run("qxvsettings", "import", "--printer", PRINTER, seven)
    check(p.returncode == 0, "seven copies import: %r %s" % (p.stdout, p.stderr))
    check(export_copies(os.path.join(WORK, "out7.ini")) == "7", "the export after the import says 7 copies")
    pi = os.path.join(WORK, "alice.ini")
    write_config(pi, [("PersonalInfo", {"ZVUserName": "alice", "ZVSectionName": "Sales"})])
    p = run("qxvsettings", "personal", "--printer", PRINTER, pi)
    check(p.returncode == 0, "personal import: %r" % p.stdout)
    check(export_copies(os.path.join(WORK, "out7b.ini")) == "7", "a personal import keeps the 7 copies")
    store = run("qxvsecure", "store", "--printer", PRINTER).stdout
    check('user name "alice"' in store, "the stored user name: %r" % store)
    # Missing files, bare names of missing files and folders are errors and change nothing.
    open(os.path.join(WORK, "bare.ini"), "w").write("[PersonalInfo]\nZVUserName=bob\n")
    for command, path in [("personal", "/nonexistent.ini"), ("personal", "missing-bare.ini"), ("personal", WORK),
                          ("fixed", "/nonexistent.ini")]:
        before = registry()
        p = subprocess.run([os.path.join(BIN, "qxvsettings"), command, "--printer", PRINTER, path],
                           capture_output=True, text=True, cwd=WORK)
        check(p.returncode == 1 and p.stdout.startswith("7 "), "%s %s: %r" % (command, path, p.stdout))
        check("cannot be read" in p.stderr, "%s %s names the reason: %r" % (command, path, p.stderr))
        check(registry() == before, "%s %s changes nothing" % (command, path))
    check('user name "alice"' in run("qxvsecure", "store", "--printer", PRINTER).stdout, "alice is still stored")
    # A bare name is the file of the current folder.
    p = subprocess.run([os.path.join(BIN, "qxvsettings"), "personal", "--printer", PRINTER, "bare.ini"],
                       capture_output=True, text=True, cwd=WORK)
    check(p.returncode == 0, "a bare name of the current folder: %r" % p.stdout)
    check('user name "bob"' in run("qxvsecure", "store", "--printer", PRINTER).stdout, "bob from bare.ini")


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
    # Two pages per side (N-up kind 1), both sides, as the preset's description says.
    check(dm[block + off["nDuplex"]] == 2 and dm[block + off["nNup"]] == 1, "applied preset fields")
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

    settings_files(s1)
    presets_agree(off)
    store_counts_held()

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
