#!/usr/bin/env python3
"""The layout filter through qxvpipe over packages Ghostscript wrote, one colour per page, with
job tickets as the provider writes them (layouttickets.py): N-in-1 in every order, booklets of 8
and 5 pages, a 2 x 2 poster, covers in each mode, chapters and sides, a page with unusable paper
inside an N-in-1 run, a landscape page in a portrait job. Every output is checked with unzip -t and xmllint, drawn by mutool and by
xpstopng, and judged by which colour landed where."""
import os
import re
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "common", "testsupport"))
import layouttickets as lt  # noqa: E402
import pipejob  # noqa: E402  (the PNG reader)

BIN = sys.argv[1]
WORK = os.path.join(os.environ.get("QXV_ROOT", "/tmp/qxv-layout-pipe"), "layout")
QXVPIPE = os.path.join(BIN, "qxvpipe")
CONFIG = os.path.join(BIN, "qxvpipe-layout.xml")
failures = 0

# One colour per page: red, green, blue, yellow, magenta, cyan, orange, purple.
PALETTE = [(1, 0, 0), (0, 0.8, 0), (0, 0, 1), (1, 1, 0), (1, 0, 1), (0, 1, 1), (1, 0.5, 0), (0.5, 0, 1)]
NAMES = "RGBYMCOP"


def check(what, ok, detail=""):
    global failures
    print(("ok: " if ok else "FAILED: ") + what + ("" if ok else " " + str(detail)[:600]))
    if not ok:
        failures += 1


def colour_at(rows, fx, fy):
    """The page colour (a letter of NAMES, W for white, ? otherwise) at a point given in fractions."""
    h, w = len(rows), len(rows[0])
    r, g, b = rows[min(h - 1, int(fy * h))][min(w - 1, int(fx * w))]
    if r > 235 and g > 235 and b > 235:
        return "W"
    best, name = None, "?"
    for n, c in zip(NAMES, PALETTE):
        d = sum((v - 255 * k) ** 2 for v, k in zip((r, g, b), c))
        if best is None or d < best:
            best, name = d, n
    return name if best < 60 ** 2 * 3 else "?"


def ghostscript(name, pages):
    ps = "%!PS\n/Helvetica findfont 200 scalefont setfont\n"
    for i in range(pages):
        ps += "<< /PageSize [595 842] >> setpagedevice %g %g %g setrgbcolor 60 60 475 722 rectfill\n" % PALETTE[i]
        ps += "0 setgray 200 350 moveto (%d) show showpage\n" % (i + 1)
    src = os.path.join(WORK, name + ".ps")
    open(src, "w").write(ps)
    out = os.path.join(WORK, name + ".xps")
    subprocess.run(["gs", "-q", "-dSAFER", "-sDEVICE=xpswrite", "-o", out, src], check=True)
    return out


def with_page_ticket(source, target, page, body):
    """The package with a PrintTicket of its own on one page, as an application attaches it."""
    with zipfile.ZipFile(source) as z:
        items = {n: z.read(n) for n in z.namelist()}
    fpage = next(n for n in items if n.endswith("Pages/%d.fpage" % page))
    folder, leaf = fpage.rsplit("/", 1)
    items["Documents/1/Metadata/Page%d_PT.xml" % page] = (lt.HEAD + body + "</psf:PrintTicket>\n").encode()
    items[folder + "/_rels/" + leaf + ".rels"] = (
        '<?xml version="1.0" encoding="utf-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Type="http://schemas.microsoft.com/xps/2005/06/printticket" Target="/Documents/1/Metadata/Page%d_PT.xml" '
        'Id="Rpt%d"/></Relationships>' % (page, page)).encode()
    types = items["[Content_Types].xml"].decode()
    if 'Extension="xml"' not in types:
        types = types.replace("</Types>", '<Override PartName="/Documents/1/Metadata/Page%d_PT.xml" '
                              'ContentType="application/vnd.ms-printing.printticket+xml"/></Types>' % page)
    items["[Content_Types].xml"] = types.encode()
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as z:
        for n, d in items.items():
            z.writestr(n, d)
    return target


