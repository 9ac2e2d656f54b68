#!/usr/bin/env python3
"""Job settings as the user asked for them, checked where the user sees them, on a printer
installed as scripts/demo installs it: the printer's own default DEVMODE through its ticket and
back, ticket merges as the filters do them, and jobs printed with qxvprint whose port file is
read from outside (the FixedPage sizes of the package, the ink of a mutool rendering, the job
ticket the device gets).

usage: job_settings_cases.py BIN_DIR
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile

BIN = os.path.abspath(sys.argv[1])
ROOT = os.environ["QXV_ROOT"]
WORK = os.path.join(ROOT, "work")
PRINTER = "Job Printer"
PORT = os.path.join(WORK, "port.xps")
PSF = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework"
PSK = "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords"
DEVMODE_NS = "urn:qxv:printschema:device:1"
FAILURES = []


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print("FAIL:", what, flush=True)


def tool(name, *args, ok=True):
    r = subprocess.run([os.path.join(BIN, name), *args], capture_output=True, text=True)
    if ok and r.returncode != 0:
        raise RuntimeError(f"{name} {' '.join(args)}: {r.returncode}\n{r.stdout}\n{r.stderr}")
    return r


def install():
    shutil.rmtree(ROOT, ignore_errors=True)
    driver = os.path.join(WORK, "driver")
    os.makedirs(driver)
    for name in os.listdir(BIN):
        if name.endswith(".QDT"):
            shutil.copy(os.path.join(BIN, name), driver)
    for name in ("QXVPSUIP.so", "QXVUIPRC.so", "QXVLIBWS.so", "QXVUIRES.so", "QXVPSRND.so", "QXVPIPE.xml"):
        shutil.copy(os.path.join(BIN, name), driver)
    tool("qxvadmin", "add-printer", PRINTER, "--driver-dir", driver, "--driver", "QX-C9500 Series PS",
         "--config-file", "QXVPSUIP.so", "--file", PORT)
    tool("qxvsettings", "init", "--printer", PRINTER)


def write(name, text):
    path = os.path.join(WORK, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def dump(devmode):
    """The DEVMODE's fields by name, public and private, as qxvdevmode prints them."""
    out = {}
    for line in tool("qxvdevmode", "dump", devmode).stdout.splitlines():
        name, eq, value = line.partition("=")
        if eq:
            out[name] = value
    return out


SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
SIZES = {"int8": 1, "uint8": 1, "int16": 2, "uint16": 2, "int32": 4, "uint32": 4}


def field_offsets():
    """{settings name: (offset, bytes, signed)} of the private block's plain number fields, read
    from the block's field table."""
    out = {}
    with open(os.path.join(SOURCE, "driver", "common", "devmode", "docdmode_fields.txt"), encoding="utf-8") as f:
        for line in f:
            cells = [c.strip() for c in line.split("|")]
            if len(cells) >= 3 and cells[0].isdigit() and cells[1] in SIZES:
                out[cells[2]] = (int(cells[0]), SIZES[cells[1]], not cells[1].startswith("u"))
    return out


FIELDS = field_offsets()


