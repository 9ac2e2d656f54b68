// How a printer can be reached for device queries: its network address from the device library,
// or (when asked for) a local USB port with a usable bidirectional print path.
#pragma once

#include "privatedevmode.h"
#include "windows.h"

// Result codes of QueryPrinterConnection.
enum PrinterConnectionResult {
  kConnectionFound = 0,          // address found, or USB path usable
  kConnectionMissingArgument = 1,
  kConnectionNoAddressExport = 2,  // the device library does not export its address query
  kConnectionCannotOpen = 3,
  kConnectionNone = 4,           // no address and no USB path
  kConnectionUsbNoBidi = 5,
  kConnectionUsbOffline = 6,
  kConnectionUsbPaused = 7,
  kConnectionUsbJobsQueued = 8,
};

// Asks the device library (`ddproc`) for the printer's address; with `askUsb` a printer without
// one may be reached over its USB port. `address` receives the ANSI address (cut to `size`,
// empty for USB) and `usb` 1 for the USB path.
int QueryPrinterConnection(BOOL askUsb, HMODULE ddproc, LPCWSTR printerName, const DevOption* dev, int* usb,
                           LPSTR address, int size);

// A device with the enumerator "USBPRINT" has the port (its device key's "PortName").
BOOL IsUsbPrinterPort(LPCWSTR port);
// The queue's PRINTER_INFO_2 status and attributes and whether a job is queued; FALSE when the
// printer information cannot be read.
BOOL GetPrinterQueueState(HANDLE printer, DWORD* status, DWORD* attributes, BOOL* hasJobs);
