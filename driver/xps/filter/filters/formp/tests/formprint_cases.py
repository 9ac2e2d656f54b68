#!/usr/bin/env python3
"""The form-print filter run by qxvpipe. A form made by the form-create filter from a Ghostscript
page is printed over a later Ghostscript job for every page choice and placement, with a second
form, and a form of two dictionaries (written here, laid out from the format) is printed inline;
mutool and xpstopng render the result and the form's colour and the page's own content are looked
for where they belong. Hostile archives (written by a ZIP writer of the test's own, which can lie
about sizes) print the job without the form, and unzip -t and zipinfo show only the package's own
part names. Every composed page passes xmllint. Run as root, a throw-away user's job prints a form
of the user's own folder and none the user may not read."""
import os
import pwd
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests"))
import xpsfixture as fx  # noqa: E402

BIN = sys.argv[1]
WORK = tempfile.mkdtemp(prefix="qxv-formprint-")
os.environ["TMP"] = os.path.join(WORK, "tmp")
os.makedirs(os.environ["TMP"])
QXVPIPE = os.path.join(BIN, "qxvpipe")
PRINT_CFG = os.path.join(BIN, "qxvpipe-formprint.xml")
CREATE_CFG = os.path.join(BIN, "qxvpipe-formcreate.xml")
PRINT_TICKET = open(os.path.join(BIN, "tickets", "form-print.xml"), encoding="utf-8").read()
CREATE_TICKET = open(os.path.join(BIN, "tickets", "form-create.xml"), encoding="utf-8").read()
FAILURES = []
CHECKS = [0]

RED, GREEN, BLUE, BLACK, WHITE, MAGENTA = (255, 0, 0), (0, 255, 0), (0, 0, 255), (0, 0, 0), (255, 255, 255), (255, 0, 255)


def check(cond, what):
    CHECKS[0] += 1
    if not cond:
        FAILURES.append(what)
        print("FAIL:", what)


def gs_xps(name, postscript):
    ps = os.path.join(WORK, name + ".ps")
    out = os.path.join(WORK, name + ".xps")
    with open(ps, "w") as f:
        f.write(postscript)
    r = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=xpswrite", "-sPAPERSIZE=a4", "-dFIXEDMEDIA",
                        "-o", out, ps], capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    return out


# A letterhead: a band across the top of the page and a box in the middle (A4, points).
def form_page(r, g, b):
    return (f"%!PS\n{r} {g} {b} setrgbcolor 0 742 595 100 rectfill\n0 0 1 setrgbcolor 250 350 100 100 rectfill\n"
            "/Helvetica findfont 24 scalefont setfont 0 0 0 setrgbcolor 40 780 moveto (LETTERHEAD) show\nshowpage\n")


# The report: a black box under the form's box on every page, and a page number.
REPORT = "%!PS\n" + "".join(
    f"0 0 0 setrgbcolor 200 300 200 200 rectfill /Helvetica findfont 18 scalefont setfont 40 100 moveto (Page {n}) show showpage\n"
    for n in range(1, 6))

# Where to look, as fractions of the page from its top left corner.
BAND = (0.9, 0.06)
BOX = (0.504, 0.525)     # the form's box, inside the report's black box
REPORT_ONLY = (0.36, 0.63)  # the report's black box outside the form's box


def run(args, what):
    r = subprocess.run([QXVPIPE] + args, capture_output=True, text=True)
    check("Sanitizer" not in r.stderr and "runtime error" not in r.stderr, f"{what}: no sanitizer report")
    return r