def with_fields(source, name, **values):
    """A copy of a DEVMODE file with private-block fields set (names as the field table gives them,
    '.' written '_'), its checksum made anew."""
    data = bytearray(open(source, "rb").read())
    block = data.find(b"SPLX") - 4
    for key, value in values.items():
        offset, size, signed = FIELDS[key.replace("_", ".")] if key.replace("_", ".") in FIELDS else FIELDS[key]
        data[block + offset:block + offset + size] = int(value).to_bytes(size, "little", signed=signed)
    words = struct.unpack_from("<2826I", data, block)
    struct.pack_into("<I", data, block + 11304, sum(words) & 0xFFFFFFFF)
    path = os.path.join(WORK, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def default_devmode(name="default.dm"):
    path = os.path.join(WORK, name)
    tool("qxvdevmode", "default", "--printer", PRINTER, "-o", path)
    return path


def to_ticket(devmode, name):
    path = os.path.join(WORK, name)
    with open(path, "w") as f:
        f.write(tool("qxvticket", "to-ticket", "--printer", PRINTER, "--devmode", devmode).stdout)
    return path


def to_devmode(ticket, name, base=None):
    path = os.path.join(WORK, name)
    tool("qxvticket", "to-devmode", "--printer", PRINTER, "--ticket", ticket, *(["--devmode", base] if base else []),
         "-o", path)
    return path


def features(path_or_text):
    """{local feature name: (namespace, local name) of its selected option} of the Devmode
    namespace's features, at any depth (sub-features too)."""
    root = ET.fromstring(path_or_text) if path_or_text.lstrip().startswith("<") else ET.parse(path_or_text).getroot()
    out = {}
    for f in root.iter(f"{{{PSF}}}Feature"):
        name = qname(f, f.get("name", ""))
        option = f.find(f"{{{PSF}}}Option")
        if name and name[0] == DEVMODE_NS and option is not None and option.get("name"):
            out[name[1]] = qname(option, option.get("name"))
    return out


def qname(element, text):
    """(namespace, local part) of a QName attribute value, by the namespaces the document declares."""
    prefix, colon, local = text.partition(":")
    if not colon:
        return None
    return NAMESPACES.get(prefix), local


NAMESPACES = {}


def read_namespaces(path):
    """The prefixes a ticket declares (ElementTree drops them, so they are read from the text)."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    NAMESPACES.clear()
    NAMESPACES.update(dict(re.findall(r'xmlns:([A-Za-z_][\w.-]*)="([^"]*)"', text)))
    return text


DOCUMENTS = {}


def make_document(name, pages=3):
    """An XPS document written by Ghostscript from PostScript written here: each page a line of
    text in colour and a coloured box. One document serves every job."""
    if pages in DOCUMENTS:
        return DOCUMENTS[pages]
    ps = ["%!PS", "/Helvetica findfont 28 scalefont setfont"]
    for i in range(pages):
        ps += [f"0.9 0.1 0.1 setrgbcolor 72 700 moveto (Page {i + 1} of the job) show",
               "0.1 0.3 0.9 setrgbcolor 72 600 moveto 200 0 rlineto 0 -150 rlineto -200 0 rlineto closepath fill",
               "showpage"]
    ps_path = write(name + ".ps", "\n".join(ps) + "\n")
    pdf = os.path.join(WORK, name + ".pdf")
    xps = os.path.join(WORK, name + ".xps")
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", f"-sOutputFile={pdf}", ps_path],
                   check=True)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=xpswrite", f"-sOutputFile={xps}", pdf],
                   check=True)
    DOCUMENTS[pages] = xps
    return xps


def qxvprint(document, *args):
    if os.path.exists(PORT):
        os.remove(PORT)
    r = tool("qxvprint", "--printer", PRINTER, *args, document, ok=False)
    return r


def resolve(base, target):
    """A part name the package's markup gives, relative to the part it stands in."""
    if target.startswith("/"):
        return target.lstrip("/")
    return os.path.normpath(os.path.join(os.path.dirname(base), target)).lstrip("/")


def page_parts(z):
    """The FixedPage parts of an open package in document order, as its markup lists them."""
    seq = [n for n in z.namelist() if n.lower().endswith(".fdseq")][0]
    pages = []
    for doc in re.findall(r'<DocumentReference[^>]*Source="([^"]+)"', z.read(seq).decode("utf-8")):
        doc = resolve(seq, doc)
        for page in re.findall(r'<PageContent[^>]*Source="([^"]+)"', z.read(doc).decode("utf-8")):
            pages.append(resolve(doc, page))
    return pages


def sheet_sizes(package):
    """(Width, Height) of every FixedPage of the package, in document order."""
    sizes = []
    with zipfile.ZipFile(package) as z:
        for n in page_parts(z):
            head = z.read(n)[:4000].decode("utf-8", "replace")
            fixed = re.search(r"<FixedPage\b[^>]*>", head).group(0)
            w = re.search(r'\bWidth="([\d.]+)"', fixed)
            h = re.search(r'\bHeight="([\d.]+)"', fixed)
            sizes.append((round(float(w.group(1))), round(float(h.group(1)))))
    return sizes


def job_ticket_text(package):
    """The job ticket the device gets: the PrintTicket part of the document sequence."""
    with zipfile.ZipFile(package) as z:
        seq = [n for n in z.namelist() if n.lower().endswith(".fdseq")][0]
        rels = z.read(os.path.join(os.path.dirname(seq), "_rels", os.path.basename(seq) + ".rels")).decode("utf-8")
        for rel in re.findall(r"<Relationship\b[^>]*>", rels):
            if "printticket" in rel.lower():
                return z.read(resolve(seq, re.search(r'Target="([^"]+)"', rel).group(1))).decode("utf-8")
    return ""


def ink(package, dpi=20):
    """Per sheet: (pixels with ink, pixels with colour) of a mutool rendering; colour is a pixel
    whose channels differ by more than a rendering's anti-aliasing does."""
    out = []
    prefix = os.path.join(WORK, "ink")
    for old in [f for f in os.listdir(WORK) if f.startswith("ink-")]:
        os.remove(os.path.join(WORK, old))
    subprocess.run(["mutool", "draw", "-q", "-c", "rgb", "-r", str(dpi), "-F", "pnm", "-o", prefix + "-%d.pnm", package],
                   check=True, stderr=subprocess.DEVNULL)
    n = 1
    while os.path.exists(f"{prefix}-{n}.pnm"):
        with open(f"{prefix}-{n}.pnm", "rb") as f:
            data = f.read()
        magic, width, height, maxval, pixels = re.match(rb"(P6)\s+(\d+)\s+(\d+)\s+(\d+)\s(.*)", data, re.S).groups()
        inked = coloured = 0
        for i in range(0, int(width) * int(height) * 3, 3):
            r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
            if min(r, g, b) < 200:
                inked += 1
            if max(r, g, b) - min(r, g, b) > 48:
                coloured += 1
        out.append((inked, coloured))
        n += 1
    return out


# --- the cases ---------------------------------------------------------------------------------

LETTER, LETTER_LANDSCAPE = (816, 1056), (1056, 816)
# Option families the filters read by digit-led names, left as they are until their readers are.
DIGIT_LED_FAMILIES = {"PageZVdmNin1Type", "JobZVdmCombinationType", "JobZVdmOverlayPrintPages",
                      "JobZVdmPerPageSettingListElementTabPosition", "JobZVdmPerPageSettingTabCountIndex1",
                      "JobZVdmPerPageSettingTabCountIndex2"}
NCNAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_.\-]*$")


