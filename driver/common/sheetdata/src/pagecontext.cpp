// Page-context accessors: one dispatch per accessor (standalone first, then printer before
// document; any other kind answers none), members of a printer sheet that live in its
// document companion read through the companion pointer.
#include "pagecontext.h"

#include <cstring>

#include "sheetcorerecords.h"
#include "perpage.h"
#include "winuser.h"

namespace {

// Handed out when a window has no page context of its own. There is one instance for the whole
// module, so the pointer must not be freed, and its contents last only until the next fallback
// clears them.
PROPSHEETPAGEW g_emptyPage;
// Static storage leaves this record zeroed, and the accessors depend on that: bBuilt 0 makes it
// standalone, bPermission 0 answers that settings may not be changed, nSheetMode 0 counts as
// per-document, and a null pCombined makes the DEVMODE, Doc DMode and DevOption accessors answer
// null. Unlike the page, it is not cleared on each fallback, so a value set through the empty
// context remains for later callers.
SheetDataStandalone g_emptySheet;

SheetData* SheetOf(const PageContext* context) {
  return context ? reinterpret_cast<SheetData*>(context->lParam) : nullptr;
}

// The first byte alone decides here, because the standalone record has no kind member behind it.
// Printer and Document therefore test bBuilt before they trust bKind.
SheetDataStandalone* Standalone(const PageContext* context) {
  SheetData* sheet = SheetOf(context);
  return sheet && sheet->bBuilt == 0 ? reinterpret_cast<SheetDataStandalone*>(sheet) : nullptr;
}

SheetDataPrinter* Printer(const PageContext* context) {
  SheetData* sheet = SheetOf(context);
  return sheet && sheet->bBuilt != 0 && sheet->bKind == kSheetKindPrinter ? reinterpret_cast<SheetDataPrinter*>(sheet)
                                                                           : nullptr;
}

SheetDataDocument* Document(const PageContext* context) {
  SheetData* sheet = SheetOf(context);
  return sheet && sheet->bBuilt != 0 && sheet->bKind == kSheetKindDocument
             ? reinterpret_cast<SheetDataDocument*>(sheet)
             : nullptr;
}

// Null passes straight through, so callers can chain this onto Document(context) or pDocument
// without a test of their own. The cast reads the core's record in the shape given by
// sheetcorerecords.h, so that shape must match the core's layout member for member.
const sheetcore::UIPSParam* SheetParam(const SheetDataDocument* doc) {
  return doc ? reinterpret_cast<const sheetcore::UIPSParam*>(doc->pOemUIPSParam) : nullptr;
}

const sheetcore::CUIPParam* CommonParam(const SheetDataDocument* doc) {
  return doc ? reinterpret_cast<const sheetcore::CUIPParam*>(doc->pOemCUIPParam) : nullptr;
}

// Finds a block inside the one contiguous buffer of a standalone sheet: part 0 is the public
// DEVMODE, 1 the Doc DMode, any other value the DevOption. Offsets come from the sizes the DEVMODE
// itself records. With dmSize 220 and dmDriverExtra 1000, the Doc DMode starts at 1220 and the
// DevOption at 1220 + 11312 = 12532.
BYTE* CombinedPart(SheetDataStandalone* sheet, size_t part) {
  if (!sheet->pCombined) return nullptr;
  const DEVMODEW* dm = reinterpret_cast<const DEVMODEW*>(sheet->pCombined);
  size_t publicSize = dm->dmSize + dm->dmDriverExtra;
  if (part == 0) return sheet->pCombined;
  if (part == 1) return sheet->pCombined + publicSize;
  return sheet->pCombined + publicSize + sizeof(DocDMode);
}

}  // namespace

// Never answers null: a null window, or one whose dialog user slot still holds 0, gets the shared
// empty context. A caller can pass the result to any accessor, but must still expect null from
// those that return blocks.
PageContext* GetPagePropSheetPage(HWND window) {
  LONG_PTR value = window ? GetWindowLongPtrW(window, DWL_USER) : 0;
  if (value) return reinterpret_cast<PageContext*>(value);
  // Clearing on each fallback drops whatever an earlier caller wrote to the shared page, so lParam
  // has to be set again afterwards.
  std::memset(&g_emptyPage, 0, sizeof g_emptyPage);
  g_emptyPage.lParam = reinterpret_cast<LPARAM>(&g_emptySheet);
  return &g_emptyPage;
}

SheetData* GetContextSheetData(const PageContext* context) { return SheetOf(context); }

int IsStandaloneContext(const PageContext* context) { return Standalone(context) ? 1 : 0; }

