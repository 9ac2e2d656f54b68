// The entries of the owner-drawn combos whose item data is an option row: the background by
// state, the warning icon of a restricted row, the row's display name and the focus frame.
#pragma once

#include "winuser.h"

// FALSE for an item that is not a combo entry.
BOOL DrawOptionRowItem(const DRAWITEMSTRUCT* item);
