/*
 * Picks the bitmap, mask and strip cell that illustrate a layout setting, and paints the combo box
 * item showing them. The pickers keep no state of their own: they work from the setting code, the
 * DocDMode and, where sheet direction or automatic binding matters, the feature record. Some
 * return a bare cell index, others a StripPicture whose parts DrawLayoutComboItem takes to paint.
 * Codes without a picture get a fallback, cell 0 or the pair 178/180, not an error.
 */
#include "layoutpictures.h"

#include "bindingrules.h"
#include "dlgutils.h"
#include "duplexrules.h"
#include "finishingavailability.h"
#include "outpaper.h"
#include "ownerdraw.h"

namespace {

LONG Opposite(LONG orientation) { return orientation == SHEET_PORTRAIT ? SHEET_LANDSCAPE : SHEET_PORTRAIT; }

struct CombinationPair {
  LONG code;
  int image, mask;
  int altImage, altMask;  // 0: the same pair on either sheet
};
const CombinationPair kCombinationPairs[] = {
    {0, 963, 964, 965, 966}, {1, 967, 968, 973, 974}, {2, 969, 970, 0, 0},        {3, 971, 972, 0, 0},
    {4, 978, 977, 0, 0},     {5, 975, 976, 0, 0},     {7, 1143, 1144, 1145, 1146},
};

// The binding-edge cells by code; codes 15, 16 and 17 by the sheet (portrait first).
struct EdgeCell {
  LONG code;
  int cell, landscapeCell;
};
const EdgeCell kEdgeCells[] = {
    {BINDING_LONG_EDGE_RIGHT, 1, 1},  {BINDING_LONG_EDGE_TOP, 4, 4},    {BINDING_LONG_EDGE_BOTTOM, 5, 5},
    {BINDING_SHORT_EDGE_LEFT, 6, 6},  {BINDING_SHORT_EDGE_RIGHT, 7, 7}, {BINDING_SHORT_EDGE_TOP, 2, 2},
    {BINDING_SHORT_EDGE_BOTTOM, 3, 3}, {BINDING_LEFT, 0, 6},            {BINDING_RIGHT, 1, 7},
    {BINDING_TOP, 2, 4},
};

}  // namespace

int NupPictureCell(LONG code, BOOL landscape, BOOL posterCells) {
  const int l = landscape ? 1 : 0;
  if (code >= NUP_NONE && code <= NUP_16_IN_1) return static_cast<int>(2 * code) + l;
  // Poster cells follow from 16 in portrait/landscape pairs, and posterCells selects a second set
  // 6 further on. NUP_POSTER_2X2 in landscape gives 17, or 23 with posterCells.
  if (code >= NUP_POSTER_2X2 && code <= NUP_POSTER_4X4)
    return 16 + 2 * static_cast<int>(code - NUP_POSTER_2X2) + l + (posterCells ? 6 : 0);
  return 0;
}

int PageOrderPictureCell(int nupClass, LONG order, const DocDMode& doc) {
  if (nupClass == 0) return order == 0 ? 1 : order == 1 ? 3 : 0;
  if (nupClass == 1) return order == 3 ? 2 : order == 2 ? 0 : 0;
  if (nupClass != 2 || order < 4 || order > 7) return 0;
  const LONG kind = GetEffectiveNupCode(&doc);
  const BOOL portrait = doc.nOrientation == SHEET_PORTRAIT;
  // The grouping depends on how the document is turned: order 5 gives cell 8 for 4-in-1 in
  // portrait but cell 9 for 4-in-1 in landscape.
  const BOOL rows = portrait ? (kind == NUP_4_IN_1 || kind == NUP_9_IN_1 || kind == NUP_16_IN_1)
                             : (kind == NUP_2_IN_1 || kind == NUP_6_IN_1);
  static const int kRows[] = {4, 8, 6, 10}, kOther[] = {5, 9, 7, 11};
  return (rows ? kRows : kOther)[order - 4];
}

int BorderKindPictureCell(LONG sheetOrientationForNup, LONG kind) {
  return (sheetOrientationForNup != SHEET_PORTRAIT ? 1 : 0) + (kind != 1 ? 2 : 0);
}

