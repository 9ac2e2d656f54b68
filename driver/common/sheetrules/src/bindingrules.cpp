/*
 * Works out which way the printed sheet lies and which edge is bound, from a document block and
 * the model's feature record. Booklet kind, N-in-1 code and layout first give the sheet's
 * orientation. An explicit nBinding then stands as it is, while an automatic one is settled from
 * booklet or adhesive printing, the paper's row and the feed direction. The long-edge and
 * short-edge tests build on both results, and the tray lookups at the end stand apart. Nothing is
 * cached, so a changed block gives new answers at once.
 */
#include "bindingrules.h"

#include <iterator>

#include "duplexrules.h"
#include "outpaper.h"

namespace {

bool IsBooklet(const DocDMode* doc) { return IsDuplexBookletKind(doc->nDuplex); }
bool IsPoster(LONG nup) { return nup >= 7 && nup <= 9; }
LONG RawNup(const DocDMode* doc) { return doc->bNup ? doc->nNup : 0; }
LONG Other(LONG orientation) { return orientation == SHEET_PORTRAIT ? SHEET_LANDSCAPE : SHEET_PORTRAIT; }
// Anything but portrait counts as landscape, so later comparisons meet just two values.
LONG Normal(LONG orientation) { return orientation == SHEET_PORTRAIT ? SHEET_PORTRAIT : SHEET_LANDSCAPE; }
bool TurnsSheet(LONG nup) { return nup == 1 || nup == 3; }  // 2 and 6 pages per sheet

// One row of the binding-edge rewrite of a sheet class: the value for the codes 0..7, and for
// 8 and above.
struct EdgeMap {
  BYTE edge[8];
  BYTE above;
};
// Codes 0 to 3 stay within 0 to 3 and codes 4 to 7 within 4 to 7, so a long edge stays a long
// edge, and the low bit is kept: on a portrait sheet 2 becomes 0 and 5 becomes 7.
constexpr EdgeMap kPortraitSheet = {{0, 1, 0, 1, 6, 7, 6, 7}, 0};
constexpr EdgeMap kLandscapeSheet = {{2, 3, 2, 3, 4, 5, 4, 5}, 2};

// Pages per sheet of the N-in-1 codes 1..5.
constexpr LONG kNupPages[] = {2, 4, 6, 9, 16};

}  // namespace

LONG GetEffectiveNupCode(const DocDMode* doc) {
  LONG n = RawNup(doc);
  return IsPoster(n) ? 0 : n;
}

LONG GetNupPagesPerSheet(LONG nupCode) {
  return nupCode >= 1 && nupCode <= LONG(std::size(kNupPages)) ? kNupPages[nupCode - 1] : 1;
}

LONG GetNupCodeForPages(LONG pagesPerSheet) {
  if (pagesPerSheet == 1) return 0;
  for (LONG code = 1; code <= LONG(std::size(kNupPages)); ++code)
    if (kNupPages[code - 1] == pagesPerSheet) return code;
  return -1;
}

LONG GetEffectiveOrientation(const FeatureRecord* record, LONG orientation, const DocDMode* doc) {
  LONG r = Other(orientation);
  // Tested before the N-in-1 code, because a booklet on such a model turns the sheet whatever that
  // code is.
  if (IsBooklet(doc) && record->BookletPrint) return r;
  LONG n = GetEffectiveNupCode(doc);
  // Posters are already 0 here, so this catches codes without a page count; their orientation
  // passes through as given, with no layout turn.
  if (n >= 6) return orientation;
  LONG result = TurnsSheet(n) ? r : Normal(orientation);
  // Needs the raw code, since GetEffectiveNupCode has already hidden the poster. Posters skip the
  // layout turn below.
  if (IsPoster(RawNup(doc))) return result;
  // Two turns cancel out: a portrait document with 2 pages per sheet becomes landscape above and
  // portrait again here.
  if (doc->bLayout && doc->nLayoutMode != LAYOUT_REPEAT_4_IN_1) return Other(result);
  return result;
}

// Follows GetEffectiveOrientation but leaves out the bLayout turn, so the two differ for blocks
// with a layout.
LONG GetSheetOrientationForNup(const FeatureRecord* record, LONG orientation, const DocDMode* doc) {
  LONG r = Other(orientation);
  if (IsBooklet(doc) && record->BookletPrint) return r;
  LONG n = GetEffectiveNupCode(doc);
  if (TurnsSheet(n)) return r;
  if (n >= 6) return orientation;
  return Normal(orientation);
}

LONG GetSheetOrientationClass(const DocDMode* doc) {
  LONG n = GetEffectiveNupCode(doc);
  if (n >= 6) return -1;
  bool portrait = doc->nOrientation == SHEET_PORTRAIT;
  // A landscape document with 6 pages per sheet compares false with true and gives 0, a portrait
  // sheet.
  return (portrait != TurnsSheet(n)) ? 0 : 1;
}

BOOL ConvertBindingEdgeForSheet(const FeatureRecord* record, DocDMode* doc) {
  LONG old = doc->nBinding;
  LONG now = old;
  if (record->BindingEdge) {
    LONG cls = GetSheetOrientationClass(doc);
    // Without a fixed sheet class there is no row to choose, so the edge stays.
    if (cls < 0) return FALSE;
    const EdgeMap& map = cls == 1 ? kLandscapeSheet : kPortraitSheet;
    now = old < 8 ? map.edge[old] : map.above;
  } else if (old < BINDING_AUTO || old > BINDING_TOP) {
    // A model without four-edge binding has no use for the other edge codes, so they fall back to
    // automatic.
    now = BINDING_AUTO;
  }
  if (now == old) return FALSE;
  doc->nBinding = static_cast<uint8_t>(now);
  return TRUE;
}