def split(path):
    return path.rsplit("/", 1) if "/" in path else ("", path)


def resolve(folder, target):
    return target.lstrip("/") if target.startswith("/") else (folder + "/" if folder else "") + target


def output_pages(xps):
    """The output's pages in document order, each with its markup and its ticket (or None)."""
    with zipfile.ZipFile(xps) as z:
        names = z.namelist()
        seq = next(n for n in names if n.endswith(".fdseq"))
        pages = []
        for fdoc in re.findall(r'Source="([^"]+)"', z.read(seq).decode()):
            fdoc = resolve("", fdoc)
            folder = split(fdoc)[0]
            for src in re.findall(r'Source="([^"]+)"', z.read(fdoc).decode()):
                path = resolve(folder, src)
                markup = z.read(path).decode()
                pfolder, leaf = split(path)
                rels = resolve(pfolder, "_rels/" + leaf + ".rels")
                ticket = None
                if rels in names:
                    for rel in re.findall(r"<Relationship [^>]*>", z.read(rels).decode()):
                        if "printticket" in rel:
                            ticket = z.read(resolve(pfolder, re.search(r'Target="([^"]+)"', rel).group(1))).decode()
                pages.append((path, markup, ticket))
        return pages


def run(name, source, ticket_text, expect_pages):
    ticket = os.path.join(WORK, name + "-ticket.xml")
    open(ticket, "w").write(ticket_text)
    out = os.path.join(WORK, name + "-out.xps")
    if os.path.exists(out):
        os.remove(out)
    r = subprocess.run([QXVPIPE, "--config", CONFIG, "--job-ticket", ticket, source, out], capture_output=True, text=True)
    check(name + ": qxvpipe succeeds", r.returncode == 0, r.stdout + r.stderr)
    if r.returncode != 0:
        return None, None
    t = subprocess.run(["unzip", "-tq", out], capture_output=True, text=True)
    check(name + ": unzip -t", t.returncode == 0, t.stdout + t.stderr)
    pages = output_pages(out)
    check(name + ": %d output pages" % expect_pages, len(pages) == expect_pages, len(pages))
    bad = []
    with zipfile.ZipFile(out) as z:
        for n in z.namelist():
            if n.endswith(".fpage") or "/Pages/" in n or n.endswith("_PT.xml") or "ZVLayout_" in n:
                x = subprocess.run(["xmllint", "--noout", "-"], input=z.read(n), capture_output=True)
                if x.returncode != 0:
                    bad.append((n, x.stderr[:200]))
    check(name + ": xmllint --noout on every page and ticket", not bad, bad)
    return out, pages


def render(xps, name):
    """Both renderers' pages as RGB rows: {"mu": [...], "gx": [...]}."""
    drawn = {}
    for f in os.listdir(WORK):
        if f.startswith(name + "-mu-") or f.startswith(name + "-gx-"):
            os.remove(os.path.join(WORK, f))
    r1 = subprocess.run(["mutool", "draw", "-q", "-r", "20", "-o", os.path.join(WORK, name + "-mu-%d.png"), xps], capture_output=True)
    r2 = subprocess.run(["xpstopng", "-r", "20", xps, os.path.join(WORK, name + "-gx")], capture_output=True)
    check(name + ": mutool and xpstopng draw it", r1.returncode == 0 and r2.returncode == 0, r1.stderr + r2.stderr)
    for tag in ("mu", "gx"):
        files = [f for f in os.listdir(WORK) if f.startswith(name + "-" + tag) and f.endswith(".png")]
        files.sort(key=lambda f: int(re.findall(r"(\d+)\.png$", f)[0]))
        drawn[tag] = [pipejob.png_pixels(os.path.join(WORK, f))[2] for f in files]
    return drawn


def expect_colours(name, drawn, points, expected):
    """expected[i]: the letters at the points on output page i, for both renderers."""
    for tag, pages in drawn.items():
        got = ["".join(colour_at(rows, x, y) for x, y in points) for rows in pages]
        check("%s (%s): colours %s" % (name, tag, expected), got == expected, got)