def model_paper_keys():
    """The papers of the shipped model's data file by their keys: a paper the keyword tables have
    no row for is offered under its key, which the model, not the tables, gives."""
    with open(os.path.join(SOURCE, "data", "model", "QXVDDPRC", "paper.txt"), encoding="utf-8") as f:
        return {m.group(1) for m in (re.match(r"^(\S+)\s+\"", line) for line in f) if m}


def digit_led_family(feature):
    return feature in DIGIT_LED_FAMILIES or bool(re.fullmatch(r"JobZVdmPerPageSettingListElement\d+TabPosition", feature))


def bad_private_names(text):
    """The names in the Devmode namespace that are no QName's local part, by their feature."""
    NAMESPACES.clear()
    NAMESPACES.update(dict(re.findall(r'xmlns:([A-Za-z_][\w.-]*)="([^"]*)"', text)))
    root = ET.fromstring(text)
    bad = []
    papers = model_paper_keys()

    def walk(element, feature):
        name = element.get("name")
        if name:
            q = qname(element, name)
            if q and q[0] == DEVMODE_NS:
                if element.tag == f"{{{PSF}}}Feature":
                    feature = q[1]
                model_paper = re.fullmatch(r"PageZVdm\w*PaperSize", feature or "") and q[1] in papers
                if not NCNAME.match(q[1]) and not digit_led_family(feature) and not model_paper:
                    bad.append((feature, q[1]))
        for child in element:
            walk(child, feature)

    walk(root, None)
    return bad


