#!/usr/bin/env python3
"""qxvsheets: the sheets of an XPS package as a printer gets them, each checked against the paper
its PrintTicket sends with it.

    qxvsheets PACKAGE.xps [--pictures NAME-%d.png]

One line per sheet (FixedPage, in document order): its picture's name when --pictures names them,
its size in XPS units and in millimetres, the media size and name of its effective ticket (the
page's ticket, else its document's, else the job's), the orientation, and "ok" or "not the paper's
size" when the sheet is not that media size in either orientation (within half a millimetre).
Exit 0 when every sheet is its paper's size, 2 when one is not or has no media size, 1 when the
package cannot be read.

As a module, read_package() gives the sheets with their tickets for the print tests."""
import posixpath
import re
import sys
import xml.etree.ElementTree as ET
import zipfile

PSF = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework"
PSK = "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords"
TICKET_REL = "http://schemas.microsoft.com/xps/2005/06/printticket"
TOLERANCE_UM = 500


def _resolve(base_part, target):
    """A relationship or Source target against the part that names it."""
    if target.startswith("/"):
        return target.lstrip("/")
    return posixpath.normpath(posixpath.join(posixpath.dirname(base_part), target))


def _read(z, part):
    try:
        return z.read(part)
    except KeyError:
        return None


def _ticket_of(z, part):
    """The PrintTicket part a part's relationships name, parsed; None when it has none."""
    rels = posixpath.join(posixpath.dirname(part), "_rels", posixpath.basename(part) + ".rels")
    data = _read(z, rels)
    if data is None:
        return None
    for rel in ET.fromstring(data):
        if rel.get("Type") == TICKET_REL:
            body = _read(z, _resolve(part, rel.get("Target", "")))
            return Ticket(body) if body else None
    return None


def _qname_local(text):
    return text.split(":", 1)[1] if text and ":" in text else text


class Ticket:
    """One PrintTicket: its features by local name, for the keywords and the private namespaces."""

    def __init__(self, xml):
        self.xml = xml if isinstance(xml, bytes) else xml.encode()
        self.root = ET.fromstring(self.xml)
        # ElementTree drops the prefixes: the declarations are read from the text.
        self.prefixes = dict(re.findall(rb'xmlns:([A-Za-z0-9_.-]+)="([^"]+)"', self.xml))

    def _uri(self, qname):
        prefix = qname.split(":", 1)[0].encode() if ":" in qname else b""
        return self.prefixes.get(prefix, b"").decode()

    def features(self, local, uri=PSK):
        """The Feature elements (at any depth) whose name is local in the namespace."""
        out = []
        for f in self.root.iter("{%s}Feature" % PSF):
            name = f.get("name", "")
            if _qname_local(name) == local and self._uri(name) == uri:
                out.append(f)
        return out

    def option(self, local, uri=PSK):
        """The local name of the Option of the first such Feature, or None."""
        for f in self.features(local, uri):
            o = f.find("{%s}Option" % PSF)
            if o is not None:
                return _qname_local(o.get("name", "")) or ""
        return None

    def scored(self, feature, prop, uri=PSK):
        """The integer of a ScoredProperty of the Feature's Option (through its ParameterRef to a
        ParameterInit of the ticket), or None."""
        for f in self.features(feature, uri):
            o = f.find("{%s}Option" % PSF)
            if o is None:
                continue
            for sp in o.iter("{%s}ScoredProperty" % PSF):
                if _qname_local(sp.get("name", "")) != prop:
                    continue
                v = sp.find("{%s}Value" % PSF)
                if v is not None and v.text:
                    return int(v.text)
                ref = sp.find("{%s}ParameterRef" % PSF)
                if ref is not None:
                    return self.parameter(_qname_local(ref.get("name", "")))
        return None

    def parameter(self, local, uri=PSK):
        for p in self.root.iter("{%s}ParameterInit" % PSF):
            name = p.get("name", "")
            if _qname_local(name) == local and self._uri(name) == uri:
                v = p.find("{%s}Value" % PSF)
                if v is not None and v.text and re.fullmatch(r"-?\d+", v.text.strip()):
                    return int(v.text)
        return None

    def names_in(self, uri):
        """Every Feature, ParameterInit and Property name of the namespace, with its option."""
        out = []
        for tag in ("Feature", "ParameterInit", "Property"):
            for e in self.root.iter("{%s}%s" % (PSF, tag)):
                name = e.get("name", "")
                if self._uri(name) == uri:
                    o = e.find("{%s}Option" % PSF)
                    out.append((_qname_local(name), _qname_local(o.get("name", "")) if o is not None else None))
        return out


