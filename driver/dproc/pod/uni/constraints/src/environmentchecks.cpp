/*
 * Answers questions about the current document settings: paper sizes and printable areas,
 * finishing attributes, and clashes between per-page entries and their tab paper. Most functions
 * read the walk sheet's document, the feature record and the shared PerPageState(), and hand
 * results back through pointers that are tested before use. The size queries build on each other:
 * sheet size, output size, printable or image size, then the comparisons behind the full-bleed
 * checks. CollectEnvironmentForcedChanges needs a current run and only records rows in the
 * caller's list; ApplyForcedChanges writes them later.
 */
#include "environmentchecks.h"

#include <cstring>

#include "custompaperlimits.h"
#include "outpaper.h"
#include "qxvlibws_ids.h"
#include "walkitems.h"
#include "walkrun.h"
#include "winuser.h"

namespace {

// An option row of a finishing list whose value (8-bit) is the code.
const OptionRowS288* FinishingRow(const OptionRowS288* list, LONG code) {
  // The list ends at the first row with an empty key, and a null list simply finds nothing. Only
  // the low bytes are compared, so code 257 (0x101) matches a row whose value is 1.
  for (const OptionRowS288* r = list; r && r->head.key[0]; ++r)
    if (static_cast<BYTE>(r->head.value) == static_cast<BYTE>(code)) return r;
  return nullptr;
}

// Each edge owns four consecutive values of finishingPositions, and the first of the four is
// returned. Edge 16 reads index (16 - 15) * 4 = 4. An edge outside 15 to 17 or an unlisted code
// gives 0.
LONG FinishingAttribute(const OptionRowS288* list, LONG code, LONG edge) {
  if (edge < 15 || edge > 17) return 0;
  const OptionRowS288* r = FinishingRow(list, code);
  return r ? r->finishingPositions[(edge - 15) * 4] : 0;
}

// Slot n (1-4) of a downloaded screen is not available.
bool ScreenSlotGone(WalkSheet& sheet, LONG selection, LONG which) {
  // A selection outside 1 to 4 is no downloaded slot, so the sheet is not asked about it and it
  // never counts as gone.
  return selection >= 1 && selection <= 4 && sheet.ScreenSlotState(selection, which) == -2;
}

}  // namespace

// A record with BindingEdge set answers FALSE for every control; without it, or without a record,
// the listed controls qualify. LOWORD drops a notification code that may sit in the upper half of
// the value.
BOOL IsBindingConditionalControl(const FeatureRecord* record, UINT control) {
  if (record && record->BindingEdge) return FALSE;
  switch (LOWORD(control)) {
    case IDC_PaperSize:
    case IDC_Portrait:
    case IDC_Landscape:
    case IDC_Nup_op:
    case IDC_Combination_op:
    case IDC_OutPaperSize:
    case IDC_BindingEdge:
    case IDC_Combination:
    case IDC_Nup:
      return TRUE;
    default:
      return FALSE;
  }
}

// Two custom sizes can apply. The 0x1000 bit in nPaperSize selects the server paper's dimensions,
// while PAPER_USER selects the user-defined ones. If the bit is set but the size is not large, the
// second test still runs.
BOOL IsLargeCustomPaperSelected(const FeatureRecord* record, const DocDMode& doc) {
  if (!record) return FALSE;
  if ((doc.nPaperSize & 0x1000) &&
      ClassifyCustomPaperSize(record, doc.sizServerPaper_cx, doc.sizServerPaper_cy) == CUSTOM_PAPER_LARGE)
    return TRUE;
  return doc.nPaperSize == PAPER_USER &&
         ClassifyCustomPaperSize(record, doc.sizInUserDefPaperMM_cx, doc.sizInUserDefPaperMM_cy) == CUSTOM_PAPER_LARGE;
}

// Returns the raw first value of the edge's group, where callers treat nonzero as a restriction. A
// null record, an unlisted code and an edge outside 15 to 17 all give 0.
LONG GetStapleOptionAttribute(const FeatureRecord* record, LONG code, LONG edge) {
  return record ? FinishingAttribute(record->StapleList, code, edge) : 0;
}

