// What the driver reads of the spooler's record of a printer: one reader for the sheets and the
// per-user store.
#pragma once

#include <vector>

#include "wintypes.h"

// The printer's record of the given level into `buffer`; false when the printer has none.
bool FetchPrinterRecord(HANDLE printer, DWORD level, std::vector<BYTE>* buffer);

// 1 when the printer's attributes hold PRINTER_ATTRIBUTE_RAW_ONLY; 0 otherwise and when the
// printer cannot be read.
int IsPrinterRawOnly(HANDLE printer);

// 1 when the printer has no key of its own under the machine's printers (a printer connection);
// 0 when it has one and when the printer or the key cannot be read for another reason.
int IsPrinterKeyMissing(HANDLE printer);
