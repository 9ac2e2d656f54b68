#!/usr/bin/env python3
"""Writes a sample package for the blank-page filter: a three-page document Ghostscript makes
(a red, a green and a blue page, each with a line of text), with a white page, a page of fully
transparent colour and a page drawn at zero opacity inserted between them. Ghostscript itself
never writes an empty page, so the blank pages are added to its package here.

usage: make_blank_pages.py OUT.xps"""
import os
import re
import subprocess
import sys
import tempfile
import zipfile

XPS_NS = "http://schemas.microsoft.com/xps/2005/06"
PAGE_TYPE = "application/vnd.ms-package.xps-fixedpage+xml"
COLOURS = ((1, 0, 0), (0, 0.6, 0), (0, 0, 1))
BOX = 'Data="M 96,96 L 700,96 700,1000 96,1000 Z"'
BLANK_PAGES = {
    "white": f'<Path Fill="#FFFFFFFF" {BOX}/>',
    "transparent": f'<Path Fill="#00FF0000" {BOX}/><Path Stroke="#00000000" StrokeThickness="4" {BOX}/>',
    "zero-opacity": f'<Canvas Opacity="0"><Path Fill="#FF000000" {BOX}/></Canvas>',
}
# Where each inserted page goes: after the printed page of that number.
ORDER = ((1, "white"), (2, "transparent"), (2, "zero-opacity"))


def ghostscript_document(path):
    ps = "%!PS\n/Helvetica findfont 28 scalefont setfont\n"
    for n, (r, g, b) in enumerate(COLOURS, 1):
        ps += (f"{r} {g} {b} setrgbcolor 72 200 moveto 450 0 rlineto 0 450 rlineto -450 0 rlineto closepath fill\n"
               f"0 0 0 setrgbcolor 72 700 moveto (Printed page {n}) show showpage\n")
    src = path + ".ps"
    with open(src, "w") as f:
        f.write(ps)
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=xpswrite", "-sOutputFile=" + path, src], check=True)
    os.remove(src)


def blank_page(body, width, height):
    return (f'<?xml version="1.0" encoding="utf-8"?>\n<FixedPage xmlns="{XPS_NS}" Width="{width}" Height="{height}" '
            f'xml:lang="en-US">{body}</FixedPage>\n')


def make(out):
    with tempfile.TemporaryDirectory() as work:
        gs = os.path.join(work, "gs.xps")
        ghostscript_document(gs)
        with zipfile.ZipFile(gs) as z:
            items = {n: z.read(n) for n in z.namelist()}
    doc_name = "Documents/1/FixedDocument.fdoc"
    doc = items[doc_name].decode("utf-8")
    refs = re.findall(r'<PageContent Source="([^"]+)"\s*/>', doc)
    first = items["Documents/1/" + refs[0]].decode("utf-8")
    width = re.search(r'Width="([^"]+)"', first).group(1)
    height = re.search(r'Height="([^"]+)"', first).group(1)
    pages = []
    for n, ref in enumerate(refs, 1):
        pages.append(ref)
        for after, kind in ORDER:
            if after == n:
                name = f"Pages/blank-{kind}.fpage"
                items["Documents/1/" + name] = blank_page(BLANK_PAGES[kind], width, height).encode("utf-8")
                pages.append(name)
    body = "".join(f'<PageContent Source="{p}"/>' for p in pages)
    items[doc_name] = (f'<?xml version="1.0" encoding="utf-8"?><FixedDocument xmlns="{XPS_NS}">{body}'
                       '</FixedDocument>').encode("utf-8")
    types = items["[Content_Types].xml"].decode("utf-8")
    if 'Extension="fpage"' not in types:
        types = types.replace("</Types>", f'<Default Extension="fpage" ContentType="{PAGE_TYPE}"/></Types>')
        items["[Content_Types].xml"] = types.encode("utf-8")
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in items.items():
            z.writestr(name, data)
    return len(refs), len(ORDER)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    make(sys.argv[1])
