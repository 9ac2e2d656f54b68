/*
 * Rewrites the settings of a document block that depend on sheet orientation or binding edge, and
 * works out the zoom that fits a document page onto its output paper. Each converter reads one
 * field, maps a value belonging to the other orientation or edge to its counterpart, and stores it
 * through one helper that reports whether the field changed. Staple and punch positions come from
 * the replacement table in the feature record's option rows; the other mappings are written out in
 * code. The zoom calculation leaves the block untouched and falls back to 100 percent when a size
 * is missing.
 */
#include "adjusters.h"

#include "bindingrules.h"
#include "duplexrules.h"
#include "neighbours.h"
#include "outpaper.h"
#include "papercatalogue.h"
#include "smallutils.h"
#include "wingdi.h"

namespace {

// The finishing position a staple or punch row gives for a binding edge (15, 16, 17): each edge
// has a group of four values {flag, -, replacement, message}.
bool FinishingReplacement(const OptionRowS288* list, LONG code, LONG edge, LONG* replacement) {
  if (!list || edge < BINDING_LEFT || edge > BINDING_TOP) return false;
  for (const OptionRowS288* row = list; row->head.key[0]; ++row) {
    if (row->head.value != code) continue;
    // Edge 16 gives (16 - 15) * 4 = 4, so its group is elements 4 to 7 and its replacement is
    // element 6. The range check above keeps this index inside the three groups.
    const LONG* group = &row->finishingPositions[(edge - BINDING_LEFT) * 4];
    // A zero flag means that this row has no replacement for the edge, so the caller keeps the
    // current position.
    if (!group[0]) return false;
    *replacement = group[2];
    return true;
  }
  return false;
}

// The value is cast to the field's own type before the comparison, so a narrow field is compared
// with what it would really hold. TRUE means the field changed, which callers pass on as their own
// result.
template <class Field>
BOOL Store(Field* field, LONG value) {
  if (*field == static_cast<Field>(value)) return FALSE;
  *field = static_cast<Field>(value);
  return TRUE;
}

// The lookup uses the effective binding edge of the block, so the edge has to be settled before
// staple or punch is converted. Without a matching row, or with a zero flag, the field stays as it
// is.
BOOL ConvertFinishing(const FeatureRecord* record, const OptionRowS288* list, DocDMode* doc, uint8_t* field) {
  LONG edge = GetEffectiveBindingEdge(record, doc->nOrientation, doc);
  LONG replacement;
  if (!FinishingReplacement(list, *field, edge, &replacement)) return FALSE;
  return Store(field, replacement);
}

bool QuarterSheetLayout(const DocDMode* doc) { return doc->bLayout && doc->nLayoutMode == LAYOUT_REPEAT_4_IN_1; }

}  // namespace

// Values pair up across the first two classes as 0 with 2 and 1 with 3, so turning the sheet and
// back restores the choice: 1 becomes 3 in class 1, and 3 becomes 1 again in class 0. A value from
// elsewhere falls to the first of its class, 0, 2 or 4.
BOOL ConvertNupLayoutForSheet(DocDMode* doc) {
  LONG v = doc->nPageLayout;
  switch (GetNupLayoutClass(doc)) {
    case 0: return Store(&doc->nPageLayout, v == 0 || v == 1 ? v : v == 3 ? 1 : 0);
    case 1: return Store(&doc->nPageLayout, v == 2 || v == 3 ? v : v == 1 ? 3 : 2);
    case 2: return Store(&doc->nPageLayout, v >= 4 && v <= 7 ? v : 4);
    default: return FALSE;
  }
}

BOOL ConvertStaplePositionForSheet(const FeatureRecord* record, DocDMode* doc) {
  return ConvertFinishing(record, record->StapleList, doc, &doc->nStapleMode);
}

BOOL ConvertPunchPositionForSheet(const FeatureRecord* record, DocDMode* doc) {
  return ConvertFinishing(record, record->HolePunchList, doc, &doc->nPunchNum);
}

// Portrait uses 1 and 2, the other orientation 3 and 4, with 1 paired with 3 and 2 with 4. An
// unknown value becomes 1 or 3. The block's stored orientation decides here, not the effective one
// that the layout mode uses.
BOOL ConvertBookletOrderForSheet(DocDMode* doc) {
  LONG v = doc->nBookletOrder;
  if (doc->nOrientation == SHEET_PORTRAIT) return Store(&doc->nBookletOrder, v == 1 || v == 2 ? v : v == 3 ? 1 : v == 4 ? 2 : 1);
  return Store(&doc->nBookletOrder, v == 3 || v == 4 ? v : v == 1 ? 3 : v == 2 ? 4 : 3);
}

