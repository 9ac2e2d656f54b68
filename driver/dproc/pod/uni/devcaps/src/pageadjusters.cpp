/*
 * Applies the block converters and resets to the settings of a property page and measures papers
 * for it. The page functions fetch the document block and the feature record through the context
 * and answer FALSE when what they need is missing. Adjusting a block that does not belong to the
 * page borrows the page's own block as working space and restores it afterwards. Paper dimensions
 * are answered in 0.001 mm from the sheet's paper lists, the user-defined size in the block or the
 * model's table, depending on the code.
 */
#include "pageadjusters.h"

#include <cstring>

#include "adjusters.h"
#include "attach.h"
#include "layoutresets.h"
#include "neighbours.h"
#include "outpaper.h"
#include "publicmerge.h"
#include "sheetpaperlist.h"

namespace {

// The document record the poster and booklet resets work on (a printer sheet's companion).
SheetDataDocument* SheetOf(const PageContext* context) { return GetSheetDocumentRecord(context); }

// A null list answers null, as does a code that is not in the list; the first entry with the code
// wins.
const SheetPaperEntry* FindSheetEntry(const SheetPaperList* list, LONG count, LONG code) {
  for (LONG i = 0; list && i < count; ++i) {
    if (list->entries[i].code == code) return &list->entries[i];
  }
  return nullptr;
}

}  // namespace

BOOL ConvertPageNupLayout(const PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  return doc ? ConvertNupLayoutForSheet(doc) : FALSE;
}
BOOL ConvertPageStaplePosition(const PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const FeatureRecord* record = GetFeatureRecord();
  return doc && record ? ConvertStaplePositionForSheet(record, doc) : FALSE;
}
BOOL ConvertPageBookletOrder(const PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  return doc ? ConvertBookletOrderForSheet(doc) : FALSE;
}
BOOL ConvertPageLayoutMode(const PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const FeatureRecord* record = GetFeatureRecord();
  return doc && record ? ConvertLayoutModeForSheet(record, doc) : FALSE;
}
// Nothing is converted when the record has no BindingEdge.
BOOL ConvertPageBindingEdge(const PageContext* context) {
  DocDMode* doc = GetDocDMode(context);
  const FeatureRecord* record = GetFeatureRecord();
  return doc && record && record->BindingEdge ? ConvertBindingEdgeForDMode(record, doc) : FALSE;
}
// The poster and booklet resets work on the sheet's document record and not on a bare block, which
// is why they take the context's sheet here.
BOOL ResetPagePosterIfUnavailable(const PageContext* context) {
  SheetDataDocument* sheet = SheetOf(context);
  return sheet && ResetPosterIfUnavailable(sheet, GetFeatureRecord()) != 0;
}
BOOL ResetPageBookletIfUnavailable(const PageContext* context) {
  SheetDataDocument* sheet = SheetOf(context);
  return sheet && ResetBookletIfUnavailable(sheet, GetFeatureRecord()) != 0;
}

BOOL AdjustDModeForSheet(const PageContext* context, DocDMode* block) {
  return AdjustDModeForSheetWith(GetFeatureRecord(), context, block);
}

