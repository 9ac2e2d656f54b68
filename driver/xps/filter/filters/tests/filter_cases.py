#!/usr/bin/env python3
"""The print-with-black, clean-up and ticket-inheritance filters run by qxvpipe over packages laid
out by the fixture writer (xpsfixture.py): the pages' colours, the re-created dictionaries, the
tickets of every level checked with xmllint --xpath, the package with zipinfo and unzip -t, and
every output rendered by mutool and xpstopng."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xpsfixture as fx  # noqa: E402

BIN = sys.argv[1]
WORK = tempfile.mkdtemp(prefix="qxv-filters-")
PRINTER = "QXV Filters"
FAILURES = []
BLACK_CHAIN = os.path.join(BIN, "qxvpipe-black.xml")
X = "{%s}" % fx.XPS_NS


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print("FAIL:", what)


def config(name, *filters):
    rows = {"black": ("QXVFLBLK.DLL", "{36DFA470-CB51-4270-A21B-1EF59531131C}"),
            "cleanup": ("QXVFLCLN.DLL", "{4C9E515D-110E-46EC-A0C5-21153B3C999D}"),
            "addpt": ("QXVFLAPT.DLL", "{B3B67B56-78D2-499E-AD40-6787D01C546D}")}
    body = "".join(f'<Filter name="{f}" dll="{rows[f][0]}" clsid="{rows[f][1]}"/>' for f in filters)
    path = os.path.join(BIN, f"qxvpipe-test-{name}.xml")
    with open(path, "w") as out:
        out.write(f'<?xml version="1.0" encoding="utf-8"?>\n<Filters>{body}</Filters>\n')
    return path


def run(cfg, package, name, job_ticket=None, user_ticket=None, document=None, printer=PRINTER, expect_ok=True):
    src = os.path.join(WORK, name + "-in.xps")
    out = os.path.join(WORK, name + "-out.xps")
    package.write(src)
    args = [os.path.join(BIN, "qxvpipe"), "--config", cfg, "--printer", printer]
    if job_ticket:
        jt = os.path.join(WORK, name + "-job.xml")
        with open(jt, "w", encoding="utf-8") as f:
            f.write(job_ticket)
        args += ["--job-ticket", jt]
    if user_ticket:
        ut = os.path.join(WORK, name + "-user.xml")
        with open(ut, "w", encoding="utf-8") as f:
            f.write(user_ticket)
        args += ["--ticket", ut]
    if document is not None:
        args += ["--document", document]
    r = subprocess.run(args + [src, out], capture_output=True, text=True)
    check("Sanitizer" not in r.stderr and "runtime error" not in r.stderr, f"{name}: no sanitizer report ({r.stderr[-400:]})")
    if expect_ok:
        check(r.returncode == 0, f"{name}: qxvpipe succeeds ({r.stderr.strip()})")
        if r.returncode == 0:
            verify_package(out, name)
    else:
        # The failure names what it concerns and says why in words, with the filter and the code.
        check(r.returncode == 1 and "(reported by filter" in r.stderr and " [0x" in r.stderr and not os.path.exists(out),
              f"{name}: qxvpipe fails and writes nothing ({r.stderr.strip()})")
    return src, out, r


def verify_package(path, name):
    check(subprocess.run(["unzip", "-tq", path], capture_output=True).returncode == 0, f"{name}: unzip -t")
    png = os.path.join(WORK, name + "-%d.png")
    r = subprocess.run(["mutool", "draw", "-q", "-r", "20", "-o", png, path], capture_output=True, text=True)
    check(r.returncode == 0 and "error" not in r.stderr.lower(), f"{name}: mutool renders ({r.stderr.strip()[:200]})")
    r = subprocess.run(["xpstopng", "-r", "20", path, os.path.join(WORK, name + "-gx")], capture_output=True, text=True)
    check(r.returncode == 0, f"{name}: xpstopng renders ({r.stderr.strip()[:200]})")
    with zipfile.ZipFile(path) as z:
        for n in z.namelist():
            if n.endswith((".xml", ".fpage", ".dict", ".fdoc", ".fdseq", ".rels")) or n.startswith("[Content"):
                r = subprocess.run(["xmllint", "--noout", "-"], input=z.read(n), capture_output=True)
                check(r.returncode == 0, f"{name}: {n} is well-formed")


def read(path, part):
    with zipfile.ZipFile(path) as z:
        return z.read(part.lstrip("/"))


def names(path):
    with zipfile.ZipFile(path) as z:
        return z.namelist()


def xpath(data, expr):
    """xmllint --xpath over a ticket, the private and public namespaces bound to fixed prefixes."""
    f = os.path.join(WORK, "xpath.xml")
    with open(f, "wb") as out:
        out.write(data)
    shell = (f"setns psf={fx.PSF}\nsetns psk={fx.PSK}\nsetns zvdm={fx.ZVDM}\nsetns zv={fx.ZV}\n"
             f"xpath {expr}\n")
    r = subprocess.run(["xmllint", "--shell", f], input=shell, capture_output=True, text=True)
    return r.stdout


def count(data, expr):
    out = xpath(data, f"count({expr})")
    m = re.search(r"Object is a number : ([0-9.]+)", out)
    return int(float(m.group(1))) if m else -1


def ticket_of(path, part):
    rels = [t for (ty, t) in fx.part_rels(path, part) if ty == fx.R_TICKET]
    return rels[0] if rels else None


def attr_values(xml_bytes, tag, attribute):
    root = ET.fromstring(xml_bytes)
    return [e.get(attribute) for e in root.iter(X + tag) if e.get(attribute) is not None]


# --- print with black -----------------------------------------------------------------------

DICT = fx.dictionary('<SolidColorBrush x:Key="RedBrush" Color="#FFFF0000"/>'
                     '<SolidColorBrush x:Key="WhiteBrush" Color="#FFFFFFFF"/>'
                     '<LinearGradientBrush x:Key="Ramp" MappingMode="Absolute" StartPoint="0,0" EndPoint="100,0">'
                     '<LinearGradientBrush.GradientStops><GradientStop Color="#FF00FF00" Offset="0"/>'
                     '<GradientStop Color="#FFFFFFFF" Offset="1"/></LinearGradientBrush.GradientStops>'
                     '</LinearGradientBrush>')

BOX = 'Data="M 10,10 L 300,10 300,100 10,100 Z"'


def black_page(source):
    glyphs = (f'<Glyphs Fill="#FF0000FF" FontUri="{fx.FONT_PART}" FontRenderingEmSize="24" OriginX="20" OriginY="200" '
              'UnicodeString="a&lt;b &amp; c"/>')
    body = (f'<Path Fill="#FFFF0000" {BOX}/>'
            f'<Path Stroke="#80FF8000" StrokeThickness="4" {BOX}/>'
            f'<Path Fill="#FFFFFFFF" {BOX} FixedPage.NavigateUri="http://example.com/?a=1&amp;b=2"/>'
            f'<Path {BOX}><Path.Fill><SolidColorBrush Color="sc#1,0.5,0.5,0.5"/></Path.Fill></Path>'
            f'<Path Fill="{{StaticResource RedBrush}}" {BOX}/>'
            f'<Path Fill="{{StaticResource Ramp}}" {BOX}/>'
            f'<Path {BOX}><Path.Fill><VisualBrush Viewbox="0,0,10,10" Viewport="0,0,10,10" ViewboxUnits="Absolute" '
            f'ViewportUnits="Absolute" TileMode="Tile"><VisualBrush.Visual><Path Fill="#FF123456" '
            f'Data="M 0,0 L 5,0 5,5 Z"/></VisualBrush.Visual></VisualBrush></Path.Fill></Path>'
            + glyphs)
    resources = f'<ResourceDictionary Source="{source}" xmlns:q="urn:test:q"/>'
    return fx.page_markup(body, resources)


def black_package():
    p = fx.Package()
    p.add_font()
    p.add_part("/Documents/1/Resources/shared.dict", fx.T_DICT, DICT)
    p.add_document()
    res = [fx.FONT_PART, "/Documents/1/Resources/shared.dict"]
    p.add_page(black_page("/Documents/1/Resources/shared.dict"), resources=res)
    p.add_page(fx.page_markup(""), resources=[])  # an empty FixedPage
    p.add_page(black_page("../Resources/shared.dict"), resources=res)
    return p


def black_ticket(target="TextAndGraphics", owner="Driver", on="ON", with_target=True):
    inner = fx.feature("zvdm:JobZVdmPrintWithBlackTargetForFilter", f"zvdm:{target}") if with_target else ""
    body = fx.feature("zvdm:JobZVdmPrintWithBlackForFilter", f"zvdm:{on}", inner)
    if owner is not None:
        body += fx.prop("zvdm:ZVdmPrintWithBlack", owner)
    return fx.ticket(body, {"zvdm": fx.ZVDM})


def test_black_text_and_graphics():
    # "All" reaches what "TextAndGraphics" reaches: every colour of the text and the graphics.
    for target, tag in (("TextAndGraphics", "black-tg"), ("All", "black-all")):
        check_text_and_graphics_black(target, tag)


def check_text_and_graphics_black(target, tag):
    src, out, _ = run(config("black", "black"), black_package(), tag, job_ticket=black_ticket(target))
    if not os.path.exists(out):
        return
    page1 = read(out, "/Documents/1/Pages/1.fpage")
    root = ET.fromstring(page1)
    check(attr_values(page1, "Glyphs", "Fill") == ["#FF000000"], f"{tag}: Glyphs fill black")
    fills = attr_values(page1, "Path", "Fill")
    check(fills[0] == "#FF000000", f"{tag}: red path fill black")
    check("#FFFFFFFF" in fills, f"{tag}: white fill stays white")
    check("#FF000000" in fills[-1:] or fills.count("#FF000000") >= 2, f"{tag}: the visual brush's path is black")
    check(attr_values(page1, "Path", "Stroke") == ["#80000000"], f"{tag}: stroke black, alpha kept")
    check(attr_values(page1, "SolidColorBrush", "Color") == ["sc#1.00,0.00,0.00,0.00"], f"{tag}: scRGB brush black")
    check(attr_values(page1, "Glyphs", "UnicodeString") == ["a<b & c"], f"{tag}: UnicodeString kept")
    check(b"a&lt;b &amp; c" in page1, f"{tag}: UnicodeString escaped")
    check(b'?a=1&amp;b=2' in page1, f"{tag}: a URI with & is written escaped")
    check(page1.startswith(b'<?xml version="1.0" encoding="utf-8"?>'), f"{tag}: XML declaration")
    dicts = [n for n in names(out) if re.fullmatch(r"ZVBlack_RD_\d+_\d+_\d+\.xml", n)]
    check(len(dicts) == 1, f"{tag}: one re-created dictionary ({dicts})")
    check("Documents/1/Resources/shared.dict" not in names(out), f"{tag}: the old dictionary is gone")
    zi = subprocess.run(["zipinfo", "-1", out], capture_output=True, text=True).stdout.split()
    check(sum(1 for n in zi if n.startswith("ZVBlack_RD_")) == 1, f"{tag}: zipinfo lists the dictionary once")
    sources = [e.get("Source") for e in root.iter(X + "ResourceDictionary")]
    page3 = read(out, "/Documents/1/Pages/3.fpage")
    sources3 = [e.get("Source") for e in ET.fromstring(page3).iter(X + "ResourceDictionary")]
    if dicts:
        check(sources == ["/" + dicts[0]] and sources3 == ["/" + dicts[0]], f"{tag}: both pages point to the new dictionary")
        for pg in ("/Documents/1/Pages/1.fpage", "/Documents/1/Pages/3.fpage"):
            targets = [t for (ty, t) in fx.part_rels(out, pg) if ty == fx.R_RESOURCE]
            check("/" + dicts[0] in targets and "/Documents/1/Resources/shared.dict" not in targets,
                  f"{tag}: {pg} requires the new dictionary only")
        d = read(out, "/" + dicts[0])
        check(attr_values(d, "SolidColorBrush", "Color") == ["#FF000000", "#FFFFFFFF"], f"{tag}: dictionary brushes")
        check(attr_values(d, "GradientStop", "Color") == ["#FF000000", "#FFFFFFFF"], f"{tag}: gradient stops")
    check(b'xmlns:q="urn:test:q"' in page1, f"{tag}: the dictionary element keeps its namespace declaration")
    page2 = read(out, "/Documents/1/Pages/2.fpage")
    check(b"</FixedPage>" in page2 and not re.search(rb"<FixedPage[^>]*/>", page2), f"{tag}: FixedPage not self-closed")
    check(b"<Path " in page1 and b"/>" in page1, f"{tag}: empty elements self-closed")


def test_black_text_only():
    _, out, _ = run(config("black", "black"), black_package(), "black-text", job_ticket=black_ticket("Text"))
    if not os.path.exists(out):
        return
    page1 = read(out, "/Documents/1/Pages/1.fpage")
    check(attr_values(page1, "Glyphs", "Fill") == ["#FF000000"], "black-text: Glyphs fill black")
    check(attr_values(page1, "Path", "Fill")[0] == "#FFFF0000", "black-text: path stays red")
    check(attr_values(page1, "SolidColorBrush", "Color") == ["sc#1,0.5,0.5,0.5"], "black-text: brush unchanged")


def test_black_unchanged_cases():
    cases = [("black-printer", black_ticket(owner="Printer"), None),
             ("black-notarget", black_ticket(with_target=False), None), ("black-off", black_ticket(on="OFF"), None),
             ("black-usercfg", None, black_ticket())]
    for name, job, user in cases:
        src, out, _ = run(config("black", "black"), black_package(), name, job_ticket=job, user_ticket=user)
        if not os.path.exists(out):
            continue
        for pg in ("Documents/1/Pages/1.fpage", "Documents/1/Pages/2.fpage", "Documents/1/Pages/3.fpage",
                   "Documents/1/Resources/shared.dict"):
            check(read(src, pg) == read(out, pg), f"{name}: {pg} byte for byte")
        check(not any(n.startswith("ZVBlack_") for n in names(out)), f"{name}: no dictionary re-created")


def test_black_bad_source():
    p = fx.Package()
    p.add_part("/Documents/1/Resources/shared.dict", fx.T_DICT, DICT)
    p.add_document()
    p.add_page(fx.page_markup(f'<Path Fill="#FFFF0000" {BOX}/>',
                              '<ResourceDictionary Source="../../../../../shared.dict"/>'),
               resources=["/Documents/1/Resources/shared.dict"])
    run(config("black", "black"), p, "black-climb", job_ticket=black_ticket(), expect_ok=False)
    p = fx.Package()
    p.add_document()
    p.add_page(fx.page_markup(f'<Path Fill="#FFFF0000" {BOX}>'))  # not well-formed
    run(config("black", "black"), p, "black-malformed", job_ticket=black_ticket(), expect_ok=False)


# --- clean-up and job name ------------------------------------------------------------------

def private_body(p="zvdm"):
    return (fx.feature("psk:PageMediaSize", "psk:ISOA4", fx.feature(f"{p}:PageZVdmSub", f"{p}:X")) +
            fx.feature(f"{p}:JobZVdmStaple", f"{p}:On") +
            f'<psf:ParameterInit name="{p}:JobZVdmUserCode"><psf:Value xsi:type="xsd:string">9</psf:Value></psf:ParameterInit>' +
            fx.prop(f"{p}:ZVdmPrintWithBlack", "Driver") +
            fx.feature("zv:JobZVOther", "zv:Kept") + fx.feature("psk:JobDuplexAllDocumentsContiguously", "psk:OneSided"))


def job_ticket(body_extra="", prefixes=None, mode="Auto", popup="OFF", jobname=True, p="zvdm"):
    body = private_body(p) + fx.feature(f"{p}:JobZVdmJobNameMode", f"{p}:{mode}") + \
        fx.feature(f"{p}:JobZVdmPopupDocNameDlg", f"{p}:{popup}") + body_extra
    if jobname:
        body += fx.prop("psk:JobName", "Old name")
    ns = {p: fx.ZVDM, "zv": fx.ZV}
    ns.update(prefixes or {})
    return fx.ticket(body, ns)


def cleanup_package(page_ticket, doc_ticket=None, pages=2):
    p = fx.Package()
    p.add_document(doc_ticket)
    for i in range(pages):
        p.add_page(fx.page_markup(f'<Path Fill="#FF336699" {BOX}/>'), ticket=page_ticket if i == 0 else None)
    return p


def tickets_of(out):
    parts = {"job": ticket_of(out, "/FixedDocumentSequence.fdseq"), "doc": ticket_of(out, "/Documents/1/FixedDocument.fdoc")}
    for i in (1, 2):
        parts[f"page{i}"] = ticket_of(out, f"/Documents/1/Pages/{i}.fpage")
    return parts


def private_count(data):
    return count(data, "//*[starts-with(@name, 'zvdm:') or starts-with(@name, 'p:') or starts-with(@name, 'ns0001:')]")


def test_cleanup_prefixes():
    for label, p, extra_ns in (("one", "zvdm", None), ("other", "p", None), ("two", "zvdm", {"ns0001": fx.ZVDM})):
        body_extra = fx.feature("ns0001:JobZVdmMerged", "ns0001:Yes") if extra_ns else ""
        jt = job_ticket(body_extra, extra_ns, p=p)
        page = fx.ticket(fx.feature(f"{p}:PageZVdmTray", f"{p}:Tray1") + fx.feature("psk:PageMediaSize", "psk:ISOA4"),
                         {p: fx.ZVDM})
        doc = fx.ticket(fx.feature(f"{p}:DocZVdmX", f"{p}:Y") + fx.feature("psk:DocumentDuplex", "psk:OneSided"), {p: fx.ZVDM})
        name = f"cleanup-{label}"
        _, out, _ = run(config("cleanup", "cleanup"), cleanup_package(page, doc), name, job_ticket=jt, document="Report")
        if not os.path.exists(out):
            continue
        t = tickets_of(out)
        check(t["page2"] is None, f"{name}: a page without a ticket stays without")
        for level in ("job", "doc", "page1"):
            if not t[level]:
                check(False, f"{name}: {level} has a ticket")
                continue
            check(re.search(r"/ZVCleanUp_PT_\d+_\d+_\d+\.xml$", t[level]) is not None, f"{name}: {level} ticket part renamed")
            data = read(out, t[level])
            check(private_count(data) == 0, f"{name}: {level} has no private entry")
            check(b"urn:qxv:printschema:device:1" not in data, f"{name}: {level} no longer declares the private namespace")
            check(count(data, "//psf:Feature[@name='psk:PageMediaSize' or @name='psk:DocumentDuplex' or "
                              "@name='psk:JobDuplexAllDocumentsContiguously']") >= 1, f"{name}: {level} keeps its public features")
        jt_out = read(out, t["job"]) if t["job"] else b""
        check(count(jt_out, "//psf:Feature[@name='zv:JobZVOther']") == 1, f"{name}: names of the other private namespace stay")
        check(count(jt_out, "//psf:Feature[@name='psk:PageMediaSize']/psf:Feature") == 0, f"{name}: private sub-feature removed")
        check(xpath(jt_out, "string(//psf:Property[@name='psk:JobName']/psf:Value)").count("Report") == 1,
              f"{name}: JobName is the document name")


def job_name_after(name, document, **kw):
    _, out, _ = run(config("cleanup", "cleanup"), cleanup_package(None), name, job_ticket=job_ticket(**kw), document=document)
    if not os.path.exists(out):
        return None
    data = read(out, ticket_of(out, "/FixedDocumentSequence.fdseq"))
    root = ET.fromstring(data)
    names_ = [prop for prop in root.findall("{%s}Property" % fx.PSF) if prop.get("name") == "psk:JobName"]
    if not names_:
        return "<none>", data
    return "".join(names_[0].find("{%s}Value" % fx.PSF).itertext()), data


def test_job_names():
    cases = [("jobname-escape", "Report<1>&x", {}, "Report<1>&x"),
             ("jobname-formfeed", "Invoice\fcopy", {}, "Invoice"),
             ("jobname-tab", "Tab\there", {}, "Tab\there"),
             ("jobname-fffe", "Bad\ufffename", {}, "Bad"),
             ("jobname-empty-cut", "\x01Hidden", {}, "Old name"),
             ("jobname-custom", "Report", {"mode": "Custom"}, "Old name"),
             ("jobname-popup", "Report", {"popup": "ON"}, "Old name"),
             ("jobname-none", "Report", {"jobname": False}, "<none>")]
    for name, document, kw, want in cases:
        got = job_name_after(name, document, **kw)
        if got is None:
            continue
        check(got[0] == want, f"{name}: JobName {got[0]!r}, want {want!r}")
        if name == "jobname-escape":
            check(b"Report&lt;1&gt;&amp;x" in got[1], f"{name}: written escaped")
    # No spooler job to ask (the printer is not installed): the old JobName stays, the job goes on.
    _, out, _ = run(config("cleanup", "cleanup"), cleanup_package(None), "jobname-noprinter", job_ticket=job_ticket(),
                    document="Report", printer="Not Installed")
    if os.path.exists(out):
        data = read(out, ticket_of(out, "/FixedDocumentSequence.fdseq"))
        check(b"Old name" in data and private_count(data) == 0, "jobname-noprinter: stripped, old name kept")


def test_cleanup_disabled_and_clean():
    jt = job_ticket(fx.prop("zvdm:ZVdmDeletePageZVdm", "disable"))
    page = fx.ticket(fx.feature("zvdm:PageZVdmTray", "zvdm:Tray1"), {"zvdm": fx.ZVDM})
    src, out, _ = run(config("cleanup", "cleanup"), cleanup_package(page), "cleanup-disabled", job_ticket=jt, document="New")
    if os.path.exists(out):
        t = tickets_of(out)
        check(read(out, t["job"]).decode() == jt, "cleanup-disabled: job ticket unchanged, no JobName written")
        check(read(out, t["page1"]) == read(src, "/Documents/1/Metadata/Page1_PT.xml"), "cleanup-disabled: page ticket unchanged")
    plain = fx.ticket(fx.feature("psk:PageMediaSize", "psk:ISOA4") + fx.prop("psk:JobName", "Kept"))
    _, out, _ = run(config("cleanup", "cleanup"), cleanup_package(None), "cleanup-plain", job_ticket=plain, document="New")
    if os.path.exists(out):
        t = tickets_of(out)
        check(t["job"] and "ZVCleanUp_PT_" in t["job"], "cleanup-plain: ticket set anew")
        data = read(out, t["job"])
        check(b"Kept" in data and b"New" not in data, "cleanup-plain: nothing removed, JobName not written")
        check(b"urn:qxv" not in data, "cleanup-plain: no private namespace added")


# --- ticket inheritance ---------------------------------------------------------------------

def test_inheritance():
    cfg = config("addpt", "addpt")
    jt = fx.ticket(fx.feature("psk:PageMediaSize", "psk:ISOA4"))
    dt = fx.ticket(fx.feature("psk:PageMediaSize", "psk:ISOA3"))
    pt = fx.ticket(fx.feature("psk:PageMediaSize", "psk:ISOA5"))
    p = fx.Package()
    p.job_ticket = jt
    p.add_document()  # no ticket: the job's
    p.add_page(fx.page_markup(""))
    p.add_page(fx.page_markup(""), ticket=pt)  # its own stays
    p.add_document(dt)  # its own ticket: pages get it
    p.add_page(fx.page_markup(""))
    p.add_document()  # after a document with a ticket: the job's again
    p.add_page(fx.page_markup(""))
    _, out, _ = run(cfg, p, "addpt-levels")
    if os.path.exists(out):
        job = ticket_of(out, "/FixedDocumentSequence.fdseq")
        want = {"/Documents/1/FixedDocument.fdoc": job, "/Documents/1/Pages/1.fpage": job,
                "/Documents/1/Pages/2.fpage": "/Documents/1/Metadata/Page2_PT.xml",
                "/Documents/2/FixedDocument.fdoc": "/Documents/2/Metadata/Document_PT.xml",
                "/Documents/2/Pages/1.fpage": "/Documents/2/Metadata/Document_PT.xml",
                "/Documents/3/FixedDocument.fdoc": job, "/Documents/3/Pages/1.fpage": job}
        for part, ticket in want.items():
            check(ticket_of(out, part) == ticket, f"addpt-levels: {part} carries {ticket} (has {ticket_of(out, part)})")
        zi = subprocess.run(["zipinfo", "-1", out], capture_output=True, text=True).stdout.split()
        check(zi.count("Metadata/Job_PT.xml") == 1, "addpt-levels: the shared job ticket is written once")
    p = fx.Package()
    p.add_document()
    p.add_page(fx.page_markup(""))
    _, out, _ = run(cfg, p, "addpt-none")
    if os.path.exists(out):
        check(ticket_of(out, "/Documents/1/Pages/1.fpage") is None and ticket_of(out, "/Documents/1/FixedDocument.fdoc") is None,
              "addpt-none: parts without tickets pass unchanged")


# --- the three together ---------------------------------------------------------------------

def test_black_chain():
    with open(os.path.join(BIN, "tickets", "black.xml"), encoding="utf-8") as f:
        jt = f.read()
    _, out, _ = run(BLACK_CHAIN, black_package(), "chain", job_ticket=jt, document="Quarterly report")
    if not os.path.exists(out):
        return
    with zipfile.ZipFile(out) as z:
        private = sum(z.read(n).count(b"urn:qxv:") for n in z.namelist() if n.endswith(".xml"))
    check(private == 0, f"chain: no private namespace left in any ticket ({private})")
    job = read(out, ticket_of(out, "/FixedDocumentSequence.fdseq"))
    check(b"Quarterly report" in job, "chain: JobName is the spooler's document name")
    for i in (1, 2, 3):
        check(ticket_of(out, f"/Documents/1/Pages/{i}.fpage") is not None, f"chain: page {i} carries a ticket")
    check(attr_values(read(out, "/Documents/1/Pages/1.fpage"), "Path", "Fill")[0] == "#FF000000", "chain: pages in black")


def test_ghostscript_input():
    """A package Ghostscript writes from PostScript (red text, a blue box, a green line, a white
    square) through the three filters: every colour black but the white."""
    # Ghostscript is in the set-up's package list: its absence is a failure, not a skip.
    if not shutil.which("gs"):
        check(False, "gs is installed")
        return
    ps = os.path.join(WORK, "gs.ps")
    with open(ps, "w") as f:
        f.write("%!PS\n/Helvetica findfont 28 scalefont setfont\n72 700 moveto 1 0 0 setrgbcolor (Red text) show\n"
                "72 600 moveto 200 0 rlineto 0 -150 rlineto -200 0 rlineto closepath 0.2 0.5 0.8 setrgbcolor fill\n"
                "72 300 moveto 300 0 rlineto 0 1 0 setrgbcolor 4 setlinewidth stroke\n"
                "1 1 1 setrgbcolor 100 100 50 50 rectfill\nshowpage\n")
    src = os.path.join(WORK, "gs-in.xps")
    out = os.path.join(WORK, "gs-out.xps")
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=xpswrite", "-sOutputFile=" + src, ps], check=True)
    with open(os.path.join(BIN, "tickets", "black.xml"), encoding="utf-8") as f:
        jt_path = os.path.join(WORK, "gs-job.xml")
        with open(jt_path, "w", encoding="utf-8") as g:
            g.write(f.read())
    r = subprocess.run([os.path.join(BIN, "qxvpipe"), "--config", BLACK_CHAIN, "--printer", PRINTER,
                        "--job-ticket", jt_path, src, out], capture_output=True, text=True)
    check(r.returncode == 0, f"gs: qxvpipe succeeds ({r.stderr.strip()})")
    if r.returncode != 0:
        return
    verify_package(out, "gs")
    page = read(out, "/Documents/1/Pages/1.fpage")
    colours = set(attr_values(page, "Path", "Fill") + attr_values(page, "Path", "Stroke"))
    before = set(attr_values(read(src, "/Documents/1/Pages/1.fpage"), "Path", "Fill") +
                 attr_values(read(src, "/Documents/1/Pages/1.fpage"), "Path", "Stroke"))
    check("#FFFFFF" in before and "#FFFFFF" in colours, "gs: white stays as written")
    check(colours - {"#FFFFFF"} == {"#FF000000"}, f"gs: every other colour is black ({sorted(colours)[:6]})")
    check(ticket_of(out, "/Documents/1/Pages/1.fpage") is not None, "gs: the page carries a ticket")


def run_cases(tests, label):
    """Installs the test printer in a fresh store, runs the tests and reports: 0 when all pass."""
    root = os.environ.get("QXV_ROOT")
    if root:
        shutil.rmtree(root, ignore_errors=True)
        os.makedirs(root, exist_ok=True)
    drv = os.path.join(WORK, "driver")
    os.makedirs(drv)
    open(os.path.join(drv, "QXVPSUIP.so"), "w").close()
    subprocess.run([os.path.join(BIN, "qxvadmin"), "add-printer", PRINTER, "--driver-dir", drv,
                    "--config-file", "QXVPSUIP.so", "--file", os.path.join(WORK, "port.prn")], check=True)
    for test in tests:
        test()
    if FAILURES:
        print(f"{len(FAILURES)} failure(s); work folder {WORK}")
        return 1
    shutil.rmtree(WORK, ignore_errors=True)
    print(f"all {label} cases pass")
    return 0


def main():
    return run_cases((test_black_text_and_graphics, test_black_text_only, test_black_unchanged_cases, test_black_bad_source,
                      test_cleanup_prefixes, test_job_names, test_cleanup_disabled_and_clean, test_inheritance, test_black_chain,
                      test_ghostscript_input), "filter")


if __name__ == "__main__":
    sys.exit(main())
