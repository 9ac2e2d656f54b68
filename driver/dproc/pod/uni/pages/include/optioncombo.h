// Combo boxes that list option rows: each entry shows the row's display name and keeps the row
// as its item data; the stored setting is the row's option value.
#pragma once

#include "optionrows.h"
#include "windows.h"

// Resets the combo and lists the rows from `rows` (stride `rowSize`) up to the first empty key.
void FillOptionCombo(HWND dialog, int control, const void* rows, LONG rowSize);
// The same from the option display table of that name; an unknown table leaves the combo empty.
void FillOptionComboFromTable(HWND dialog, int control, LPCSTR table);
// Selects the first entry whose row holds the value; none (-1) when no entry does.
void SelectOptionComboValue(HWND dialog, int control, LONG value);
// The row of the chosen entry, or null when nothing is chosen.
OptionEntry* SelectedOptionRow(HWND dialog, int control);
