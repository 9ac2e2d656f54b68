// Reading and writing the items' bound fields, and lookups over the feature items.
#pragma once

#include "walkhost.h"

// The value of a bound field by its width code (0 for a null field or an unknown code).
LONG ReadBoundValue(const void* field, LONG widthCode);
// Writes by the width code; nothing for a null field or a code outside 1 to 9 (10 is read only).
void WriteBoundValue(void* field, LONG widthCode, LONG value);

LONG ReadItem(const WalkItems& items, LONG item);
void WriteItem(const WalkItems& items, LONG item, LONG value);

// The first item of a feature (exact, at most 32 characters), ITEM_NONE when none.
LONG FindItemOfFeature(const WalkItems& items, LPCWSTR feature);
// The first item of a control, -1 when none.
LONG FindItemOfControl(const WalkItems& items, LONG control);
// The first item of a control on the page `pageId` (any page for 0), -1 when none.
LONG FindItemOfControlOnPage(const WalkItems& items, LONG control, LONG pageId);
BOOL ItemIsOnPage(const WalkItems& items, LONG item, LONG pageId);

// The rows of an item's option list (null and 0 without a list).
LONG ItemOptionCount(const WalkItems& items, LONG item);
OptionEntry* ItemOptionRow(const WalkItems& items, LONG item, LONG position);
// The row of option `option` (compared without regard to case) in the list of the first item
// of `feature`, null when none.
OptionEntry* FindItemOptionEntry(const WalkItems& items, LPCWSTR feature, LPCSTR option);
// The item's control is on the dialog.
BOOL ItemControlOnDialog(HWND dialog, const WalkItems& items, LONG item);
// The wide form of a narrow keyword (at most 32 characters).
void WidenKeyword(LPCSTR narrow, WCHAR (&wide)[33]);
