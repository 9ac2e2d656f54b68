// The printer view: the picture of the printer with its installed options, the selected paper
// tray and the selected output tray, composed of the library's bitmaps in layers that a 23-bit
// option mask chooses.
#pragma once

#include "printerviewrequest.h"
#include "windows.h"

// One drawing step: a bitmap of the library and the raster operation it is drawn with.
struct PrinterViewStep {
  WORD bitmap;
  DWORD rop;
};

// The option mask of the request's installed options, with the relay unit the line needs.
DWORD ComputePrinterViewMask(const PrinterViewRequest* request);
// The output-tray code of the request's first set output flag (1, 2, 8, 16, ... 4096); 0 when no
// flag that names a tray is set.
LONG PrinterViewOutputCode(const PrinterViewRequest* request);
// The drawing steps for that mask, in drawing order; answers how many there are (at most
// capacity are written).
int PlanPrinterView(const PrinterViewRequest* request, DWORD mask, PrinterViewStep* steps, int capacity);