os.makedirs(WORK, exist_ok=True)
in8 = ghostscript("in8", 8)
in5 = ghostscript("in5", 5)
in1 = ghostscript("in1", 1)

# Points inside the cells of a 2 x 2 sheet (TL, TR, BL, BR) and of a two-column landscape sheet.
QUAD = [(0.12, 0.1), (0.62, 0.1), (0.12, 0.6), (0.62, 0.6)]
PAIR = [(0.12, 0.2), (0.62, 0.2)]
FULL = [(0.2, 0.2)]

# 4in1 in every order: cell contents by order (orders 0 to 3 read as UpperLeft_Rows).
orders = {
    "UpperLeft_Rows": ["RGBY", "MCOP"], "UpperLeft_Columns": ["RBGY", "MOCP"],
    "UpperRight_Rows": ["GRYB", "CMPO"], "UpperRight_Columns": ["BRYG", "OMPC"],
    "LeftToRight": ["RGBY", "MCOP"], "BottomToTop": ["RGBY", "MCOP"],
}
for order, expected in orders.items():
    name = "4in1-" + order
    out, pages = run(name, in8, lt.ticket(lt.nup("4in1", order)), 2)
    if out:
        expect_colours(name, render(out, name), QUAD, expected)

# 2in1: two portrait pages side by side on a landscape sheet.
for order, expected in {"LeftToRight": ["RG", "BY", "MW"], "RightToLeft": ["GR", "YB", "WM"],
                        "TopToBottom": ["RG", "BY", "MW"], "BottomToTop": ["GR", "YB", "WM"]}.items():
    name = "2in1-" + order
    out, pages = run(name, in5, lt.ticket(lt.nup("2in1", order)), 3)
    if out:
        drawn = render(out, name)
        expect_colours(name, drawn, PAIR, expected)
        check(name + ": landscape sheets", all(len(p[0]) > len(p) for p in drawn["mu"]))

# A landscape page among the portrait pages of a portrait A4 job, none with a ticket of its own:
# laid out on the paper its page declares, whole. One to a sheet, its sheet lies landscape (the
# bottom of its colour, at 85% of the sheet's height, is there; cut on a portrait sheet, it would
# be white); in 2in1 it is turned into its cell, which it fills as the portrait page beside it does.
def ghostscript_sizes(name, sizes):
    ps = "%!PS\n"
    for i, (w, h) in enumerate(sizes):
        ps += "<< /PageSize [%d %d] >> setpagedevice %g %g %g setrgbcolor 60 60 %d %d rectfill showpage\n" % (
            (w, h) + PALETTE[i] + (w - 120, h - 120))
    src = os.path.join(WORK, name + ".ps")
    open(src, "w").write(ps)
    out = os.path.join(WORK, name + ".xps")
    subprocess.run(["gs", "-q", "-dSAFER", "-sDEVICE=xpswrite", "-o", out, src], check=True)
    return out


mixed = ghostscript_sizes("mixed", [(595, 842), (842, 595), (595, 842)])
out, pages = run("landscape-page", mixed, lt.ticket(""), 3)
if out:
    drawn = render(out, "landscape-page")
    expect_colours("landscape-page", drawn, [(0.5, 0.85)], ["R", "G", "B"])
    shapes = ["landscape" if len(p[0]) > len(p) else "portrait" for p in drawn["mu"]]
    check("landscape-page: its sheet alone is landscape", shapes == ["portrait", "landscape", "portrait"], shapes)
out, pages = run("2in1-landscape-page", mixed, lt.ticket(lt.nup("2in1", "LeftToRight")), 2)
if out:
    expect_colours("2in1-landscape-page", render(out, "2in1-landscape-page"), [(0.25, 0.8), (0.75, 0.8)], ["RG", "BW"])

# A frame around each page of a 4in1 sheet: the sample ticket.
out, pages = run("4in1-sample", in8, open(os.path.join(BIN, "tickets", "4in1.xml")).read(), 2)
if out:
    check("4in1-sample: frames drawn", all('Stroke="#000000"' in p[1] for p in pages), [p[0] for p in pages])