def case_private_names_are_qnames():
    for what, text in (("ticket", open(to_ticket(default_devmode(), "names.xml")).read()),
                       ("capabilities", tool("qxvticket", "caps", "--printer", PRINTER).stdout)):
        bad = bad_private_names(text)
        check(not bad, f"every private name of the {what} is a QName's local part: {bad[:8]}")


def case_merge_keeps_the_jobs_resolution():
    # The DEVMODE at the model's 1200 dpi, merged over an application's ticket at 600 dpi and over
    # an empty one, as the filters merge the job ticket over the user's.
    dm = with_fields(default_devmode(), "1200.dm", byResolution=1)
    delta = to_ticket(dm, "1200.xml")
    check(features(read_namespaces(delta)).get("JobZVdmPrintQualityResolutionForFilter") == (DEVMODE_NS,
          "Resolution1200dpi"), "the 1200-dpi DEVMODE's ticket names its resolution for the filters")
    empty = write("empty.xml", '<psf:PrintTicket xmlns:psf="%s" version="1"/>' % PSF)
    for base in (os.path.join(BIN, "tickets", "job-header.xml"), empty):
        merged = write("merged.xml", tool("qxvticket", "merge", base, delta, "--scope", "job").stdout)
        got = features(read_namespaces(merged)).get("JobZVdmPrintQualityResolutionForFilter")
        check(got == (DEVMODE_NS, "Resolution1200dpi"), f"merged over {os.path.basename(base)}: resolution {got}")


def case_sheets_are_the_papers_size():
    doc = make_document("job")
    header = os.path.join(BIN, "tickets", "job-header.xml")
    for what, args, want in (
            ("the printer's default, 2-in-1", ["--set", "bNup=1"], [LETTER_LANDSCAPE] * 2),
            ("1200 dpi, 2-in-1", ["--set", "bNup=1", "--set", "byResolution=1"], [LETTER_LANDSCAPE] * 2),
            ("an application's ticket, 1200 dpi, 2-in-1", ["--ticket", header, "--set", "bNup=1", "--set",
                                                           "byResolution=1"], [LETTER] + [LETTER_LANDSCAPE] * 2),
            ("an application's ticket, 1 page a sheet", ["--ticket", header], [LETTER] * 4)):
        r = qxvprint(doc, *args)
        check(r.returncode == 0, f"{what}: printed ({r.stdout[-80:]} {r.stderr[-200:]})")
        if r.returncode == 0:
            check(sheet_sizes(PORT) == want, f"{what}: sheets {sheet_sizes(PORT)}, {want} wanted")


def case_a_filter_without_the_resolution_goes_by_the_paper():
    # The job ticket of a 1200-dpi DEVMODE with 2-in-1 but without the resolution feature for the
    # filters, laid out by the layout filter alone.
    dm = with_fields(default_devmode(), "nup1200.dm", byResolution=1, bNup=1)
    text = open(to_ticket(dm, "nup1200.xml")).read()
    text, n = re.subn(r'<psf:Feature name="[\w]+:JobZVdmPrintQualityResolutionForFilter">.*?</psf:Feature>', "", text)
    check(n == 1, "the resolution feature was taken out")
    ticket = write("nores.xml", text)
    out = os.path.join(WORK, "nores.xps")
    r = tool("qxvpipe", "--config", os.path.join(BIN, "qxvpipe-layout.xml"), "--printer", PRINTER, "--job-ticket",
             ticket, make_document("job"), out, ok=False)
    check(r.returncode == 0, f"layout without the resolution: {r.stderr[-200:]}")
    if r.returncode == 0:
        check(sheet_sizes(out) == [LETTER_LANDSCAPE] * 2, f"layout without the resolution: sheets {sheet_sizes(out)}")


