#!/usr/bin/python3
"""Checks a subset font against its original: glyph ids in place, outlines only for the glyphs
named (and the parts of composite glyphs), every other glyph empty.

usage: check_subset.py SUBSET ORIGINAL GID[,GID...]
Exit status 0 when the subset is right; the reasons are printed otherwise."""
import sys

from fontTools.ttLib import TTFont


def outline_glyphs(glyf, name, seen):
    glyph = glyf[name]
    seen.add(name)
    if glyph.isComposite():
        for component in glyph.components:
            if component.glyphName not in seen:
                outline_glyphs(glyf, component.glyphName, seen)


def main():
    subset_path, original_path, gids = sys.argv[1], sys.argv[2], sys.argv[3]
    wanted = {0} | {int(g) for g in gids.split(",") if g}
    subset, original = TTFont(subset_path), TTFont(original_path)
    problems = []
    # Glyph ids stay in place: the subset holds every id up to the highest one kept.
    count = subset["maxp"].numGlyphs
    if count < max(wanted) + 1 or count > original["maxp"].numGlyphs:
        problems.append("glyph count %d, original %d, highest kept %d" % (count, original["maxp"].numGlyphs, max(wanted)))
    for gid in wanted:
        if gid < count and subset.getGlyphOrder()[gid] != original.getGlyphOrder()[gid]:
            problems.append("glyph %d is %s, was %s" % (gid, subset.getGlyphOrder()[gid], original.getGlyphOrder()[gid]))
    order = original.getGlyphOrder()
    keep = set()
    for gid in wanted:
        outline_glyphs(original["glyf"], order[gid], keep)
    glyf = subset["glyf"]
    sub_order = subset.getGlyphOrder()
    for gid in range(min(len(sub_order), len(order))):
        has = glyf[sub_order[gid]].numberOfContours != 0
        should = order[gid] in keep and original["glyf"][order[gid]].numberOfContours != 0
        if has != should:
            problems.append("glyph %d (%s): outline %s, expected %s" % (gid, order[gid], has, should))
    for problem in problems[:20]:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