class Sheet:
    def __init__(self, number, part, width, height, page, document, job):
        self.number, self.part, self.width, self.height = number, part, width, height
        self.tickets = [t for t in (page, document, job) if t is not None]  # nearest first
        self.page_ticket = page

    def effective(self, method, *args):
        """The first answer of the nearest ticket that has one."""
        for t in self.tickets:
            v = getattr(t, method)(*args)
            if v is not None:
                return v
        return None

    @property
    def media(self):
        """(width, height) in micrometres and the option name of the effective PageMediaSize."""
        for t in self.tickets:
            if t.features("PageMediaSize"):
                return (t.scored("PageMediaSize", "MediaSizeWidth"), t.scored("PageMediaSize", "MediaSizeHeight"),
                        t.option("PageMediaSize"))
        return (None, None, None)

    @property
    def size_um(self):
        return (self.width / 96 * 25400, self.height / 96 * 25400)

    def is_paper_size(self):
        mw, mh, _ = self.media
        if not mw or not mh:
            return False
        w, h = self.size_um
        return any(abs(w - a) <= TOLERANCE_UM and abs(h - b) <= TOLERANCE_UM for a, b in ((mw, mh), (mh, mw)))


def read_package(path):
    """The sheets of the package in document order."""
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        root_rels = ET.fromstring(z.read("_rels/.rels"))
        seq = next((_resolve("", r.get("Target")) for r in root_rels if r.get("Type", "").endswith("/fixedrepresentation")),
                   next(n for n in names if n.lower().endswith(".fdseq")))
        job = _ticket_of(z, seq)
        sheets = []
        for ref in ET.fromstring(z.read(seq)):
            doc = _resolve(seq, ref.get("Source", ""))
            document = _ticket_of(z, doc)
            for content in ET.fromstring(z.read(doc)):
                if not content.tag.endswith("PageContent"):
                    continue
                part = _resolve(doc, content.get("Source", ""))
                page = ET.fromstring(z.read(part))
                sheets.append(Sheet(len(sheets) + 1, part, float(page.get("Width")), float(page.get("Height")),
                                    _ticket_of(z, part), document, job))
        return sheets


def describe(sheet, picture=None):
    w, h = sheet.size_um
    mw, mh, name = sheet.media
    media = "media %.1f x %.1f mm %s" % (mw / 1000, mh / 1000, name) if mw and mh else "no media size"
    orientation = sheet.effective("option", "PageOrientation") or "-"
    verdict = "ok" if sheet.is_paper_size() else "not the paper's size"
    head = (picture + "  ") if picture else ""
    return "%ssheet %d  %.1f x %.1f (%.1f x %.1f mm)  %s  %s  %s" % (
        head, sheet.number, sheet.width, sheet.height, w / 1000, h / 1000, media, orientation, verdict)


def main(argv):
    args = argv[1:]
    pictures = None
    if len(args) == 3 and args[1] == "--pictures" and "%d" in args[2]:
        pictures = args[2]
        args = args[:1]
    if len(args) != 1 or args[0] in ("--help", "-h"):
        sys.stderr.write("usage: qxvsheets PACKAGE.xps [--pictures NAME-%d.png]\n")
        return 1
    try:
        sheets = read_package(args[0])
    except (OSError, KeyError, StopIteration, ET.ParseError, zipfile.BadZipFile, TypeError, ValueError) as e:
        sys.stderr.write("qxvsheets: %s: cannot read the package (%s)\n" % (args[0], e))
        return 1
    for s in sheets:
        print(describe(s, pictures.replace("%d", str(s.number)) if pictures else None))
    return 0 if sheets and all(s.is_paper_size() for s in sheets) else 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
