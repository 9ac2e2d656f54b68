#!/usr/bin/env python3
"""The print path as a user asks for it: a table of cases, each a document (PostScript written by
testdocuments.py, made XPS by Ghostscript) printed with qxvprint on a printer installed as a user
installs it (`qxvadmin add-printer` over the driver's file list, then `qxvsettings init`), its
settings asked for as an application or a user asks for them (an application's standard ticket
through -o, the driver's own ticket, DEVMODE fields, a preset), and the printer's port file then
checked from outside: the number of sheets, each sheet's size from its FixedPage against the paper
asked for and against the media size its ticket sends, where the ink lies on mutool's rendering
(the bounding box of the non-white pixels of each cell), no colour where black was asked, tray,
duplex and job-command entries from the tickets.

    print_cases.py BIN_DIR [GROUP]      GROUP: layout, papers, settings, filters, readme (all by default)

The README's qxvprint examples run as cases of the group "readme", their expectations made from the
settings they name. Cases of a group run in parallel on a pool of printers."""
import concurrent.futures
import configparser
import importlib.machinery
import importlib.util
import os
import queue
import re
import shlex
import shutil
import subprocess
import sys
import threading
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import sheetpictures  # noqa: E402
import testdocuments  # noqa: E402

BIN = os.path.abspath(sys.argv[1])
GROUPS = sys.argv[2:] or ["layout", "papers", "settings", "filters", "readme"]
ROOT = os.environ.get("QXV_ROOT") or "/tmp/print-cases"
WORK = os.path.join(ROOT, "work")
TOP = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
_loader = importlib.machinery.SourceFileLoader("qxvsheets", os.path.join(BIN, "qxvsheets"))
qxvsheets = importlib.util.module_from_spec(importlib.util.spec_from_loader("qxvsheets", _loader))
_loader.exec_module(qxvsheets)

# Papers in millimetres, upright.
PAPER_MM = {"letter": (215.9, 279.4), "a4": (210.0, 297.0), "letter-half": (107.95, 139.7),
            "statement": (139.7, 215.9), "a4tab": (223.0, 297.0), "custom": (150.0, 250.0)}
MARGIN_IN = 100 / 600  # the model's margins: 100 dots at 600 dpi on every side
# Printers, and cases at once: QXV_PRINT_WORKERS (the build passes 3 under the sanitizers, whose
# jobs wait longer on their own work), else 2.
WORKERS = max(1, min(4, int(os.environ.get("QXV_PRINT_WORKERS", "2"))))

DEVICE_NS = "urn:qxv:printschema:device:1"
KEYWORDS_NS = "urn:qxv:printschema:keywords:1"


# --- what a case expects -------------------------------------------------------------------------

class Sheet:
    """One sheet: its paper and whether it lies landscape, its grid of cells (columns, rows) and
    what each cell shows: a page kind of testdocuments.PAPERS as the page appears on the sheet
    (its frame's shape), or None for an empty cell. cells=None: the sheet is not looked into
    (a header or tab sheet of the driver's own)."""

    def __init__(self, paper, landscape=False, cells=("letter",), grid=(1, 1)):
        self.paper, self.landscape, self.cells, self.grid = paper, landscape, cells, grid


def one(paper, page=None, landscape=False):
    page = page or (paper + ("-l" if landscape else ""))
    return Sheet(paper, landscape, (page,))


def nup(paper, landscape, grid, cells):
    return Sheet(paper, landscape, tuple(cells), grid)


class Case:
    """A job: a document and qxvprint's arguments ({PRINTER} and {WORK} filled in; the document
    goes last), what to prepare first (a function of the case's printer and folder, answering extra
    arguments), and what to find."""

    def __init__(self, name, doc, args=(), prepare=None, rc=0, message=None, sheets=None, colour=None, duplex=None,
                 tray=None, commands=(), groups=("layout",), also=None, known=None):
        self.name, self.doc, self.args, self.prepare = name, doc, list(args), prepare
        # A fault the driver still has, in words: the case is run and its problems printed as a
        # known fault; once it passes, the case fails until the mark is taken away.
        self.known = known
        self.rc, self.message, self.sheets, self.colour = rc, message, sheets, colour
        self.duplex, self.tray, self.commands, self.groups, self.also = duplex, tray, commands, groups, also


