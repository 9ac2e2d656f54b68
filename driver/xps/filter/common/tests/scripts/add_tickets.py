#!/usr/bin/env python3
"""Copies an XPS package and attaches PrintTickets as an application would: one on the fixed
document sequence (media size ISOA4 and a Job setting) and one on the second page (ISOA3), with
the keywords under the prefix "k"."""
import sys
import zipfile

PSF = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework"
PSK = "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords"
PT = "http://schemas.microsoft.com/xps/2005/06/printticket"


def ticket(body):
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<psf:PrintTicket xmlns:psf="{PSF}" xmlns:k="{PSK}" '
            f'version="1">{body}</psf:PrintTicket>\n')


def media(name):
    return f'<psf:Feature name="k:PageMediaSize"><psf:Option name="k:{name}"/></psf:Feature>'


def rels(target):
    return ('<?xml version="1.0" encoding="utf-8"?>\n<Relationships '
            'xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Type="{PT}" Target="{target}" Id="Rpt1"/></Relationships>\n')


source, target = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as zout:
    names = zin.namelist()
    seq = next(n for n in names if n.endswith(".fdseq"))
    page2 = next(n for n in names if n.endswith("Pages/2.fpage"))
    added = {
        "Metadata/Job_PT.xml": ticket(media("ISOA4") +
                                      '<psf:Feature name="k:JobCollateAllDocuments"><psf:Option name="k:Collated"/>'
                                      '</psf:Feature>'),
        "Documents/1/Metadata/Page2_PT.xml": ticket(media("ISOA3")),
        "_rels/" + seq + ".rels": rels("/Metadata/Job_PT.xml"),
        page2.rsplit("/", 1)[0] + "/_rels/2.fpage.rels": rels("/Documents/1/Metadata/Page2_PT.xml"),
    }
    for n in names:
        data = zin.read(n)
        if n == "[Content_Types].xml":
            text = data.decode("utf-8")
            overrides = "".join(
                f'<Override PartName="/{p}" ContentType="application/vnd.ms-printing.printticket+xml"/>'
                for p in added if p.endswith("_PT.xml"))
            data = text.replace("</Types>", overrides + "</Types>").encode("utf-8")
        zout.writestr(n, data)
    for n, text in added.items():
        zout.writestr(n, text)
