// The page context: the PROPSHEETPAGEW a page keeps in its DWL_USER slot, whose lParam leads to
// the sheet's SheetData. Every page and pop-up dialog reads and writes the sheet's members
// through these accessors. A null context answers the "none" value each accessor names.
#pragma once

#include "prsht.h"
#include "sheetdata.h"

struct _devicemodeW;

typedef PROPSHEETPAGEW PageContext;

// The context of a page window: its DWL_USER value, or the empty context (a process-wide page
// record re-zeroed on every call, its lParam leading to a process-wide standalone record).
PageContext* GetPagePropSheetPage(HWND window);
// The SheetData the context leads to; null for a null context.
SheetData* GetContextSheetData(const PageContext* context);

int IsStandaloneContext(const PageContext* context);  // 1 when the SheetData's first byte is 0
BYTE GetSheetKind(const PageContext* context);        // 1 document, 2 printer, 0 none
int GetSheetKindValue(const PageContext* context);

DocDMode* GetDocDMode(const PageContext* context);
HANDLE GetSheetPrinterHandle(const PageContext* context);  // (HANDLE)-1 for a null context
DWORD GetSheetFlags(const PageContext* context);
int CanChangeDocSettings(const PageContext* context);
int CanChangePrinterSettings(const PageContext* context);
int IsPerDocumentSheet(const PageContext* context);
_devicemodeW* GetPublicDevMode(const PageContext* context);
DWORD GetHFImageMode(const PageContext* context);
void MarkHFImageModeChanged(const PageContext* context);
SheetUiState* GetSheetUiState(const PageContext* context);
DocDMode* GetDialogBackupDMode(const PageContext* context);
DevOption* GetDevOption(const PageContext* context);
BYTE* GetSheetDeviceTrayInfo(const PageContext* context);
DocDMode* GetViewSnapshotDMode(const PageContext* context);
DWORD IsPopupActive(const PageContext* context);
// Stores the flag; a non-zero flag also copies the Doc DMode into the view snapshot.
void SetPopupActive(const PageContext* context, DWORD value);
void TakeViewSnapshot(const PageContext* context);
DocDMode* GetSheetParamOEMDM(const SheetDataDocument* sheet);
// Whether the per-page list of the context's current list number has entries.
int HasCurrentPerPageEntries(const PageContext* context, int needText);
// The per-page entry list of a list number (1 to 10) kept by the context's UI state.
PerPageEntryList* GetSheetPerPageList(const PageContext* context, int listNumber);

// The sheet's default blocks (own for document and standalone, the companion's for a printer
// sheet); null when the context has none.
DocDMode* GetSheetDefaultDocDMode(const PageContext* context);
DevOption* GetSheetDefaultDevOption(const PageContext* context);
// The document record that carries the core's records: the document record itself, or the
// companion of a printer record; null for the standalone kind and a null context.
SheetDataDocument* GetSheetDocumentRecord(const PageContext* context);
// The printer-data settings record of a printer sheet ("ChargeNumber", "Host"), else null.
BYTE* GetSheetHostRecord(const PageContext* context);

// Pop-up parameter records.
int InitPopupParam(PopupParam* record, DWORD kind, DWORD count);
int SetPopupParamData(PopupParam* record, DWORD dataKind, void* data);
int SetPopupParamItem(PopupParam* record, DWORD index, DWORD_PTR value);
DWORD_PTR GetPopupParamItem(const PopupParam* record, DWORD index);
void* GetPopupParamData(const PopupParam* record, DWORD dataKind);
PopupParam* CheckPopupParam(void* pointer, DWORD kind);
void MarkPopupWindow(HWND window);
int IsPopupWindow(HWND window);
