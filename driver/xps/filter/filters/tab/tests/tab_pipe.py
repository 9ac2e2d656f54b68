#!/usr/bin/env python3
"""The tab filter on real XPS: a Ghostscript-made report through qxvpipe with the sample job
ticket, rendered by mutool and xpstopng. Checks the page count and order, that tab text pixels
lie in the band of the tab asked for and nowhere else in the strip, a landscape job, a job of two
documents, xmllint on every rewritten page and unzip -t on every output."""
import os
import re
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "common", "testsupport"))
import pipejob  # noqa: E402  (qxvpipe, xmllint, the renderers and the PNG reader)

BIN = sys.argv[1]
ROOT = os.environ.get("QXV_ROOT", "/tmp/qxv-tab-pipe")
WORK = os.path.join(ROOT, "tab-pipe")
os.makedirs(WORK, exist_ok=True)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(*args, **kw):
    r = subprocess.run(list(args), capture_output=True, text=True, **kw)
    if r.returncode != 0:
        print(" ".join(args), "\n", r.stdout, r.stderr)
    return r


png_pixels = pipejob.png_pixels


def render(xps, tag):
    """Both renderers, 50 dpi: {renderer: [png paths]}."""
    ok, said, pngs = pipejob.render(xps, WORK, tag, 50)
    check(ok, f"mutool and xpstopng render {xps} {said[:200]}")
    return {"mutool": pngs["mu"], "xpstopng": pngs["gx"]}


def pipe(inp, ticket, out):
    r = pipejob.run_qxvpipe(BIN, f"{BIN}/qxvpipe-tab.xml", inp, out, job_ticket=ticket)
    if r.returncode != 0:
        print("qxvpipe", inp, "\n", r.stdout, r.stderr)
    check(r.returncode == 0, f"qxvpipe {ticket}")
    check(run("unzip", "-tq", out).returncode == 0, f"unzip -t {out}")
    with zipfile.ZipFile(out) as z:
        for n in z.namelist():
            if n.endswith(".fpage") or re.search(r"ZVTab_FP_.*\.xml$", n):
                ok, said = pipejob.well_formed(z.read(n))
                check(ok, f"xmllint {out}:{n} {said!r}")
    return out


def page_order(xps):
    """The page parts in document order."""
    return [name for _, name in pipejob.page_parts(xps)]


def inked(rows, test):
    return [(x, y) for y, row in enumerate(rows) for x, p in enumerate(row) if test(p)]


K = 96 / 2540  # 0.01 mm in XPS units
PX = 50 / 96   # XPS units in pixels at 50 dpi
MARGIN = 100 / 600 * 2540
T = (6815 / 600 * 2540 - (200 * 4 + 1000 + 1000)) / 5
STRIP_X0 = (5068 / 600 * 2540 + MARGIN - 1270) * K * PX
STRIP_X1 = STRIP_X0 + 1270 * K * PX


def band(position):
    y0 = ((200 + T) * (position - 1) + 1000 + MARGIN) * K * PX
    return y0, y0 + T * K * PX


def red(p):
    return p[0] > 150 and p[1] < 110 and p[2] < 110


def dark(p):
    return sum(p) < 300


# A six-page report, made by Ghostscript; its grey box runs off the right edge of the page.
ps = os.path.join(WORK, "report.ps")
with open(ps, "w") as f:
    f.write("%!PS\n/Helvetica findfont 40 scalefont setfont\n"
            "1 1 6 { /n exch def 72 720 moveto (Report page ) show n 3 string cvs show\n"
            "  0.6 setgray 72 100 600 300 rectfill 0 setgray showpage } for\n")
pdf, xps = os.path.join(WORK, "report.pdf"), os.path.join(WORK, "in.xps")
check(run("gs", "-q", "-sDEVICE=pdfwrite", "-sPAPERSIZE=a4", "-o", pdf, ps).returncode == 0, "gs pdf")
check(run("gs", "-q", "-sDEVICE=xpswrite", "-o", xps, pdf).returncode == 0, "gs xps")

ticket = f"{BIN}/tickets/tabs.xml"
out = pipe(xps, ticket, os.path.join(WORK, "out.xps"))
order = page_order(out)
check(len(order) == 7, f"7 pages, got {order}")
check([re.sub(r"ZVTab_FP_.*", "SHEET", p.rsplit("/", 1)[-1]) for p in order] ==
      ["1.fpage", "2.fpage", "SHEET", "3.fpage", "4.fpage", "5.fpage", "6.fpage"], f"page order {order}")

