// The caption filler of the consumables dialog.
#pragma once

#include "dispstringrow.h"
#include "windows.h"

// Sets the dialog's caption (row 0) and each listed control's text from the table's display
// texts (rows with an empty text leave the template's), four blanks before the text of a row
// whose key the device library's consumable items mark as a sub-item. Answers 1.
int FillConsumableRows(HWND dialog, const DispStringRow* table);
