// What the N-in-1 and booklet style dialogs share: the option tables their combos list and the
// live preview of the page picture.
#pragma once

#include "pagecontext.h"
#include "windows.h"

// The page-order table of an N-up layout class (GetNupLayoutClass): the across orders for 2-up
// portrait and none, the down orders for 2-up landscape, the grid orders from 4-up on.
LPCSTR PageOrderTableName(int nupClass);
// The booklet-order table of a document orientation.
LPCSTR BookletOrderTableName(LONG orientation);
// The page picture of the live document block in the dialog's preview control: the pop-up
// flag of the sheet is cleared while it is drawn, so the picture is not the snapshot the page
// took when the dialog opened.
void PaintLiveStylePreview(LONG pageId, HWND dialog, const DRAWITEMSTRUCT* item, PageContext* context);