def make_form(name, colour):
    target = os.path.join(WORK, name + ".QFM")
    src = gs_xps(name + "-page", form_page(*[c // 255 for c in colour]))
    jt = os.path.join(WORK, name + "-create.xml")
    with open(jt, "w", encoding="utf-8") as f:
        f.write(CREATE_TICKET.replace("/home/user/forms/letterhead.QFM", target))
    run(["--config", CREATE_CFG, "--printer", "QXV Forms", "--job-ticket", jt, src, os.path.join(WORK, name + "-none.xps")], name)
    assert os.path.exists(target), f"form {name} was not made"
    return target


def print_ticket(form, pages="OddPage", placement="Back", second=None):
    text = PRINT_TICKET.replace("/home/user/forms/letterhead.QFM", form)
    text = text.replace('"zvdm:OddPage"', f'"zvdm:{pages}"').replace('"zvdm:Back"', f'"zvdm:{placement}"')
    if second:
        text = text.replace('<psf:Option name="zvdm:OFF"/>\n    </psf:Feature>\n  </psf:Feature>',
                            '<psf:Option name="zvdm:ON"/>\n    </psf:Feature>\n  </psf:Feature>')
        text = text.replace("/home/user/forms/continuation.QFM", second)
    return text


def print_job(name, ticket_text, src, user=None):
    jt = os.path.join(WORK, name + "-job.xml")
    with open(jt, "w", encoding="utf-8") as f:
        f.write(ticket_text)
    out = os.path.join(WORK, name + "-out.xps")
    r = run(["--config", PRINT_CFG, "--printer", "QXV Forms", "--job-ticket", jt] + (["--user", user] if user else []) +
            [src, out], name)
    check(r.returncode == 0 and os.path.exists(out), f"{name}: the job prints ({r.stderr.strip()[-300:]})")
    return out


def read_ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6", fields
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:]

    def pixel(fx_, fy_):
        x, y = min(width - 1, int(fx_ * width)), min(height - 1, int(fy_ * height))
        i = (y * width + x) * 3
        return tuple(pixels[i:i + 3])
    return pixel


def near(a, b):
    return all(abs(x - y) <= 40 for x, y in zip(a, b))


def mutool_pages(xps, stem):
    for f in os.listdir(WORK):
        if f.startswith(stem + "-m"):
            os.remove(os.path.join(WORK, f))
    r = subprocess.run(["mutool", "draw", "-q", "-r", "24", "-o", os.path.join(WORK, stem + "-m%d.ppm"), xps], capture_output=True,
                       text=True)
    check(r.returncode == 0 and "error" not in r.stderr.lower(), f"{stem}: mutool renders it ({r.stderr.strip()[-300:]})")
    pages, n = [], 1
    while os.path.exists(os.path.join(WORK, f"{stem}-m{n}.ppm")):
        pages.append(read_ppm(os.path.join(WORK, f"{stem}-m{n}.ppm")))
        n += 1
    return pages


def xpstopng_page(xps, stem, page):
    png = os.path.join(WORK, f"{stem}-x{page}.png")
    r = subprocess.run(["xpstopng", "-r", "24", "-f", str(page), "-l", str(page), xps, png[:-4]], capture_output=True, text=True)
    made = [f for f in os.listdir(WORK) if f.startswith(f"{stem}-x{page}") and f.endswith(".png")]
    check(r.returncode == 0 and made, f"{stem}: xpstopng renders page {page} ({r.stderr.strip()[-300:]})")
    if not made:
        return None
    # mutool opens the PNG as a document and gives it back as PPM.
    ppm = os.path.join(WORK, f"{stem}-x{page}.ppm")
    subprocess.run(["mutool", "draw", "-q", "-o", ppm, os.path.join(WORK, made[0])], capture_output=True)
    return read_ppm(ppm) if os.path.exists(ppm) else None


def composed_pages(xps):
    with zipfile.ZipFile(xps) as z:
        return {n: z.read(n) for n in z.namelist() if n.endswith(".fpage")}


def check_package(name, xps, allowed_extra=()):
    """unzip -t, xmllint on every page, and no part name of the archive's choosing."""
    r = subprocess.run(["unzip", "-tq", xps], capture_output=True, text=True)
    check(r.returncode == 0, f"{name}: unzip -t ({r.stdout.strip()[-200:]})")
    r = subprocess.run(["zipinfo", "-1", xps], capture_output=True, text=True)
    names = r.stdout.split()
    check(r.returncode == 0 and names, f"{name}: zipinfo lists the package")
    for n in names:
        ok = (not n.startswith("/") and ".." not in n and "\\" not in n and "//" not in n and "passwd" not in n and
              (not n.startswith("Resource/Form/") or n[len("Resource/Form/"):].startswith("ZVForm_") or n in allowed_extra))
        check(ok, f"{name}: entry {n!r} is one of the package's own names")
    for page, markup in composed_pages(xps).items():
        r = subprocess.run(["xmllint", "--noout", "-"], input=markup, capture_output=True)
        check(r.returncode == 0, f"{name}: {page} is well-formed ({r.stderr[:200]!r})")
    return names


def expect(name, pixel, where, colour, what):
    if pixel is None:
        return
    got = pixel(*where)
    check(near(got, colour), f"{name}: {what}: {got} where {colour} was expected")


letterhead = make_form("letterhead", RED)
continuation = make_form("continuation", GREEN)
report = gs_xps("report", REPORT)
original_pages = composed_pages(report)

# Every page choice and placement; the form's colour on the selected pages only, the report's
# own box under a Back form and covered by a Front one.
SELECTED = {"AllPage": [1, 2, 3, 4, 5], "1stPageOnly": [1], "EvenPage": [2, 4], "OddPage": [1, 3, 5]}
for pages, selected in SELECTED.items():
    for placement in ("Back", "Front", "FrontTransparent"):
        name = f"{pages}-{placement}"
        out = print_job(name, print_ticket(letterhead, pages, placement), report)
        if not os.path.exists(out):
            continue
        check_package(name, out)
        rendered = mutool_pages(out, name)
        check(len(rendered) == 5, f"{name}: five pages ({len(rendered)})")
        for n, pixel in enumerate(rendered, 1):
            drawn = n in selected and placement != "FrontTransparent"
            expect(name, pixel, BAND, RED if drawn else WHITE, f"page {n} band")
            expect(name, pixel, REPORT_ONLY, BLACK, f"page {n} report's own box")
            expect(name, pixel, BOX, BLUE if drawn and placement == "Front" else BLACK, f"page {n} box")
        if placement == "Back" and pages == "OddPage":
            for n in (1, 2):
                pixel = xpstopng_page(out, name, n)
                expect(name + " xpstopng", pixel, BAND, RED if n == 1 else WHITE, f"page {n} band")
                expect(name + " xpstopng", pixel, BOX, BLACK, f"page {n} box")
        if placement == "FrontTransparent":
            pass
        else:
            with zipfile.ZipFile(out) as z:
                parts = [n for n in z.namelist() if n.startswith("Resource/Form/")]
            check(len([p for p in parts if p.endswith(".xml")]) == 1, f"{name}: the form dictionary is stored once ({parts})")

# The page count runs across the documents of the job: two documents of 2 and 3 pages.
p = fx.Package()
for count in (2, 3):
    p.add_document()
    for _ in range(count):
        p.add_page(fx.page_markup('<Path Data="M 264,400 L 534,400 L 534,666 L 264,666 Z" Fill="#FF000000"/>'))
two_docs = os.path.join(WORK, "two-docs.xps")
p.write(two_docs)
out = print_job("two-documents", print_ticket(letterhead, "OddPage", "Back"), two_docs)
if os.path.exists(out):
    check_package("two-documents", out)
    rendered = mutool_pages(out, "two-documents")
    for n, pixel in enumerate(rendered, 1):
        expect("two-documents", pixel, BAND, RED if n % 2 else WHITE, f"page {n} of the job")

# A second form for every page after the first; with 1stPageOnly no page after the first gets one.
for pages, colours in (("AllPage", [RED, GREEN, GREEN, GREEN, GREEN]), ("1stPageOnly", [RED, WHITE, WHITE, WHITE, WHITE]),
                       ("EvenPage", [WHITE, GREEN, WHITE, GREEN, WHITE])):
    name = f"second-{pages}"
    out = print_job(name, print_ticket(letterhead, pages, "Back", second=continuation), report)
    if os.path.exists(out):
        check_package(name, out)
        for n, pixel in enumerate(mutool_pages(out, name), 1):
            expect(name, pixel, BAND, colours[n - 1], f"page {n} band")

# The device prints the form: the job passes unchanged.
out = print_job("owner-printer", print_ticket(letterhead, "AllPage", "Front").replace(">Driver<", ">Printer<"), report)
if os.path.exists(out):
    check(composed_pages(out) == original_pages, "owner Printer: the pages are unchanged")
out = print_job("print-off", print_ticket(letterhead, "AllPage", "Front").replace(
    '<psf:Option name="zvdm:ON"/>\n    <psf:Feature name="zvdm:JobZVdmOverlayPrintPages">',
    '<psf:Option name="zvdm:OFF"/>\n    <psf:Feature name="zvdm:JobZVdmOverlayPrintPages">'), report)
if os.path.exists(out):
    check(composed_pages(out) == original_pages, "printing off: the pages are unchanged")


# ---- form files of the test's own: a ZIP writer laid out from the format, able to lie ----

def zip_bytes(entries):
    """entries: (name, data, declared size or None, declared crc or None, truncate to n bytes or None)."""
    out, central = b"", b""
    for name, data, size, crc, cut in entries:
        raw = name.encode("cp1252")
        z = zlib.compressobj(-1, zlib.DEFLATED, -15, 8)
        packed = z.compress(data) + z.flush()
        if cut is not None:
            packed = packed[:cut]
        real_crc = zlib.crc32(data) & 0xFFFFFFFF
        size = len(data) if size is None else size
        crc = real_crc if crc is None else crc
        offset = len(out)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0, crc, len(packed), size, len(raw), 0) + raw + packed
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0, crc, len(packed), size, len(raw), 0, 0, 0, 0, 0,
                               offset) + raw
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), len(out), 0)
    return out + central + end


