// "Dlg_DevOvlDevFile" (template 3141): the printer's 100 overlay numbers with what the printer
// reports of each, sortable by any column; OK keeps the order the user left per user and printer
// ("Order" under the sub-key "DevOvlDevFile") and picks the selected number.
#pragma once

#include "pagecontext.h"
#include "windows.h"

constexpr int kDeviceOverlayOrderCount = 100;

// Which side the dialog chooses for (1 surface, 0 back) and the overlay number: set by its
// opener to the current one, the one picked after OK (unchanged without a selected row).
struct DeviceOverlayChoice {
  LONG side;
  LONG number;
};
DeviceOverlayChoice& DeviceOverlayListChoice();

INT_PTR CALLBACK DevOvlDevFileDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The stored order made whole: its numbers from 1 to 100 in their order, each once, then the
// numbers it lacks in ascending order; `count` numbers were stored (any count, none at all).
void NormaliseDeviceOverlayOrder(const LONG* stored, int count, LONG order[kDeviceOverlayOrderCount]);
// The user's order for the printer, made whole (1 to 100 when none is stored).
void LoadDeviceOverlayOrder(HANDLE printer, LONG order[kDeviceOverlayOrderCount]);
BOOL SaveDeviceOverlayOrder(HANDLE printer, const LONG order[kDeviceOverlayOrderCount]);

// The order of the rows after a click on a column: `texts` gives each row's text in that column
// and in column 0, `start` each row's place at dialog start; direction 1 ascending (ties by
// column 0), 2 descending (ties by column 0 ascending), 0 the start order. Rows are indexes.
struct DeviceOverlayRowTexts {
  const WCHAR* column;
  const WCHAR* number;
  int start;
};
void SortDeviceOverlayRows(const DeviceOverlayRowTexts* rows, int count, int direction, int* order);
