#!/usr/bin/env python3
"""The form-create filter run by qxvpipe over packages the fixture writer lays out: a job asking
for a form ends after page 1 and leaves the form file (header read through struct, archive
through zipfile, unzip -t and xmllint); jobs without the setting or made by the device print
unchanged; refused targets leave nothing. As root, the same for a throw-away user: a folder the
user may not write, a link at the target and a user without a token's rights are refused."""
import os
import pwd
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xpsfixture as fx  # noqa: E402

BIN = sys.argv[1]
WORK = tempfile.mkdtemp(prefix="qxv-formcreate-")
os.chmod(WORK, 0o755)
CFG = os.path.join(BIN, "qxvpipe-formcreate.xml")
TEMPLATE = open(os.path.join(BIN, "tickets", "form-create.xml"), encoding="utf-8").read()
FAILURES = []
PNG = bytes.fromhex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d49444154789c63f8ff"
                    "ff3f0005fe02fea7d6a4f90000000049454e44ae426082")


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print("FAIL:", what)


def ticket_for(target):
    return TEMPLATE.replace("/home/user/forms/letterhead.QFM", target)


def package(pages=1):
    p = fx.Package()
    p.add_document()
    p.add_part("/Documents/1/Resources/Images/1.png", "image/png", PNG)
    for n in range(pages):
        body = (f'<Path Data="M 0,0 L 100,0 L 100,100 L 0,100 Z"><Path.Fill><ImageBrush ImageSource="../Resources/Images/1.png" '
                f'Viewbox="0,0,1,1" Viewport="0,0,100,100" ViewboxUnits="Absolute" ViewportUnits="Absolute"/></Path.Fill></Path>'
                f'<Path Fill="#FF00{n:02d}00" Data="M 0,0 L 10,10"/>')
        p.add_page(fx.page_markup(body), resources=["/Documents/1/Resources/Images/1.png"])
    return p


def run(name, ticket_text, pages=1, user=None):
    src = os.path.join(WORK, name + "-in.xps")
    out = os.path.join(WORK, name + "-out.xps")
    package(pages).write(src)
    jt = os.path.join(WORK, name + "-job.xml")
    with open(jt, "w", encoding="utf-8") as f:
        f.write(ticket_text)
    os.chmod(src, 0o644)
    os.chmod(jt, 0o644)
    args = [os.path.join(BIN, "qxvpipe"), "--config", CFG, "--printer", "QXV Forms", "--job-ticket", jt]
    if user:
        args += ["--user", user]
    r = subprocess.run(args + [src, out], capture_output=True, text=True)
    check("Sanitizer" not in r.stderr and "runtime error" not in r.stderr, f"{name}: no sanitizer report")
    return r, out


def check_form(name, path):
    data = open(path, "rb").read()
    check(data[:4] == b"QFM3", f"{name}: magic")
    version, size = struct.unpack_from("<HH", data, 4)
    width, length = struct.unpack_from("<ii", data, 80)
    kind, orientation = struct.unpack_from("<HH", data, 88)
    check((version, size, width, length, kind, orientation) == (2, 224, 2100, 2970, 2, 1),
          f"{name}: header {(version, size, width, length, kind, orientation)}")
    check(data[16:80].split(b"\0")[0] == b"Letterhead" and data[96:224] == bytes(128), f"{name}: the name at 16")
    zpath = path + ".zip"
    open(zpath, "wb").write(data[224:])
    check(subprocess.run(["unzip", "-tq", zpath], capture_output=True).returncode == 0, f"{name}: unzip -t")
    with zipfile.ZipFile(zpath) as z:
        names = z.namelist()
        check(len(names) == 3 and names[-1] == "parts.txt", f"{name}: entries {names}")
        manifest = z.read("parts.txt").decode("cp1252")
        lines = manifest.split("\r\n")
        check(lines[0] == "Count=2" and lines[1].startswith("0=ZVForm_RD_") and lines[-1] == "", f"{name}: {manifest!r}")
        image = [n for n in names if n.endswith(".png")]
        check(len(image) == 1 and z.read(image[0]) == PNG, f"{name}: image stored")
        form = [n for n in names if n.startswith("ZVForm_RD_")][0]
        markup = z.read(form)
        r = subprocess.run(["xmllint", "--noout", "-"], input=markup, capture_output=True)
        check(r.returncode == 0, f"{name}: form dictionary well-formed {r.stderr[:200]}")
        check(f'ImageSource="/Resource/Form/{image[0] if image else ""}"'.encode() in markup, f"{name}: reference rewritten")
        return markup


def leftovers(folder):
    return [f for f in os.listdir(folder) if f.upper().endswith(".TMP")]


