// The list views of the media dialogs: the device list (the media the device reports per tray,
// also on the printer pages) and the tray list (the document's media per input tray), their
// columns, filling and drawing; and the tab helper of the dialogs with tab pages.
#pragma once

#include "featurerecord.h"
#include "pagecontext.h"
#include "windows.h"

// The column keys of the media-type lists, in their fixed order.
constexpr int kMediaColumnCount = 9;
LPCSTR MediaColumnKey(int column);
// The column's header: its display text from the data file, or the built-in text.
LPCWSTR MediaColumnHeader(int column);

// Whether the tray list shows the column of `key` for the model: never the size, orientation,
// entry-paper and paper-profile columns; weight, colour and pre-punched only with their
// switches; then by "Dlg_MediaType": TYPE1 and TYPE4 the rest, TYPE2 all but the weight, TYPE3
// only tray and type, any other type nothing.
BOOL IsMediaTypeColumnShown(const FeatureRecord* record, LPCSTR key);

// The device list's columns (when `withColumns`), its items cleared, and its image list: the two
// tray orientation icons and the warning icon.
void SetupMediaTypeListColumns(HWND window, HWND list, BOOL withColumns);
// Fills the device list from the sheet's DevOption (weights in `weightUnit` when
// "Dlg_DefaultMediaType" is TYPE1, else in each tray's own unit); the number of columns written.
int FillMediaTypeListView(HWND window, const PageContext* context, HWND list, LONG weightUnit);
// Owner-draw of a device list item.
void DrawMediaTypeListItem(HWND window, const DRAWITEMSTRUCT* item, int columns, HWND list, LPARAM reserved,
                           BOOL focus);

// The tray list: its columns (percentages of its width), and one item per input tray but the
// bypass tray (at most ten) showing the document's media of that tray; item data is the tray
// code. `unit` < 0: each tray's own weight unit.
void SetupTrayMediaList(HWND list, const FeatureRecord* record);
void FillTrayMediaList(HWND list, const FeatureRecord* record, const DocDMode* doc, LONG unit);
void DrawTrayMediaListItem(HWND list, const DRAWITEMSTRUCT* item, const FeatureRecord* record);

// Hides the child window of the selected tab (its item parameter); nothing without a selection.
void HideSelectedTabChild(HWND tab);