BYTE GetSheetKind(const PageContext* context) {
  SheetData* sheet = SheetOf(context);
  return sheet ? sheet->bKind : 0;
}

int GetSheetKindValue(const PageContext* context) { return GetSheetKind(context); }

// The three kinds keep the block in different places: inside the combined buffer, inside the
// printer record, or in core memory reached through pOEMDM. Only the printer sheet's block is part
// of its own record.
DocDMode* GetDocDMode(const PageContext* context) {
  if (SheetDataStandalone* s = Standalone(context)) return reinterpret_cast<DocDMode*>(CombinedPart(s, 1));
  if (SheetDataPrinter* p = Printer(context)) return &p->docDMode;
  if (const sheetcore::UIPSParam* param = SheetParam(Document(context)))
    return static_cast<DocDMode*>(param->pOEMDM);
  return nullptr;
}

HANDLE GetSheetPrinterHandle(const PageContext* context) {
  if (SheetDataStandalone* s = Standalone(context)) return s->hPrinter;
  if (SheetDataPrinter* p = Printer(context)) return p->hPrinter;
  if (const sheetcore::UIPSParam* param = SheetParam(Document(context))) return param->hPrinter;
  // A missing sheet gives INVALID_HANDLE_VALUE, while the empty context gives its null hPrinter,
  // so a caller testing for a usable handle has to consider both.
  return INVALID_HANDLE_VALUE;
}

// A printer record stores no flags and borrows those of its document companion. When no parameter
// record can be reached the answer is 0, which the permission checks below read as no restriction.
DWORD GetSheetFlags(const PageContext* context) {
  if (Standalone(context)) return 0;
  if (SheetDataPrinter* p = Printer(context)) {
    const sheetcore::UIPSParam* param = SheetParam(p->pDocument);
    return param ? param->dwFlags : 0;
  }
  const sheetcore::UIPSParam* param = SheetParam(Document(context));
  return param ? param->dwFlags : 0;
}

namespace {
constexpr DWORD kDocNoPermission = 0x20;    // DM_NOPERMISSION
constexpr DWORD kPrnNoPermission = 0x1;     // DPS_NOPERMISSION
constexpr DWORD kDocAdvanced = 0x10;        // DM_ADVANCED
constexpr DWORD kDocUserDefault = 0x40;     // DM_USER_DEFAULT
}  // namespace

// A null context may change settings, but the empty context may not, since its bPermission is 0.
// For built sheets only bit 0x20 counts: flags 0x50 answer 1, flags 0x60 answer 0.
int CanChangeDocSettings(const PageContext* context) {
  if (!context) return 1;
  if (SheetDataStandalone* s = Standalone(context)) return s->bPermission;
  return (GetSheetFlags(context) & 0xFF & kDocNoPermission) ? 0 : 1;
}

int CanChangePrinterSettings(const PageContext* context) {
  if (!context) return 1;
  if (SheetDataStandalone* s = Standalone(context)) return s->bPermission;
  return (GetSheetFlags(context) & kPrnNoPermission) ? 0 : 1;
}

// For built sheets the answer is 0 only when the user-default bit is set without the advanced bit:
// flags 0x40 give 0, while 0x50, 0x10 and 0 give 1.
int IsPerDocumentSheet(const PageContext* context) {
  if (!context) return 1;
  if (SheetDataStandalone* s = Standalone(context)) return (s->nSheetMode == 0 || s->nSheetMode == 1) ? 1 : 0;
  DWORD flags = GetSheetFlags(context);
  return ((flags & kDocAdvanced) || !(flags & kDocUserDefault)) ? 1 : 0;
}

// A printer sheet has a private block of its own but no public DEVMODE, so this one comes from the
// companion's common-UI record, and is null when that record is absent.
_devicemodeW* GetPublicDevMode(const PageContext* context) {
  if (SheetDataStandalone* s = Standalone(context)) return reinterpret_cast<DEVMODEW*>(CombinedPart(s, 0));
  SheetDataDocument* doc = nullptr;
  if (SheetDataPrinter* p = Printer(context))
    doc = p->pDocument;
  else
    doc = Document(context);
  const sheetcore::CUIPParam* param = CommonParam(doc);
  return param ? param->pPublicDM : nullptr;
}

DWORD GetHFImageMode(const PageContext* context) {
  if (SheetDataStandalone* s = Standalone(context)) return s->dwHFImageMode;
  if (SheetDataPrinter* p = Printer(context)) return p->dwHFImageMode;
  if (SheetDataDocument* d = Document(context)) return d->dwHFImageMode;
  return 0;
}