def header(width=2100, length=2970, orientation=1):
    h = bytearray(224)
    h[0:4] = b"QFM3"
    struct.pack_into("<HH", h, 4, 2, 224)
    struct.pack_into("<ii", h, 80, width, length)
    struct.pack_into("<HH", h, 88, 2, orientation)
    h[16:24] = b"Designed"
    return bytes(h)


DICT_T = "application/vnd.ms-package.xps-resourcedictionary+xml"
RD = "ZVForm_RD_1765800000_100_1.xml"


def form_dictionary(content, width=816, height=1056):
    size = f"{width:.6f},{height:.6f}"
    return (f'<?xml version="1.0" encoding="utf-8"?><ResourceDictionary xmlns = "{fx.XPS_NS}" xmlns:x="{fx.KEY_NS}"> '
            f'<VisualBrush x:Key="ZVFormKey" Viewbox="0,0,{size}" Viewport="0,0,{size}" ViewportUnits="Absolute" '
            f'ViewboxUnits="Absolute" TileMode="None"> <VisualBrush.Visual> <Canvas>{content}'
            f'</Canvas></VisualBrush.Visual></VisualBrush></ResourceDictionary>').encode()


BAND_PATH = '<Path Data="M 0,0 L 816,0 L 816,120 L 0,120 Z" Fill="#FFFF00FF"/>'


