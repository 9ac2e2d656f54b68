// The type-1 colour adjustment dialog: density, brightness and contrast steps.
#pragma once

#include "windows.h"

// Whether the dialog shows a row (0 density, 1 brightness, 2 contrast) for the type of the
// model's "Dlg_ColorAdjust" switch: type 1 hides density, type 2 shows density alone.
BOOL ColorAdjustT1RowShown(LONG type, int row);

INT_PTR CALLBACK ColorAdjustT1DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
