#!/usr/bin/env python3
"""The layout composers through qxvpipe and the test filter QXVTSTLY, over packages Ghostscript
made and one written here the way applications write pages (FixedPage.Resources, a Glyphs text
with an embedded font): every output page must be well-formed XML, the archive sound, and each
source page's colour must show in the cell or tile where the layout puts it, as two independent
renderers (mutool, xpstopng) draw it."""
import os
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "..", "common", "testsupport"))
import pipejob  # noqa: E402  (the PNG reader)

BIN = sys.argv[1]
WORK = os.path.join(os.environ.get("QXV_ROOT", "/tmp/qxv-compose-cli"), "compose")
QXVPIPE = os.path.join(BIN, "qxvpipe")
CONFIG = os.path.join(BIN, "qxvpipe-compose.xml")
failed = 0

RED, GREEN, BLUE, YELLOW = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)
CYAN, MAGENTA, WHITE = (0, 255, 255), (255, 0, 255), (255, 255, 255)


def check(what, ok, detail=""):
    global failed
    print(("ok: " if ok else "FAILED: ") + what + ("" if ok or not detail else " (" + detail + ")"))
    if not ok:
        failed += 1


def read_png(path):
    """Width, height and a pixel function (fractions of the page) of a rendered page."""
    width, height, rows = pipejob.png_pixels(path)

    def pixel(fx, fy):
        return rows[min(height - 1, int(fy * height))][min(width - 1, int(fx * width))]
    return width, height, pixel


def render(xps, prefix):
    """The pages as PNG by both renderers: {renderer: [path, ...]}."""
    out = {}
    for f in os.listdir(WORK):
        if f.startswith(prefix + "-"):
            os.remove(os.path.join(WORK, f))
    r1 = subprocess.run(["mutool", "draw", "-q", "-c", "rgb", "-r", "24", "-o", os.path.join(WORK, prefix + "-mu-%d.png"), xps],
                        capture_output=True)
    r2 = subprocess.run(["xpstopng", "-r", "24", xps, os.path.join(WORK, prefix + "-gx")], capture_output=True)
    check(prefix + ": both renderers draw it", r1.returncode == 0 and r2.returncode == 0, (r1.stderr + r2.stderr).decode()[:300])
    for tag in ("mu", "gx"):
        files = [f for f in os.listdir(WORK) if f.startswith(prefix + "-" + tag) and f.endswith(".png")]
        files.sort(key=lambda f: int(f.rsplit("-", 1)[1].split(".")[0]))
        out[tag] = [os.path.join(WORK, f) for f in files]
    return out


def near(a, b):
    return all(abs(x - y) <= 40 for x, y in zip(a, b))


def compose(words, source, name, trace=False):
    """Runs the chain; the result, the output's path and the archive checks."""
    target = os.path.join(WORK, name + ".xps")
    if os.path.exists(target):
        os.remove(target)
    env = dict(os.environ, QXV_COMPOSE=words)
    if trace:
        env["QXV_DEBUG_TRACE"] = "1"
    r = subprocess.run([QXVPIPE, "--config", CONFIG, source, target], env=env, capture_output=True, text=True)
    if r.returncode == 0:
        t = subprocess.run(["unzip", "-tq", target], capture_output=True)
        check(name + ": the archive is sound", t.returncode == 0)
        with zipfile.ZipFile(target) as z:
            pages = [n for n in z.namelist() if z.read(n)[:300].find(b"<FixedPage") >= 0]
            bad = []
            for n in pages:
                x = subprocess.run(["xmllint", "--noout", "-"], input=z.read(n), capture_output=True)
                if x.returncode != 0:
                    bad.append(n + ": " + x.stderr.decode()[:200])
            check(name + ": every output page is well-formed XML (%d pages)" % len(pages), pages and not bad, "; ".join(bad))
    return r, target


def expect_colours(name, xps, cells):
    """cells: per output page, a list of (fx, fy, colour)."""
    pngs = render(xps, name)
    for tag, files in pngs.items():
        check("%s: %s draws %d pages" % (name, tag, len(cells)), len(files) == len(cells), str(len(files)))
        for page, (path, expected) in enumerate(zip(files, cells)):
            _, _, px = read_png(path)
            wrong = [(fx, fy, c, px(fx, fy)) for fx, fy, c in expected if not near(px(fx, fy), c)]
            check("%s: %s page %d shows each colour where expected" % (name, tag, page + 1), not wrong, str(wrong))


