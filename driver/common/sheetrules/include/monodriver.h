// Monochrome drivers of the series and the first easy-set block stored with a printer.
#pragma once

#include "privatedevmode.h"
#include "windows.h"

BOOL IsMonoDriver(HANDLE printer, LPCWSTR printerName);
void ApplyMonoDriverDefaults(DocDMode* doc, HANDLE printer, LPCWSTR printerName);
BOOL ReadEasySetFirstOEMDev(HANDLE printer, DocDMode* block);
