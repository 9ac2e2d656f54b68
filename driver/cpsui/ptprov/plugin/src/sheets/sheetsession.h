// The sheet records of one user-interface object: its document SheetData (made on the first
// common-UI or sheet call, kept until the object's last sheet closes) and, while a printer sheet
// is open, the printer SheetData allocated from the core's sheet heap.
#pragma once

#include "sheetdata.h"
#include "windows.h"

struct IPrintOemDriverUI;

struct SheetSession {
  SheetDataDocument doc;
  SheetDataPrinter* printer = nullptr;  // in the core's heap; the core frees it with the sheet
  HANDLE coreSheet = nullptr;           // the core's own sheet handle during INIT
  bool documentOpen = false;
  bool printerOpen = false;
};

// The user data of the printer sheet's common-UI callback, from the core's heap: the driver UI
// interface, the template library and the session the callback writes from.
struct PrinterCallbackData {
  IPrintOemDriverUI* driverUI;
  HMODULE templateLibrary;
  SheetSession* session;
};

// The session of a user-interface object, made zero-filled on first use.
SheetSession* SheetSessionOf(const void* owner);
// Drops the session once neither of its sheets is open.
void ReleaseSheetSession(const void* owner);