LONG GetPunchOptionAttribute(const FeatureRecord* record, LONG code, LONG edge) {
  return record ? FinishingAttribute(record->HolePunchList, code, edge) : 0;
}

// Translates a per-page staple code into the position number used by the staple list, for example
// 261 into 3. Codes 259 and 260 are not in the table: they return FALSE and leave *position
// untouched.
BOOL MapPerPageStaplePosition(LONG code, LONG* position) {
  static constexpr LONG kCodes[][2] = {{257, 1}, {258, 2}, {261, 3}, {262, 4}, {263, 5}, {264, 6}, {265, 7}, {266, 8}};
  for (const auto& row : kCodes) {
    if (row[0] == code) {
      if (position) *position = row[1];
      return TRUE;
    }
  }
  return FALSE;
}

// The document-wide punch setting decides first. Per-page entries are searched only when it is
// off, per-page settings are in use and the record has both the per-page feature and its punch
// column.
BOOL IsPunchUsedAnywhere(WalkSheet& sheet, const FeatureRecord* record) {
  DocDMode* doc = sheet.Doc();
  if (!doc) return FALSE;
  if (doc->bPunch) return TRUE;
  // Per-page entries punch only where the per-page lists carry a hole-punch column.
  if (!record || !record->PerPageSetting || !record->PPS_HolePunch || !doc->CoverMFP_bUsePerPageSet) return FALSE;
  // A missing list is caught by the loop condition and counts as no punch.
  PerPageEntryList* list = sheet.PerPageList(doc->CoverMFP_nPerPageList);
  for (uint32_t i = 0; list && i < list->nCount; ++i)
    if (list->pEntries[i].nHolePunch == 1) return TRUE;
  return FALSE;
}

// A user-defined size is copied straight from the document, and the struct is reset beforehand so
// that margins from an earlier use cannot survive. Other codes are looked up in the "PaperSize"
// list, whose result is passed on.
BOOL GetSheetPaperSize(WalkSheet& sheet, SheetPaperSize* size) {
  DocDMode* doc = sheet.Doc();
  if (!doc || !size) return FALSE;
  if (doc->nPaperSize == PAPER_USER) {
    *size = SheetPaperSize{};
    size->width = doc->sizInUserDefPaperMM_cx;
    size->length = doc->sizInUserDefPaperMM_cy;
    return TRUE;
  }
  return sheet.FindSheetPaper(u"PaperSize", doc->nPaperSize, size);
}

// Resolves the output code in order: a profile with its own size, then "same as the document" or a
// profile without a size, then the double size, a user-defined size and finally the list. The
// order matters because a profile lacking dimensions has to fall back to the sheet's paper before
// the list is searched.
BOOL GetOutputPaperSize(WalkSheet& sheet, SheetPaperSize* size) {
  DocDMode* doc = sheet.Doc();
  if (!doc || !size) return FALSE;
  LONG code = doc->nOutPaperSize;
  // Both dimensions must be positive before the profile's size is used.
  if (code == OUT_PAPER_PROFILE && doc->InTrayPPFValue.szPPFPaperSize_cx > 0 &&
      doc->InTrayPPFValue.szPPFPaperSize_cy > 0) {
    *size = SheetPaperSize{};
    // Profile sizes are stored at a hundred times the scale used here, so 21000 becomes 210.
    // Integer division drops the remainder: 21590 becomes 215.
    size->width = doc->InTrayPPFValue.szPPFPaperSize_cx / 100;
    size->length = doc->InTrayPPFValue.szPPFPaperSize_cy / 100;
    return TRUE;
  }
  if (code == OUT_PAPER_USE_PAPER_SIZE || code == OUT_PAPER_PROFILE) return GetSheetPaperSize(sheet, size);
  // The double size is not resolved to dimensions here, so callers that compare areas get FALSE
  // and report no conflict.
  if (code == OUT_PAPER_DOUBLE) return FALSE;
  if (code == PAPER_USER) {
    *size = SheetPaperSize{};
    size->width = doc->sizOutUserDefPaperMM_cx;
    size->length = doc->sizOutUserDefPaperMM_cy;
    return TRUE;
  }
  return sheet.FindSheetPaper(u"OutPaperSize", code, size);
}

