// Combos and list boxes over an option list of the model (any of the fixed-size row shapes: the
// row size in each row's head gives the stride, the display name stands after the head): each
// entry's item data is its row, so the constraint engine's marks on the rows show in the lists.
#pragma once

#include "optionrows.h"
#include "windows.h"
#include "winuser.h"

// The rows before the end row; `at` answers null past them.
int CountOptionRows(const OptionEntry* list);
OptionEntry* OptionRowAt(OptionEntry* list, int index);
// The row whose value is `value` (null when none), and the display name of a row.
OptionEntry* FindOptionRowByValue(OptionEntry* list, LONG value);
OptionEntry* FindOptionRowByKey(OptionEntry* list, LPCSTR key);
LPCWSTR OptionRowDisplayName(const OptionEntry* row);

// Fills the combo with the rows (display name, item data the row); nothing when absent.
void FillOptionCombo(HWND window, int id, OptionEntry* list);
// Selects the entry whose row has the value; none when no entry has it. Answers the index or -1.
int SelectOptionComboValue(HWND window, int id, LONG value);
// The selected entry's row, null without a selection (or without the combo).
const OptionEntry* SelectedOptionRow(HWND window, int id);
// The same for list boxes.
void FillOptionListBox(HWND window, int id, OptionEntry* list);
int SelectOptionListBoxValue(HWND window, int id, LONG value);
const OptionEntry* SelectedOptionListBoxRow(HWND window, int id);

// An owner-drawn entry of such a combo: the row's icon while the row is marked, then its name.
void DrawOptionRowItem(const DRAWITEMSTRUCT* item);
