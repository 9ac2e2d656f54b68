/*
 * Carries two-sided printing both ways between the public DEVMODE and the document block.
 * UpdateCmnDuplex publishes the block's duplex as dmDuplex, the Merge functions bring a public
 * request into nDuplex and nBinding, and the adjusters turn an edge to suit an orientation.
 * Merging and adjusting an edge depend on the rotation class of the N-up setting, and a class of
 * -1 leaves nBinding as it is. The functions that write return TRUE when they changed a value.
 */
#include "duplexrules.h"

#include "bindingrules.h"
#include "outpaper.h"

namespace {

// The orientation-class rule of the two binding adjusters: (rotated class, orientation) to the
// edges it turns.
BOOL AdjustBindingForOrientation(DocDMode* doc, LONG orientation) {
  // An automatic edge is worked out anew from the sheet whenever it is needed, so there is nothing
  // to turn.
  if (doc->nBinding == BINDING_AUTO) return FALSE;
  LONG cls = GetNupRotationClass(GetBindingNupKind(doc));
  bool portrait = orientation == SHEET_PORTRAIT, landscape = orientation == SHEET_LANDSCAPE;
  // With 2 pages per sheet (class 1) and portrait, a left edge becomes top. A right edge does too,
  // and turning back then gives left, so the right side is not remembered.
  bool toTop = (cls == 0 && landscape) || (cls == 1 && portrait);
  bool toLeft = (cls == 0 && portrait) || (cls == 1 && landscape);
  LONG b = doc->nBinding;
  LONG now = b;
  if (toTop && (b == BINDING_LEFT || b == BINDING_RIGHT)) now = BINDING_TOP;
  if (toLeft && b == BINDING_TOP) now = BINDING_LEFT;
  if (now == b) return FALSE;
  doc->nBinding = static_cast<uint8_t>(now);
  return TRUE;
}

}  // namespace

BOOL IsDuplexBookletKind(LONG duplex) { return duplex == DUPLEX_BOOKLET || duplex == DUPLEX_BOOKLET_NO_REDUCTION; }

LONG GetBindingNupKind(const DocDMode* doc) {
  if (doc->bNup == 0) return 0;
  // This -1 runs on through GetNupRotationClass, so callers that rely on the class leave the
  // binding alone.
  if (doc->bNup != 1) return -1;
  return doc->nNup >= NUP_POSTER_2X2 && doc->nNup <= NUP_POSTER_4X4 ? 0 : doc->nNup;
}

LONG GetNupRotationClass(LONG kind) {
  if (kind == 1 || kind == 3) return 1;
  if (kind == 0 || kind == 2 || kind == 4 || kind == 5) return 0;
  return -1;
}

BOOL IsBookletRule(const FeatureRecord* record, const DocDMode* doc) {
  // A null record counts as a model without BookletPrint, so the booklet kinds alone satisfy the
  // rule; adhesive binding does need a record.
  const bool deviceBooklet = !record || !record->BookletPrint;
  return (deviceBooklet && IsDuplexBookletKind(doc->nDuplex)) || (record && record->AdhesiveBind && doc->bMusenToji);
}

BOOL UpdateCmnDuplex(const FeatureRecord* record, DEVMODEW* devMode, const DocDMode* doc, BOOL useOther,
                     const DocDMode* other, BOOL keep) {
  // Starts from the caller's value, so an nDuplex that no branch below recognises leaves dmDuplex
  // unchanged.
  short duplex = devMode->dmDuplex;
  // A useOther without a block to read falls back to doc.
  if (useOther && other) {
    LONG o = other->nOrientation;
    if (IsDuplexLongEdgeBinding(record, o, other) || IsDuplexBookletKind(other->nDuplex) || other->bMusenToji)
      duplex = DMDUP_VERTICAL;
    else duplex = IsDuplexShortEdgeBinding(record, o, other) ? DMDUP_HORIZONTAL : DMDUP_SIMPLEX;
  } else {
    LONG o = doc->nOrientation;
    // Four-edge models are settled here, before the keep test, so keep has no effect on them.
    if (record && record->BindingEdge) {
      if (IsDuplexLongEdgeBinding(record, o, doc) || IsDuplexBookletKind(doc->nDuplex)) duplex = DMDUP_VERTICAL;
      else duplex = IsDuplexShortEdgeBinding(record, o, doc) ? DMDUP_HORIZONTAL : DMDUP_SIMPLEX;
    } else if (keep && GetBindingNupKind(doc) != 0 && doc->nBinding != BINDING_AUTO &&
               doc->nDuplex == DUPLEX_TWO_SIDED) {
      // The caller's dmDuplex is kept because the N-up turn and an explicit edge together could
      // publish a different value.
      return FALSE;
    } else if (doc->nDuplex == DUPLEX_ONE_SIDED) {
      // Comes before the bMusenToji test, so a one-sided block is published as simplex even with
      // bMusenToji set.
      duplex = DMDUP_SIMPLEX;
    } else if (IsDuplexBookletKind(doc->nDuplex) || doc->bMusenToji) {
      duplex = DMDUP_VERTICAL;
    } else if (IsDuplexLongEdgeBinding(record, o, doc)) {
      duplex = DMDUP_VERTICAL;
    } else if (IsDuplexShortEdgeBinding(record, o, doc)) {
      duplex = DMDUP_HORIZONTAL;
    }
  }
  if (duplex == devMode->dmDuplex) return FALSE;
  devMode->dmDuplex = duplex;
  return TRUE;
}

