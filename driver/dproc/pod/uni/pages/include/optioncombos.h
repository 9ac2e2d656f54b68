// Combos and list boxes over an option list of the model (any of the fixed-size row shapes: the
// row size in each row's head gives the stride, the display name stands after the head): each
// entry's item data is its row, so the constraint engine's marks on the rows show in the lists.
#pragma once

#include "optioncombo.h"
#include "optionrowitem.h"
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

// The combos' filling, selection and reading are the dialog services' (optioncombo.h); the same
// for list boxes (the selection answers the index, or -1):
void FillOptionListBox(HWND window, int id, OptionEntry* list);
int SelectOptionListBoxValue(HWND window, int id, LONG value);
const OptionEntry* SelectedOptionListBoxRow(HWND window, int id);