# Booklets: 8 pages read 8|1, 2|7, 6|3, 4|5; five pages get three blanks beside 1, 2 and 3.
booklet = open(os.path.join(BIN, "tickets", "booklet.xml")).read()
for source, expected in ((in8, ["PR", "GO", "CB", "YM"]), (in5, ["WR", "GW", "WB", "YM"])):
    name = "booklet-%d" % (8 if source == in8 else 5)
    out, pages = run(name, source, booklet, 4)
    if out:
        drawn = render(out, name)
        expect_colours(name, drawn, PAIR, expected)
        check(name + ": every side is one output page of the new document",
              len({p[0].rsplit("/", 2)[0] for p in pages}) == 1)

# A booklet with a one-sided front cover: a blank back cover comes with it, the inside of the
# cover stays blank, both sides of the outer sheet come from the cover's tray, and the outer
# sheet's side of blanks only is marked a blank page.
in6 = ghostscript("in6", 6)
body = lt.duplex("Booklet", "Left") + lt.binding("Left") + lt.cover("Front", "PrintSimplex", "TRAY2")
out, pages = run("booklet-cover", in6, lt.ticket(body), 6)
if out:
    expect_colours("booklet-cover", render(out, "booklet-cover"), PAIR, ["WR", "WW", "WG", "BW", "WY", "MC"])
    trays = ["TRAY2" in (p[2] or "") for p in pages]
    check("booklet-cover: the outer sheet's sides from the cover tray", trays == [True, True] + [False] * 4, trays)
    blanks = ["BlankPage" in (p[2] or "") for p in pages]
    check("booklet-cover: the outer side of blanks is a blank page", blanks == [False, True] + [False] * 4, blanks)

# Poster 2 x 2: the one page over four tiles, each showing its quarter enlarged.
out, pages = run("poster", in1, open(os.path.join(BIN, "tickets", "poster.xml")).read(), 4)
if out:
    expect_colours("poster", render(out, "poster"), [(0.5, 0.5)], ["R", "R", "R", "R"])
    check("poster: margin lines", all("StrokeDashArray" in p[1] for p in pages))

# Covers in each mode (front and back), with the blank pages they insert and their trays.
cover_cases = [
    # name, ticket body, output pages, colour of each output page, pages with TRAY2/TRAY3, blank pages
    ("front-simplex-back-blank", lt.duplex("Duplex") + lt.cover("Front", "PrintSimplex", "TRAY2") + lt.cover("Back", "Blank", "TRAY3"),
     9, "RGBYMCOPW", {1: "TRAY2", 9: "TRAY3"}, [9]),
    ("front-blank", lt.cover("Front", "Blank", "TRAY2"), 9, "WRGBYMCOP", {1: "TRAY2"}, [1]),
    ("front-duplex", lt.duplex("Duplex") + lt.cover("Front", "PrintDuplex", "TRAY2"), 8, "RGBYMCOP", {1: "TRAY2", 2: "TRAY2"}, []),
    ("back-simplex", lt.duplex("Duplex") + lt.cover("Back", "PrintSimplex", "TRAY3"), 9, "RGBYMCOWP", {8: "TRAY3", 9: "TRAY3"}, [8]),
    ("back-duplex", lt.duplex("Duplex") + lt.cover("Back", "PrintDuplex", "TRAY3"), 8, "RGBYMCOP", {7: "TRAY3", 8: "TRAY3"}, []),
    # A job of just the front cover's page: no back cover.
    ("only-the-front-cover", lt.duplex("Duplex") + lt.cover("Front", "PrintSimplex", "TRAY2") + lt.cover("Back", "PrintSimplex", "TRAY3"),
     1, "R", {1: "TRAY2"}, []),
]
for name, body, count, colours, trays, blanks in cover_cases:
    name = "covers-" + name
    out, pages = run(name, in1 if count == 1 else in8, lt.ticket(body), count)
    if not out:
        continue
    expect_colours(name, render(out, name), FULL, list(colours))
    for page, tray in trays.items():
        ticket = pages[page - 1][2] or "" if page <= len(pages) else ""
        check("%s: page %d from %s" % (name, page, tray), re.search(r'PageInputBin"?>?\s*<psf:Option name="[^":]*:' + tray, ticket)
              is not None, ticket[-800:])
    got_blanks = [i + 1 for i, p in enumerate(pages) if p[2] and "BlankPage" in p[2]]
    check("%s: blank pages %s" % (name, blanks), got_blanks == blanks, got_blanks)

