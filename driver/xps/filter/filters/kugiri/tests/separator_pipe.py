#!/usr/bin/env python3
"""The separator-page filter through qxvpipe over packages Ghostscript wrote, with the sample job
tickets attached to the document sequence as an application attaches them: the job header,
copy header and copy trailer sheets where they belong, the sequence ticket marked, a job of two
documents kept in order, and each sheet's lines in their bands as mutool and xpstopng draw it."""
import os
import re
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "common", "testsupport"))
import pipejob  # noqa: E402  (qxvpipe, xmllint, the renderers and the PNG reader)

BIN = sys.argv[1]
WORK = os.path.join(os.environ.get("QXV_ROOT", "/tmp/qxv-separator-pipe"), "separator")
CONFIG = os.path.join(BIN, "qxvpipe-separator.xml")
TICKETS = os.path.join(BIN, "tickets")
PT = "http://schemas.microsoft.com/xps/2005/06/printticket"
failures = 0


def check(what, ok, detail=""):
    global failures
    print(("ok: " if ok else "FAILED: ") + what + ("" if ok else " " + str(detail)[:400]))
    if not ok:
        failures += 1


luminance_rows = pipejob.luminance_rows


def dark(rows, top, bottom, left=0.05, right=0.95):
    """Dark pixels inside a band given in fractions of the page."""
    h, w = len(rows), len(rows[0])
    return sum(1 for y in range(int(top * h), int(bottom * h)) for x in range(int(left * w), int(right * w)) if rows[y][x] < 128)


def render(xps, prefix):
    ok, said, pngs = pipejob.render(xps, WORK, prefix, 40)
    check(prefix + ": mutool and xpstopng draw it", ok, said)
    return pngs


def ghostscript(name, pages, first=1):
    ps = "%!PS\n/Helvetica findfont 60 scalefont setfont\n"
    for n in range(first, first + pages):
        ps += "100 400 moveto (Page %d) show showpage\n" % n
    src = os.path.join(WORK, name + ".ps")
    open(src, "w").write(ps)
    out = os.path.join(WORK, name + ".xps")
    subprocess.run(["gs", "-q", "-dSAFER", "-sDEVICE=xpswrite", "-o", out, src], check=True)
    return out


def attach(source, ticket, target, second=None):
    """The package with the job ticket on its document sequence; with second, that package's
    document follows as a second document."""
    with zipfile.ZipFile(source) as z:
        items = {n: z.read(n) for n in z.namelist()}
    seq = next(n for n in items if n.endswith(".fdseq"))
    if second:
        with zipfile.ZipFile(second) as z:
            for n in z.namelist():
                if n.startswith("Documents/1/"):
                    items["Documents/2/" + n[len("Documents/1/"):]] = z.read(n)
        items[seq] = items[seq].replace(b"</FixedDocumentSequence>",
                                        b'<DocumentReference Source="/Documents/2/FixedDocument.fdoc"/></FixedDocumentSequence>')
    items["Metadata/Job_PT.xml"] = ticket.encode()
    folder, name = os.path.split(seq)
    items[os.path.join(folder, "_rels", name + ".rels").lstrip("/")] = (
        '<?xml version="1.0" encoding="utf-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Type="%s" Target="/Metadata/Job_PT.xml" Id="Rjob"/></Relationships>' % PT).encode()
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as z:
        for n, b in items.items():
            z.writestr(n, b)
    return target


def run(name, source):
    out = os.path.join(WORK, name + "-out.xps")
    r = pipejob.run_qxvpipe(BIN, CONFIG, source, out)
    check(name + ": qxvpipe runs the job", r.returncode == 0, r.stderr)
    return out


def contents(xps):
    """The pages in order as (document number, markup, part name) and the sequence's ticket."""
    parts = pipejob.page_parts(xps)
    with zipfile.ZipFile(xps) as z:
        names = z.namelist()
        seq = next(n for n in names if n.endswith(".fdseq"))
        pages = [(d, z.read(name).decode(), name) for d, name in parts]
        rel = os.path.join(os.path.dirname(seq), "_rels", os.path.basename(seq) + ".rels").lstrip("/")
        target = re.findall(r'Target="/?([^"]+)"', z.read(rel).decode())[0] if rel in names else None
        ticket = z.read(target).decode() if target else ""
    bad = [said for ok, said in (pipejob.well_formed(markup) for _, markup, _ in pages) if not ok]
    check(os.path.basename(xps) + ": every page is well-formed XML", not bad, bad)
    return pages, ticket