def ghostscript(ps, name):
    src = os.path.join(WORK, name + ".ps")
    open(src, "w").write(ps)
    out = os.path.join(WORK, name + ".xps")
    subprocess.run(["gs", "-q", "-dSAFER", "-sDEVICE=xpswrite", "-o", out, src], check=True)
    return out


def pages_ps(colours, width=595, height=842):
    ps = "%%!PS\n<< /PageSize [%d %d] >> setpagedevice\n" % (width, height)
    for r, g, b in colours:
        ps += "%g %g %g setrgbcolor 0 0 %d %d rectfill showpage\n" % (r / 255, g / 255, b / 255, width, height)
    return ps


def corners_ps(width=595, height=842):
    """One page in four quarters: red top left, green top right, blue bottom left, yellow bottom right."""
    w, h = width / 2, height / 2
    return ("%%!PS\n<< /PageSize [%d %d] >> setpagedevice\n"
            "1 0 0 setrgbcolor 0 %g %g %g rectfill 0 1 0 setrgbcolor %g %g %g %g rectfill\n"
            "0 0 1 setrgbcolor 0 0 %g %g rectfill 1 1 0 setrgbcolor %g 0 %g %g rectfill showpage\n"
            % (width, height, h, w, h, w, h, w, h, w, h, w, w, h))


