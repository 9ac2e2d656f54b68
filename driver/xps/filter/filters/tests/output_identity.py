#!/usr/bin/env python3
"""The output packages of the filter chain's jobs stay the same byte for byte: packages laid out by
the tests' own writer (a report of Glyphs text, 1-unit rectangles, colours of every form, images and
a blank page; the pattern and print-with-black samples) run through the driver's whole chain with
each sample job ticket alone and with all of them merged (every filter at work), and each output's
SHA-256 is compared with the one kept in output_digests.txt, written by the tree the outputs are
known good for. `--write` writes the digests anew (only where a change of output is intended).

Two things in an output differ from run to run by design, so the digest is taken over the
package's items in their order with them made equal: the time stamp in the names of the parts
filters add (ZVLayout_FP_<stamp>_1.xml) is written as "T", and each font part's GUID name is
numbered in the order the package first names it; such a font is compared with its first 32
bytes unobfuscated (they are XORed with the GUID's key, which changes with the name)."""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "pattern", "demo"))
import make_patterns  # noqa: E402
import xpsfixture as fx  # noqa: E402

BIN = sys.argv[1]
WRITE = "--write" in sys.argv[2:]
ROOT = os.environ["QXV_ROOT"]
DIGESTS = os.path.join(HERE, "output_digests.txt")
TICKETS = os.path.join(BIN, "tickets")
CHAIN = os.path.join(BIN, "QXVPIPE.xml")
WORK = tempfile.mkdtemp(prefix="qxv-identity-")
FAILURES = []


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print("FAIL:", what)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


# --- inputs ------------------------------------------------------------------------------------

def rect(x, y, w, h, fill):
    return f'<Path Fill="{fill}" Data="M {x},{y} L {x + w},{y} {x + w},{y + h} {x},{y + h} Z"/>'


def report_page(n):
    """A page as a converter of documents writes one: a heading and running text in Glyphs, the
    text's underline and rules as 1-unit black rectangles, a coloured chart in #RRGGBB, scRGB and
    gradient brushes, a stroked frame, a photo as an image brush and a local dictionary brush."""
    out = [f'<Glyphs OriginX="72" OriginY="60" FontRenderingEmSize="18" FontUri="{fx.FONT_PART}" Fill="#FF000000" '
           f'UnicodeString="Quarterly report, page {n}"/>']
    for line in range(24):
        y = 100 + line * 16
        out.append(f'<Glyphs OriginX="72" OriginY="{y}" FontRenderingEmSize="12" FontUri="{fx.FONT_PART}" Fill="#000000" '
                   f'UnicodeString="Paragraph {line}: figures, remarks &amp; the outlook for {n}."/>')
        out.append(rect(72, y + 2, 1, 1, "#000000"))
        out.append(rect(73 + line % 7, y + 3, 200, 1, "#FF000000"))
    for b in range(6):
        out.append(rect(320 + b * 30, 560, 24, 40 + b * 15, "#%02X%02X%02X" % (38 * b, 102, 255 - 30 * b)))
    out.append(f'<Path Data="M 300,540 L 520,540 520,720 300,720 Z" Stroke="#FF336699" StrokeThickness="1.5"/>')
    out.append('<Path Data="M 72,760 L 272,760 272,800 72,800 Z"><Path.Fill><SolidColorBrush Color="sc#1,0.25,0.5,0.75"/>'
               '</Path.Fill></Path>')
    out.append('<Path Data="M 300,760 L 500,760 500,800 300,800 Z"><Path.Fill><LinearGradientBrush MappingMode="Absolute" '
               'StartPoint="300,0" EndPoint="500,0"><LinearGradientBrush.GradientStops><GradientStop Color="#FF808080" '
               'Offset="0"/><GradientStop Color="#FFFFFF00" Offset="1"/></LinearGradientBrush.GradientStops>'
               '</LinearGradientBrush></Path.Fill></Path>')
    out.append('<Path Data="M 80,560 L 176,560 176,656 80,656 Z"><Path.Fill><ImageBrush ImageSource="/Resources/Images/rgb.png" '
               'Viewbox="0,0,8,8" ViewboxUnits="Absolute" Viewport="80,560,96,96" ViewportUnits="Absolute"/></Path.Fill></Path>')
    out.append('<Path Fill="{StaticResource Accent}" Data="M 72,820 L 540,820 540,824 72,824 Z"/>')
    # Texts a copy must escape again as they were: non-ASCII, quotes, markup characters, tab and
    # line breaks as character references; a colour with blanks around it; a link.
    out.append(f'<Glyphs OriginX="72" OriginY="860" FontRenderingEmSize="10" FontUri="{fx.FONT_PART}" Fill=" #FF203040 " '
               'UnicodeString="R\u00e9sum\u00e9 \u2014 \u201c5 \u20ac\u201d &lt;b&gt; it&apos;s &quot;q&quot;&#9;t&#10;n&#13;"/>')
    out.append('<Path Fill="#FF000000" Data="M 72,880 L 90,880 90,890 72,890 Z" '
               'FixedPage.NavigateUri="http://example.com/r\u00e9sum\u00e9?a=1&amp;b=&quot;2&quot;"/>')
    res = '<ResourceDictionary><SolidColorBrush x:Key="Accent" Color="#FFCC3300"/></ResourceDictionary>'
    return fx.page_markup("".join(out), res)