LONG GetFeedBindingEdge(const FeatureRecord* record, LONG feedFlag, LONG sheetOrientation,
                        const DocDMode* doc) {
  if (!record->FeedDirection || feedFlag) {
    // Without the flag a portrait sheet binds at the left and a landscape one at the top; the flag
    // swaps the two.
    bool top = (feedFlag && sheetOrientation == SHEET_PORTRAIT) || (!feedFlag && sheetOrientation != SHEET_PORTRAIT);
    return top ? BINDING_TOP : BINDING_LEFT;
  }
  // The profile's feed direction counts only while the output paper comes from a profile that is
  // really set.
  LONG direction = (doc->nOutPaperSize == OUT_PAPER_PROFILE && doc->InTrayPPFValue.nPPFIndex != PPF_INDEX_NONE)
                       ? doc->InTrayPPFValue.nPPFFeedDirection
                       : doc->nFeedDirection;
  bool longFeed = direction == 0 || direction == 2;
  bool shortFeed = direction == 1;
  if (sheetOrientation == SHEET_PORTRAIT) return longFeed ? BINDING_LEFT : shortFeed ? BINDING_TOP : 0;
  if (sheetOrientation == SHEET_LANDSCAPE) return longFeed ? BINDING_TOP : shortFeed ? BINDING_LEFT : 0;
  return 0;
}

LONG GetAutoBindingEdge(const FeatureRecord* record, LONG paperCode, LONG sheetOrientation,
                        const DocDMode* doc) {
  // Forms and custom papers have no row of their own here and share the user-defined paper's.
  if (IsCustomPaperCode(paperCode)) paperCode = PAPER_USER;
  if ((IsBooklet(doc) && !record->BookletPrint) || (doc->bMusenToji && record->AdhesiveBind))
    return sheetOrientation == SHEET_PORTRAIT ? BINDING_LEFT : BINDING_TOP;
  const PaperSizeRow* row = FindPaperSizeEntry(record, static_cast<SHORT>(paperCode));
  // A null record finds no row either, so it ends here and GetFeedBindingEdge is not reached with
  // it.
  if (!row) return BINDING_LEFT;
  // The row's feed flag is the first of its three extra values.
  return GetFeedBindingEdge(record, row->extra[0], sheetOrientation, doc);
}

LONG GetEffectiveBindingEdge(const FeatureRecord* record, LONG orientation, const DocDMode* doc) {
  if (doc->nBinding != BINDING_AUTO) return doc->nBinding;
  LONG sheet = GetEffectiveOrientation(record, orientation, doc);
  return GetAutoBindingEdge(record, GetEffectiveOutPaperCode(record, doc), sheet, doc);
}

BOOL IsLongEdgeBinding(const FeatureRecord* record, LONG orientation, const DocDMode* doc) {
  LONG sheet = GetEffectiveOrientation(record, orientation, doc);
  LONG edge = GetEffectiveBindingEdge(record, orientation, doc);
  // The 0 that GetFeedBindingEdge gives for an unknown feed direction also counts as a long edge.
  if ((edge >= 0 && edge <= 3) || edge == BINDING_LONG_EDGE || edge == 12) return TRUE;
  if (edge == BINDING_LEFT || edge == BINDING_RIGHT) return sheet == SHEET_PORTRAIT;
  if (edge == BINDING_TOP) return sheet != SHEET_PORTRAIT;
  return FALSE;
}

BOOL IsDuplexLongEdgeBinding(const FeatureRecord* record, LONG orientation, const DocDMode* doc) {
  return doc->nDuplex == DUPLEX_TWO_SIDED && IsLongEdgeBinding(record, orientation, doc);
}
BOOL IsDuplexShortEdgeBinding(const FeatureRecord* record, LONG orientation, const DocDMode* doc) {
  return doc->nDuplex == DUPLEX_TWO_SIDED && !IsLongEdgeBinding(record, orientation, doc);
}
BOOL IsBookletLongEdgeBinding(const FeatureRecord* record, LONG orientation, const DocDMode* doc) {
  return IsBooklet(doc) && IsLongEdgeBinding(record, orientation, doc);
}
BOOL IsBookletShortEdgeBinding(const FeatureRecord* record, LONG orientation, const DocDMode* doc) {
  return IsBooklet(doc) && !IsLongEdgeBinding(record, orientation, doc);
}

LONG GetTrayMediaType(const FeatureRecord* record, LONG trayCode, const DocDMode* doc) {
  if (trayCode == TRAY_OF_DOCUMENT) trayCode = doc->nDefaultSource;
  if (trayCode == TRAY_AUTO) return record->MediaTypeDetail ? doc->PTInfoAuto.nPaperType2 : doc->nMediaType;
  for (const PTInfo& tray : doc->PTInfoEach) {
    if (tray.nValue == trayCode) return tray.nPaperType2;
  }
  return 0;
}

LONG GetTrayIndex(const FeatureRecord*, LONG trayCode, const DocDMode* doc) {
  if (trayCode == TRAY_OF_DOCUMENT) trayCode = doc->nDefaultSource;
  // The automatic tray has no entry in PTInfoEach; 10 is one past the last index, so check for it
  // before indexing.
  if (trayCode == TRAY_AUTO) return TRAY_INDEX_NONE;
  for (LONG i = 0; i < 10; ++i) {
    if (doc->PTInfoEach[i].nValue == trayCode) return i;
  }
  return TRAY_INDEX_NONE;
}
