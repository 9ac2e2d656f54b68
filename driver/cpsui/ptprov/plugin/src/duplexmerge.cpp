/*
 * Carries duplex settings between a public DEVMODEW and the private block in both directions. The
 * merge functions change nDuplex and nBinding in the block, and PublishDuplex derives dmDuplex
 * back from them. They share one idea: the N-up kind decides whether pages are rotated on the
 * sheet, and rotation swaps which edge a given orientation binds on. The bool results of the merge
 * and publish steps report a real change of value, not merely that a step ran.
 */
#include "duplexmerge.h"

#include "outpaper.h"

namespace {

bool IsBooklet(const DocDMode& b) { return b.nDuplex == 3 || b.nDuplex == 4; }
bool Is4Bind(const FeatureRecord* r) { return r && r->BindingEdge == 1; }

}  // namespace

LONG DuplexNupKind(const DocDMode& b) {
  if (b.bNup == 0) return 0;
  if (b.bNup != 1) return -1;
  return (b.nNup >= 7 && b.nNup <= 9) ? 0 : b.nNup;
}

LONG DuplexRotationClass(LONG kind) {
  if (kind == 1 || kind == 3) return 1;
  if (kind == 0 || kind == 2 || kind == 4 || kind == 5) return 0;
  return -1;
}

// A null record counts as a device that makes booklets, but adhesive binding needs a record that
// offers it.
bool BookletRuleHolds(const FeatureRecord* r, const DocDMode& b) {
  bool printerBooklet = !r || r->BookletPrint == 0;
  return (printerBooklet && IsBooklet(b)) || (r && r->AdhesiveBind && b.bMusenToji);
}

// An automatic edge or an unknown N-up kind is left alone. With nNup 1 (rotated) on a portrait
// sheet, left or right becomes top; going back from top always gives left, so an earlier right is
// not restored.
bool AdjustBindingForOrientation(DocDMode* b, LONG orientation) {
  if (b->nBinding == BINDING_AUTO) return false;
  LONG cls = DuplexRotationClass(DuplexNupKind(*b));
  if (cls < 0) return false;
  // An unrotated landscape sheet puts the left and right edges on its short side; a rotated
  // sheet swaps the roles of the two orientations.
  bool toTop = cls == 0 ? orientation == SHEET_LANDSCAPE : orientation == SHEET_PORTRAIT;
  BYTE before = b->nBinding;
  if (toTop && (b->nBinding == BINDING_LEFT || b->nBinding == BINDING_RIGHT)) b->nBinding = BINDING_TOP;
  if (!toTop && b->nBinding == BINDING_TOP) b->nBinding = BINDING_LEFT;
  return before != b->nBinding;
}

bool MergeTwoSided(const FeatureRecord* r, DocDMode* b, const DEVMODEW& dm) {
  BYTE duplex = b->nDuplex, binding = b->nBinding;
  // Set before the automatic edge is looked up, because the block itself is passed to that lookup.
  b->nDuplex = 2;
  if (b->nBinding == BINDING_AUTO) {
    LONG a = GetAutoBindingEdge(r, GetEffectiveOutPaperCode(r, b), GetEffectiveOrientation(r, b->nOrientation, b), b);
    LONG cls = DuplexRotationClass(DuplexNupKind(*b));
    bool rotated = cls == 1;
    if (b->bLayout) rotated = !rotated;
    // Portrait with DMDUP_HORIZONTAL, or landscape with DMDUP_VERTICAL, binds at the top. A
    // rotated N-up turns this round and bLayout turns it once more, so portrait, horizontal and
    // nNup 1 without bLayout gives left.
    bool top = (dm.dmDuplex == DMDUP_HORIZONTAL) == (dm.dmOrientation == DMORIENT_PORTRAIT);
    if (rotated) top = !top;
    LONG w = top ? BINDING_TOP : BINDING_LEFT;
    // The binding stays automatic when it already yields the wanted edge; an explicit edge is
    // written only where the two differ.
    if ((dm.dmOrientation == 1 || dm.dmOrientation == 2) && (dm.dmDuplex == 2 || dm.dmDuplex == 3) && cls >= 0 &&
        a != w) {
      b->nBinding = (BYTE)w;
    }
  }
  return duplex != b->nDuplex || binding != b->nBinding;
}

bool MergeOneSided(DocDMode* b) {
  bool changed = b->nDuplex != 1;
  b->nDuplex = 1;
  return changed;
}

bool MergeFourEdgeBinding(DocDMode* b, LONG kind) {
  // nNup is used directly here, so the poster values 7 to 9 have no class and leave the binding
  // unchanged.
  LONG cls = DuplexRotationClass(b->bNup ? b->nNup : 0);
  if (cls < 0 || (kind != 2 && kind != 3)) return false;
  bool portrait = b->nOrientation == SHEET_PORTRAIT;
  bool first = (cls == 0 && portrait) || (cls == 1 && !portrait);
  BYTE v = b->nBinding;
  // Long edge: left (0) or top (2) first; short edge: top (6) or left (4) first.
  BYTE firstEdge = kind == 2 ? BINDING_LONG_EDGE_LEFT : BINDING_SHORT_EDGE_TOP;
  BYTE otherEdge = kind == 2 ? BINDING_LONG_EDGE_TOP : BINDING_SHORT_EDGE_LEFT;
  BYTE target = first ? firstEdge : otherEdge;
  // Each target stands for a pair of neighbouring values, and either one is accepted. For an
  // unrotated portrait sheet and kind 2 the target is 0: 0 and 1 stay, 6 becomes 0.
  if (v != target && v != target + 1) b->nBinding = target;
  return v != b->nBinding;
}

bool PublishDuplex(const FeatureRecord* r, DEVMODEW* dm, const DocDMode& b, bool otherFlag, const DocDMode* other,
                   bool keep) {
  short before = dm->dmDuplex;
  const DocDMode& s = (otherFlag && other) ? *other : b;
  bool longEdge = IsDuplexLongEdgeBinding(r, s.nOrientation, &s);
  bool shortEdge = IsDuplexShortEdgeBinding(r, s.nOrientation, &s);
  // This branch comes first and ignores `keep`; it always assigns a value, simplex when neither
  // edge applies.
  if ((otherFlag && other) || Is4Bind(r)) {
    bool asLong = longEdge || IsBooklet(s) || (otherFlag && other && s.bMusenToji);
    dm->dmDuplex = asLong ? DMDUP_VERTICAL : shortEdge ? DMDUP_HORIZONTAL : DMDUP_SIMPLEX;
  } else if (keep && DuplexNupKind(b) != 0 && b.nBinding != BINDING_AUTO && b.nDuplex == 2) {
    // A two-sided N-up job with an explicit edge keeps the caller's value.
  } else if (b.nDuplex == 1) {
    dm->dmDuplex = DMDUP_SIMPLEX;
  } else if (IsBooklet(b) || b.bMusenToji || longEdge) {
    // One-sided was ruled out above, so a booklet or adhesive binding counts as long edge here.
    // When no branch matches, dmDuplex keeps its value.
    dm->dmDuplex = DMDUP_VERTICAL;
  } else if (shortEdge) {
    dm->dmDuplex = DMDUP_HORIZONTAL;
  }
  return before != dm->dmDuplex;
}