def case_print_with_black():
    doc = make_document("job")
    for what, args, colour in (
            ("print with black, All (the README's example)",
             ["--set", "bNup=1", "--set", "bPrintBlack=1", "--set", "nPrintBlack=1"], False),
            ("print with black, text and graphics, greyscale",
             ["--set", "bPrintBlack=1", "--set", "nPrintBlack=0", "--set", "nColorMode=1"], False),
            ("print with black, text only", ["--set", "bPrintBlack=1", "--set", "nPrintBlack=2"], True),
            ("no print with black", ["--set", "bNup=1"], True)):
        r = qxvprint(doc, *args)
        check(r.returncode == 0, f"{what}: printed ({r.stderr[-200:]})")
        if r.returncode != 0:
            continue
        sheets = ink(PORT)
        check(sheets and all(inked > 100 for inked, _ in sheets), f"{what}: every sheet has ink {sheets}")
        check(all((coloured > 100) == colour for _, coloured in sheets), f"{what}: colour {sheets}, wanted {colour}")


def case_the_printers_default_comes_back_whole():
    default = default_devmode()
    draft = with_fields(default, "draft-selected.dm", bWmk=1, wWmkListPos=4)
    booklet = with_fields(default, "booklet.dm", nDuplex=3)
    nup = with_fields(default, "4in1.dm", bNup=1, nNup=2)
    for what, dm in (("the printer's default", default), ("the default with a watermark chosen", draft),
                     ("a booklet", booklet), ("4-in-1", nup)):
        # A block the store corrects (a chosen watermark's record) or whose public fields do not
        # say what it asks for yet is set right at the first conversion; from then on,
        # DEVMODE -> ticket -> DEVMODE keeps every field.
        first = to_devmode(to_ticket(dm, "rt0.xml"), "rt0.dm") if dm is not default else dm
        back = to_devmode(to_ticket(first, "rt1.xml"), "rt1.dm")
        a, b = dump(first), dump(back)
        changed = [f"{k}: {a[k]} -> {b.get(k)}" for k in a if a[k] != b.get(k)]
        check(not changed, f"{what}: fields changed by the round trip: {changed[:10]}")
    a = dump(to_devmode(to_ticket(draft, "rt2.xml"), "rt2.dm"))
    check(a.get("WmkInfo_szWmkTitle") == "DRAFT" and a.get("wWmkListPos") == "4",
          f"the chosen watermark is the store's: {a.get('WmkInfo_szWmkTitle')} at {a.get('wWmkListPos')}")


def application_ticket(name, body):
    """A ticket as an application writes it, with the Print Schema's own keywords."""
    return write(name, '<?xml version="1.0" encoding="UTF-8"?>\n<psf:PrintTicket xmlns:psf="%s" xmlns:psk="%s" '
                 'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
                 'version="1">%s</psf:PrintTicket>\n' % (PSF, PSK, body))


def pages_per_sheet(n):
    return ('<psf:Feature name="psk:JobNUpAllDocumentsContiguously"><psf:Option><psf:ScoredProperty '
            'name="psk:PagesPerSheet"><psf:Value xsi:type="xsd:integer">%d</psf:Value></psf:ScoredProperty>'
            '</psf:Option></psf:Feature>' % n)


def standard_option(ticket_text, feature):
    m = re.search(r'<psf:Feature name="psk:%s"><psf:Option name="psk:(\w+)"' % feature, ticket_text)
    return m.group(1) if m else None


def standard_pages_per_sheet(ticket_text):
    m = re.search(r'<psf:Feature name="psk:JobNUpAllDocumentsContiguously"><psf:Option><psf:ScoredProperty '
                  r'name="psk:PagesPerSheet"><psf:Value xsi:type="xsd:integer">(\d+)<', ticket_text)
    return int(m.group(1)) if m else None