for renderer, pngs in render(out, "out").items():
    check(len(pngs) == 7, f"{renderer}: 7 pages rendered")
    if len(pngs) != 7:
        continue
    w1, h1, _ = png_pixels(pngs[0])
    w3, h3, sheet = png_pixels(pngs[2])
    # The sheet is tab paper: 13 mm wider than A4.
    check(abs((w3 - w1) - 13 / 25.4 * 50) <= 1.5 and h3 == h1, f"{renderer}: sheet {w3}x{h3} against A4 {w1}x{h1}")
    reds = inked(sheet, red)
    lo, hi = band(3)
    check(len(reds) > 20, f"{renderer}: red text on the sheet ({len(reds)} pixels)")
    outside = [(x, y) for x, y in reds if not (STRIP_X0 - 1 <= x <= STRIP_X1 + 1 and lo - 1 <= y <= hi + 1)]
    check(not outside, f"{renderer}: red pixels outside tab 3 of the strip: {outside[:5]}")
    # Page 4 with its own tab "Results" on tab 4, its content clipped off the strip.
    _, _, page4 = png_pixels(pngs[4])
    lo, hi = band(4)
    in_strip = [(x, y) for x, y in inked(page4, dark) if x >= STRIP_X0 - 1]
    check(len(in_strip) > 10, f"{renderer}: tab text on page 4 ({len(in_strip)} pixels)")
    check(all(lo - 1 <= y <= hi + 1 and x <= STRIP_X1 + 1 for x, y in in_strip),
          f"{renderer}: page 4 ink in the strip outside tab 4: {[p for p in in_strip if not lo - 1 <= p[1] <= hi + 1][:5]}")
    grey = lambda p: 100 < p[0] < 200 and abs(p[0] - p[1]) < 8
    check(len(inked(page4, grey)) > 1000, f"{renderer}: page 4 keeps its own content")
    # Outside its tab (whose text is anti-aliased in greys too) the strip is white.
    check(not [p for p in inked(page4, grey) if p[0] >= STRIP_X0 and not lo - 1 <= p[1] <= hi + 1],
          f"{renderer}: page 4's content is clipped off the strip")
    # Pages without tabs are untouched A4.
    w2, h2, page2 = png_pixels(pngs[1])
    check((w2, h2) == (w1, h1) and not inked(page2, red), f"{renderer}: page 2 unchanged")
    check([p for p in inked(page2, grey) if p[0] >= STRIP_X0], f"{renderer}: page 2's content reaches the right edge")

# A landscape job: the tab page turns, its tab lies along the bottom edge.
land = os.path.join(WORK, "tabs-landscape.xml")
with open(ticket) as f:
    text = f.read()
with open(land, "w") as f:
    f.write(text.replace('name="zvdm:Portrait"', 'name="zvdm:Landscape"'))
out = pipe(xps, land, os.path.join(WORK, "out-landscape.xps"))
for renderer, pngs in render(out, "land").items():
    if len(pngs) != 7:
        check(False, f"{renderer}: 7 landscape pages")
        continue
    w, h, page4 = png_pixels(pngs[4])
    check(w > h, f"{renderer}: the tab page is landscape ({w}x{h})")
    ink = inked(page4, dark)
    bottom = [p for p in ink if p[1] >= STRIP_X0 - 1]
    check(len(bottom) > 10 and all(p[1] <= STRIP_X1 + 1 for p in bottom), f"{renderer}: landscape tab along the bottom")

# A job of two documents: page numbers run on, so page 8 is the second page of document two.
two = os.path.join(WORK, "two-docs.xps")
with zipfile.ZipFile(xps) as zin, zipfile.ZipFile(two, "w", zipfile.ZIP_DEFLATED) as zout:
    for n in zin.namelist():
        data = zin.read(n)
        if n == "FixedDocumentSequence.fdseq":
            text = data.decode()
            ref = re.search(r"<DocumentReference[^>]*/>", text).group(0)
            data = text.replace(ref, ref + ref.replace("Documents/1/", "Documents/2/")).encode()
        zout.writestr(n, data)
        if n.startswith("Documents/1/"):
            zout.writestr("Documents/2/" + n[len("Documents/1/"):],
                          data.replace(b"Documents/1/", b"Documents/2/"))
ticket8 = os.path.join(WORK, "tabs-page8.xml")
with open(ticket) as f:
    text = f.read()
check(text.count('xsd:string">4</psf:Value>') == 1, "the sample names page 4 once")
with open(ticket8, "w") as f:
    f.write(text.replace('xsd:string">4</psf:Value>', 'xsd:string">8</psf:Value>'))
out = pipe(two, ticket8, os.path.join(WORK, "out-two.xps"))
order = page_order(out)
check(len(order) == 13, f"13 pages of two documents, got {len(order)}")
if len(order) == 13:
    check(order[8] == "Documents/2/Pages/2.fpage", f"the ninth page out is document two's second: {order[8]}")
    with zipfile.ZipFile(out) as z:
        check(b"UnicodeString=\"Results\"" in z.read(order[8]), "page 8 carries its tab")
        check(all(b"Glyphs" not in z.read(p) for i, p in enumerate(order) if i not in (2, 8)),
              "no other page carries a tab")

if failures:
    print(f"{len(failures)} check(s) failed")
    sys.exit(1)
print("tab pipe checks passed")