namespace {
// Fills in only the four margins; width and length stay as they are. Without a record the existing
// margins remain.
void WithCustomMargins(const FeatureRecord* record, SheetPaperSize* size) {
  if (!record) return;
  size->marginLeft = record->UserPaperMarginLeft;
  size->marginTop = record->UserPaperMarginTop;
  size->marginRight = record->UserPaperMarginRight;
  size->marginBottom = record->UserPaperMarginBottom;
}
// Takes the margins off both sides: 210 x 297 with margins of 5 all round leaves 200 x 287.
SIZE PrintableOf(const SheetPaperSize& s) {
  return SIZE{s.width - s.marginLeft - s.marginRight, s.length - s.marginTop - s.marginBottom};
}
}  // namespace

// With printable set, the result is a single page less its margins, and the function returns
// before any doubling. Otherwise it is the full image without margins: 210 x 297 becomes 420 x 297
// under bLayout, or 210 x 594 as a booklet. If both settings are on, bLayout wins.
BOOL GetDocumentImageSize(WalkSheet& sheet, const FeatureRecord* record, BOOL printable, SIZE* size) {
  DocDMode* doc = sheet.Doc();
  SheetPaperSize paper;
  if (!doc || !size || !GetSheetPaperSize(sheet, &paper)) return FALSE;
  if (printable) {
    // GetSheetPaperSize leaves a custom size with default margins, so the record's margins have to
    // be added before PrintableOf subtracts them.
    if (doc->nPaperSize == PAPER_USER) WithCustomMargins(record, &paper);
    *size = PrintableOf(paper);
    return TRUE;
  }
  *size = SIZE{paper.width, paper.length};
  // Two pages side by side: N-up combination doubles the width, duplex booklet the length.
  if (doc->bLayout) size->cx *= 2;
  else if (doc->nDuplex == DUPLEX_BOOKLET || doc->nDuplex == DUPLEX_BOOKLET_NO_REDUCTION) size->cy *= 2;
  return TRUE;
}

// Works on the paper from GetOutputPaperSize. The record's custom margins replace the paper's own
// for a user-defined output size, for a profile that brings a width, and for output that follows a
// user-defined document size. Other papers keep the margins delivered by the lookup.
BOOL GetOutputPrintableSize(WalkSheet& sheet, const FeatureRecord* record, SIZE* size) {
  DocDMode* doc = sheet.Doc();
  SheetPaperSize paper;
  if (!doc || !size || !GetOutputPaperSize(sheet, &paper)) return FALSE;
  LONG code = doc->nOutPaperSize;
  bool sizedProfile = code == OUT_PAPER_PROFILE && doc->InTrayPPFValue.szPPFPaperSize_cx > 0;
  if (code == PAPER_USER || sizedProfile) WithCustomMargins(record, &paper);
  else if ((code == OUT_PAPER_USE_PAPER_SIZE || code == OUT_PAPER_PROFILE) && doc->nPaperSize == PAPER_USER)
    WithCustomMargins(record, &paper);
  *size = PrintableOf(paper);
  return TRUE;
}

// Compares the output's printable area with the whole document image, margins included. An output
// area of 200 x 287 is too small for a 210 x 297 image, and falling short in one direction is
// enough. Equal sizes fit, and a size that cannot be resolved counts as no conflict.
BOOL IsOutputAreaSmaller(WalkSheet& sheet, const FeatureRecord* record) {
  SIZE output, image;
  if (!GetOutputPrintableSize(sheet, record, &output) || !GetDocumentImageSize(sheet, record, FALSE, &image))
    return FALSE;
  return output.cx < image.cx || output.cy < image.cy;
}

