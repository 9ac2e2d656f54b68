// "Dlg_OffsetSetting" (template 217), opened by the Basic page's offset button with the page
// context as parameter: the offset between sets with and without collation.
#pragma once

#include "windows.h"

INT_PTR CALLBACK OffsetSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