def manifest(lines, eol="\r\n"):
    return (f"Count={len(lines)}{eol}" + "".join(f"{i}={l}{eol}" for i, l in enumerate(lines))).encode("cp1252")


def write_form(name, data):
    path = os.path.join(WORK, name + ".QFM")
    with open(path, "wb") as f:
        f.write(data)
    return path


fixture = fx.Package()
fixture.add_document()
for n in range(3):
    fixture.add_page(fx.page_markup('<Path Data="M 264,400 L 534,400 L 534,666 L 264,666 Z" Fill="#FF000000"/>'))
fixture_xps = os.path.join(WORK, "fixture.xps")
fixture.write(fixture_xps)
fixture_pages = composed_pages(fixture_xps)

# Inline: the page's own remote dictionary and the form dictionary; the form's content lands on
# the page itself and the remote dictionary is attached as a part.
REMOTE = "ZVForm_GP_1765800000_101_2.dict"
remote = (f'<?xml version="1.0" encoding="utf-8"?><ResourceDictionary xmlns="{fx.XPS_NS}" xmlns:x="{fx.KEY_NS}">'
          f'<SolidColorBrush x:Key="Magenta" Color="#FFFF00FF"/></ResourceDictionary>').encode()
inline_content = (f'<Canvas><Canvas.Resources><ResourceDictionary Source="/Resource/Form/{REMOTE}"/></Canvas.Resources>'
                  f'<Path Data="M 0,0 L 816,0 L 816,120 L 0,120 Z" Fill="{{StaticResource Magenta}}"/></Canvas>')