// The mark goes into the same record GetHFImageMode reads, so marking a printer sheet leaves its
// companion document unmarked.
void MarkHFImageModeChanged(const PageContext* context) {
  if (SheetDataStandalone* s = Standalone(context))
    s->bHFImageModeChanged = 1;
  else if (SheetDataPrinter* p = Printer(context))
    p->bHFImageModeChanged = 1;
  else if (SheetDataDocument* d = Document(context))
    d->bHFImageModeChanged = 1;
}

// Printer sheet and companion document each hold a separate UI state, and this answers the sheet's
// own. The pointer leads into the sheet record and is valid only as long as that record.
SheetUiState* GetSheetUiState(const PageContext* context) {
  if (SheetDataStandalone* s = Standalone(context)) return &s->uiState.state;
  if (SheetDataPrinter* p = Printer(context)) return &p->uiState.state;
  if (SheetDataDocument* d = Document(context)) return &d->uiState.state;
  return nullptr;
}

DocDMode* GetDialogBackupDMode(const PageContext* context) {
  if (SheetDataStandalone* s = Standalone(context)) return &s->dialogBackupDocDMode;
  if (SheetDataPrinter* p = Printer(context)) return p->pDocument ? &p->pDocument->dialogBackupDocDMode : nullptr;
  if (SheetDataDocument* d = Document(context)) return &d->dialogBackupDocDMode;
  return nullptr;
}

DevOption* GetDevOption(const PageContext* context) {
  if (SheetDataStandalone* s = Standalone(context)) return reinterpret_cast<DevOption*>(CombinedPart(s, 2));
  if (SheetDataPrinter* p = Printer(context)) return &p->devOption;
  if (SheetDataDocument* d = Document(context)) return &d->devOption;
  return nullptr;
}

BYTE* GetSheetDeviceTrayInfo(const PageContext* context) {
  if (SheetDataStandalone* s = Standalone(context)) return s->deviceTray;
  if (SheetDataPrinter* p = Printer(context)) return p->pDocument ? p->pDocument->deviceTray : nullptr;
  if (SheetDataDocument* d = Document(context)) return d->deviceTray;
  return nullptr;
}

DocDMode* GetViewSnapshotDMode(const PageContext* context) {
  if (SheetDataStandalone* s = Standalone(context)) return &s->viewSnapshotDocDMode;
  if (SheetDataPrinter* p = Printer(context)) return &p->viewSnapshotDocDMode;
  if (SheetDataDocument* d = Document(context)) return &d->viewSnapshotDocDMode;
  return nullptr;
}

DWORD IsPopupActive(const PageContext* context) {
  if (SheetDataStandalone* s = Standalone(context)) return s->bPopupActive;
  if (SheetDataPrinter* p = Printer(context)) return p->bPopupActive;
  if (SheetDataDocument* d = Document(context)) return d->bPopupActive;
  return 0;
}

void SetPopupActive(const PageContext* context, DWORD value) {
  if (SheetDataStandalone* s = Standalone(context))
    s->bPopupActive = value;
  else if (SheetDataPrinter* p = Printer(context))
    p->bPopupActive = value;
  else if (SheetDataDocument* d = Document(context))
    d->bPopupActive = value;
  else
    return;
  // Only activation refreshes the snapshot. Clearing the flag keeps the last copy, and setting it
  // again while already set overwrites that copy with the current settings.
  if (value) TakeViewSnapshot(context);
}

void TakeViewSnapshot(const PageContext* context) {
  DocDMode* from = GetDocDMode(context);
  DocDMode* to = GetViewSnapshotDMode(context);
  // The block is copied whole, and memcpy must not be given overlapping ranges, hence the test for
  // identical pointers. If either side is missing, an earlier snapshot stays as it was.
  if (from && to && from != to) std::memcpy(to, from, sizeof(DocDMode));
}

DocDMode* GetSheetParamOEMDM(const SheetDataDocument* sheet) {
  const sheetcore::UIPSParam* param = SheetParam(sheet);
  return param ? static_cast<DocDMode*>(param->pOEMDM) : nullptr;
}

// List numbers start at 1: number 1 reads index 0 and 10 reads index 9, while 0 and 11 answer
// null. A valid number can also answer null when its list pointer is not set.
PerPageEntryList* GetSheetPerPageList(const PageContext* context, int listNumber) {
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui || listNumber < 1 || listNumber > kSheetPerPageListCount) return nullptr;
  return ui->pPerPageLists[listNumber - 1];
}