def report_package(pages=10, blank=6):
    p = fx.Package()
    p.add_font()
    p.add_part("/Resources/Images/rgb.png", "image/png", make_patterns.checker_rgb())
    p.add_document()
    for n in range(1, pages + 1):
        if n == blank:
            p.add_page(fx.page_markup(rect(0, 0, 816, 1056, "#FFFFFFFF")))
        else:
            p.add_page(report_page(n), resources=[fx.FONT_PART, "/Resources/Images/rgb.png"])
    return p


def black_package():
    """Colours in every place print with black looks: attributes, brushes, a shared dictionary."""
    p = fx.Package()
    p.add_font()
    p.add_part("/Resources/Images/rgb.png", "image/png", make_patterns.checker_rgb())
    shared = "/Documents/1/Resources/shared.dict"
    p.add_part(shared, fx.T_DICT, fx.dictionary(
        '<SolidColorBrush x:Key="RedBrush" Color="#FFFF0000"/><LinearGradientBrush x:Key="Ramp" MappingMode="Absolute" '
        'StartPoint="0,0" EndPoint="100,0"><LinearGradientBrush.GradientStops><GradientStop Color="#FF00FF00" Offset="0"/>'
        '<GradientStop Color="#FFFFFFFF" Offset="1"/></LinearGradientBrush.GradientStops></LinearGradientBrush>'
        # An image named relative to the dictionary, which a copy under another name must make absolute.
        '<ImageBrush x:Key="Photo" ImageSource="../../../Resources/Images/rgb.png" Viewbox="0,0,8,8" ViewboxUnits="Absolute" '
        'Viewport="0,0,96,96" ViewportUnits="Absolute" TileMode="Tile"/>'))
    p.add_document()
    box = 'Data="M 10,10 L 300,10 300,100 10,100 Z"'
    body = (f'<Path Fill="#FFFF0000" {box}/><Path Stroke="#80FF8000" StrokeThickness="4" {box}/>'
            f'<Path Fill="{{StaticResource RedBrush}}" {box}/><Path Fill="{{StaticResource Ramp}}" {box}/>'
            f'<Path {box}><Path.Fill><VisualBrush Viewbox="0,0,10,10" Viewport="0,0,10,10" ViewboxUnits="Absolute" '
            f'ViewportUnits="Absolute" TileMode="Tile"><VisualBrush.Visual><Path Fill="#FF123456" Data="M 0,0 L 5,0 5,5 Z"/>'
            f'</VisualBrush.Visual></VisualBrush></Path.Fill></Path>'
            f'<Glyphs Fill="#FF0000FF" FontUri="{fx.FONT_PART}" FontRenderingEmSize="24" OriginX="20" OriginY="200" '
            f'UnicodeString="a&lt;b &amp; c"/><Path Fill="{{StaticResource Photo}}" {box}/>')
    res = f'<ResourceDictionary Source="{shared}"/>'
    for _ in range(3):
        p.add_page(fx.page_markup(body, res), resources=[fx.FONT_PART, shared, "/Resources/Images/rgb.png"])
    return p


def letterhead_package():
    p = fx.Package()
    p.add_font()
    p.add_document()
    p.add_page(fx.page_markup(
        f'<Glyphs OriginX="72" OriginY="60" FontRenderingEmSize="20" FontUri="{fx.FONT_PART}" Fill="#FF102060" '
        f'UnicodeString="QXV Letterhead"/>' + rect(72, 70, 468, 1, "#FF102060")), resources=[fx.FONT_PART])
    return p


# --- tickets -----------------------------------------------------------------------------------

