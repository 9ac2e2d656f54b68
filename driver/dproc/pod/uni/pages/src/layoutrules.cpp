/*
 * Decides what a layout page may offer and derives dependent values: which option rows appear, how
 * long chapter text may be, which message a bad page range gets, and whether print position is
 * unavailable. SetLayoutDerivedFields recomputes border and booklet fields in the DocDMode from
 * other settings there, so its results are stale once those change. NormalizeChapterText works
 * through page-range limits shared with the parser, and ChapterMessageForResult maps its result to
 * a message number.
 */
#include "layoutrules.h"

#include <cstring>

#include "bindingrules.h"
#include "dialogmodel.h"
#include "duplexrules.h"
#include "optiondisplay.h"
#include "outpaper.h"
#include "pagerange.h"
#include "smallutils.h"

namespace {

BOOL KeyIs(const OptionEntry& row, LPCSTR key) { return lstrcmpiA(row.key, key) == 0 ? TRUE : FALSE; }

// Zero counts as one digit, and a minus sign is not counted.
int Digits(LONG value) {
  int digits = 1;
  for (LONG v = value < 0 ? -value : value; v >= 10; v /= 10) ++digits;
  return digits;
}

BOOL IsPosterCode(LONG code) { return code >= NUP_POSTER_2X2 && code <= NUP_POSTER_4X4; }

}  // namespace

BOOL IsCombinationRowOffered(const OptionEntry& row, LONG sheetOrientation) {
  if (sheetOrientation == SHEET_PORTRAIT) return !KeyIs(row, "TwoRepeatR_L") && !KeyIs(row, "TwoRepeatR_R");
  return !KeyIs(row, "TwoRepeatR_U") && !KeyIs(row, "TwoRepeatR_D");
}

BOOL IsDuplexRowOffered(const OptionEntry& row, int osVersionClass) {
  return osVersionClass != 0 || !KeyIs(row, "Booklet");
}

// With the BindingEdge switch on, rows come from the display table for the sheet class; otherwise
// from the record's own list, where an empty first key means no rows. Callers must expect null.
const OptionEntry* GetBindingEdgeRows(const FeatureRecord* record, int sheetClass) {
  if (!record) return nullptr;
  if (record->BindingEdge) {
    if (sheetClass != 0 && sheetClass != 1) return nullptr;
    const OptionDisplayTable* table =
        FindOptionDisplayTable(sheetClass == 0 ? "BindingEdge_PRN_Portrait" : "BindingEdge_PRN_Landscape");
    return table && table->rows && OptionTableRowCount(*table) ? OptionTableRow(*table, 0) : nullptr;
  }
  return record->BindingEdge_MFPList && record->BindingEdge_MFPList->head.key[0] ? &record->BindingEdge_MFPList->head
                                                                                  : nullptr;
}

// With 30 ranges and last page 9999 this is 30 + 4 * 31 = 154 characters.
int GetChapterTextLimit(LONG maxRanges, LONG maxPage) {
  return static_cast<int>(maxRanges + Digits(maxPage) * (maxRanges + 1));
}

// Values outside 31 to 99 fall back to 30, so both 10 and 100 give 30.
LONG GetChapterRangeCount(LONG modelValue) { return modelValue >= 31 && modelValue <= 99 ? modelValue : 30; }

int NormalizeChapterText(LPWSTR text, int capacity, LONG maxPage, LONG maxRanges, LPWSTR* offending) {
  *offending = nullptr;
  if (!text || !text[0]) return kPageRangeBadArgument;
  SetPageRangeMaxPage(static_cast<uint32_t>(maxPage));
  SetPageRangeMaxCount(static_cast<uint32_t>(maxRanges));
  const int result = NormalizePageRangeText(text, capacity, 0, 32767, offending);
  // The limits outlive the call, so they go back to 9999 whatever the result, or the next range
  // parsed would inherit the chapter limits.
  SetPageRangeMaxPage(9999);
  SetPageRangeMaxCount(9999);
  return result;
}

int ChapterMessageForResult(int result) {
  switch (result) {
    case kPageRangeConflict: return 230;
    case kPageRangeAboveMax: return 235;
    case kPageRangeZero:
    case kPageRangeEmptyNumber:
    case kPageRangeBadCharacter:
    case kPageRangeEmptyItem:
    case kPageRangeDashInNumber: return 232;
    case kPageRangeTooManyPages: return 234;
    case kPageRangeOk: return 0;
    // A text the parser could not read otherwise names no pages either.
    default: return 232;
  }
}

void SetLayoutDerivedFields(DocDMode* doc, const FeatureRecord* record, int osVersionClass) {
  doc->bNupBorder = 0;
  doc->byNupPages = 1;
  doc->byBookletOrder = 1;
  doc->bPosterBorder = 0;
  if (doc->bNup && doc->nNup != NUP_NONE && !IsPosterCode(doc->nNup)) doc->bNupBorder = doc->bNupBorder_ui ? 1 : 0;
  if (osVersionClass > 0 && IsDuplexBookletKind(doc->nDuplex) && record && record->BookletPrint) {
    doc->byBookletOrder = doc->nBookletOrder;
    doc->byNupPages = 0;
    doc->bNupBorder = doc->bBookletBorder ? 1 : 0;
  } else {
    doc->byNupPages = 1;
    doc->byBookletOrder = 1;
  }
  // Runs last because a poster overrides the border set above: with a booklet border on and no
  // margin line, bNupBorder still ends at 0.
  if (doc->bNup && IsPosterCode(doc->nNup)) {
    doc->bPosterBorder = doc->nPosterMarginLine ? 1 : 0;
    doc->bNupBorder = doc->nPosterMarginLine ? 2 : 0;
  }
}

// Missing data or a failed size lookup answers FALSE, so the position counts as available when it
// cannot be measured.
BOOL IsPrintPositionUnavailableWith(const FeatureRecord* record, const DocDMode* doc) {
  if (!record || !doc || !record->PrintPosition || !record->PrintPositionDepend) return FALSE;
  LONG image[2] = {}, imageMargins[4] = {}, paper[2] = {}, margins[4] = {};
  if (!GetPaperSizeAndMarginsOf(record, doc, doc->nPaperSize, FALSE, image, imageMargins)) return FALSE;
  if (!GetPaperSizeAndMarginsOf(record, doc, GetEffectiveOutPaperCode(record, doc), TRUE, paper, margins)) return FALSE;
  const LONG printableWidth = paper[0] - margins[0] - margins[2];
  const LONG printableLength = paper[1] - margins[1] - margins[3];
  // Both sides must be strictly smaller: an image exactly as wide as the printable area leaves no
  // room to move and gives TRUE.
  return image[0] < printableWidth && image[1] < printableLength ? FALSE : TRUE;
}

BOOL IsPrintPositionUnavailable(const PageContext* context) {
  return IsPrintPositionUnavailableWith(DialogRecord(), GetDocDMode(context));
}