# The documents: page kinds, colour.
DOCUMENTS = {
    "report": (["letter"] * 4, True),
    "a4-report": (["a4"] * 4, True),
    "mixed": (["letter", "letter-l", "letter", "letter"], True),
    "a4-mixed": (["a4", "a4-l", "a4", "a4"], True),
    "with-blanks": (["letter", "blank:letter", "letter", "blank:letter", "letter"], True),
    "eight": (["letter"] * 8, True),
    "three": (["letter"] * 3, True),
}
# Documents with one page's markup broken (a closing tag that opens nowhere): the document it is
# made from and the page.
BROKEN = {"report-broken-at-3": ("report", 3)}


# --- the driver's own tickets --------------------------------------------------------------------

def private_ticket(body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<psf:PrintTicket xmlns:psf="http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework" '
            'xmlns:psk="http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
            'xmlns:zvdm="%s" version="1">%s</psf:PrintTicket>\n' % (DEVICE_NS, body))


def feature(name, option, inside=""):
    return '<psf:Feature name="zvdm:%s"><psf:Option name="zvdm:%s"/>%s</psf:Feature>' % (name, option, inside)


def nin1_ticket(kind):
    return private_ticket(feature("PageZVdmNin1", "ON", feature("PageZVdmNin1Type", kind)))