os.environ["TMP"] = os.path.join(WORK, "tmp")
os.makedirs(os.environ["TMP"])
forms = os.path.join(WORK, "forms")
os.makedirs(forms)

# A form from page 1 of two; the job ends there, on purpose, and nothing is printed: a success
# that says what was made.
target = os.path.join(forms, "letterhead.QFM")
r, out = run("create", ticket_for(target), pages=2)
check(r.returncode == 0 and f"made into the overlay form {target}; nothing is printed" in r.stdout and not os.path.exists(out),
      f"create: the job ends with the form made ({r.stdout.strip()} {r.stderr.strip()})")
check(os.path.exists(target), "create: the form file is there")
if os.path.exists(target):
    markup = check_form("create", target)
    check(b"#FF000000" in markup and b"#FF000100" not in markup, "create: the form holds page 1 only")
check(not leftovers(os.environ["TMP"]), "create: no temporary file")

# Refused or not asked for: no form file.
cases = [
    ("printer makes it", ticket_for(os.path.join(forms, "printer.QFM")).replace(">Driver<", ">Printer<"), "printer.QFM", 0),
    ("no create feature", ticket_for(os.path.join(forms, "none.QFM")).replace("JobZVdmOverlayCreate", "JobZVdmOverlayCreateX"),
     "none.QFM", 0),
    ("create off", ticket_for(os.path.join(forms, "off.QFM")).replace('zvdm:ON"/>\n  </psf:Feature>\n  <psf:Feature name="zvdm:JobZVdmOverlayFileName"',
                                                                      'zvdm:OFF"/>\n  </psf:Feature>\n  <psf:Feature name="zvdm:JobZVdmOverlayFileName"'),
     "off.QFM", 0),
    ("empty file name", ticket_for(""), None, 1, "its ticket names no form file"),
    ("relative file name", ticket_for("forms/rel.QFM"), None, 1, "is not a full path ending in .QFM"),
    ("no orientation", ticket_for(os.path.join(forms, "noorient.QFM")).replace("PageZVdmPaperOrientation", "PageZVdmPaperOrientationX"),
     "noorient.QFM", 1, "gives no paper orientation"),
]
for name, text, left, code, *why in cases:
    r, out = run(name.replace(" ", "-"), text)
    check(r.returncode == code, f"{name}: exit {r.returncode} ({r.stderr.strip()})")
    for words in why:
        check(r.stderr.count(words) == 1, f"{name}: the failure says why, once ({r.stderr.strip()})")
    if left:
        check(not os.path.exists(os.path.join(forms, left)), f"{name}: no form file")
    if code == 0:
        check(os.path.exists(out) and subprocess.run(["unzip", "-tq", out], capture_output=True).returncode == 0,
              f"{name}: printed unchanged")
    check(not leftovers(os.environ["TMP"]), f"{name}: no temporary file")
check(not os.path.exists("forms/rel.QFM"), "relative file name: nothing written")

# A slide from the presentation program: its tiled white background leaves the form for version
# 12; for version 14 only the first white rectangle goes.
TILES = "".join(f'<Path Fill="#FFFFFFFF" Data="M {x},{y} L {x + 408},{y} L {x + 408},{y + 528} L {x},{y + 528} Z"/>'
                for x in (0, 408) for y in (0, 528))


def slide_package():
    p = fx.Package()
    p.add_document()
    p.add_page(fx.page_markup(TILES + '<Path Fill="#FF0000FF" Data="M 10,10 L 20,10 L 20,20 L 10,20 Z"/>'))
    return p


def slide_ticket(target, version):
    text = ticket_for(target).replace('<psf:Option name="zvdm:OFF"/>', '<psf:Option name="zvdm:ON"/>')
    return text.replace("</psf:PrintTicket>", fx.prop("zvdm:ZVdmParentProcessName", "powerpnt.exe") +
                        fx.prop("zvdm:ZVdmParentProcessVersion", version) + "</psf:PrintTicket>")


for version, kept in (("12.0.6425.1000", 0), ("14.0.4760.1000", 3)):
    target = os.path.join(forms, "slide%s.QFM" % version[:2])
    src = os.path.join(WORK, "slide-in.xps")
    slide_package().write(src)
    jt = os.path.join(WORK, "slide-job.xml")
    with open(jt, "w", encoding="utf-8") as f:
        f.write(slide_ticket(target, version))
    subprocess.run([os.path.join(BIN, "qxvpipe"), "--config", CFG, "--printer", "QXV Forms", "--job-ticket", jt, src,
                    os.path.join(WORK, "slide-out.xps")], capture_output=True)
    check(os.path.exists(target), f"slide {version}: form written")
    if os.path.exists(target):
        with zipfile.ZipFile(__import__("io").BytesIO(open(target, "rb").read()[224:])) as z:
            markup = z.read([n for n in z.namelist() if n.startswith("ZVForm_RD_")][0])
        check(markup.count(b"#FFFFFFFF") == kept and b"#FF0000FF" in markup,
              f"slide {version}: {markup.count(b'#FFFFFFFF')} white rectangles kept, {kept} expected")

