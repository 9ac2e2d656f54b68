// What the per-page settings dialog shows of its edit state: the list view of the current list
// (columns, the two fixed rows with the document's values, the element rows, their icons and
// owner drawing), the setting-item list and its value combo, and the preview of the current row.
#pragma once

#include "commctrl.h"
#include "pagecontext.h"
#include "perpage.h"
#include "windows.h"
#include "winuser.h"

constexpr int kPerPageListView = 1539;
constexpr int kPerPageItemList = 1609;
constexpr int kPerPageValueCombo = 1610;
constexpr int kPerPageTabPositionCombo = 1676;
constexpr int kPerPageListCombo = 1092;
constexpr int kPerPagePreview = 1235;

// The list the dialog shows (the working list of its current list index), null when none.
PerPageEntryList* CurrentPerPageList();
// Row count of the list view: the elements and the two fixed rows.
int PerPageLastRow();
// Whether a row is an element row of the current list.
BOOL IsPerPageElementRow(int row);
// The element of an element row, null for the fixed rows.
PerPageEntry* PerPageElementOfRow(int row);

// Tab positions of the current list into the edit state's numbering arrays.
void NumberCurrentPerPageList();
// The tab position text of the element of a row (empty when it has none).
void PerPageTabPositionText(int row, LPWSTR text, int chars);

// Columns and the image list (at the dialog's start); the image list is the dialog's to destroy.
HIMAGELIST SetUpPerPageListView(HWND dialog, const PageContext* context);
// Every row again from the current list.
void FillPerPageListViewRows(HWND dialog, const PageContext* context);
// One element row: inserted at `row` with its text, item data and cells.
void InsertPerPageListViewRow(HWND listView, int row, PerPageEntry* entry);
// The row rebuilt from its element (inserted anew, the old one deleted), then selected.
void RebuildPerPageListViewRow(HWND dialog, int row, BOOL select);
void SelectPerPageListViewRow(HWND dialog, int row);
void DrawPerPageRow(HWND dialog, const DRAWITEMSTRUCT* item, const PageContext* context);

// The setting-item list (keeping its selection or selecting the first item) and the kind of its
// selected item (0 when none).
void FillPerPageItemList(HWND dialog, BOOL keepSelection);
LONG SelectedPerPageItemKind(HWND dialog);
// The value combo for the selected item, with the edit buffer's value selected.
void FillPerPageValueCombo(HWND dialog, const PageContext* context);
void SelectPerPageValue(HWND dialog);
// The tab-position combo from the edit buffer's tab paper, with its position selected.
void FillPerPageTabPositionCombo(HWND dialog);
// The list combo (the ten lists by their names) with the document's list selected.
void FillPerPageListCombo(HWND dialog, const PageContext* context);
void DrawPerPageComboItem(HWND dialog, const DRAWITEMSTRUCT* item);

// The preview of the current row (control 1235).
void DrawPerPagePreview(HWND dialog, const DRAWITEMSTRUCT* item, const PageContext* context);
