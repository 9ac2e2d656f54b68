// The two pages of the copy-protect edit dialog: the print items (2126) and the composite
// method (2145, or 192 for the second dialog type). The driver text dialog (3270) runs both
// procedures on its own window.
#pragma once

#include "windows.h"

INT_PTR CALLBACK CopyProtectPrintItemPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CopyProtectCompositePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The page messages of the copy-protect edit dialog: may the page be left (nonzero
// DWLP_MSGRESULT: stay; otherwise the page has stored its controls), and become current (refill
// the lists, show every value and the states).
constexpr UINT kCopyProtectPageMayLeave = 33768;
constexpr UINT kCopyProtectPageActivate = 33769;

// The model's copy-protect dialog type ("CopyProtect_DlgType", 1 to 3) and whether the copy
// protect is the driver's own ("CopyProtect" "Driver").
LONG CopyProtectDialogType();
bool DriverCopyProtect();