def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def write_text(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def make_form():
    """The letterhead form made by the form-create filter, in a path of the test's own."""
    form = os.path.join(WORK, "letterhead.QFM")
    create = read_text(os.path.join(TICKETS, "form-create.xml")).replace("/home/user/forms/letterhead.QFM", form)
    src = os.path.join(WORK, "letterhead.xps")
    letterhead_package().write(src)
    # The form job ends cancelled by design, so its exit status is not looked at.
    run([os.path.join(BIN, "qxvpipe"), "--config", os.path.join(BIN, "qxvpipe-formcreate.xml"), "--job-ticket",
         write_text(os.path.join(WORK, "form-create.xml"), create), src, os.path.join(WORK, "form-job.xps")])
    check(os.path.exists(form), "the form-create filter made the letterhead form")
    return form


def sample_tickets(form):
    """Each sample job ticket that turns one filter on, by name: a path."""
    tickets = {t: os.path.join(TICKETS, t + ".xml")
               for t in ("job-header", "tabs", "4in1", "delete-blank", "pattern-fine", "black", "icm-host")}
    text = read_text(os.path.join(TICKETS, "form-print.xml"))
    for old in ("/home/user/forms/letterhead.QFM", "/home/user/forms/continuation.QFM"):
        text = text.replace(old, form)
    tickets["form-print"] = write_text(os.path.join(WORK, "form-print.xml"), text)
    return tickets


def merged_ticket(tickets):
    """Every sample ticket merged into the job-header ticket at job scope: every filter at work."""
    merged = read_text(tickets["job-header"])
    for name, path in tickets.items():
        if name == "job-header":
            continue
        cur = write_text(os.path.join(WORK, "merged-cur.xml"), merged)
        r = run([os.path.join(BIN, "qxvticket"), "merge", cur, path, "--scope", "job"])
        check(r.returncode == 0, f"qxvticket merges {name} ({r.stderr.strip()})")
        merged = r.stdout
    return write_text(os.path.join(WORK, "every-filter.xml"), merged)


# --- jobs --------------------------------------------------------------------------------------

STAMP = re.compile(rb"(?<=_)\d{6,}_\d{3,}(?=_\d+\.)")
GUID = re.compile(rb"[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}")


def unobfuscated(name, data):
    """A font part's bytes with the obfuscation of its first 32 bytes undone (the key is the
    GUID of its name, its bytes in reverse order of the text's hex pairs)."""
    guid = GUID.search(name.encode())
    if not guid or not name.lower().endswith(".odttf"):
        return data
    key = bytes.fromhex(guid.group().decode().replace("-", ""))[::-1]
    head = bytes(b ^ key[i % 16] for i, b in enumerate(data[:32]))
    return head + data[32:]


def package_digest(path):
    """SHA-256 over every item (name, then bytes) in the archive's order, with the stamps and
    GUIDs of the names made equal as the module's text says."""
    guids = {}

    def canonical(data):
        data = STAMP.sub(b"T", data)
        return GUID.sub(lambda m: b"GUID%d" % guids.setdefault(m.group().upper(), len(guids) + 1), data)

    digest = hashlib.sha256()
    with zipfile.ZipFile(path) as z:
        for info in z.infolist():
            data = unobfuscated(info.filename, z.read(info))
            name = canonical(info.filename.encode())
            if not info.filename.lower().endswith(".odttf") and not info.filename.lower().endswith((".png", ".tif", ".wdp", ".jpg")):
                data = canonical(data)
            digest.update(b"%d:%s\n%d:" % (len(name), name, len(data)))
            digest.update(data)
    return digest.hexdigest()


def job(name, package_path, ticket):
    out = os.path.join(WORK, name + ".xps")
    args = [os.path.join(BIN, "qxvpipe"), "--config", CHAIN, "--document", name]
    if ticket:
        args += ["--job-ticket", ticket]
    r = run(args + [package_path, out])
    check(r.returncode == 0, f"{name}: qxvpipe succeeds ({r.stderr.strip()[-400:]})")
    if r.returncode != 0 or not os.path.exists(out):
        return None
    with zipfile.ZipFile(out) as z:
        check(z.testzip() is None, f"{name}: the output archive reads back")
    return package_digest(out)


def load_digests():
    known = {}
    if os.path.exists(DIGESTS):
        for line in read_text(DIGESTS).splitlines():
            if line.strip() and not line.startswith("#"):
                name, digest = line.split()
                known[name] = digest
    return known


def main():
    shutil.rmtree(ROOT, ignore_errors=True)
    colour = os.path.join(ROOT, "C", "Windows", "System32", "spool", "drivers", "color")
    os.makedirs(colour)
    shutil.copyfile(os.path.join(BIN, "xdCMYKPrinter.icc"), os.path.join(colour, "printer.icc"))
    inputs = {"report": report_package(), "patterns": make_patterns.package(), "black": black_package()}
    paths = {}
    for name, package in inputs.items():
        paths[name] = os.path.join(WORK, name + "-in.xps")
        package.write(paths[name])
    tickets = sample_tickets(make_form())
    every = merged_ticket(tickets)
    jobs = [("report-default", "report", None)]
    jobs += [(f"report-{t}", "report", path) for t, path in tickets.items()]
    jobs += [(f"{name}-every-filter", name, every) for name in inputs]
    got = {}
    for name, src, ticket in jobs:
        got[name] = job(name, paths[src], ticket)
        # The same job twice gives the same bytes: a digest is only worth keeping when it repeats.
        if name.endswith("every-filter") and got[name]:
            check(job(name, paths[src], ticket) == got[name], f"{name}: a second run writes the same bytes")
    if WRITE and not FAILURES:
        lines = ["# SHA-256 of each output package (package_digest) of output_identity.py's jobs (written with --write)"]
        lines += [f"{name} {digest}" for name, digest in got.items()]
        write_text(DIGESTS, "\n".join(lines) + "\n")
        print(f"wrote {DIGESTS}")
    else:
        known = load_digests()
        for name, digest in got.items():
            check(name in known, f"{name}: a digest is kept for the job")
            if digest and name in known:
                check(digest == known[name], f"{name}: the output package is the same byte for byte ({digest})")
    if FAILURES:
        print(f"{len(FAILURES)} failure(s); work folder {WORK}")
        return 1
    shutil.rmtree(WORK, ignore_errors=True)
    print("every job's output is the same byte for byte")
    return 0


if __name__ == "__main__":
    sys.exit(main())
