// "Dlg_DateTimeFormat" (template 2083): the look of a printed date and time stamp.
#pragma once

#include "windows.h"

// The one-line preview: the date row's text without its first and last characters, a blank,
// with the time shown the time row's text without its first character, then the last
// character of the whole dropped; at most 31 characters. A date text shorter than two
// characters gives an empty preview. `out` holds 32 characters.
void ComposeDateTimePreview(LPCWSTR dateText, LPCWSTR timeText, BOOL timeShown, LPWSTR out);

INT_PTR CALLBACK DateTimeFormatDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