inline = write_form("inline", header() + zip_bytes([
    (REMOTE, remote, None, None, None), (RD, form_dictionary(inline_content), None, None, None),
    ("parts.txt", manifest([f"{RD},3,{DICT_T}", f"{REMOTE},3,{DICT_T}"]), None, None, None)]))
out = print_job("inline", print_ticket(inline, "AllPage", "Back"), fixture_xps)
if os.path.exists(out):
    names = check_package("inline", out)
    check(f"Resource/Form/{REMOTE}" in names and f"Resource/Form/{RD}" not in names, f"inline: the parts stored ({names})")
    pages = composed_pages(out)
    check(all(b"ZVFormKey" not in m and b"{StaticResource Magenta}" in m for m in pages.values()), "inline: the content is on the page")
    for n, pixel in enumerate(mutool_pages(out, "inline"), 1):
        expect("inline", pixel, BAND, MAGENTA, f"page {n} band")
        expect("inline", pixel, (0.5, 0.5), BLACK, f"page {n} own content")
    pixel = xpstopng_page(out, "inline", 2)
    expect("inline xpstopng", pixel, BAND, MAGENTA, "page 2 band")

# An obfuscated font, kept in the archive as the page had it (obfuscated with the key of its GUID
# file name): the printed package holds it under that file name, still obfuscated with that key,
# and the glyphs render in the form's colour.
GUID = "6D2F4A3B-91C0-4E7A-B5D2-0F1E2D3C4B5A"
FONT = f"ZVForm_GP_1765800000_103_5/{GUID}.odttf"


def xor_key(data, guid):
    key = bytes.fromhex(guid.replace("-", ""))
    return bytes(b ^ key[15 - (i % 16)] for i, b in enumerate(data[:32])) + data[32:]


plain_font = open(fx.FONT_FILE, "rb").read()
glyphs = (f'<Glyphs FontUri="/Resource/Form/{FONT}" FontRenderingEmSize="110" OriginX="20" OriginY="110" '
          f'UnicodeString="&#x2588;&#x2588;&#x2588;&#x2588;&#x2588;&#x2588;&#x2588;&#x2588;&#x2588;" Fill="#FFFF00FF"/>')
font_form = write_form("font", header() + zip_bytes([
    (FONT, xor_key(plain_font, GUID), None, None, None), (RD, form_dictionary(glyphs), None, None, None),
    ("parts.txt", manifest([f"{RD},3,{DICT_T}", f"{FONT},2,application/vnd.ms-package.obfuscated-opentype"]), None, None, None)]))
out = print_job("font", print_ticket(font_form, "AllPage", "Front"), fixture_xps)
if os.path.exists(out):
    names = check_package("font", out)
    stored = "Resource/Form/" + FONT
    check(stored in names, f"font: stored under its GUID file name ({names})")
    if stored in names:
        with zipfile.ZipFile(out) as z:
            data = z.read(stored)
        check(data != plain_font and xor_key(data, GUID) == plain_font, "font: obfuscated once, with its name's key")
    for n, pixel in enumerate(mutool_pages(out, "font"), 1):
        expect("font", pixel, (0.3, 0.07), MAGENTA, f"page {n} glyphs")
        expect("font", pixel, (0.5, 0.5), BLACK, f"page {n} own content")

# A form of "form.xml" alone, without a manifest, prints; so does one whose lines end in LF only.
for name, entries in (("form-xml", [("form.xml", form_dictionary(BAND_PATH), None, None, None)]),
                      ("lf-lines", [(RD, form_dictionary(BAND_PATH), None, None, None),
                                    ("parts.txt", manifest([f"{RD},3,{DICT_T}"], eol="\n"), None, None, None)])):
    path = write_form(name, header() + zip_bytes(entries))
    out = print_job(name, print_ticket(path, "AllPage", "Front"), fixture_xps)
    if os.path.exists(out):
        check_package(name, out, allowed_extra=("Resource/Form/form.xml",))
        for n, pixel in enumerate(mutool_pages(out, name), 1):
            expect(name, pixel, BAND, MAGENTA, f"page {n} band")