def write_file(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def ticket_arg(name, text):
    return lambda printer, folder: ["--ticket", write_file(folder, name, text)]


def sample_ticket(name):
    return os.path.join(BIN, "tickets", name)


def preset(name):
    """Prepares the DEVMODE of the printer's default with a shipped preset read in."""
    def prepare(printer, folder):
        out = os.path.join(folder, "preset.devmode")
        run([os.path.join(BIN, "qxvsettings"), "preset", "apply", "--printer", printer, name, "-o", out])
        return ["--devmode", out]
    return prepare


# --- the cases -----------------------------------------------------------------------------------

L, LL, A4, A4L = "letter", "letter-l", "a4", "a4-l"
BROKEN_PAGE_3 = (r"job \d+ failed: \S+report-broken-at-3\.xps: part /Documents/1/Pages/3\.fpage: the markup is not "
                 r"well-formed \(line \d+, column \d+: .*\) \(reported by filter layout\)")
TWO_UP = (2, 1)   # cells of a landscape sheet with two upright pages
FOUR_UP = (2, 2)


def cases():
    two_sheets_of_two = [nup("letter", True, TWO_UP, [L, L])] * 2
    return [
        # The document as it is: Letter sheets, the pages as they stand, in colour.
        Case("default", "report", sheets=[one("letter")] * 4, colour=True, duplex="OneSided",
             commands=(("Duplex", "DuplexOFF"), ("Layout", "LayoutNormal"))),
        # N-in-1 by each way of asking.
        Case("2-in-1 by the application's ticket", "report", ["-o", "psk:JobNUpAllDocumentsContiguously=2"],
             sheets=two_sheets_of_two),
        Case("2-in-1 by the driver's ticket", "report", prepare=ticket_arg("2in1.xml", nin1_ticket("2in1")),
             sheets=two_sheets_of_two),
        Case("2-in-1 by DEVMODE", "report", ["--set", "bNup=1", "--set", "nNup=1"], sheets=two_sheets_of_two),
        Case("4-in-1 by the application's ticket", "eight", ["-o", "psk:JobNUpAllDocumentsContiguously=4"],
             sheets=[nup("letter", False, FOUR_UP, [L] * 4)] * 2, also=pages_per_sheet_asked(4)),
        Case("4-in-1 by the driver's ticket", "eight", prepare=ticket_arg("4in1.xml", nin1_ticket("4in1")),
             sheets=[nup("letter", False, FOUR_UP, [L] * 4)] * 2),
        Case("4-in-1 by DEVMODE", "eight", ["--set", "bNup=1", "--set", "nNup=2"],
             sheets=[nup("letter", False, FOUR_UP, [L] * 4)] * 2),
        # A booklet: this model's device makes it (its job command asks for it), from the pages
        # reduced onto half-size sheets; printed two-sided.
        Case("booklet by the driver's ticket", "report",
             prepare=ticket_arg("booklet.xml", private_ticket(feature("PageZVdmDuplexType", "Booklet"))),
             sheets=[one("statement", L)] * 4, duplex="TwoSidedLongEdge", commands=(("Layout", "LayoutBooklet4in1"),)),
        Case("booklet by DEVMODE", "report", ["--set", "nDuplex=3"],
             sheets=[one("statement", L)] * 4, duplex="TwoSidedLongEdge", commands=(("Layout", "LayoutBooklet4in1"),)),
        # Papers: the sheets are the paper asked for, the pages fitted onto them.
        Case("A4 pages on Letter paper", "a4-report", sheets=[one("letter", A4)] * 4, groups=("papers",)),
        Case("Letter pages on A4 paper by the application's ticket", "report", ["-o", "psk:PageMediaSize=psk:ISOA4"],
             sheets=[one("a4", L)] * 4, groups=("papers",)),
        Case("a custom paper size by the application's ticket", "report",
             ["-o", "psk:PageMediaSize=psk:CustomMediaSize", "-o", "psk:PageMediaSizeMediaSizeWidth=150000",
              "-o", "psk:PageMediaSizeMediaSizeHeight=250000"], sheets=[one("custom", L)] * 4, groups=("papers",)),
        Case("Letter pages on A4 paper by DEVMODE (public field)", "report", ["--set", "dmPaperSize=9"],
             sheets=[one("a4", L)] * 4, also=media_is("ISOA4"), groups=("papers",)),
        Case("Letter pages on A4 paper by DEVMODE (private field)", "report", ["--set", "nPaperSize=9"],
             sheets=[one("a4", L)] * 4, also=media_is("ISOA4"), groups=("papers",)),
        # A page in another orientation than the job's paper keeps all its content.
        Case("a landscape page in a portrait job", "mixed",
             sheets=[one("letter"), one("letter", LL, landscape=True), one("letter"), one("letter")], groups=("papers",)),
        Case("a landscape A4 page on portrait A4 paper", "a4-mixed", ["--set", "dmPaperSize=9"],
             sheets=[one("a4"), one("a4", A4L, landscape=True), one("a4"), one("a4")], groups=("papers",)),
        Case("a landscape page in a 2-in-1 job", "mixed", ["--set", "bNup=1", "--set", "nNup=1"],
             sheets=[nup("letter", True, TWO_UP, [L, L]), nup("letter", True, TWO_UP, [L, L])]),
        # A malformed page held back for its sheet is named, not the page handled when the sheet
        # is written.
        Case("a malformed page held for a 2-in-1 sheet", "report-broken-at-3", ["--set", "bNup=1", "--set", "nNup=1"],
             rc=2, message=BROKEN_PAGE_3),
        Case("a malformed page held for a 4-in-1 sheet", "report-broken-at-3",
             ["-o", "psk:JobNUpAllDocumentsContiguously=4"], rc=2, message=BROKEN_PAGE_3),
        Case("a malformed page held for a booklet", "report-broken-at-3", ["--set", "nDuplex=3"], rc=2,
             message=BROKEN_PAGE_3),
        # Scaling: the sheet is the paper at the scale, the page fitted onto it.
        Case("50% scale by DEVMODE", "report", ["--set", "bScaleAuto=0", "--set", "nScale=50"],
             sheets=[one("letter-half", L)] * 4),
        Case("50% scale by the driver's ticket", "report",
             prepare=ticket_arg("scale.xml", private_ticket(
                 feature("PageZVdmScaling", "Manual",
                         '<psf:Feature name="zvdm:PageZVdmScalingScale"><psf:Option><psf:ScoredProperty name="zvdm:Ref">'
                         '<psf:ParameterRef name="zvdm:PageZVdmScalingScaleRef"/></psf:ScoredProperty></psf:Option>'
                         '</psf:Feature>') +
                 '<psf:ParameterInit name="zvdm:PageZVdmScalingScaleRef"><psf:Value xsi:type="xsd:integer">50'
                 '</psf:Value></psf:ParameterInit>')),
             sheets=[one("letter-half", L)] * 4),
        # Two-sided.
        Case("duplex by the application's ticket", "report",
             ["-o", "psk:JobDuplexAllDocumentsContiguously=psk:TwoSidedLongEdge"],
             sheets=[one("letter")] * 4, duplex="TwoSidedLongEdge", commands=(("Duplex", "DuplexON"),), groups=("papers",)),
        Case("duplex by DEVMODE (public field)", "report", ["--set", "dmDuplex=2"],
             sheets=[one("letter")] * 4, duplex="TwoSidedLongEdge", commands=(("Duplex", "DuplexON"),), groups=("papers",)),
        Case("duplex by DEVMODE (private field)", "report", ["--set", "nDuplex=2"],
             sheets=[one("letter")] * 4, duplex="TwoSidedLongEdge", commands=(("Duplex", "DuplexON"),), groups=("papers",)),
        # A tray asked for by the application.
        Case("the bypass tray and two copies by the application's ticket", "report",
             ["-o", "psk:JobInputBin=psk:Manual", "-o", "psk:JobCopiesAllDocuments=2"],
             sheets=[one("letter")] * 4, tray="Manual", also=parameter_is("JobCopiesAllDocuments", 2), groups=("papers",)),
        # The presets, read into the printer's default DEVMODE.
        Case('preset "2-Sided"', "report", prepare=preset("2-Sided"), sheets=[one("letter")] * 4,
             duplex="TwoSidedLongEdge", groups=("settings",)),
        # Greyscale is the device's work: the sheets go to it with the document's colours, and
        # every ticket and the job commands tell it to print them in grey (print with black is
        # what makes coloured text and graphics black on the sheets themselves).
        Case('preset "Black and White"', "report", prepare=preset("Black and White"), sheets=[one("letter")] * 4,
             also=public_colour_is("Monochrome"), groups=("settings",),
             commands=(("SelectColor", "GrayScale"), ("XPS_OutputColor", "Gray8bit"))),
        # Its description: "2 pages per side, both sides, with the Draft watermark".
        Case('preset "Draft"', "report", prepare=preset("Draft"),
             sheets=two_sheets_of_two, duplex="TwoSidedLongEdge", commands=(("Duplex", "DuplexON"),),
             also=watermark_reaches_job("Draft"), groups=("settings",)),
        # Fields the driver does not take are refused, with their name.
        Case("a public field the driver takes nothing from", "report", ["--set", "dmScale=50"], rc=1,
             message=r"--set dmScale=50: the driver takes nothing from dmScale", groups=("settings",)),
        Case("a value outside the field's values", "report", ["--set", "nNup=77"], rc=1,
             message=r"--set nNup=77: the driver does not take this value", groups=("settings",)),
        Case("an unknown option is named", "report", ["--frobnicate"], rc=1,
             message=r"unknown option --frobnicate", groups=("settings",)),
        Case("-o refuses a private keyword", "report", ["-o", "zvdm:PageZVdmNin1=zvdm:ON"], rc=1,
             message=r"-o .*Print Schema's public keywords", groups=("settings",)),
        # The driver's filters at work.
        Case("a job header", "report", ["--ticket", sample_ticket("job-header.xml")],
             sheets=[Sheet("letter", cells=None)] + [one("letter")] * 4, groups=("filters",)),
        # Pages 1 to 3 on the job's paper, a tab sheet after page 2 and page 4 on the tab paper.
        Case("a tab sheet", "report", ["--ticket", sample_ticket("tabs.xml")],
             sheets=[one("letter"), one("letter"), Sheet("a4tab", cells=None), one("letter"), Sheet("a4tab", cells=None)],
             groups=("filters",)),
        Case("print with black", "report", ["--set", "bPrintBlack=1", "--set", "nPrintBlack=0"],
             sheets=[one("letter")] * 4, colour=False, groups=("filters",)),
        Case("blank pages left out", "with-blanks", ["--set", "bStopBlankPaper=1"],
             sheets=[one("letter")] * 3, groups=("filters",)),
        Case("host colour management", "report", prepare=host_icm, sheets=[one("letter")] * 4,
             also=package_has(r'ContextColor /'), groups=("filters",)),
        Case("host colour management by DEVMODE", "report", ["--set", "nColorMatch=7", "--set", "ColorICM_nMethod=2"],
             prepare=host_icm_profile, sheets=[one("letter")] * 4, also=package_has(r'ContextColor /'),
             groups=("filters",)),
        Case("a watermark", "report", ["--set", "bWmk=1"], sheets=[one("letter")] * 4,
             also=watermark_reaches_job("CONFIDENTIAL"), groups=("filters",)),
        # The form asked for by the application's ticket alone.
        Case("form create, then form print", "three", prepare=form_create, sheets=[one("letter")] * 3,
             also=package_has(r"StaticResource ZVFormKey"), groups=("filters",)),
        # A form the printer does not have: the job is cancelled, and says why.
        Case("form print of a form the printer does not have", "three", prepare=form_print_unregistered, rc=2,
             message=r"job \d+ cancelled: the overlay form \S*/nowhere\.QFM is not one of the printer's forms",
             groups=("filters",)),
    ]


# --- checks beyond the sheets --------------------------------------------------------------------

def media_is(option):
    def check(sheets, package, out):
        names = {s.media[2] for s in sheets}
        return [] if names == {option} else ["the media sizes are %s, not %s" % (sorted(map(str, names)), option)]
    return check


def parameter_is(name, value):
    def check(sheets, package, out):
        got = {s.effective("parameter", name) for s in sheets}
        return [] if got == {value} else ["%s is %s, not %d" % (name, sorted(map(str, got)), value)]
    return check


def pages_per_sheet_asked(count):
    """The job ticket carries the application's N-up request as it wrote it."""
    def check(sheets, package, out):
        got = {s.effective("scored", "JobNUpAllDocumentsContiguously", "PagesPerSheet") for s in sheets}
        return [] if got == {count} else ["the job ticket asks %s pages per sheet, not %d" % (sorted(map(str, got)), count)]
    return check


def public_colour_is(option):
    def check(sheets, package, out):
        got = {s.effective("option", "PageOutputColor") for s in sheets}
        return [] if got == {option} else ["PageOutputColor is %s, not %s" % (sorted(map(str, got)), option)]
    return check


def package_has(pattern):
    def check(sheets, package, out):
        import zipfile
        with zipfile.ZipFile(package) as z:
            text = b"".join(z.read(n) for n in z.namelist() if n.endswith(".fpage") or "/Pages/" in n)
        return [] if re.search(pattern.encode(), text) else ["no %r in the sheets' markup" % pattern]
    return check


def colour_folder():
    return os.path.join(ROOT, "C", "Windows", "System32", "spool", "drivers", "color")


def host_icm_profile(printer, folder):
    os.makedirs(colour_folder(), exist_ok=True)
    shutil.copy(os.path.join(BIN, "xdCMYKPrinter.icc"), os.path.join(colour_folder(), "printer.icc"))
    run([os.path.join(BIN, "qxvadmin"), "set-data", printer, "--key", "CopyFiles\\ICM", "Files", "--text", "printer.icc"])
    return []


def host_icm(printer, folder):
    host_icm_profile(printer, folder)
    return ["--ticket", sample_ticket("icm-host.xml")]


def form_create(printer, folder):
    """Page 1 of the document made an overlay form by the application's ticket alone, registered
    for the printer; the job then asks for it behind its pages by its ticket alone too."""
    form = os.path.join(folder, "letterhead.QFM")
    create = open(sample_ticket("form-create.xml")).read().replace("/home/user/forms/letterhead.QFM", form)
    r = subprocess.run([os.path.join(BIN, "qxvprint"), "--printer", printer, "--ticket",
                        write_file(folder, "form-create.xml", create), document("three")],
                       capture_output=True, text=True)
    if not os.path.isfile(form):
        raise AssertionError("form creation made no form (exit %d): %s" % (
            r.returncode, " | ".join((r.stdout + r.stderr).strip().splitlines()[-3:])))
    run([os.path.join(BIN, "qxvsettings"), "forms", "--printer", printer, "--add", form])
    use = open(sample_ticket("form-print.xml")).read().replace("/home/user/forms/letterhead.QFM", form)
    return ["--ticket", write_file(folder, "form-print.xml", use)]


def form_print_unregistered(printer, folder):
    """Form print by the application's ticket alone, of a form file the printer's forms do not list."""
    use = open(sample_ticket("form-print.xml")).read().replace("/home/user/forms/letterhead.QFM",
                                                               os.path.join(folder, "nowhere.QFM"))
    return ["--ticket", write_file(folder, "form-print.xml", use)]


# --- the README's examples -----------------------------------------------------------------------

def readme_cases():
    """A case for each qxvprint example of the README, its expectation made from its settings."""
    text = open(os.path.join(TOP, "README.md")).read()
    examples = re.findall(r"^ {4}build/bin/qxvprint ((?:[^\n]*\\\n)*[^\n]*)", text, re.M)
    out = []
    for n, example in enumerate(examples, 1):
        line = example.replace("\\\n", " ").split("#")[0]
        args = shlex.split(line)
        out.append(readme_case(n, line.strip(), args))
    if not out:
        out.append(Case("the README has qxvprint examples", "report", rc=-1, message="no example found",
                        groups=("readme",)))
    return out


def readme_case(n, line, args):
    """The settings of the example read as a user means them; a setting the suite has no meaning
    for fails the case, so that every example keeps an expectation. The document is the suite's
    four-page Letter report in colour."""
    nup_on, nup_kind, pages_per_sheet, paper, black, duplex, unknown, kept = False, 1, 1, "letter", False, None, [], []
    settings = []
    i = 0
    while i < len(args):
        if args[i] in ("--set", "-o", "--printer") and i + 1 < len(args):
            settings.append((args[i], args[i + 1]))
            i += 2
        else:
            if not args[i].endswith(".xps"):
                unknown.append(args[i])
            i += 1
    for option, value in settings:
        name, _, v = value.partition("=")
        if option == "--printer":
            continue
        kept += [option, value]
        if option == "--set" and name == "bNup" and v in ("0", "1"):
            nup_on = v == "1"
        elif option == "--set" and name == "nNup" and v in ("1", "2"):
            nup_kind = int(v)
        elif option == "--set" and name in ("bPrintBlack", "nColorMode") and v in ("0", "1"):
            black = black or v == "1"
        elif option == "--set" and name == "nPrintBlack":
            pass  # which objects go black; every one is black or grey here
        elif option == "-o" and name == "psk:PageMediaSize" and v in ("psk:ISOA4", "psk:NorthAmericaLetter"):
            paper = "a4" if v == "psk:ISOA4" else "letter"
        elif option == "-o" and name == "psk:JobNUpAllDocumentsContiguously" and v in ("1", "2", "4"):
            pages_per_sheet = int(v)
        elif option == "-o" and name == "psk:JobDuplexAllDocumentsContiguously":
            duplex = v.split(":")[-1]
        else:
            unknown.append(value)
    if nup_on:
        pages_per_sheet = {1: 2, 2: 4}[nup_kind]
    name = "README example %d: qxvprint %s" % (n, re.sub(r"\s+", " ", line))
    if unknown:
        return Case(name, "report", rc=-1, message="the suite knows no expectation for %s" % unknown,
                    groups=("readme",))
    if pages_per_sheet == 1:
        sheets = [one(paper, L)] * 4
    elif pages_per_sheet == 2:
        sheets = [nup(paper, True, TWO_UP, [L, L])] * 2
    else:
        sheets = [nup(paper, False, FOUR_UP, [L] * 4)]
    return Case(name, "report", kept, sheets=sheets, colour=not black, duplex=duplex, groups=("readme",))


# --- running ------------------------------------------------------------------------------------

def run(args, **kw):
    r = subprocess.run(args, capture_output=True, text=True, **kw)
    if r.returncode != 0:
        raise AssertionError("%s: exit %d: %s" % (" ".join(args[:3]), r.returncode, (r.stdout + r.stderr).strip()))
    return r


_documents = {}
_documents_lock = threading.RLock()


def broken_copy(source, path, page):
    """The package at `source` rewritten entry by entry, page `page`'s markup broken."""
    import zipfile
    with zipfile.ZipFile(source) as z, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for name in z.namelist():
            data = z.read(name)
            if name.endswith("/Pages/%d.fpage" % page):
                data = data.replace(b"</FixedPage>", b"</Canvas></FixedPage>", 1)
            out.writestr(name, data)
    return path


def document(name):
    with _documents_lock:
        if name not in _documents:
            if name in BROKEN:
                base, page = BROKEN[name]
                _documents[name] = broken_copy(document(base), os.path.join(WORK, "documents", name + ".xps"), page)
            else:
                pages, colour = DOCUMENTS[name]
                _documents[name] = testdocuments.make_xps(os.path.join(WORK, "documents"), name, pages, colour)
        return _documents[name]


def install_printer(name, port):
    """A printer installed as the README installs it: the driver's files through its file list,
    then the printer's initialisation."""
    run([os.path.join(BIN, "qxvadmin"), "add-printer", name, "--driver-dir", BIN, "--file", port])
    run([os.path.join(BIN, "qxvsettings"), "init", "--printer", name])


def check_install(printer):
    """What installing the driver must bring: its presets and its key file."""
    problems = []
    listed = run([os.path.join(BIN, "qxvsettings"), "preset", "list", "--printer", printer]).stdout
    for name in ("2-Sided", "Black and White", "Draft"):
        if name not in listed:
            problems.append("the installed printer has no preset %r (preset list: %r)" % (name, listed.strip()))
    ini = configparser.ConfigParser(allow_no_value=True)
    ini.optionxform = str
    ini.read(os.path.join(BIN, "QXVFILES.INI"))
    installed = os.path.join(ROOT, "C", "Windows", "System32", "spool", "drivers", "x64", "3")
    for f in list(ini["Files"]) + ["QXVFILES.INI"]:
        if not os.path.isfile(os.path.join(installed, f)):
            problems.append("the installed driver lacks its file %s" % f)
    return problems


def cells_of(picture, grid):
    """The cells of the sheet's printable area, as pixel rectangles in reading order."""
    m = MARGIN_IN * sheetpictures.DPI
    cols, rows = grid
    w, h = (picture.width - 2 * m) / cols, (picture.height - 2 * m) / rows
    return [(round(m + c * w), round(m + r * h), round(m + (c + 1) * w), round(m + (r + 1) * h))
            for r in range(rows) for c in range(cols)]


def check_cell(picture, cell, kind, where):
    """The ink of a cell: none for an empty one; else the page's frame, whole (its shape kept),
    fitted to the cell and centred in it."""
    x0, y0, x1, y1 = cell
    box = picture.ink_box(x0, y0, x1, y1)
    if kind is None:
        return [] if box is None else ["%s: ink in an empty cell at %s" % (where, box)]
    if box is None:
        return ["%s: no ink" % where]
    problems = []
    bw, bh = box[2] - box[0], box[3] - box[1]
    cw, ch = x1 - x0, y1 - y0
    fw, fh = testdocuments.frame_size(kind)
    want, got = fw / fh, bw / bh
    if abs(got / want - 1) > 0.08:
        problems.append("%s: the ink is %d x %d px, the shape of a %s page is %.2f (cut or turned?)" % (
            where, bw, bh, kind, want))
    fill = max(bw / cw, bh / ch)
    if fill < 0.75:
        problems.append("%s: the ink fills %.0f%% of the cell, not fitted to it" % (where, 100 * fill))
    # The ink of the cell's page must not reach the next cell (nor come from it).
    for edge, (a, b) in (("left", (box[0], x0)), ("top", (box[1], y0)), ("right", (x1, box[2])),
                         ("bottom", (y1, box[3]))):
        if a - b <= 0:
            problems.append("%s: the ink touches the cell's %s edge (%s in %s)" % (where, edge, box, cell))
    dx = abs((box[0] - x0) - (x1 - box[2])) / cw
    dy = abs((box[1] - y0) - (y1 - box[3])) / ch
    if dx > 0.08 or dy > 0.08:
        problems.append("%s: the ink is not centred in the cell (%s in %s)" % (where, box, cell))
    return problems


def check_sheet(n, sheet, want, picture):
    problems = []
    where = "sheet %d" % n
    pw, ph = PAPER_MM[want.paper]
    w, h = sheet.width * 25.4 / 96, sheet.height * 25.4 / 96
    ew, eh = (ph, pw) if want.landscape else (pw, ph)
    if abs(w - ew) > 0.5 or abs(h - eh) > 0.5:
        problems.append("%s is %.1f x %.1f mm, not %s %s (%.1f x %.1f)" % (
            where, w, h, want.paper, "landscape" if want.landscape else "portrait", ew, eh))
    if not sheet.is_paper_size():
        mw, mh, mname = sheet.media
        problems.append("%s is %.1f x %.1f mm while its ticket sends %s (%s x %s um)" % (where, w, h, mname, mw, mh))
    if want.cells is not None and picture is not None:
        for i, (cell, kind) in enumerate(zip(cells_of(picture, want.grid), want.cells + (None,) * 16), 1):
            problems += check_cell(picture, cell, kind, "%s cell %d" % (where, i) if len(want.cells) > 1 else where)
    return problems


def job_commands(sheets):
    """The job-command entries of the job ticket (the keywords namespace the job ticket generator
    writes them in), as {feature: option}."""
    if not sheets or not sheets[0].tickets:
        return {}
    return dict(sheets[0].tickets[-1].names_in(KEYWORDS_NS))


def watermark_reaches_job(title):
    """The chosen watermark reaches the device: its title in a job-command entry of the job
    ticket, or a mark of it on the sheets."""
    def check(sheets, package, out):
        import zipfile
        with zipfile.ZipFile(package) as z:
            text = b"".join(z.read(n) for n in z.namelist() if n.endswith((".xml", ".fpage")))
        # The record's title is written in capitals ("CONFIDENTIAL") where its text may not be.
        found = title.lower().encode() in text.lower()
        return [] if found else ["the watermark %r reaches neither a job command nor a sheet" % title]
    return check


def run_case(case, printer, port):
    folder = os.path.join(WORK, re.sub(r"[^A-Za-z0-9]+", "-", case.name).strip("-")[:60])
    os.makedirs(folder, exist_ok=True)
    if case.rc == -1:
        return [case.message]
    if os.path.exists(port):
        os.remove(port)
    extra = case.prepare(printer, folder) if case.prepare else []
    args = [os.path.join(BIN, "qxvprint"), "--printer", printer] + case.args + extra + [document(case.doc)]
    r = subprocess.run(args, capture_output=True, text=True)
    said = (r.stdout + r.stderr).strip()
    if r.returncode != case.rc:
        return ["exit %d, not %d: %s" % (r.returncode, case.rc, said[-600:])]
    if case.message and not re.search(case.message, said):
        return ["no %r in what qxvprint said: %s" % (case.message, said[-600:])]
    if case.rc != 0:
        return []
    if not os.path.isfile(port):
        return ["no port file after: %s" % said[-300:]]
    shutil.copy(port, os.path.join(folder, "printed.xps"))
    port = os.path.join(folder, "printed.xps")
    sheets = qxvsheets.read_package(port)
    problems = []
    if case.sheets is not None and len(sheets) != len(case.sheets):
        problems.append("%d sheets, not %d (%s)" % (len(sheets), len(case.sheets),
                                                     "; ".join(qxvsheets.describe(s) for s in sheets)))
    pictures, complaint = sheetpictures.render(port, folder, "sheet")
    if complaint or len(pictures) != len(sheets):
        problems.append("mutool drew %d of %d sheets: %s" % (len(pictures), len(sheets), complaint))
    for n, (sheet, want) in enumerate(zip(sheets, case.sheets or []), 1):
        problems += check_sheet(n, sheet, want, pictures[n - 1] if n <= len(pictures) else None)
    if case.colour is not None and pictures:
        coloured = sum(p.coloured_pixels() for p in pictures)
        if case.colour and not coloured:
            problems.append("no colour on any sheet")
        if not case.colour and coloured:
            problems.append("%d pixels in colour where black was asked" % coloured)
    if case.duplex:
        got = {s.effective("option", "JobDuplexAllDocumentsContiguously") or
               s.effective("option", "DocumentDuplex") for s in sheets}
        if got != {case.duplex}:
            problems.append("duplex %s, not %s" % (sorted(map(str, got)), case.duplex))
    if case.tray:
        got = {s.effective("option", "PageInputBin") or s.effective("option", "DocumentInputBin") or
               s.effective("option", "JobInputBin") for s in sheets}
        if got != {case.tray}:
            problems.append("tray %s, not %s" % (sorted(map(str, got)), case.tray))
    commands = job_commands(sheets)
    for feature_name, option in case.commands:
        if commands.get(feature_name) != option:
            problems.append("job command %s is %s, not %s" % (feature_name, commands.get(feature_name), option))
    if case.also:
        problems += case.also(sheets, port, said)
    return problems


def main():
    shutil.rmtree(ROOT, ignore_errors=True)
    os.makedirs(os.path.join(WORK, "documents"))
    os.environ["QXV_ROOT"] = ROOT
    table = [c for c in cases() if set(c.groups) & set(GROUPS)]
    if "readme" in GROUPS:
        table += readme_cases()
    printers = queue.Queue()
    for i in range(1, WORKERS + 1):
        name, port = "Print Cases %d" % i, os.path.join(WORK, "port-%d.xps" % i)
        install_printer(name, port)
        printers.put((name, port))
    failures = []
    install = check_install("Print Cases 1")
    print("%s: the driver installed with its files, presets and keys" % ("FAILED" if install else "ok"))
    for p in install:
        print("    " + p)
    if install:
        failures.append("installation")

    def work(case):
        printer, port = printers.get()
        try:
            return run_case(case, printer, port)
        except AssertionError as e:  # a step before the job failed: its reason
            return [str(e)]
        except Exception as e:  # a case that breaks is a failed case, with its reason
            return ["%s: %s" % (type(e).__name__, e), traceback.format_exc(limit=3)]
        finally:
            printers.put((printer, port))

    with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
        for case, problems in zip(table, pool.map(work, table)):
            status = "FAILED" if problems else "ok"
            if case.known:
                if problems:
                    status = "known fault"
                else:
                    status, problems = "FAILED", ["the known fault (%s) is no longer seen: take its mark away" % case.known]
            print("%s: %s%s" % (status, case.name, " (%s)" % case.known if status == "known fault" else ""))
            for p in problems:
                print("    " + p)
            if status == "FAILED":
                failures.append(case.name)
            sys.stdout.flush()
    print("print cases: %d of %d failed" % (len(failures), len(table) + 1))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