def lines(markup):
    return re.findall(r'UnicodeString="([^"]*)"', markup) if "ZVSeparator" in markup or "<Glyphs" in markup else []


def is_sheet(markup):
    return "StrokeThickness=\"0.640000\"" in markup


BANDS = {"title": (0.02, 0.13), "user": (0.33, 0.385), "count": (0.39, 0.445), "printer": (0.88, 0.975), "empty": (0.5, 0.85)}


def expect_bands(name, png, filled, empty):
    rows = luminance_rows(png)
    for band in filled:
        check("%s: text in the %s band" % (name, band), dark(rows, *BANDS[band]) > 0)
    for band in empty:
        check("%s: nothing in the %s band" % (name, band), dark(rows, *BANDS[band]) == 0, dark(rows, *BANDS[band]))


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    header_ticket = open(os.path.join(TICKETS, "job-header.xml")).read()
    trailer_ticket = open(os.path.join(TICKETS, "copy-trailer.xml")).read()
    five = ghostscript("five", 5)

    # Job header: the sheet in front of the first page, the sequence marked "ON".
    out = run("header", attach(five, header_ticket, os.path.join(WORK, "header.xps")))
    pages, ticket = contents(out)
    check("header: the sheet and five pages", len(pages) == 6 and is_sheet(pages[0][1]) and not any(is_sheet(p[1]) for p in pages[1:]),
          len(pages))
    check("header: its lines", lines(pages[0][1]) == ["QXV job header", "User", "QXV Demo"], lines(pages[0][1]))
    check("header: the sequence ticket holds JobWITHHEADERPAGE ON",
          re.search(r'Feature name="zvdm:JobWITHHEADERPAGE"><psf:Option name="zvdm:ON"', ticket) is not None, ticket[-600:])
    pngs = render(out, "header")
    for tag in ("mu", "gx"):
        check("header: %s draws six pages" % tag, len(pngs[tag]) == 6, len(pngs[tag]))
        if pngs[tag]:
            expect_bands("header " + tag, pngs[tag][0], ("title", "user", "printer"), ("count", "empty"))

    # Copy header, collated: still in front, the sequence marked "OFF".
    copy_header = header_ticket.replace('zvdm:JobHeader', 'zvdm:CopyHeader')
    out = run("copyheader", attach(five, copy_header, os.path.join(WORK, "copyheader.xps")))
    pages, ticket = contents(out)
    check("copy header: the sheet first", len(pages) == 6 and is_sheet(pages[0][1]), len(pages))
    check("copy header: the sequence ticket holds JobWITHHEADERPAGE OFF",
          re.search(r'JobWITHHEADERPAGE"><psf:Option name="zvdm:OFF"', ticket) is not None)

    # Copy trailer, three uncollated copies of five simplex pages: 15 sheets.
    out = run("trailer", attach(five, trailer_ticket, os.path.join(WORK, "trailer.xps")))
    pages, ticket = contents(out)
    check("trailer: five pages and the sheet last", len(pages) == 6 and is_sheet(pages[-1][1]) and not is_sheet(pages[0][1]))
    check("trailer: its lines", lines(pages[-1][1]) == ["QXV copy trailer", "User", "Sheets Printed :15", "QXV Demo"],
          lines(pages[-1][1]))
    pngs = render(out, "trailer")
    for tag in ("mu", "gx"):
        if len(pngs[tag]) == 6:
            expect_bands("trailer " + tag, pngs[tag][-1], ("title", "user", "count", "printer"), ("empty",))
        else:
            check("trailer: %s draws six pages" % tag, False, len(pngs[tag]))

    # Two documents: both kept, in order, the header once in front of the first page.
    three = ghostscript("three", 3, first=6)
    out = run("two", attach(five, header_ticket, os.path.join(WORK, "two.xps"), second=three))
    pages, _ = contents(out)
    order = ["S" if is_sheet(markup) else name.split("Documents/")[1].replace("/Pages/", ":").replace(".fpage", "")
             for _, markup, name in pages]
    check("two documents: 1 + 5 pages, then 3", [p[0] for p in pages] == [1] * 6 + [2] * 3, [p[0] for p in pages])
    check("two documents: the sheet, then every page in order",
          order == ["S", "1:1", "1:2", "1:3", "1:4", "1:5", "2:1", "2:2", "2:3"], order)
    pngs = render(out, "two")
    check("two documents: mutool draws nine pages", len(pngs["mu"]) == 9, len(pngs["mu"]))

    print("separator pipe: %d failed" % failures)
    return 1 if failures else 0


sys.exit(main())