# Sides of a duplex job: the back shift moves back sides two inches right, so a back side shows
# white where a front side shows its colour. Chapters start on a front side.
shift = (lt.feature("PageZVdmImageShift", "ON") +
         "".join(lt.sub("PageZVdm" + n, "Length", lt.ref("PageZVdm%sValue" % n)) for n in
                 ("ImageShiftLengthFrontHorizontal", "ImageShiftLengthFrontVertical", "ImageShiftLengthBackHorizontal",
                  "ImageShiftLengthBackVertical")).replace("    <psf:Feature", "  <psf:Feature") +
         lt.init("PageZVdmImageShiftLengthFrontHorizontalValue", 0) + lt.init("PageZVdmImageShiftLengthFrontVerticalValue", 0) +
         lt.init("PageZVdmImageShiftLengthBackHorizontalValue", 2000) + lt.init("PageZVdmImageShiftLengthBackVerticalValue", 0))
side_cases = [
    ("duplex", lt.duplex("Duplex"), "FBFBFBFB"),
    ("chapters-3-6", lt.duplex("Duplex") + lt.chapters("3,6"), "FBFBFFBF"),
    ("chapters-2-3", lt.duplex("Duplex") + lt.chapters("2-3"), "FFFBFBFB"),
    ("chapters-refused", lt.duplex("Duplex") + lt.chapters("3,,6"), "FBFBFBFB"),
    ("simplex", "", "FFFFFFFF"),
]
for name, body, sides in side_cases:
    name = "sides-" + name
    out, pages = run(name, in8, lt.ticket(body + shift), 8)
    if out:
        drawn = render(out, name)
        for tag, rendered in drawn.items():
            got = "".join("F" if colour_at(rows, 0.2, 0.2) != "W" else "B" for rows in rendered)
            check("%s (%s): output page sides %s" % (name, tag, sides), got == sides, got)

# A page of its own that arrives while a 2in1 sheet of a duplex job is open takes the next side
# once: the sheet of page 1 front, page 2 back, then front, back, front.
single = with_page_ticket(in8, os.path.join(WORK, "in8-single.xps"), 2, lt.feature("PageZVdmNin1", "OFF"))
out, pages = run("sides-2in1-and-a-single-page", single, lt.ticket(lt.duplex("Duplex") + lt.nup("2in1", "LeftToRight") + shift), 5)
if out:
    for tag, rendered in render(out, "sides-2in1-and-a-single-page").items():
        got = "".join("F" if colour_at(rows, 0.12 if len(rows[0]) > len(rows) else 0.2, 0.2) != "W" else "B" for rows in rendered)
        check("sides-2in1-and-a-single-page (%s): sides FBFBF" % tag, got == "FBFBF", got)

# A page whose output paper is unusable inside a 4in1 run goes on unchanged, after the sheet that
# holds the pages before it.
odd = with_page_ticket(in8, os.path.join(WORK, "in8-odd.xps"), 3,
                       lt.paper("PageZVdmOutputPaperSize", "UserPaper", lt.A4[:8] + ("",)).replace(
                           '      <psf:ScoredProperty name="zvdm:ZVDevicePrintTicketName"><psf:Value xsi:type="xsd:QName"></psf:Value></psf:ScoredProperty>\n', ""))
out, pages = run("4in1-unusable-paper", odd, lt.ticket(lt.nup("4in1")), 4)
if out:
    drawn = render(out, "4in1-unusable-paper")
    expect_colours("4in1-unusable-paper", drawn, QUAD, ["RGWW", "BBBB", "YMCO", "PWWW"])

print("%d failures" % failures)
sys.exit(1 if failures else 0)
