#!/usr/bin/env python3
"""The pattern filter run by qxvpipe over the sample of tiled PNG and TIFF patterns: with "Fine"
the tiles of one-bit and 32-bit ARGB images become eight times smaller (the Viewport written last),
every other brush and the images stay, the shared dictionary is re-created once; "Coarse", no
setting, or a setting only in the user's default ticket leave the pages byte for byte."""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests"))
sys.path.insert(0, os.path.join(HERE, "..", "demo"))
import filter_cases as fc  # noqa: E402  (its runner, checks and package verification)
import make_patterns  # noqa: E402
import xpsfixture as fx  # noqa: E402

BIN = sys.argv[1]
CHAIN = os.path.join(BIN, "qxvpipe-pattern.xml")
check = fc.check


def quality_ticket(option):
    return fx.ticket(fx.feature("zvdm:JobZVdmPrintQualityPattern", "zvdm:" + option), {"zvdm": fx.ZVDM})


def brushes(markup):
    """Each ImageBrush element's text, in order."""
    return re.findall(r"<ImageBrush\b[^>]*/>", markup.decode("utf-8"))


def viewport_of(brush):
    return re.search(r'Viewport="([^"]*)"', brush).group(1)


def test_fine():
    with open(os.path.join(BIN, "tickets", "pattern-fine.xml"), encoding="utf-8") as f:
        jt = f.read()
    src, out, _ = fc.run(CHAIN, make_patterns.package(), "pattern-fine", job_ticket=jt)
    if not os.path.exists(out):
        return
    page = brushes(fc.read(out, "/Documents/1/Pages/1.fpage"))
    expected = ["0,0,12.000000,12.000000", "0,0,12.000000,12.000000", "0,0,96,96", "0,0,12.000000,12.000000",
                "0,0,12.000000,12.000000", "0,0,96,96"]  # rgba.png, mono.png, rgb.png, rgba.tif, mono.tif, FlipXY
    check([viewport_of(b) for b in page] == expected, f"pattern-fine: page Viewports {[viewport_of(b) for b in page]}")
    check(all(b.endswith(f'Viewport="{viewport_of(b)}"/>') for b in page), "pattern-fine: Viewport stands last in every brush")
    check(all(b.count("Viewport=") == 1 for b in page), "pattern-fine: one Viewport per brush")
    names = fc.names(out)
    created = [n for n in names if re.match(r"ZVPattern_RD_.*\.xml$", n)]
    check(len(created) == 1, f"pattern-fine: the shared dictionary is re-created once ({created})")
    if created:
        shared = brushes(fc.read(out, created[0]))
        check([viewport_of(b) for b in shared] == ["0,0,6.000000,6.000000"], f"pattern-fine: dictionary Viewport {shared}")
        for p in (1, 2):
            markup = fc.read(out, f"/Documents/1/Pages/{p}.fpage").decode("utf-8")
            rels = [t for (_, t) in fx.part_rels(out, f"/Documents/1/Pages/{p}.fpage")]
            check(f'Source="/{created[0]}"' in markup and "/" + created[0] in rels and make_patterns.SHARED not in rels,
                  f"pattern-fine: page {p} uses the re-created dictionary in place of the old one")
    for image in make_patterns.IMAGES:
        check(fc.read(out, image) == fc.read(src, image), f"pattern-fine: {image} is left as it was")


def test_unchanged():
    cases = [("coarse", quality_ticket("Coarse"), None), ("none", fx.ticket(""), None),
             ("unknown-option", quality_ticket("Medium"), None),
             ("user-ticket-only", fx.ticket(""), quality_ticket("Fine"))]
    for name, jt, user in cases:
        src, out, _ = fc.run(CHAIN, make_patterns.package(), "pattern-" + name, job_ticket=jt, user_ticket=user)
        if not os.path.exists(out):
            continue
        for p in (1, 2):
            part = f"/Documents/1/Pages/{p}.fpage"
            check(fc.read(out, part) == fc.read(src, part), f"pattern-{name}: page {p} byte for byte")
        check(not any("ZVPattern" in n for n in fc.names(out)), f"pattern-{name}: no dictionary re-created")


def test_kept_dictionary():
    """A dictionary that cannot be re-created (its markup names a dictionary the page does not
    use) stays on the page as it was; the page is still rewritten."""
    p = fx.Package()
    for name, (ctype, make) in make_patterns.IMAGES.items():
        p.add_part(name, ctype, make())
    odd = "/Resources/odd.dict"
    p.add_part(odd, fx.T_DICT, fx.dictionary(
        '<VisualBrush x:Key="V" Viewbox="0,0,1,1" Viewport="0,0,1,1"><VisualBrush.Visual><Canvas><Canvas.Resources>'
        '<ResourceDictionary Source="/Resources/elsewhere.dict"/></Canvas.Resources></Canvas></VisualBrush.Visual></VisualBrush>'))
    p.add_document()
    body = make_patterns.box(40, 40, make_patterns.brush("/Resources/Images/rgba.png"))
    p.add_page(fx.page_markup(body, f'<ResourceDictionary Source="{odd}"/>'), resources=list(make_patterns.IMAGES) + [odd])
    _, out, _ = fc.run(CHAIN, p, "pattern-kept", job_ticket=quality_ticket("Fine"))
    if os.path.exists(out):
        markup = fc.read(out, "/Documents/1/Pages/1.fpage")
        check(f'Source="{odd}"'.encode() in markup, "pattern-kept: the page still names the dictionary left as it was")
        check([viewport_of(b) for b in brushes(markup)] == ["0,0,12.000000,12.000000"], "pattern-kept: the page is refined")
        check(odd in [t for (_, t) in fx.part_rels(out, "/Documents/1/Pages/1.fpage")], "pattern-kept: the dictionary stays attached")


def main():
    return fc.run_cases((test_fine, test_unchanged, test_kept_dictionary), "pattern")


if __name__ == "__main__":
    sys.exit(main())
