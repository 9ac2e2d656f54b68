// "Dlg_PerPageSetting" (template 2297), opened by the Cover Page page's per-page settings button
// with the page context as parameter: the ten per-page lists and the document's choice of one.
#pragma once

#include "windows.h"

INT_PTR CALLBACK PerPageSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