// The list number in the private block matters only while its per-page switch is on, so a leftover
// number with the switch off reports no entries.
int HasCurrentPerPageEntries(const PageContext* context, int needText) {
  DocDMode* dm = GetDocDMode(context);
  if (!dm || !dm->CoverMFP_bUsePerPageSet) return 0;
  PerPageEntryList* list = GetSheetPerPageList(context, dm->CoverMFP_nPerPageList);
  return list ? HasPerPageEntries(list, needText) : 0;
}

DocDMode* GetSheetDefaultDocDMode(const PageContext* context) {
  if (SheetDataStandalone* s = Standalone(context)) return &s->defaultDocDMode;
  if (SheetDataPrinter* p = Printer(context)) return p->pDocument ? &p->pDocument->defaultDocDMode : nullptr;
  if (SheetDataDocument* d = Document(context)) return &d->defaultDocDMode;
  return nullptr;
}

DevOption* GetSheetDefaultDevOption(const PageContext* context) {
  if (SheetDataStandalone* s = Standalone(context)) return &s->defaultDevOption;
  if (SheetDataPrinter* p = Printer(context)) return p->pDocument ? &p->pDocument->defaultDevOption : nullptr;
  if (SheetDataDocument* d = Document(context)) return &d->defaultDevOption;
  return nullptr;
}

SheetDataDocument* GetSheetDocumentRecord(const PageContext* context) {
  if (Standalone(context)) return nullptr;
  if (SheetDataPrinter* p = Printer(context)) return p->pDocument;
  return Document(context);
}

BYTE* GetSheetHostRecord(const PageContext* context) {
  if (Standalone(context)) return nullptr;
  SheetDataPrinter* p = Printer(context);
  return p ? p->hostRecord : nullptr;
}

// ---- pop-up parameter records ----

int InitPopupParam(PopupParam* record, DWORD kind, DWORD count) {
  // Kind 0 is refused because CheckPopupParam uses it as its wildcard and rejects records carrying
  // it. The count may not exceed the ten slots of items.
  if (!record || kind == 0 || count < 1 || count > kPopupParamItems) return 0;
  std::memset(record, 0, sizeof *record);
  record->dwMagic = kPopupParamMagic;
  record->dwKind = kind;
  record->dwItemCount = count;
  return 1;
}

int SetPopupParamData(PopupParam* record, DWORD dataKind, void* data) {
  if (!record || dataKind == 0 || !data) return 0;
  record->dwDataKind = dataKind;
  record->pData = data;
  return 1;
}

int SetPopupParamItem(PopupParam* record, DWORD index, DWORD_PTR value) {
  // Zero is refused because GetPopupParamItem answers 0 for an unset or out-of-range item. An item
  // once set therefore cannot be reset to 0 here. With an item count of 3, indexes 0 to 2 are
  // accepted.
  if (!record || value == 0 || index >= kPopupParamItems || index >= record->dwItemCount) return 0;
  record->items[index] = value;
  return 1;
}

DWORD_PTR GetPopupParamItem(const PopupParam* record, DWORD index) {
  if (!record || index >= kPopupParamItems || index >= record->dwItemCount) return 0;
  return record->items[index];
}

void* GetPopupParamData(const PopupParam* record, DWORD dataKind) {
  if (!record) return nullptr;
  // A dataKind of 0 accepts whatever is stored; any other value must match, which keeps a dialog
  // from casting the pointer to the wrong type.
  return (dataKind == 0 || dataKind == record->dwDataKind) ? record->pData : nullptr;
}

// Confirms that an untyped pointer leads to an initialised record. The pointer must already be
// readable for a whole PopupParam, since the magic is read through it.
PopupParam* CheckPopupParam(void* pointer, DWORD kind) {
  PopupParam* record = static_cast<PopupParam*>(pointer);
  if (!record || record->dwMagic != kPopupParamMagic || record->dwKind == 0 || record->dwItemCount == 0) return nullptr;
  return (kind == 0 || kind == record->dwKind) ? record : nullptr;
}

// The mark takes over the window's user-data slot, so a pop-up that stores something else there is
// no longer recognised by IsPopupWindow.
void MarkPopupWindow(HWND window) { SetWindowLongPtrW(window, GWL_USERDATA, static_cast<LONG_PTR>(kPopupParamMagic)); }

int IsPopupWindow(HWND window) {
  return window && GetWindowLongPtrW(window, GWL_USERDATA) == static_cast<LONG_PTR>(kPopupParamMagic) ? 1 : 0;
}
