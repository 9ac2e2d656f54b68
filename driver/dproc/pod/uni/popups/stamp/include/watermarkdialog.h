// "Dlg_Watermark" (template 111): the printer's watermarks and the user's own in one list in the
// user's order, the fields of the current watermark with its preview, Add, Delete, Up, Down and
// sharing, and OK writing the three lists back into the sheet.
#pragma once

#include "pagecontext.h"
#include "watermarkrecord.h"
#include "windows.h"

// The item data of each list entry: the kind (non-zero a printer watermark) and the record.
struct WatermarkListItem {
  LONG bPublic;
  WatermarkRecord record;
};

constexpr UINT kWatermarkSelectionMessage = 0x0600;  // posted when the list's selection moved
constexpr int kWatermarkFitFloor = 7;                // the fit check lowers a size no further

INT_PTR CALLBACK WatermarkDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The number of entries of each kind in the dialog's list (entries without an item count in
// neither).
int CountPrinterWatermarks(HWND dialog);
int CountUserWatermarks(HWND dialog);
// The enabling rules of the list, the sharing and the editing controls.
void EnableWatermarkControls(PageContext* context, HWND dialog);

// The fit check of OK for one resolution row: the largest size from `size` down to the floor at
// which the text fits the block's printable area (the floor when even that does not fit). FALSE
// leaves `kept` at `size` (no font could be made or measured).
struct ResolutionRow;
BOOL FitWatermarkAtResolution(HDC dc, const PageContext* context, const WatermarkRecord& watermark,
                              const ResolutionRow& row, int size, int* kept);
