// The user setting dialog of the document sheet: template 132, or 3356 when the model has the
// disk choice or the document-name prompt.
#pragma once

#include "windows.h"

INT_PTR CALLBACK UserSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK UserSettingExDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