def case_nup_and_booklet_as_asked():
    # Each job: the ticket, what the DEVMODE gets from it, the sheets of the three-page job, and
    # what the job ticket tells the device.
    doc = make_document("job")
    booklet = write("booklet-own.xml", '<?xml version="1.0" encoding="UTF-8"?>\n<psf:PrintTicket xmlns:psf="%s" '
                    'xmlns:zvdm="%s" version="1"><psf:Feature name="zvdm:PageZVdmDuplexType"><psf:Option '
                    'name="zvdm:Booklet"/></psf:Feature></psf:PrintTicket>\n' % (PSF, DEVMODE_NS))
    for what, ticket, fields, sheets, pages, duplex in (
            ("2 pages per sheet by the application's ticket", application_ticket("2up.xml", pages_per_sheet(2)),
             {"bNup": "1", "nNup": "1"}, [LETTER_LANDSCAPE] * 2, 2, "OneSided"),
            ("4 pages per sheet by the application's ticket", application_ticket("4up.xml", pages_per_sheet(4)),
             {"bNup": "1", "nNup": "2"}, [LETTER], 4, "OneSided"),
            ("a booklet by the driver's ticket", booklet, {"nDuplex": "3", "dmDuplex": "2"}, None, 1,
             "TwoSidedLongEdge")):
        got = dump(to_devmode(ticket, "asked.dm", default_devmode()))
        check(all(got.get(k) == v for k, v in fields.items()),
              f"{what}: the DEVMODE has {({k: got.get(k) for k in fields})}, {fields} wanted")
        r = qxvprint(doc, "--ticket", ticket)
        check(r.returncode == 0, f"{what}: printed ({r.stderr[-200:]})")
        if r.returncode != 0:
            continue
        if sheets:
            check(sheet_sizes(PORT) == sheets, f"{what}: sheets {sheet_sizes(PORT)}, {sheets} wanted")
        job = job_ticket_text(PORT)
        check(standard_pages_per_sheet(job) == pages, f"{what}: the job ticket asks {standard_pages_per_sheet(job)} "
              f"pages per sheet, {pages} wanted")
        check(standard_option(job, "JobDuplexAllDocumentsContiguously") == duplex,
              f"{what}: the job ticket's duplex {standard_option(job, 'JobDuplexAllDocumentsContiguously')}")


def paper_properties(ticket_text, feature):
    m = re.search(r'<psf:Feature name="\w+:%s">(.*?)</psf:Feature>' % feature, ticket_text, re.S)
    if not m:
        return {}
    return {k: int(v) for k, v in re.findall(r'ScoredProperty name="\w+:%s(\w+)"><psf:Value[^>]*>(-?\d+)<' % feature,
                                            m.group(1))}


def case_custom_paper_at_the_jobs_resolution():
    # 150 x 250 mm by the application's ticket; the job at 600 and at 1200 dpi. The filters
    # read the printable area from the job ticket the provider writes (the device gets it
    # cleaned of the driver's keywords), in the dots of the job's resolution.
    custom = application_ticket("custom.xml", (
        '<psf:Feature name="psk:PageMediaSize"><psf:Option name="psk:CustomMediaSize"><psf:ScoredProperty '
        'name="psk:MediaSizeWidth"><psf:ParameterRef name="psk:PageMediaSizeMediaSizeWidth"/></psf:ScoredProperty>'
        '<psf:ScoredProperty name="psk:MediaSizeHeight"><psf:ParameterRef name="psk:PageMediaSizeMediaSizeHeight"/>'
        '</psf:ScoredProperty></psf:Option></psf:Feature><psf:ParameterInit name="psk:PageMediaSizeMediaSizeWidth">'
        '<psf:Value xsi:type="xsd:integer">150000</psf:Value></psf:ParameterInit><psf:ParameterInit '
        'name="psk:PageMediaSizeMediaSizeHeight"><psf:Value xsi:type="xsd:integer">250000</psf:Value>'
        '</psf:ParameterInit>'))
    for dpi, resolution in ((600, "0"), (1200, "1")):
        r = qxvprint(make_document("job"), "--ticket", custom, "--set", "byResolution=" + resolution)
        check(r.returncode == 0, f"custom paper at {dpi} dpi: printed ({r.stderr[-200:]})")
        if r.returncode != 0:
            continue
        check(sheet_sizes(PORT) == [(567, 945)] * 3, f"custom paper at {dpi} dpi: sheets {sheet_sizes(PORT)}")
        dm = with_fields(to_devmode(custom, "custom.dm", default_devmode()), "custom-res.dm", byResolution=resolution)
        got = paper_properties(open(to_ticket(dm, "custom-job.xml")).read(), "PageZVdmPaperSize")
        width = round(150 / 25.4 * dpi)
        margin = round(4.2 / 25.4 * dpi)  # the model's custom-size margins, 4.2 mm
        want = {"WidthDot": width, "MarginDotX": margin, "PrintableWidthDot": width - 2 * margin}
        check(all(abs(got.get(k, -9999) - v) <= 2 for k, v in want.items()),
              f"custom paper at {dpi} dpi: the paper's dots {got}, about {want} wanted")


