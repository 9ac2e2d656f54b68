/*
 * Reduces the HRESULT of the host process, printer and driver name lookups to a bool, passing
 * buffer and capacity on unchanged.
 */
#include "hostnames.h"

#include "hostinfo.h"

bool HostProcessFileName(WCHAR* buffer, DWORD capacity) {
  return SUCCEEDED(GetHostProcessName(buffer, capacity, TRUE));
}

bool PrinterName(HANDLE printer, WCHAR* buffer, DWORD capacity) {
  return SUCCEEDED(GetPrinterNameFromHandle(printer, buffer, capacity));
}

bool PrinterDriverName(HANDLE printer, WCHAR* buffer, DWORD capacity) {
  return SUCCEEDED(GetDriverNameFromHandle(printer, buffer, capacity));
}
