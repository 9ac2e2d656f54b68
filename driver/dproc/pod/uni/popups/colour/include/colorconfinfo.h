// The information texts of the colour configuration detail dialog, read from the device data
// file each time the dialog opens, and the column count of a list view.
#pragma once

#include "windows.h"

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