# An image drawn in a colour profile of its own ({ColorConvertedBitmap IMAGE PROFILE}): both parts
# go into the form, and the form dictionary names both where the form keeps them; the form then
# passes the form-print side's own check when it is printed.
PROFILE = open("/usr/share/color/icc/ghostscript/default_rgb.icc", "rb").read()
p = fx.Package()
p.add_document()
p.add_part("/Documents/1/Resources/Images/c.png", "image/png", PNG)
p.add_part("/Documents/1/Resources/Profiles/rgb.icc", "application/vnd.ms-color.iccprofile", PROFILE)
p.add_page(fx.page_markup('<Path Data="M 0,0 L 100,0 L 100,100 L 0,100 Z"><Path.Fill><ImageBrush '
                          'ImageSource="{ColorConvertedBitmap ../Resources/Images/c.png ../Resources/Profiles/rgb.icc}" '
                          'Viewbox="0,0,1,1" Viewport="0,0,100,100" ViewboxUnits="Absolute" ViewportUnits="Absolute"/></Path.Fill></Path>'),
           resources=["/Documents/1/Resources/Images/c.png", "/Documents/1/Resources/Profiles/rgb.icc"])
src = os.path.join(WORK, "profiled-in.xps")
p.write(src)
target = os.path.join(forms, "profiled.QFM")
jt = os.path.join(WORK, "profiled-job.xml")
with open(jt, "w", encoding="utf-8") as f:
    f.write(ticket_for(target))
r = subprocess.run([os.path.join(BIN, "qxvpipe"), "--config", CFG, "--printer", "QXV Forms", "--job-ticket", jt, src,
                    os.path.join(WORK, "profiled-out.xps")], capture_output=True, text=True)
check(r.returncode == 0 and os.path.exists(target), f"profiled image: form written ({r.stdout.strip()} {r.stderr.strip()})")
if os.path.exists(target):
    with zipfile.ZipFile(__import__("io").BytesIO(open(target, "rb").read()[224:])) as z:
        names = z.namelist()
        image = [n for n in names if n.startswith("ZVForm_GP_") and n.endswith(".png")]
        profile = [n for n in names if n.startswith("ZVForm_GP_") and n.endswith(".icc")]
        check(len(image) == 1 and len(profile) == 1, f"profiled image: image and profile stored ({names})")
        if image and profile:
            check(z.read(profile[0]) == PROFILE, "profiled image: the profile as it was")
            markup = z.read([n for n in names if n.startswith("ZVForm_RD_")][0])
            expected = f'ImageSource="{{ColorConvertedBitmap /Resource/Form/{image[0]} /Resource/Form/{profile[0]}}}"'
            check(expected.encode() in markup, f"profiled image: both references rewritten ({markup[:600]})")
    # Printed over a job: the form's parts reach the pages (the form-print side refuses a form it
    # finds unsound and prints the pages without it).
    ticket = open(os.path.join(BIN, "tickets", "form-print.xml"), encoding="utf-8").read()
    ticket = ticket.replace("/home/user/forms/letterhead.QFM", target).replace("zvdm:OddPage", "zvdm:AllPage")
    pt = os.path.join(WORK, "profiled-print.xml")
    with open(pt, "w", encoding="utf-8") as f:
        f.write(ticket)
    printed = os.path.join(WORK, "profiled-printed.xps")
    package(1).write(os.path.join(WORK, "plain-in.xps"))
    r = subprocess.run([os.path.join(BIN, "qxvpipe"), "--config", os.path.join(BIN, "qxvpipe-formprint.xml"), "--printer", "QXV Forms",
                        "--job-ticket", pt, os.path.join(WORK, "plain-in.xps"), printed], capture_output=True, text=True)
    check(r.returncode == 0, f"profiled image: the form prints ({r.stderr.strip()})")
    if r.returncode == 0:
        with zipfile.ZipFile(printed) as z:
            got = [n for n in z.namelist() if n.startswith("Resource/Form/")]
        check(any(n.endswith(".icc") for n in got) and any(n.endswith(".png") for n in got),
              f"profiled image: the printed page carries the form's image and profile ({got})")

