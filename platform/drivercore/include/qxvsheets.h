// The driver core's document and printer property sheets (see src/sheets.cpp).
#pragma once

#include <vector>

#include "qxvdrivercore.h"
#include "winuser.h"

// Runs the document (or printer) sheet of the core's plug-in over devMode (a DEVMODE of the
// core's layout; empty for the printer sheet): IDOK with devMode as the pages left it, IDCANCEL
// with devMode unchanged, -1 when the plug-in adds no page. Without permission the sheet is shown
// but devMode stays as it was.
LONG QxvRunPropertySheets(QxvDriverCore* core, bool document, HWND parent, LPCWSTR printerName,
                          std::vector<BYTE>* devMode, bool permission);
