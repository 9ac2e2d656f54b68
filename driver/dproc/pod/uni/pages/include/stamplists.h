// The lists of the Stamp/Composition page and the calculations behind them: the watermark order
// list, the overlay form list with its first-page/other-pages view and its summary, the display
// rows of the device's overlays, the one-time device reads, the check of the stored overlay form
// and the fitting of the watermark text size to the printable area.
#pragma once

#include "optionrows.h"
#include "pagecontext.h"
#include "sheetdata.h"
#include "watermarkrecord.h"
#include "wingdi.h"
#include "windows.h"

struct FeatureRecord;
struct FormFileEntry;
class CFontNameList;

// The sheet's TrueType faces, listed once per sheet: families that are no device fonts and whose
// names begin with none of "$", "&" and "@", each full name once, in enumeration order.
void CreateSheetFontList(HWND window, SheetUiState* ui);

// The document block's copy of the chosen watermark (449 bytes from WmkInfo_szKey).
WatermarkRecord* DocWatermark(DocDMode* doc);
const WatermarkRecord* DocWatermark(const DocDMode* doc);

// ---- the watermark order list ----

// The record an order entry names: in the printer's list (kind 1) or the user's (kind 0).
const WatermarkRecord* FindOrderedWatermark(const SheetUiState* ui, const WatermarkOrderEntry& entry);
// Lists the order entries in list box `control` (text: the entry's name, item data: the entry).
void FillWatermarkList(HWND window, const PageContext* context, int control);
// Gives every printer watermark keyed like a built-in one that record back and its order
// entries their title; TRUE when a record changed.
BOOL RestoreBuiltInPrinterWatermarks(SheetUiState* ui);

// ---- the device's overlays ----

// The display key of a device value (size, direction, colour or resolution field of a device
// overlay entry, `bytes` long and not always terminated); "DevOvl_Unknown" outside the tables.
LPCSTR DeviceOverlayDisplayKey(int text, const char* value, size_t bytes);
// Row n (1-100) named by "DevOvlDevSetting<n>" with "DevOvl_Unknown" texts.
void ResetDeviceOverlayDisplayTable(SheetUiState* ui);
// Fills the rows of the sheet's device overlay list (entries numbered 1-100 and marked valid);
// rows still not valid get their default name again and "DevOvl_OFF" texts.
void BuildDeviceOverlayDisplayTable(SheetUiState* ui);
// The name of device overlay number n (1-100) as the sheet shows it; "DevOvl_OFF" otherwise.
void GetDeviceOverlayName(const SheetUiState* ui, int number, LPWSTR text, int chars);

// What the device link answers for the device lists; the page refuses a record larger than it
// expects. Null members (the default until the device link offers the reads) read nothing.
struct StampDeviceSource {
  DWORD (*headerFooterBytes)();
  BOOL (*readHeaderFooter)(const PageContext* context, DeviceHeaderFooterRecord* record);
  DWORD (*overlayListBytes)();
  BOOL (*readOverlayList)(const PageContext* context, DeviceOverlayListRecord* record);
};
// Null puts the default back.
void SetStampDeviceSource(const StampDeviceSource* source);
// 1 when the device's list was read (and the sheet's copy replaced), 0 otherwise.
int RefreshDeviceHeaderFooterList(HWND window, const PageContext* context);
int RefreshDeviceOverlayList(HWND window, const PageContext* context);

// ---- the overlay forms ----

// The overlay dialog type of the model: 0 printer forms, 1 host forms, 2 host and device.
LONG OverlayDialogType(const FeatureRecord* record);
// Whether the model shares its forms ("Overlay_Shared" with dialog type 2 and soft overlay
// type 2).
BOOL OverlaySharedOn(const FeatureRecord* record);
// Whether the first-page/other-pages view of list 1326 applies.
BOOL OverlayTwoFormView(const FeatureRecord* record, const DocDMode* doc);
// The server-form folder: on, state 1 and readable (the shared files are listed).
BOOL SharedFormFolderReadable(const DevOption* dev);
// Lists the shared folder's forms again when it is readable.
void RescanSharedFormFolder(const PageContext* context);
// The form file of a position as the view counts it (shared files first with sharing on).
FormFileEntry* OverlayFormAt(const PageContext* context, LONG position);
// The stored-form check of the page start; TRUE when it changed the document block.
BOOL CheckStoredOverlayForm(HWND window, const PageContext* context);
// Fills list 1326 and selects its row (notifying the sheet when the position moves).
void FillOverlayList(HWND window, const PageContext* context, int control);
void SelectOverlayListEntry(HWND window, const PageContext* context, int control);
// The overlay information dialog's first and second forms from the block's positions: the
// entries at nFormListPos and nFormListPos2p of the dialog's list (form files: shared ones, then
// own ones; printer forms: the registered ones), null where a position names none.
void ChooseSheetOverlayForms(const PageContext* context);
// The summary text of 3106 (empty when the summary does not apply).
void ComposeOverlaySummary(const PageContext* context, LPWSTR text, int chars);

// ---- watermark fitting ----

// Whether the watermark text fits the printable area at one size of one resolution row; the
// default check measures with the fit checks of the stamp samples.
typedef BOOL (*WatermarkFitCheck)(HDC dc, const WatermarkRecord& watermark, const ResolutionRow& row, int size,
                                  const RECT& area, SIZE extent);
// Null puts the default back.
void SetWatermarkFitCheck(WatermarkFitCheck check);
// The check in use (the one set, else the default).
BOOL WatermarkTextFits(HDC dc, const WatermarkRecord& watermark, const ResolutionRow& row, int size, const RECT& area,
                       SIZE extent);
// The watermark's face as the fit checks make it: from the sheet's font list, else as the
// display finds it (regular, not italic).
void GetWatermarkFitFont(HDC dc, const SheetUiState* ui, const WatermarkRecord& watermark, LOGFONTW* font);
// Whether the face draws the same at both weights (it has no bold of its own).
BOOL IsSameFontOutline(HDC dc, const LOGFONTW& a, const LOGFONTW& b);
// The printable area of the block's page in a resolution row's pixels (the page's orientation).
BOOL GetWatermarkFitArea(const FeatureRecord* record, const DocDMode* doc, const ResolutionRow& row, RECT* area);
// The feature model's recorded resolution and size are cleared; with the watermark on each row
// of the resolution list gets the largest size from wSize down (at least 1) at which the text
// fits, and the first reduced row of the document's vertical resolution is recorded.
void FitWatermarkTextSize(const PageContext* context);