// Tests the areas whether or not full bleed is switched on; IsFullBleedAreaTooSmall adds that
// condition.
BOOL IsPrintableAreaTooSmall(WalkSheet& sheet, const FeatureRecord* record) {
  return record && record->FullBleedDepend && IsOutputAreaSmaller(sheet, record);
}

BOOL IsFullBleedDependActive(WalkSheet& sheet, const FeatureRecord* record) {
  DocDMode* doc = sheet.Doc();
  return record && record->FullBleedDepend && doc && doc->nFullBleed != 0;
}

BOOL IsFullBleedAreaTooSmall(WalkSheet& sheet, const FeatureRecord* record) {
  return IsFullBleedDependActive(sheet, record) && IsOutputAreaSmaller(sheet, record);
}

// TRUE while full bleed is on and the scale is anything but automatic at 100, the same state for
// which CollectHardCodedConflicts adds message 177.
BOOL IsFullBleedAllowed(WalkSheet& sheet, const FeatureRecord* record) {
  DocDMode* doc = sheet.Doc();
  // IsFullBleedDependActive must stay first in this expression: it returns FALSE for a null
  // document, which keeps the dereferences behind it from running.
  return IsFullBleedDependActive(sheet, record) && !(doc->bScaleAuto && doc->nScale == 100);
}

// Applies to listed papers as well as custom ones. It returns FALSE only when the document is
// strictly smaller in both directions, so 210 x 297 on an output of 210 x 297 gives TRUE.
BOOL IsCustomPaperLargerThanOutput(WalkSheet& sheet, const FeatureRecord* record) {
  if (!record || !record->PrintPosition || !record->PrintPositionDepend) return FALSE;
  SheetPaperSize document, output;
  if (!GetSheetPaperSize(sheet, &document) || !GetOutputPaperSize(sheet, &output)) return FALSE;
  return !(document.width < output.width && document.length < output.length);
}

// TRUE means the code is refused for the edited entry. This applies only while the dialog state is
// on column kind 11 with an entry selected.
BOOL CheckPerPageEntryCode(const FeatureRecord* record, LONG code, LONG entryType, LONG* message) {
  const PerPageDialogState& state = PerPageState();
  if (!record || !record->PerPageSetting || state.columnKind != 11 || state.entryIndex < 0) return FALSE;
  // Only an element printed on a tab paper is held to that paper's output code; any other
  // element may take any output paper of the list (the custom size among them).
  if (!state.editedEntry.bEntrySet) return FALSE;
  // Entry type 9 goes with code 2500 and type 1 with code 2499, the same pairing as in
  // TabGroupOutputPaper.
  if ((code == 2500 && entryType == 9) || (code == 2499 && entryType == 1)) return FALSE;
  // One of the two tab codes on the wrong type gives message 161, for example 2500 with type 1.
  // Any other code gives 157.
  if (message) *message = (code == 2500 || code == 2499) ? 161 : 157;
  return TRUE;
}

// TRUE reports a conflict and fills in the message and the replacement value. Kind 3 depends on
// the staple position and the binding edge, kind 10 conflicts whenever per-page settings are in
// use, and other kinds never do.
BOOL CheckPerPageStaple(WalkSheet& sheet, const FeatureRecord* record, LONG kind, const PerPageEntry& entry,
                        LONG* message, LONG* value) {
  DocDMode* doc = sheet.Doc();
  if (!doc || !doc->CoverMFP_bUsePerPageSet) return FALSE;
  if (kind == 3) {
    LONG position = 0;
    if (!MapPerPageStaplePosition(entry.nStaple, &position)) return FALSE;
    // A staple code of 258 becomes position 2, which is then checked for the effective binding
    // edge; an attribute of 0 means there is nothing to report.
    if (!GetStapleOptionAttribute(record, position, sheet.EffectiveBindingEdge())) return FALSE;
    if (message) *message = 148;
    if (value) *value = 255;
    return TRUE;
  }
  if (kind == 10) {
    if (message) *message = 643;
    if (value) *value = 0;
    return TRUE;
  }
  return FALSE;
}

