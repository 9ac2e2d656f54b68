// The device paper dialogs on template 3002, opened by their launchers ("Dlg_EntryNameSelect",
// "Dlg_UpdatePaperProfile") with the page context as parameter.
#pragma once

#include "windows.h"

// The entry-paper list with its refresh; OK drops the choices whose paper went or changed,
// Cancel puts the sheet's list and the document back as they were.
INT_PTR CALLBACK EntryNameSelectDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The paper-profile list with its refresh; OK stores the list in the cache, Cancel reads the
// cached list back.
INT_PTR CALLBACK UpdatePaperProfileDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The device's custom-size profiles offered as device papers of the sheet's custom paper list;
// OK adds or updates the chosen ones (asking about names already listed or taken by a form)
// and stores the profiles in the cache, Cancel reads the cached profiles back.
INT_PTR CALLBACK DeviceCustomPaperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