// Just the two-repeat modes have an orientation-dependent form: R_L pairs with R_U, and R_R with
// R_D. Other modes are stored back unchanged and so answer FALSE.
BOOL ConvertLayoutModeForSheet(const FeatureRecord* record, DocDMode* doc) {
  LONG v = doc->nLayoutMode;
  if (GetEffectiveOrientation(record, doc->nOrientation, doc) == SHEET_PORTRAIT)
    return Store(&doc->nLayoutMode, v == LAYOUT_TWO_REPEAT_R_L ? LAYOUT_TWO_REPEAT_R_U
                                   : v == LAYOUT_TWO_REPEAT_R_R ? LAYOUT_TWO_REPEAT_R_D : v);
  return Store(&doc->nLayoutMode, v == LAYOUT_TWO_REPEAT_R_U ? LAYOUT_TWO_REPEAT_R_L
                                 : v == LAYOUT_TWO_REPEAT_R_D ? LAYOUT_TWO_REPEAT_R_R : v);
}

BOOL ConvertBindingEdgeForDMode(const FeatureRecord* record, DocDMode* doc) {
  return ConvertBindingEdgeForSheet(record, doc);
}

// The smaller of the two ratios is taken so that both dimensions fit. MulDiv rounds to nearest:
// 2100 x 2970 onto 1480 x 2100 gives 70 and 71, so the answer is 70.
LONG ScaleToFitPercent(LONG outWidth, LONG outLength, LONG docWidth, LONG docLength) {
  if (docWidth <= 0 || docLength <= 0) return 100;
  LONG a = MulDiv(outWidth, 100, docWidth);
  LONG b = MulDiv(outLength, 100, docLength);
  return a < b ? a : b;
}

// Sizes and margins are in 0.1 mm. The branches run from the most specific source of the output
// size to the general lookup, and their order matters: a layout that supplies its own paper must
// be found before the "same size" codes are answered with 100.
LONG ComputeFitZoom(const FeatureRecord* record, const DocDMode* doc) {
  if (!record || !doc) return 100;
  LONG docSize[2], docMargins[4];
  if (!GetPaperSizeAndMarginsOf(record, doc, doc->nPaperSize, FALSE, docSize, docMargins)) return 100;
  LONG outSize[2] = {}, outMargins[4] = {};
  LayoutPaperRecord layout;
  LONG code = doc->nOutPaperSize;
  if (code == OUT_PAPER_DOUBLE) return 100;
  // A profile code without a profile index skips this branch and, unless the layout supplies a
  // paper, is handled below like "same as the document".
  if (code == OUT_PAPER_PROFILE && doc->InTrayPPFValue.nPPFIndex != PPF_INDEX_NONE) {
    LONG cx = doc->InTrayPPFValue.szPPFPaperSize_cx, cy = doc->InTrayPPFValue.szPPFPaperSize_cy;
    // In these modes one page takes half of the profile sheet, turned: half the length becomes the
    // width and the width becomes the length. A profile of 297000 x 420000 gives 420000 / 200 =
    // 2100 by 297000 / 100 = 2970.
    bool pagePaper = (!record->BookletPrint && IsDuplexBookletKind(doc->nDuplex)) ||
                     (doc->bLayout && doc->nLayoutMode != LAYOUT_REPEAT_4_IN_1) || doc->bMusenToji;
    if (pagePaper) outSize[0] = cy / 200, outSize[1] = cx / 100;
    else if (QuarterSheetLayout(doc)) outSize[0] = cx / 200, outSize[1] = cy / 200;
    else outSize[0] = cx / 100, outSize[1] = cy / 100;
    GetCustomPaperMargins(record, outMargins);
  } else if (GetLayoutOutPaperRecord(record, doc, &layout)) {
    outSize[0] = layout.width;
    outSize[1] = layout.length;
    for (int i = 0; i < 4; ++i) outMargins[i] = layout.margins[i];
  } else if (code == OUT_PAPER_SAME || code == OUT_PAPER_USE_PAPER_SIZE || code == OUT_PAPER_PROFILE) {
    // With equal paper the zoom is 100 unless four copies share the sheet. Then the size is halved
    // but the margins are not: 2100 x 2970 with margins of 50 compares 950 x 1385 with 2000 x 2870
    // and gives 48.
    if (!QuarterSheetLayout(doc)) return 100;
    outSize[0] = docSize[0] / 2;
    outSize[1] = docSize[1] / 2;
    for (int i = 0; i < 4; ++i) outMargins[i] = docMargins[i];
  } else {
    if (!GetPaperSizeAndMarginsOf(record, doc, code, TRUE, outSize, outMargins)) return 100;
    if (QuarterSheetLayout(doc)) outSize[0] /= 2, outSize[1] /= 2;
  }
  // Both sides are reduced to their printable area first, so the zoom maps printable area to
  // printable area and not sheet to sheet.
  return ScaleToFitPercent(outSize[0] - outMargins[0] - outMargins[2], outSize[1] - outMargins[1] - outMargins[3],
                           docSize[0] - docMargins[0] - docMargins[2], docSize[1] - docMargins[1] - docMargins[3]);
}