def watermark_commands(ticket_text):
    return dict(re.findall(r'<psf:(?:Feature|ParameterInit) name="\w+:(Watermark\w*)"><psf:(?:Option name="\w+:|Value[^>]*>)'
                           r'([^"<]*)', ticket_text))


def case_the_watermark_reaches_the_job():
    doc = make_document("job")
    for what, args, want in (
            ("the DRAFT watermark chosen", ["--set", "bWmk=1", "--set", "wWmkListPos=4"],
             {"Watermark": "WatermarkON", "WatermarkText": "Draft", "WatermarkAngle": "45", "WatermarkFontSize": "114",
              "WatermarkColor": "#FF0000", "WatermarkFrame": "NONE"}),
            ("watermark 3 chosen", ["--set", "bWmk=1", "--set", "wWmkListPos=3"],
             {"Watermark": "WatermarkON", "WatermarkText": "Do Not Copy", "WatermarkAngle": "-45",
              "WatermarkPositionX": "50", "WatermarkFrame": "SQUARE"}),
            ("no watermark", [], {"Watermark": "WatermarkOFF"})):
        r = qxvprint(doc, *args)
        check(r.returncode == 0, f"{what}: printed ({r.stderr[-200:]})")
        if r.returncode != 0:
            continue
        got = watermark_commands(job_ticket_text(PORT))
        check(all(got.get(k) == v for k, v in want.items()) and (len(got) > 1) == (want["Watermark"] == "WatermarkON"),
              f"{what}: the device is told {got}")


def case_host_colour_management():
    caps = tool("qxvticket", "caps", "--printer", PRINTER).stdout
    for feature, option in (("JobZVdmPrintQualityColormatchingType", "ICM"), ("JobZVdmPrintQualityICMMethod", "Host"),
                            ("JobZVdmPrintQualityICMTarget", "Pictures")):
        check(re.search(r'Feature name="\w+:%s">.*?<psf:Option name="\w+:%s"' % (feature, option), caps, re.S),
              f"the capabilities offer {feature} {option}")
    # The printer's colour profile associated as an administrator associates one.
    tool("qxvadmin", "set-data", PRINTER, "--key", "CopyFiles\\ICM", "Files", "--text", "xdCMYKPrinter.icc")
    r = qxvprint(make_document("job"), "--set", "nColorMatch=7", "--set", "ColorICM_nMethod=2")
    check(r.returncode == 0, f"host colour management: printed ({r.stderr[-200:]})")
    if r.returncode == 0:
        with zipfile.ZipFile(PORT) as z:
            page = z.read(page_parts(z)[0]).decode("utf-8")
            check("xdCMYKPrinter_out.icc" in z.namelist(), "host colour management: the printer profile is in the job")
        fills = re.findall(r'Fill="([^"]*)"', page)
        check(fills and all(f.startswith("ContextColor /xdCMYKPrinter_out.icc") for f in fills),
              f"host colour management: every colour is the printer profile's ({fills[:3]})")
    tool("qxvadmin", "delete-data", PRINTER, "--key", "CopyFiles\\ICM", "Files")


CASES = [case_private_names_are_qnames, case_merge_keeps_the_jobs_resolution, case_sheets_are_the_papers_size,
         case_a_filter_without_the_resolution_goes_by_the_paper, case_print_with_black,
         case_the_printers_default_comes_back_whole, case_the_watermark_reaches_the_job, case_host_colour_management,
         case_nup_and_booklet_as_asked, case_custom_paper_at_the_jobs_resolution]


def run_cases(cases):
    install()
    for case in cases:
        try:
            case()
        except Exception as e:  # a case that cannot run is a failure of that case
            check(False, f"{case.__name__}: {e}")
    if FAILURES:
        print(f"{len(FAILURES)} failure(s)")
        return 1
    print("all cases passed")
    return 0


if __name__ == "__main__":
    sys.exit(run_cases(CASES))
