// The paper-source tray setting dialog in its four layouts: the printer's input trays with the
// paper loaded in each, edited in place in the device-option record of the sheet, checked by the
// constraint engine after each change and kept or rolled back when the dialog ends.
#pragma once

#include "windows.h"

INT_PTR CALLBACK PaperSourceTrayDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PaperSourceTrayDlgProc_T2(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PaperSourceTrayDlgProc_T3(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PaperSourceTrayDlgProc_T4(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The list view's window procedure: each paint covers whole rows, over the full client width.
LRESULT CALLBACK ListViewFullRowPaintProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);

// The identity every layout gives QXVUIPRC's services, and the hint id of a change.
constexpr WORD kTrayDialogId = 155;
constexpr WORD kTrayChangeHintId = 156;
// Context help of the Help button.
constexpr DWORD kTrayHelpContext = 7300;
// The weight-unit tips' timer period.
constexpr UINT kTrayTipPeriod = 100;