BOOL UpdateCmnDuplexFromDoc(const FeatureRecord* record, DEVMODEW* devMode, const DocDMode* doc, BOOL useOther,
                            const DocDMode* other) {
  return UpdateCmnDuplex(record, devMode, doc, useOther, other, FALSE);
}

BOOL AdjustBindingForCmnOrientation(DocDMode* doc, LONG orientation) {
  return AdjustBindingForOrientation(doc, orientation);
}

BOOL AdjustBindingForDocOrientation(DocDMode* doc) { return AdjustBindingForOrientation(doc, doc->nOrientation); }

BOOL MergeDuplexTwoSided(const FeatureRecord* record, DocDMode* doc, const DEVMODEW* in) {
  BOOL changed = doc->nDuplex != DUPLEX_TWO_SIDED;
  // Must be set before the edge is worked out below: GetEffectiveOrientation and
  // GetAutoBindingEdge read nDuplex, and an old booklet kind would steer them.
  doc->nDuplex = DUPLEX_TWO_SIDED;
  // An edge the block already names wins over the public request.
  if (doc->nBinding != BINDING_AUTO) return changed;
  LONG cls = GetNupRotationClass(GetBindingNupKind(doc));
  bool orientationKnown = in->dmOrientation == SHEET_PORTRAIT || in->dmOrientation == SHEET_LANDSCAPE;
  bool twoSided = in->dmDuplex == DMDUP_VERTICAL || in->dmDuplex == DMDUP_HORIZONTAL;
  if (cls < 0 || !orientationKnown || !twoSided) return changed;
  LONG sheet = GetEffectiveOrientation(record, doc->nOrientation, doc);
  LONG automatic = GetAutoBindingEdge(record, GetEffectiveOutPaperCode(record, doc), sheet, doc);
  // N-up rotation and a layout each turn the sheet, so both together cancel out.
  bool rotated = (cls == 1) != (doc->bLayout != 0);
  // Unrotated portrait with DMDUP_HORIZONTAL gives top, and with DMDUP_VERTICAL left; landscape
  // reverses this, and a rotated sheet reverses it once more.
  bool top = (in->dmDuplex == DMDUP_HORIZONTAL) == (in->dmOrientation == SHEET_PORTRAIT);
  if (rotated) top = !top;
  LONG wanted = top ? BINDING_TOP : BINDING_LEFT;
  // When the automatic edge already gives what was asked, nBinding stays automatic and goes on
  // following later paper or feed changes.
  if (automatic == wanted) return changed;
  doc->nBinding = static_cast<uint8_t>(wanted);
  return TRUE;
}

BOOL MergeDuplexBindingEdge(DocDMode* doc, LONG kind) {
  if (kind != DMDUP_VERTICAL && kind != DMDUP_HORIZONTAL) return FALSE;
  // Takes the raw code, not GetBindingNupKind, so posters (7 to 9) get class -1 and keep their
  // edge.
  LONG cls = GetNupRotationClass(doc->bNup ? doc->nNup : 0);
  if (cls < 0) return FALSE;
  bool portrait = doc->nOrientation == SHEET_PORTRAIT;
  bool firstGroup = (cls == 0) == portrait;  // unrotated portrait or rotated landscape
  LONG b = doc->nBinding;
  LONG now = b;
  if (kind == DMDUP_VERTICAL) {
    // Either code of the fitting pair is accepted as it stands, so an edge already chosen on the
    // right side of the request is not reset. The pairs match the ones ConvertBindingEdgeForSheet
    // produces: 0, 1, 6, 7 for a portrait sheet and 2 to 5 for a landscape one.
    if (firstGroup && b != 0 && b != 1) now = BINDING_LONG_EDGE_LEFT;
    if (!firstGroup && b != 2 && b != 3) now = BINDING_LONG_EDGE_TOP;
  } else {
    if (firstGroup && b != 6 && b != 7) now = BINDING_SHORT_EDGE_TOP;
    if (!firstGroup && b != 4 && b != 5) now = BINDING_SHORT_EDGE_LEFT;
  }
  if (now == b) return FALSE;
  doc->nBinding = static_cast<uint8_t>(now);
  return TRUE;
}

BOOL MergeDuplexOneSided(DocDMode* doc) {
  if (doc->nDuplex == DUPLEX_ONE_SIDED) return FALSE;
  doc->nDuplex = DUPLEX_ONE_SIDED;
  return TRUE;
}