StripPicture DuplexPicture(const FeatureRecord* record, const DocDMode& doc, LONG code) {
  LONG sheet = GetEffectiveOrientation(record, doc.nOrientation, &doc);
  if (IsDuplexBookletKind(doc.nDuplex) && record && record->BookletPrint) {
    const LONG n = doc.nNup;
    const BOOL keeps = doc.bNup && (n == NUP_2_IN_1 || n == NUP_6_IN_1 || n >= 6);
    // A booklet is drawn on the sheet turned the other way unless the N-up choice keeps it, so a
    // portrait sheet without N-up uses 449/450.
    if (!keeps) sheet = Opposite(sheet);
  }
  StripPicture p = sheet == SHEET_LANDSCAPE ? StripPicture{449, 450, 0} : StripPicture{451, 452, 0};
  if (code == DUPLEX_TWO_SIDED) p.cell = 1;
  else if (code == DUPLEX_BOOKLET) p.cell = IsBookletOptionUnmarked() ? 2 : 3;
  else if (code == DUPLEX_BOOKLET_NO_REDUCTION) p.cell = IsBookletNoReductionOptionUnmarked() ? 2 : 3;
  return p;
}

StripPicture BindingEdgePicture(const FeatureRecord* record, const DocDMode& doc, LONG code) {
  StripPicture p = doc.nDuplex == DUPLEX_ONE_SIDED ? StripPicture{6069, 6070, 0} : StripPicture{6071, 6072, 0};
  const LONG sheet = GetEffectiveOrientation(record, doc.nOrientation, &doc);
  // Must run before the tests below, since the resolved edge may itself be one of the codes they
  // handle. Without a record the code stays automatic, matches no table entry and keeps cell 0.
  if (code == BINDING_AUTO && record)
    code = GetAutoBindingEdge(record, GetEffectiveOutPaperCode(record, &doc), sheet, &doc);
  if (code == BINDING_LONG_EDGE || code == BINDING_SHORT_EDGE) {
    const LONG kind = GetEffectiveNupCode(&doc);
    const BOOL turned = kind == NUP_2_IN_1 || kind == NUP_6_IN_1;
    // Uses the document's orientation, not the effective sheet: portrait 2-in-1 and landscape
    // without N-up both give cell 4 for the long edge.
    const BOOL far = doc.nOrientation == SHEET_PORTRAIT ? turned : !turned;
    p.cell = code == BINDING_LONG_EDGE ? (far ? 4 : 0) : (far ? 6 : 2);
    return p;
  }
  for (const EdgeCell& e : kEdgeCells)
    if (e.code == code) p.cell = sheet == SHEET_PORTRAIT ? e.cell : e.landscapeCell;
  return p;
}

LONG CombinationSheetOrientation(const FeatureRecord* record, const DocDMode& doc) {
  const LONG sheet = GetEffectiveOrientation(record, doc.nOrientation, &doc);
  // Only the repeat-4 layout departs from the effective orientation; there the N-up kind decides
  // whether the sheet follows the document or turns against it.
  if (doc.nLayoutMode != LAYOUT_REPEAT_4_IN_1) return sheet;
  const LONG kind = doc.bNup ? GetEffectiveNupCode(&doc) : NUP_NONE;
  if (kind == NUP_2_IN_1 || kind == NUP_6_IN_1) return doc.nOrientation;
  if (kind >= 6) return sheet;
  return Opposite(doc.nOrientation);
}

StripPicture CombinationPicture(LONG code, LONG sheetOrientation, LONG layoutMode) {
  // Layout mode 7 swaps which orientation gets the alternate pair. Code 7 in portrait gives
  // 1145/1146, but 1143/1144 in mode 7.
  const BOOL alternate = sheetOrientation == SHEET_PORTRAIT ? layoutMode != 7 : layoutMode == 7;
  for (const CombinationPair& c : kCombinationPairs)
    if (c.code == code) {
      if (alternate && c.altImage) return {c.altImage, c.altMask, 0};
      return {c.image, c.mask, 0};
    }
  return {178, 180, 0};
}

void DrawLayoutComboItem(const DRAWITEMSTRUCT* item, const StripPicture& picture, BOOL restricted, LPCWSTR text) {
  // An owner-drawn combo box sends item -1 when it has no item to draw, so no picture or text may
  // be used here.
  if (static_cast<int>(item->itemID) < 0) {
    DrawItemFocusFrame(item, 0);
    return;
  }
  FillItemBackground(item, 0);
  if (restricted)
    DrawItemLargeBitmapAndText(item, picture.image, picture.mask, picture.cell, text, 779, 780);
  else
    DrawItemBitmap32AndText(item, picture.image, picture.mask, picture.cell, text);
  // Comes last so that the background fill and the picture do not cover the frame.
  if (item->itemState & ODS_FOCUS) DrawItemFocusFrame(item, 0);
}