# An obfuscated font: stored under its base name, "/" and its GUID file name, still obfuscated with
# that name's key, and read back by fontTools once deobfuscated.
GUID = "6D2F4A3B-91C0-4E7A-B5D2-0F1E2D3C4B5A"
FONT_URI = f"/Documents/1/Resources/{GUID}.odttf"


def xor_key(data, guid):
    key = bytes.fromhex(guid.replace("-", ""))
    head = bytes(b ^ key[15 - (i % 16)] for i, b in enumerate(data[:32]))
    return head + data[32:]


plain = open(fx.FONT_FILE, "rb").read()
p = fx.Package()
p.add_document()
p.add_part(FONT_URI, "application/vnd.ms-package.obfuscated-opentype", xor_key(plain, GUID))
p.add_page(fx.page_markup(f'<Glyphs FontUri="../Resources/{GUID}.odttf" FontRenderingEmSize="12" OriginX="10" OriginY="20" '
                          f'UnicodeString="Form" Fill="#FF000000"/>'), resources=[FONT_URI])
src = os.path.join(WORK, "font-in.xps")
p.write(src)
target = os.path.join(forms, "font.QFM")
jt = os.path.join(WORK, "font-job.xml")
with open(jt, "w", encoding="utf-8") as f:
    f.write(ticket_for(target))
subprocess.run([os.path.join(BIN, "qxvpipe"), "--config", CFG, "--printer", "QXV Forms", "--job-ticket", jt, src,
                os.path.join(WORK, "font-out.xps")], capture_output=True)
check(os.path.exists(target), "font: form written")
if os.path.exists(target):
    with zipfile.ZipFile(__import__("io").BytesIO(open(target, "rb").read()[224:])) as z:
        stored = [n for n in z.namelist() if n.endswith("/" + GUID + ".odttf")]
        check(len(stored) == 1 and stored[0].startswith("ZVForm_GP_"), f"font: stored as base/GUID.odttf {z.namelist()}")
        if stored:
            data = z.read(stored[0])
            markup = z.read([n for n in z.namelist() if n.startswith("ZVForm_RD_")][0])
            check(f'FontUri="/Resource/Form/{stored[0]}"'.encode() in markup, "font: FontUri rewritten")
            check(data != plain and xor_key(data, GUID) == plain, "font: stored obfuscated with its name's key")
            font_file = os.path.join(WORK, "font.ttf")
            open(font_file, "wb").write(xor_key(data, GUID))
            probe = ("import sys; from fontTools.ttLib import TTFont; f = TTFont(sys.argv[1]); "
                     "print(f['name'].getDebugName(1), 'cmap' in f)")
            r = subprocess.run(["/usr/bin/python3", "-c", probe, font_file], capture_output=True, text=True)
            check(r.returncode == 0 and r.stdout.strip() == "DejaVu Sans True", f"font: fontTools reads it ({r.stdout}{r.stderr[-200:]})")

# As root, for a throw-away user: the user's own folder works; a folder the user may not write
# and a link at the target are refused and nothing is written.
if os.geteuid() == 0 and shutil.which("useradd"):
    user = "qxvform%d" % os.getpid()
    home = os.path.join(WORK, "home")
    made = subprocess.run(["useradd", "-M", "-d", home, user], capture_output=True).returncode == 0
    if made:
        try:
            os.makedirs(home)
            uid = pwd.getpwnam(user).pw_uid
            os.chown(home, uid, uid)
            locked = os.path.join(WORK, "locked")
            os.makedirs(locked)
            os.chmod(locked, 0o755)
            victim = os.path.join(WORK, "victim.txt")
            with open(victim, "w") as f:
                f.write("keep")
            link = os.path.join(home, "link.QFM")
            os.symlink(victim, link)
            os.lchown(link, uid, uid)
            own = os.path.join(home, "own.QFM")
            r, _ = run("user-own", ticket_for(own), user=user)
            check(os.path.exists(own) and os.stat(own).st_uid == uid, f"user: form made as the user ({r.stderr.strip()})")
            r, _ = run("user-locked", ticket_for(os.path.join(locked, "x.QFM")), user=user)
            check(not os.path.exists(os.path.join(locked, "x.QFM")), "user: a folder the user may not write is refused")
            r, _ = run("user-link", ticket_for(link), user=user)
            check(os.path.islink(link) and open(victim).read() == "keep", "user: a link at the target is refused")
            check(not [f for f in os.listdir(home) if f.upper().endswith(".TMP")], "user: no temporary file left")
        finally:
            subprocess.run(["userdel", user], capture_output=True)

shutil.rmtree(WORK, ignore_errors=True)
print("%d failure(s)" % len(FAILURES))
sys.exit(1 if FAILURES else 0)
