// The list view of the device paper dialogs (template 3002): measuring the columns, widening
// the dialog to fit them, and filling the columns and rows.
#pragma once

#include "windows.h"

struct DeviceListColumn {
  LPCWSTR heading;
  LPCWSTR secondHeading;  // measured instead in some countries (null: the heading)
  int width;              // the default width, replaced by the measured one when not 0
};

// Measures each column: its heading's width, and the widest of its cells (cell(row, column)
// for rows 0..rows-1), times 1.2, rounded, plus 12 pixels for a heading or 6 for a cell. With
// `headingsOnly` the second heading is measured times 1.5 and cells are not. The measured total.
int MeasureDeviceListColumns(HWND list, DeviceListColumn* columns, int count, int rows,
                             LPCWSTR (*cell)(int row, int column, void* data), void* data, BOOL headingsOnly);
// Widens the dialog, the list, the line and (with `hint`) the hint text by the excess of
// `total` over the list's width plus 3 pixels a column, the buttons move right; never beyond a
// dialog width of `maxWidth` pixels (0: no bound).
void WidenDeviceListDialog(HWND dialog, int total, int columns, int maxWidth, BOOL hint);
// Full-row selection, grid lines, columns from the table (with `withColumns`), no items.
void PrepareDeviceList(HWND list, const DeviceListColumn* columns, int count, BOOL withColumns);
// Appends an item: its texts by column and its item data.
void AddDeviceListItem(HWND list, LPCWSTR const* texts, int count, LPARAM data);
// The countries whose widths are measured by their second headings.
BOOL MeasuresBySecondHeading(LONG country);
