#!/usr/bin/env python3
"""make_glyphs_report.py ONE.xps OUT.xps [PAGES]: a report of Glyphs text for the benchmarks: the
one page of ONE.xps (made by qxvtext, its fonts subset and obfuscated as the filters embed them)
repeated PAGES times (200 by default), every page naming the same font parts, written by Python's
zipfile so that no code of ours lays the package out."""
import re
import sys
import zipfile


def main():
    one, out = sys.argv[1], sys.argv[2]
    pages = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    with zipfile.ZipFile(one) as src:
        names = src.namelist()
        page = next(n for n in names if n.endswith(".fpage"))
        folder, leaf = page.rsplit("/", 1)
        rels = f"{folder}/_rels/{leaf}.rels"
        doc = next(n for n in names if n.endswith(".fdoc"))
        markup = src.read(page)
        links = src.read(rels) if rels in names else None
        types = src.read("[Content_Types].xml").decode("utf-8")
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
            refs = []
            for n in names:
                if n not in (page, rels, doc, "[Content_Types].xml"):
                    z.writestr(n, src.read(n))
            for i in range(1, pages + 1):
                z.writestr(f"{folder}/{i}.fpage", markup)
                if links is not None:
                    z.writestr(f"{folder}/_rels/{i}.fpage.rels", links)
                refs.append(f'<PageContent Source="/{folder}/{i}.fpage"/>')
            fdoc = src.read(doc).decode("utf-8")
            fdoc = re.sub(r"<PageContent\b[^>]*?(/>|>.*?</PageContent>)", "", fdoc, flags=re.S)
            z.writestr(doc, fdoc.replace("</FixedDocument>", "".join(refs) + "</FixedDocument>"))
            types = re.sub(r'<Override PartName="[^"]*\.fpage"[^>]*/>', "", types)
            if 'Extension="fpage"' not in types:
                types = types.replace("</Types>", '<Default Extension="fpage" '
                                      'ContentType="application/vnd.ms-package.xps-fixedpage+xml"/></Types>')
            z.writestr("[Content_Types].xml", types)


if __name__ == "__main__":
    main()
