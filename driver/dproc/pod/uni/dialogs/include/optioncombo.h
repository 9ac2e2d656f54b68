// Combo boxes whose entries are option rows of any shape: the entry's text is the row's name
// (at byte 48 of every shape), its item data the row itself, so a selection, a store and the
// owner drawing all read the row.
#pragma once

#include <functional>

#include "optionrows.h"
#include "windows.h"

// Adds one row; FALSE when the combo refused it.
BOOL AddOptionComboRow(HWND dialog, int id, const OptionEntry* row);
// Empties the combo and adds the rows of a list (the stride of each row's size, ended by an
// empty key) that `keep` accepts (every row when it is empty). Answers the number added.
int FillOptionCombo(HWND dialog, int id, const OptionEntry* first,
                    const std::function<bool(const OptionEntry&)>& keep = {});
// The same over rows of one stride `rowSize`, up to the first empty key.
int FillOptionComboRows(HWND dialog, int id, const void* rows, LONG rowSize);
// The same from the option display table of that name; an unknown table leaves the combo empty.
int FillOptionComboFromTable(HWND dialog, int id, LPCSTR table);
// Selects the first entry whose row has the value; no selection (and FALSE) when none has it.
BOOL SelectOptionComboValue(HWND dialog, int id, LONG value);
// The row of the selected entry, or of entry `index`; null when there is none.
const OptionEntry* GetSelectedOptionRow(HWND dialog, int id);
const OptionEntry* GetOptionComboRow(HWND dialog, int id, LRESULT index);
// The selected entry's value into a one-byte document field; FALSE (field untouched) without a
// selection.
BOOL StoreSelectedOptionValue(HWND dialog, int id, uint8_t* field);
// The rows of a list in order, for the walks the fillers and tests share.
const OptionEntry* NextOptionRow(const OptionEntry* row);