def application_package(path):
    """A package as an application writes it: a page with FixedPage.Resources whose brush fills the
    page, and a Glyphs text with "&" and "<" in an embedded font, referenced relatively."""
    font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    page = ('<FixedPage xmlns="http://schemas.microsoft.com/xps/2005/06" '
            'xmlns:x="http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key" '
            'Width="816" Height="1056" xml:lang="en-US">\n'
            ' <FixedPage.Resources><ResourceDictionary>'
            '<SolidColorBrush x:Key="Paper" Color="#FF00FFFF"/></ResourceDictionary></FixedPage.Resources>\n'
            ' <Path Fill="{StaticResource Paper}" Data="M 0,0 L 816,0 L 816,1056 L 0,1056 Z"/>\n'
            ' <Path Fill="#FFFF00FF" Data="M 0,0 L 408,0 L 408,528 L 0,528 Z"/>\n'
            ' <Glyphs Fill="#FF000000" FontUri="../Resources/DejaVuSans.ttf" FontRenderingEmSize="48" '
            'OriginX="96" OriginY="900" UnicodeString="Tom &amp; Jerry &lt;3"/>\n'
            '</FixedPage>\n')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="utf-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="fdseq" ContentType="application/vnd.ms-package.xps-fixeddocumentsequence+xml"/>'
                   '<Default Extension="fdoc" ContentType="application/vnd.ms-package.xps-fixeddocument+xml"/>'
                   '<Default Extension="fpage" ContentType="application/vnd.ms-package.xps-fixedpage+xml"/>'
                   '<Default Extension="ttf" ContentType="application/vnd.ms-opentype"/></Types>')
        z.writestr("_rels/.rels",
                   '<?xml version="1.0" encoding="utf-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="R0" Type="http://schemas.microsoft.com/xps/2005/06/fixedrepresentation" '
                   'Target="/FixedDocumentSequence.fdseq"/></Relationships>')
        z.writestr("FixedDocumentSequence.fdseq",
                   '<FixedDocumentSequence xmlns="http://schemas.microsoft.com/xps/2005/06">'
                   '<DocumentReference Source="/Documents/1/FixedDocument.fdoc"/></FixedDocumentSequence>')
        z.writestr("Documents/1/FixedDocument.fdoc",
                   '<FixedDocument xmlns="http://schemas.microsoft.com/xps/2005/06">'
                   '<PageContent Source="Pages/1.fpage"/><PageContent Source="Pages/2.fpage"/></FixedDocument>')
        for n in (1, 2):
            z.writestr("Documents/1/Pages/%d.fpage" % n, page)
            z.writestr("Documents/1/Pages/_rels/%d.fpage.rels" % n,
                       '<?xml version="1.0" encoding="utf-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                       '<Relationship Id="F1" Type="http://schemas.microsoft.com/xps/2005/06/required-resource" '
                       'Target="../Resources/DejaVuSans.ttf"/></Relationships>')
        z.write(font, "Documents/1/Resources/DejaVuSans.ttf")


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    four = ghostscript(pages_ps([RED, GREEN, BLUE, YELLOW]), "four")
    corners = ghostscript(corners_ps(), "corners")

    r, out = compose("nup=4in1 order=UpperRight_Columns border=Line", four, "nup4")
    check("4in1: runs", r.returncode == 0 and "1 pages" in r.stdout, r.stderr)
    # Page 1 top right, 2 below it, 3 top left, 4 below that.
    expect_colours("nup4", out, [[(0.25, 0.25, BLUE), (0.75, 0.25, RED), (0.25, 0.75, YELLOW), (0.75, 0.75, GREEN)]])
    with zipfile.ZipFile(out) as z:
        sheet = [z.read(n).decode() for n in z.namelist() if "ZVLayout_FP_" in n][0]
    border = sheet.split('<Path Stroke="#000000" StrokeThickness="0.320000" Data="')[1:]
    check("4in1 Line: exactly the two inner lines, as four segments",
          len(border) == 1 and border[0].split('"')[0].count("M ") == 4, str(border)[:300])

    # A landscape page among portrait ones is turned into its cell.
    mixed = ghostscript("%!PS\n<< /PageSize [595 842] >> setpagedevice 1 0 0 setrgbcolor 0 0 595 842 rectfill showpage\n"
                        "<< /PageSize [842 595] >> setpagedevice 0 1 1 setrgbcolor 0 0 421 595 rectfill "
                        "1 0 1 setrgbcolor 421 0 421 595 rectfill showpage\n"
                        "<< /PageSize [595 842] >> setpagedevice 0 0 1 setrgbcolor 0 0 595 842 rectfill showpage\n", "mixedsource")
    r, out = compose("nup=4in1", mixed, "mixed")
    check("4in1 with a landscape page: runs", r.returncode == 0 and "1 pages" in r.stdout, r.stderr)
    # Rotate90 direction 1 (270 degrees) for a landscape page: its left half goes to the bottom.
    expect_colours("mixed", out, [[(0.25, 0.25, RED), (0.75, 0.15, MAGENTA), (0.75, 0.35, CYAN), (0.25, 0.75, BLUE),
                                   (0.75, 0.75, WHITE)]])

    r, out = compose("nup=2in1 order=RightToLeft", four, "nup2")
    check("2in1: two landscape sheets", r.returncode == 0 and "2 pages" in r.stdout, r.stderr)
    expect_colours("nup2", out, [[(0.25, 0.5, GREEN), (0.75, 0.5, RED)], [(0.25, 0.5, YELLOW), (0.75, 0.5, BLUE)]])
    w, h, _ = read_png(render(out, "nup2-size")["mu"][0])
    check("2in1: the sheet lies", w > h, "%dx%d" % (w, h))

    r, out = compose("poster=22 marginline=on", corners, "poster22")
    check("poster 2x2: four tiles", r.returncode == 0 and "4 pages" in r.stdout, r.stderr)
    expect_colours("poster22", out, [[(0.5, 0.5, RED)], [(0.5, 0.5, GREEN)], [(0.5, 0.5, BLUE)], [(0.5, 0.5, YELLOW)]])
    with zipfile.ZipFile(out) as z:
        tiles = [z.read(n).decode() for n in z.namelist() if "ZVLayout_FP_" in n]
    check("poster 2x2: each tile has its dashed margin line",
          len(tiles) == 4 and all('StrokeDashArray="2.400000 4.800000"' in t for t in tiles))

    r, out = compose("poster=33", corners, "poster33")
    check("poster 3x3: nine tiles", r.returncode == 0 and "9 pages" in r.stdout, r.stderr)
    # The quarters meet in the middle of the middle row and column of tiles.
    cells = [[(0.5, 0.5, RED)], [(0.25, 0.5, RED), (0.75, 0.5, GREEN)], [(0.5, 0.5, GREEN)],
             [(0.5, 0.25, RED), (0.5, 0.75, BLUE)],
             [(0.25, 0.25, RED), (0.75, 0.25, GREEN), (0.25, 0.75, BLUE), (0.75, 0.75, YELLOW)],
             [(0.5, 0.25, GREEN), (0.5, 0.75, YELLOW)], [(0.5, 0.5, BLUE)], [(0.25, 0.5, BLUE), (0.75, 0.5, YELLOW)],
             [(0.5, 0.5, YELLOW)]]
    expect_colours("poster33", out, cells)

    r, out = compose("rotate180=on", corners, "rotated")
    check("rotate180: runs", r.returncode == 0, r.stderr)
    expect_colours("rotated", out, [[(0.25, 0.25, YELLOW), (0.75, 0.25, BLUE), (0.25, 0.75, GREEN), (0.75, 0.75, RED)]])

    r, out = compose("scale=200", corners, "scaled")
    check("scale 200: runs", r.returncode == 0, r.stderr)
    # Twice the size about the printable origin: the top-left quarter fills the page.
    expect_colours("scaled", out, [[(0.1, 0.1, RED), (0.9, 0.9, RED)]])

    r, out = compose("nup=4in1 rotate180=on", four, "nup4turned")
    check("4in1 turned: runs", r.returncode == 0, r.stderr)
    # The sheet turns as a whole: page 1 from the top left to the bottom right.
    expect_colours("nup4turned", out, [[(0.25, 0.25, YELLOW), (0.75, 0.25, BLUE), (0.25, 0.75, GREEN), (0.75, 0.75, RED)]])

    # One inch (1000 x 96 / 1000) to the right: the paper's left inch stays white.
    for words, name in (("bindshift=Left:1000", "bindshift"), ("imageshift=1000,0", "imageshift"),
                        ("nup=2in1 bindshift=Left:1000", "nupbindshift")):
        r, out = compose(words, four, name)
        check(name + ": runs", r.returncode == 0, r.stderr)
        if name == "nupbindshift":
            expect_colours(name, out, [[(0.03, 0.5, WHITE), (0.25, 0.5, RED), (0.75, 0.5, GREEN)],
                                       [(0.03, 0.5, WHITE), (0.25, 0.5, BLUE), (0.75, 0.5, YELLOW)]])
        else:
            expect_colours(name, out, [[(0.05, 0.5, WHITE), (0.5, 0.5, c)] for c in (RED, GREEN, BLUE, YELLOW)])

    r, out = compose("scale=0", four, "scale0", trace=True)
    check("scale 0: a clear failure and no file",
          r.returncode == 1 and not os.path.exists(out) and "0x80070057" in r.stderr and "layout composer" in r.stderr and
          "the manual scale must be a percentage above 0" in r.stderr, r.stderr)
    r, out = compose("nup=5in1", four, "badword")
    check("an unknown layout word fails the job", r.returncode == 1 and not os.path.exists(out), r.stderr)

    app = os.path.join(WORK, "application.xps")
    application_package(app)
    r, out = compose("nup=2in1", app, "appnup")
    check("resources and glyphs on a 2in1 sheet: runs", r.returncode == 0 and "1 pages" in r.stdout, r.stderr)
    expect_colours("appnup", out, [[(0.05, 0.1, MAGENTA), (0.4, 0.1, CYAN), (0.55, 0.1, MAGENTA), (0.9, 0.1, CYAN)]])
    with zipfile.ZipFile(out) as z:
        sheet = [z.read(n).decode() for n in z.namelist() if "ZVLayout_FP_" in n][0]
        rels = [n for n in z.namelist() if "ZVLayout_FP_" in n and n.endswith(".rels")]
        check("2in1: the font is a resource of the sheet", rels and "DejaVuSans.ttf" in z.read(rels[0]).decode())
    check("2in1: the page resources became the canvases' own",
          sheet.count("<Canvas.Resources>") == 2 and "FixedPage.Resources" not in sheet)
    check("2in1: the Glyphs text is written escaped", sheet.count('UnicodeString="Tom &amp; Jerry &lt;3"') == 2)
    check("2in1: the page canvas carries the page's own prefix",
          sheet.count('xmlns:x="http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key"') == 2)

    r, out = compose("poster=22", app, "appposter")
    check("resources and glyphs on poster tiles: runs", r.returncode == 0 and "8 pages" in r.stdout, r.stderr)
    expect_colours("appposter", out, [[(0.5, 0.5, MAGENTA)], [(0.5, 0.5, CYAN)], [(0.5, 0.5, CYAN)], [(0.5, 0.5, CYAN)]] * 2)

    r, out = compose("", app, "appsingle")
    check("resources and glyphs on single pages: runs", r.returncode == 0 and "2 pages" in r.stdout, r.stderr)
    with zipfile.ZipFile(out) as z:
        page = z.read("Documents/1/Pages/1.fpage").decode()
    check("single page: FixedPage kept, resources inside the canvas, ContentBox added",
          page.startswith('<?xml version="1.0" encoding="utf-8"?><FixedPage xmlns=') and "<Canvas.Resources>" in page and
          'ContentBox="0.000000,0.000000,816.000000,1056.000000"' in page)
    expect_colours("appsingle", out, [[(0.25, 0.25, MAGENTA), (0.75, 0.75, CYAN)]] * 2)

    print("compose: %d failed" % failed)
    return 1 if failed else 0


sys.exit(main())