# Hostile and damaged form files: the job prints, without the form, and no part of the package
# takes a name of the archive's choosing.
IMG = "ZVForm_GP_1765800000_102_3.png"
PNG = bytes.fromhex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d49444154789c63f8ff"
                    "ff3f0005fe02fea7d6a4f90000000049454e44ae426082")
band_with_image = (f'<Path Data="M 0,0 L 816,0 L 816,120 L 0,120 Z"><Path.Fill><ImageBrush ImageSource="/Resource/Form/{IMG}" '
                   f'Viewbox="0,0,1,1" Viewport="0,0,816,120" ViewboxUnits="Absolute" ViewportUnits="Absolute"/></Path.Fill></Path>')


def with_part(part_name, data, line, size=None, crc=None, cut=None):
    return header() + zip_bytes([(part_name, data, size, crc, cut), (RD, form_dictionary(band_with_image), None, None, None),
                                 ("parts.txt", manifest([f"{RD},3,{DICT_T}", line]), None, None, None)])


bomb = b"\0" * (64 * 1024 * 1024)
HOSTILE = [
    ("dotdot", with_part("ZVForm_GP_1_2_3/../../../etc/passwd", PNG, "ZVForm_GP_1_2_3/../../../etc/passwd,0,image/png")),
    ("absolute", with_part("/etc/passwd", PNG, "/etc/passwd,0,image/png")),
    ("backslash", with_part("ZVForm_GP_1_2_3\\..\\x.png", PNG, "ZVForm_GP_1_2_3\\..\\x.png,0,image/png")),
    ("package-part", with_part("Documents/1/Pages/1.fpage", b"<FixedPage/>", "Documents/1/Pages/1.fpage,3," + DICT_T)),
    ("bomb", with_part(IMG, bomb, f"{IMG},0,image/png", size=1000, crc=zlib.crc32(bomb[:1000]) & 0xFFFFFFFF)),
    ("oversize", with_part(IMG, PNG, f"{IMG},0,image/png", size=300 * 1024 * 1024)),
    ("truncated", with_part(IMG, PNG * 50, f"{IMG},0,image/png", cut=20)),
    ("bad-crc", with_part(IMG, PNG, f"{IMG},0,image/png", crc=1)),
    ("hundred-bytes", header()[:100]),
    ("wrong-magic", b"QFM2" + header()[4:] + zip_bytes([("form.xml", form_dictionary(BAND_PATH), None, None, None)])),
    ("no-archive", header() + b"PK\x03\x04 not really"),
    # Inline content that does not parse: composing fails after the page began, and the page
    # goes on as it came.
    ("inline-not-markup", header() + zip_bytes([
        (REMOTE, remote, None, None, None), (RD, form_dictionary('<Path Data="M 0,0 L 9,9" Fill="#FF00FF00"/><p:Bad/>'), None, None, None),
        ("parts.txt", manifest([f"{RD},3,{DICT_T}", f"{REMOTE},3,{DICT_T}"]), None, None, None)])),
    ("not-markup", header() + zip_bytes([(RD, b"<ResourceDictionary><Canvas>", None, None, None),
                                         ("parts.txt", manifest([f"{RD},3,{DICT_T}"]), None, None, None)])),
]
for name, data in HOSTILE:
    path = write_form(name, data)
    before = set(os.listdir(os.environ["TMP"]))
    out = print_job("hostile-" + name, print_ticket(path, "AllPage", "Front"), fixture_xps)
    if not os.path.exists(out):
        continue
    names = check_package("hostile-" + name, out)
    check(not any(n.startswith("Resource/") for n in names), f"hostile {name}: no form part stored ({names})")
    check(composed_pages(out) == fixture_pages, f"hostile {name}: the pages print as they came")
    check(set(os.listdir(os.environ["TMP"])) == before, f"hostile {name}: no temporary file left")