BOOL FindSheetPaperEntry(WalkSheet& sheet, LPCWSTR feature, LONG code, SheetPaperSize* entry) {
  return sheet.FindSheetPaper(feature, code, entry);
}

// Uses the same type and code pairing as CheckPerPageEntryCode, but takes the code from the dialog
// state's selectedCode. It needs column kind 6 and a current list of at least 1.
BOOL IsPerPageKind6CodeBad(const FeatureRecord* record, const PerPageEntry& entry) {
  const PerPageDialogState& state = PerPageState();
  if (!record || !record->PerPageSetting || state.columnKind != 6 || state.currentList < 1) return FALSE;
  if (entry.nPrintType == 9 && state.selectedCode == 2500) return FALSE;
  if (entry.nPrintType == 1 && state.selectedCode == 2499) return FALSE;
  return TRUE;
}

BOOL IsPerPageKind14Free(const FeatureRecord* record) {
  const PerPageDialogState& state = PerPageState();
  return record && record->PerPageSetting && state.columnKind == 14 && state.selectedCode == 0;
}

// Paper sources 1001 and 1002 lock the column even when the selected code is 0.
BOOL IsPerPageKind12Locked(const FeatureRecord* record) {
  const PerPageDialogState& state = PerPageState();
  if (!record || !record->PerPageSetting || record->EntryPaperType != 2 || state.columnKind != 12) return FALSE;
  const LONG source = state.editedEntry.nPaperSource;
  return state.selectedCode != 0 || source == 1001 || source == 1002;
}

BOOL IsPerPageKind2or6Mismatch(WalkSheet& sheet) {
  const PerPageDialogState& state = PerPageState();
  if (state.columnKind != 2 && state.columnKind != 6) return FALSE;
  const PerPageEntry& edited = state.editedEntry;
  PerPageEntryList* list = sheet.PerPageList(state.currentList);
  if (!list || edited.bEntrySet == 0) return FALSE;
  for (DWORD i = 0; i < list->nCount; ++i) {
    const PerPageEntry& e = list->pEntries[i];
    // The edited row is skipped by index because the dialog state holds its newer copy, and the
    // old tray stored in the list must not count as a mismatch. One differing entry of the same
    // group settles the answer.
    if (static_cast<LONG>(i) != state.entryIndex && e.bEntrySet == edited.bEntrySet &&
        e.nPaperSource != edited.nPaperSource)
      return TRUE;
  }
  return FALSE;
}

// Group 1 uses row 0 of byTabSetting and group 2 uses row 1. The paper code is the first four
// bytes of that row, copied with memcpy because the bytes need not be aligned for an int32_t.
LONG TabGroupPaper(const PerPageEntryList& list, LONG group) {
  if (group != 1 && group != 2) return 0;
  int32_t paper = 0;
  memcpy(&paper, list.byTabSetting[group - 1], sizeof paper);
  return paper;
}

LONG TabGroupOutputPaper(LONG tabPaper) {
  if (tabPaper == 9) return 2500;
  if (tabPaper == 1) return 2499;
  return 0;
}

// The group numbers 1 and 2 double as bits, so a conflict in both groups gives 3. Entries outside
// the two groups are skipped, and tab papers other than 9 and 1 never conflict.
LONG GetPerPageEntryConflictMask(WalkSheet& sheet, const FeatureRecord* record) {
  if (!record || !record->PerPageSetting) return 0;
  PerPageEntryList* list = sheet.PerPageList(PerPageState().currentList);
  LONG mask = 0;
  for (DWORD i = 0; list && i < list->nCount; ++i) {
    const PerPageEntry& e = list->pEntries[i];
    if (e.bEntrySet != 1 && e.bEntrySet != 2) continue;
    const LONG tabPaper = TabGroupPaper(*list, e.bEntrySet);
    const bool conflicts = (tabPaper == 9 && e.nTabOutPaperSize != 2500) || (tabPaper == 1 && e.nTabOutPaperSize != 2499);
    if (conflicts) mask |= e.bEntrySet;
  }
  return mask;
}

