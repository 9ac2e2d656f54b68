"""A small XPS package writer of its own, laying packages out as applications write them: the
package relationships, a fixed document sequence, documents with their pages, page relationships
naming required resources (fonts, resource dictionaries) and PrintTickets at any level."""
import zipfile

XPS_NS = "http://schemas.microsoft.com/xps/2005/06"
KEY_NS = "http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key"
PSF = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework"
PSK = "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords"
ZVDM = "urn:qxv:printschema:device:1"
ZV = "urn:qxv:printschema:keywords:1"
REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
R_FIXED = "http://schemas.microsoft.com/xps/2005/06/fixedrepresentation"
R_RESOURCE = "http://schemas.microsoft.com/xps/2005/06/required-resource"
R_TICKET = "http://schemas.microsoft.com/xps/2005/06/printticket"
T_SEQ = "application/vnd.ms-package.xps-fixeddocumentsequence+xml"
T_DOC = "application/vnd.ms-package.xps-fixeddocument+xml"
T_PAGE = "application/vnd.ms-package.xps-fixedpage+xml"
T_TICKET = "application/vnd.ms-printing.printticket+xml"
T_DICT = "application/vnd.ms-package.xps-resourcedictionary+xml"
T_FONT = "application/vnd.ms-opentype"
T_RELS = "application/vnd.openxmlformats-package.relationships+xml"
FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FONT_PART = "/Resources/Fonts/DejaVuSans.ttf"


def ticket(body, namespaces=None):
    """A PrintTicket; namespaces maps prefix to URI (psf, psk, xsi and xsd are always declared)."""
    ns = {"psf": PSF, "psk": PSK, "xsi": "http://www.w3.org/2001/XMLSchema-instance",
          "xsd": "http://www.w3.org/2001/XMLSchema"}
    ns.update(namespaces or {})
    decls = " ".join(f'xmlns:{p}="{u}"' for p, u in ns.items())
    return f'<?xml version="1.0" encoding="UTF-8"?>\n<psf:PrintTicket {decls} version="1">{body}</psf:PrintTicket>\n'


def feature(name, option, inner=""):
    return f'<psf:Feature name="{name}"><psf:Option name="{option}"/>{inner}</psf:Feature>'


def prop(name, value):
    return f'<psf:Property name="{name}"><psf:Value xsi:type="xsd:string">{value}</psf:Value></psf:Property>'


def page_markup(body, resources=""):
    res = f"<FixedPage.Resources>{resources}</FixedPage.Resources>" if resources else ""
    return (f'<?xml version="1.0" encoding="utf-8"?>\n<FixedPage xmlns="{XPS_NS}" xmlns:x="{KEY_NS}" '
            f'Width="816" Height="1056" xml:lang="en-US">{res}{body}</FixedPage>\n')


def dictionary(body):
    return f'<?xml version="1.0" encoding="utf-8"?>\n<ResourceDictionary xmlns="{XPS_NS}" xmlns:x="{KEY_NS}">{body}</ResourceDictionary>\n'


def _rels(items):
    body = "".join(f'<Relationship Type="{t}" Target="{target}" Id="R{i}"/>' for i, (t, target) in enumerate(items))
    return f'<?xml version="1.0" encoding="utf-8"?>\n<Relationships xmlns="{REL_NS}">{body}</Relationships>\n'


def _rels_name(part):
    folder, name = part.rsplit("/", 1)
    return f"{folder}/_rels/{name}.rels".lstrip("/")


class Package:
    """documents: a list of {"ticket": xml or None, "pages": [{"markup", "ticket", "resources"}]};
    parts: extra parts {name: (content type, bytes or text)}."""

    def __init__(self):
        self.job_ticket = None
        self.documents = []
        self.parts = {}

    def add_document(self, ticket=None):
        self.documents.append({"ticket": ticket, "pages": []})
        return len(self.documents)

    def add_page(self, markup, ticket=None, resources=()):
        doc = self.documents[-1]
        doc["pages"].append({"markup": markup, "ticket": ticket, "resources": list(resources)})

    def add_part(self, name, content_type, data):
        self.parts[name] = (content_type, data)

    def add_font(self):
        with open(FONT_FILE, "rb") as f:
            self.add_part(FONT_PART, T_FONT, f.read())

    def write(self, path):
        files = {}
        types = {}
        rels = {}

        def put(name, ctype, data, part_rels=()):
            files[name.lstrip("/")] = data.encode("utf-8") if isinstance(data, str) else data
            types["/" + name.lstrip("/")] = ctype
            if part_rels:
                rels[_rels_name(name)] = _rels(part_rels)

        seq_rels = []
        if self.job_ticket:
            put("/Metadata/Job_PT.xml", T_TICKET, self.job_ticket)
            seq_rels.append((R_TICKET, "/Metadata/Job_PT.xml"))
        refs = []
        for d, doc in enumerate(self.documents, 1):
            doc_name = f"/Documents/{d}/FixedDocument.fdoc"
            page_refs = []
            for p, page in enumerate(doc["pages"], 1):
                page_name = f"/Documents/{d}/Pages/{p}.fpage"
                page_rels = [(R_RESOURCE, r) for r in page["resources"]]
                if page["ticket"]:
                    t = f"/Documents/{d}/Metadata/Page{p}_PT.xml"
                    put(t, T_TICKET, page["ticket"])
                    page_rels.append((R_TICKET, t))
                put(page_name, T_PAGE, page["markup"], page_rels)
                page_refs.append(f'<PageContent Source="Pages/{p}.fpage"/>')
            doc_rels = []
            if doc["ticket"]:
                t = f"/Documents/{d}/Metadata/Document_PT.xml"
                put(t, T_TICKET, doc["ticket"])
                doc_rels.append((R_TICKET, t))
            put(doc_name, T_DOC, f'<?xml version="1.0" encoding="utf-8"?>\n<FixedDocument xmlns="{XPS_NS}">{"".join(page_refs)}</FixedDocument>\n', doc_rels)
            refs.append(f'<DocumentReference Source="{doc_name}"/>')
        put("/FixedDocumentSequence.fdseq", T_SEQ,
            f'<?xml version="1.0" encoding="utf-8"?>\n<FixedDocumentSequence xmlns="{XPS_NS}">{"".join(refs)}</FixedDocumentSequence>\n', seq_rels)
        for name, (ctype, data) in self.parts.items():
            put(name, ctype, data)
        ct = ['<?xml version="1.0" encoding="utf-8"?>\n<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">',
              f'<Default Extension="rels" ContentType="{T_RELS}"/>']
        ct += [f'<Override PartName="{n}" ContentType="{t}"/>' for n, t in types.items()]
        ct.append("</Types>")
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("[Content_Types].xml", "".join(ct))
            z.writestr("_rels/.rels", _rels([(R_FIXED, "/FixedDocumentSequence.fdseq")]))
            for name, data in files.items():
                z.writestr(name, data)
            for name, data in rels.items():
                z.writestr(name, data)


def part_rels(zip_path, part):
    """The relationships of a part in a package: a list of (type, absolute target)."""
    import xml.etree.ElementTree as ET
    with zipfile.ZipFile(zip_path) as z:
        name = _rels_name(part)
        if name not in z.namelist():
            return []
        root = ET.fromstring(z.read(name))
    folder = part.rsplit("/", 1)[0]
    out = []
    for r in root:
        t = r.get("Target")
        out.append((r.get("Type"), t if t.startswith("/") else folder + "/" + t))
    return out
