// "Dlg_FontSetting" (template 121): how TrueType fonts reach the printer.
#pragma once

#include "windows.h"

INT_PTR CALLBACK FontSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