# A missing form file prints the job without a form.
out = print_job("missing", print_ticket(os.path.join(WORK, "nowhere.QFM"), "AllPage", "Front"), fixture_xps)
if os.path.exists(out):
    check(composed_pages(out) == fixture_pages, "missing form: the pages print as they came")
check(not [f for f in os.listdir(os.environ["TMP"]) if f.upper().endswith(".TMP")], "no temporary file left behind")

# As root, for a throw-away user whose rights end at its own folder: the job's form is read with
# the user's rights, not the filter's. A form in the user's folder prints; a form in a folder only
# root may enter, a file of the user's folder that only root may read, and a link in the user's
# folder to a form the user may not read are refused although the filter's own process could
# read each: those jobs print as they came. Run as root without --user, the locked form prints,
# so the refusal is the user's rights and not the file.
if os.geteuid() == 0 and shutil.which("useradd"):
    user = "qxvfp%d" % os.getpid()
    home = os.path.join(WORK, "home")
    made = subprocess.run(["useradd", "-M", "-N", "-d", home, "-s", "/usr/sbin/nologin", user], capture_output=True).returncode == 0
    check(made, "user: the throw-away user is made")
    if made:
        try:
            entry = pwd.getpwnam(user)
            os.chmod(WORK, 0o711)  # passed through, not listed, on the way to the user's folder
            os.makedirs(home)
            os.chown(home, entry.pw_uid, entry.pw_gid)
            os.chmod(home, 0o700)
            form = header() + zip_bytes([(RD, form_dictionary(BAND_PATH), None, None, None),
                                         ("parts.txt", manifest([f"{RD},3,{DICT_T}"]), None, None, None)])
            locked = os.path.join(WORK, "locked")
            os.makedirs(locked)
            os.chmod(locked, 0o700)
            paths = {"own": os.path.join(home, "own.QFM"), "locked-folder": os.path.join(locked, "form.QFM"),
                     "root-only-file": os.path.join(home, "rootonly.QFM"), "link": os.path.join(home, "link.QFM")}
            for key in ("own", "locked-folder", "root-only-file"):
                with open(paths[key], "wb") as f:
                    f.write(form)
                os.chmod(paths[key], 0o644)
            os.chown(paths["own"], entry.pw_uid, entry.pw_gid)
            os.chmod(paths["root-only-file"], 0o600)
            os.symlink(paths["locked-folder"], paths["link"])
            os.lchown(paths["link"], entry.pw_uid, entry.pw_gid)
            before = set(os.listdir(os.environ["TMP"]))
            for key, as_user, printed in (("own", user, True), ("locked-folder", user, False), ("root-only-file", user, False),
                                          ("link", user, False), ("locked-folder", None, True)):
                name = f"user-{key}" + ("" if as_user else "-as-root")
                out = print_job(name, print_ticket(paths[key], "AllPage", "Front"), fixture_xps, user=as_user)
                if not os.path.exists(out):
                    continue
                names = check_package(name, out)
                form_parts = [n for n in names if n.startswith("Resource/Form/")]
                if printed:
                    check(form_parts == [f"Resource/Form/{RD}"], f"{name}: the form's dictionary is stored ({names})")
                    for n, pixel in enumerate(mutool_pages(out, name), 1):
                        expect(name, pixel, BAND, MAGENTA, f"page {n} band")
                else:
                    check(not form_parts, f"{name}: no form part stored ({names})")
                    check(composed_pages(out) == fixture_pages, f"{name}: the pages print as they came")
            check(set(os.listdir(os.environ["TMP"])) == before, "user: no temporary file left")
            check(open(paths["locked-folder"], "rb").read() == form and os.stat(paths["own"]).st_uid == entry.pw_uid,
                  "user: the forms are left as they were")
        finally:
            subprocess.run(["userdel", user], capture_output=True)
            os.chmod(WORK, 0o700)

if os.environ.get("QXV_KEEP_WORK"):
    print("work folder kept:", WORK)
else:
    shutil.rmtree(WORK, ignore_errors=True)
print("%d check(s), %d failure(s)" % (CHECKS[0], len(FAILURES)))
sys.exit(1 if FAILURES else 0)