namespace {
// Shared by all dialogs and null until SetPerPageRowRefresher installs a callback.
PerPageRowRefresher g_rowRefresher = nullptr;
}  // namespace

void SetPerPageRowRefresher(PerPageRowRefresher refresher) { g_rowRefresher = refresher; }
// Does nothing without a callback, a dialog or the list control in that dialog, so
// ApplyForcedChanges can call it for each changed row without testing first.
void RefreshPerPageListRow(HWND dialog, LONG row) {
  if (g_rowRefresher && dialog && GetDlgItem(dialog, IDC_PerPageSettingList)) g_rowRefresher(dialog, row);
}

// Returns TRUE once at least one row has been added; AddForItem gives FALSE when a control has no
// bound item. The rows are later applied in the order in which they are added here.
BOOL CollectEnvironmentForcedChanges(HWND dialog, UINT changedControl, ForcedChangeList* list) {
  (void)dialog;
  const WalkRun& run = CurrentRun();
  if (!list || !run.sheet || !run.items) return FALSE;
  const FeatureRecord* record = run.record;
  DocDMode* doc = run.sheet->Doc();
  DevOption* dev = run.sheet->Dev();
  if (!record) return FALSE;
  BOOL added = FALSE;
  // 1. A standalone context spooling through the metafile path prints no per-page settings.
  if (run.env.standalone && record->EMFSpool && dev && dev->nEMFSpool != 0)
    added |= list->AddForItem(*run.items, 1159, 0);
  // 2. Downloaded screens that the device no longer has fall back to the first screen.
  if (record->Dlg_ColorAdjust && record->Dlg_ColorAdjust_Type == 3 && doc) {
    // In state 1 each selected slot is checked by itself, with 0 asking for the image screen and 1
    // for the text and graphics screen. In any other state every nonzero selection is reset.
    if (run.sheet->DownloadedScreenState() == 1) {
      if (ScreenSlotGone(*run.sheet, doc->nColAdj_ScrImage, 0)) added |= list->AddForItem(*run.items, 3397, 0);
      if (ScreenSlotGone(*run.sheet, doc->nColAdj_ScrTextGraph, 1)) added |= list->AddForItem(*run.items, 3445, 0);
    } else {
      if (doc->nColAdj_ScrImage != 0) added |= list->AddForItem(*run.items, 3397, 0);
      if (doc->nColAdj_ScrTextGraph != 0) added |= list->AddForItem(*run.items, 3445, 0);
    }
  }
  // 3. A connection on an older platform cannot spool secure print through the metafile path.
  if (run.env.standalone && run.env.keyMissing && !run.env.newerPlatform && dev &&
      IsSecurePrintFixed(record, dev, run.deviceOptions))
    added |= list->AddForItem(*run.items, 2266, 0);
  // 4. A large custom paper cannot be printed at its own size: the output takes the default.
  if (record->UseLargeCustomPaper && doc && IsLargeCustomPaperSelected(record, *doc) &&
      (doc->nOutPaperSize == OUT_PAPER_USE_PAPER_SIZE || doc->nOutPaperSize == OUT_PAPER_DOUBLE))
    added |= list->AddForItem(*run.items, 1040, DefaultDocDMode().nPaperSize);
  // 5. Copy protection in black and white needs the black pattern colour.
  UINT c = LOWORD(changedControl);
  // Only a change of one of these three controls triggers the row, and a pattern colour that is
  // already 1 needs none.
  if (record->CopyProtect == 256 && (c == 1060 || c == 1061 || c == 1833) && doc && doc->nColorMode == COLOR_MODE_GRAYSCALE &&
      doc->nCPE_CP_Color != 1)
    added |= list->AddForItem(*run.items, 2157, 1);
  return added;
}
