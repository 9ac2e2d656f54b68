// The driver core's items and the public device mode brought in line with the private
// settings after a constraint run on a document sheet.
#pragma once

#include "pagecontext.h"
#include "windows.h"

// Copies paper size, orientation, media type, paper source, copies and collation, duplex,
// colour matching, font and quality settings of the sheet's private block into the core's
// items (by their published identifiers) and the public device mode.
void PushPaperSettingsToCommonUi(HWND dialog, const PageContext* context);

// The core's duplex item and the public dmDuplex after the document's print type and binding
// (one-sided, long edge, short edge), unless the spreadsheet host controls its jobs (the
// sheet's "ExcelJobCtrl" on in EXCEL.EXE).
void PushDuplexToCommonUi(const PageContext* context);