// The resets reach their settings through the sheet, so the given block is copied into the page's
// own block, adjusted there and copied back. Any exit added after the first copy must still
// restore the page's block and free the saved one, or the page keeps foreign settings.
BOOL AdjustDModeForSheetWith(const FeatureRecord* record, const PageContext* context, DocDMode* block) {
  DocDMode* own = GetDocDMode(context);
  if (!record || !own || !block) return FALSE;
  // The copy is allocated before anything is overwritten, so running out of memory leaves both
  // blocks as they were.
  DocDMode* saved = static_cast<DocDMode*>(LocalAlloc(LPTR, sizeof(DocDMode)));
  if (!saved) return FALSE;
  std::memcpy(saved, own, sizeof(DocDMode));
  std::memcpy(own, block, sizeof(DocDMode));
  BOOL changed = FALSE;
  if (SheetDataDocument* sheet = SheetOf(context)) {
    changed |= ResetPosterIfUnavailable(sheet, record) != 0;
    changed |= ResetBookletIfUnavailable(sheet, record) != 0;
  }
  // The binding edge comes before the staple position, because the staple replacement is looked up
  // by the effective edge. The |= operator does not short-circuit, so each converter runs whatever
  // the earlier ones answered.
  changed |= ConvertBindingEdgeForDMode(record, own);
  changed |= ConvertNupLayoutForSheet(own);
  changed |= ConvertStaplePositionForSheet(record, own);
  changed |= ConvertBookletOrderForSheet(own);
  changed |= ConvertLayoutModeForSheet(record, own);
  WCHAR name[260] = {};
  HANDLE printer = GetSheetPrinterHandle(context);
  // If the printer's name cannot be obtained, the defaults are applied with a null name; without a
  // valid handle they are skipped. This step does not count towards the returned change flag.
  if (printer != INVALID_HANDLE_VALUE && &GetPrinterNameOfHandle && GetPrinterNameOfHandle(printer, name, 260))
    ApplyMonoDriverDefaults(own, printer, name);
  else if (printer != INVALID_HANDLE_VALUE)
    ApplyMonoDriverDefaults(own, printer, nullptr);
  std::memcpy(block, own, sizeof(DocDMode));
  std::memcpy(own, saved, sizeof(DocDMode));
  LocalFree(saved);
  return changed;
}

BOOL GetPaperDimensions(const PageContext* context, LPVOID, const DocDMode* doc, LONG code, BOOL outputSide,
                        LONG* width, LONG* length) {
  return GetPaperDimensionsWith(GetFeatureRecord(), context, doc, code, outputSide, width, length);
}

// On FALSE the width and length are not written, so callers must test the result before using
// them.
BOOL GetPaperDimensionsWith(const FeatureRecord* record, const PageContext* context, const DocDMode* doc, LONG code,
                            BOOL outputSide, LONG* width, LONG* length) {
  if (IsCustomPaperCode(code)) {
    // The input and output sides have separate lists, and an entry is looked for just in its own
    // side's. Entries without a 0.001 mm size use the 0.1 mm size times 100.
    const SheetPaperEntry* e =
        outputSide ? FindSheetEntry(GetSheetOutPaperSizeList(context), GetSheetOutPaperSizeCount(context), code)
                   : FindSheetEntry(GetSheetPaperSizeList(context), GetSheetPaperSizeCount(context), code);
    if (!e) return FALSE;
    *width = e->widthMicro ? e->widthMicro : e->width * 100;
    *length = e->lengthMicro ? e->lengthMicro : e->length * 100;
    return TRUE;
  }
  if (code == PAPER_USER) {
    if (!doc) return FALSE;
    // The inch size is in 0.001 inch and the metric one in 0.1 mm. 8267 converts to 209982, which
    // rounds to 2100; if the metric field holds 2100, the answer is the exact 209982, but if it
    // holds 2000, the answer is 200000. Width and length are decided separately, and an inch value
    // of 0 gives way to any metric size.
    LONG inchW = outputSide ? doc->sizOutUserDefPaperIN_cx : doc->sizInUserDefPaperIN_cx;
    LONG inchL = outputSide ? doc->sizOutUserDefPaperIN_cy : doc->sizInUserDefPaperIN_cy;
    LONG mmW = outputSide ? doc->sizOutUserDefPaperMM_cx : doc->sizInUserDefPaperMM_cx;
    LONG mmL = outputSide ? doc->sizOutUserDefPaperMM_cy : doc->sizInUserDefPaperMM_cy;
    // The size typed in inches is kept exactly unless the millimetre size was changed since.
    LONG w = (inchW * 254 + 5) / 10, l = (inchL * 254 + 5) / 10;
    *width = (w + 50) / 100 != mmW ? mmW * 100 : w;
    *length = (l + 50) / 100 != mmL ? mmL * 100 : l;
    return TRUE;
  }
  // The model's table holds 0.1 mm, so its sizes are scaled by 100 like the others.
  const PaperSizeRow* row = FindPaperSizeEntry(record, code);
  if (!row) return FALSE;
  *width = row->width * 100;
  *length = row->length * 100;
  return TRUE;
}
