// The colour configuration detail dialog "Dlg_ColorConfDetail" (template 229): the RGB
// conversion, the RGB source profile, the renderings, the destination profile, the device links,
// the tone curve and the alternative colour of the configuration set up in detail, with a list
// view of what the printer (or, without its lists, the driver) uses by default.
#pragma once

#include "windows.h"

INT_PTR CALLBACK ColorConfDetailDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The number of columns of a list view: columns 0, 1, 2, ... asked for their text until one is
// refused.
int GetListViewColumnCount(HWND listView);

// One row of the information texts read from the "CCD_Info_ListView" section of the device data
// file each time the dialog opens.
struct ColorConfInfoRow {
  CHAR key[260];
  WCHAR text[260];
};
// Frees the table and reads the section's key/text entries in order from the device data file
// (the dialog reads QXVDDPRC.QDT beside the library), no more than the section declares; a
// missing file or section leaves the table empty. Answers the number of rows.
int LoadColorConfInfoText(LPCWSTR dataFile);
// The text of the first row whose key equals `key` without regard to case (at most 259
// characters), or an empty text.
void GetColorConfInfoText(LPCSTR key, LPWSTR text, int count);
