// The middle-server dialog's pixel layout, in client coordinates.
#pragma once

#include "interimui.h"
#include "windows.h"

// The date block's caption width (year to minute) and time-zone width, from the date captions
// of the display texts in the dialog's font.
struct DateWidths {
  int caption;
  int zone;
};
DateWidths MeasureDateWidths(HWND dialog);

// Places every control: the fields top-down from (18, 57), a new column when a field would reach
// past the 600-pixel height with a title area of titleHeight; then the group box, the buttons and
// the window's size, centred on the desktop.
void LayOutMiddleServerDialog(HWND dialog, const MsFieldNode* nodes, int titleHeight, const DateWidths& widths);
