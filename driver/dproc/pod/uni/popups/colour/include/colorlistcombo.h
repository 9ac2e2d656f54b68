// Owner-drawn combos over the sheet's colour lists (configurations, tone curves, profiles): the
// entries are the list's ColorListEntry records, a selection names an entry by its number and
// its name; and the change protocol the colour dialogs share.
#pragma once

#include <functional>

#include "colorresources.h"
#include "privatedevmode.h"
#include "windows.h"

// Empties the combo and adds entries 0 to the list's last index (the name as text, the entry as
// item data).
void FillColorListCombo(HWND dialog, int id, const ColorResourceList& list);
// Selects the first entry of that number; no selection (and FALSE) when none has it.
BOOL SelectColorListNumber(HWND dialog, int id, int16_t number);
// The selected entry's number and at most 47 characters of its name; FALSE (selection
// untouched) without a selected entry.
BOOL StoreColorListSelection(HWND dialog, int id, NamedIndex* selection);
// When the selection's name differs from `name` and an entry of the list (0 to its last index)
// has that name, the entry's number and the name become the selection.
void TakeColorListDefaultName(const ColorResourceList& list, const WCHAR* name, NamedIndex* selection);
// A selection of the default block: the number, and the name when the number differed.
// Answers whether the selection changed.
bool TakeDefaultSelection(NamedIndex* selection, const NamedIndex& defaults);

// The change of one control: the field's bytes are kept, `store` writes the control's choice;
// when the constraint engine answers 100 or 101 for the control the bytes are put back and
// `show` shows them again. Answers the engine's result.
LONG RunColorSettingChange(HWND dialog, HWND tooltip, int control, void* field, size_t bytes,
                           const std::function<void()>& store, const std::function<void()>& show);
