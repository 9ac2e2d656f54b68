// The Basic page's media-type control tied to the document's per-tray media table: which entry
// of the media combo shows the media of the document's tray, which media controls the user may
// use for that tray, and the tray's entry of the table that follows the page's media type. The
// pages that show a tray and a media type call them too.
#pragma once

#include "pagecontext.h"
#include "windows.h"

// Selects in combo 1003 the entry whose option code is the media type of the document's tray:
// with "PaperSourceTraySetting" on and a tray other than the bypass tray, the tray's entry of
// the per-tray table (a tray outside the table leaves the combo as it is); otherwise
// nMediaType. No entry with that code selects none.
void SelectMediaTypeComboEntry(HWND window, const PageContext* context);
// Only with "PaperSourceTraySetting" on: for the bypass tray, hides the tray-setting icon 1108
// and enables the media control (button 1898 with "MediaTypeDetail", else combo 1003); for any
// other tray shows 1108 and disables the media control, whose media then come from the table.
void UpdateMediaTypeControlsForTray(HWND window, const PageContext* context);
// With "MediaTypeDetail" off and "PaperSourceTraySetting" on, writes nMediaType into the per-tray
// entry of the document's tray (input trays 0-9 only).
void StoreTrayMediaType(const PageContext* context);
