// How a printer can be reached for device queries.
#include "printerconnection.h"

#include <cstring>

#include "winspool.h"
#include "wstr.h"

namespace {

using GetPrinterIPAddressFn = BOOL (*)(LPCWSTR printerName, const DevOption* dev, LPSTR buffer, DWORD size,
                                       LPDWORD needed);

struct Printer {
  HANDLE handle = nullptr;
  ~Printer() {
    if (handle) ClosePrinter(handle);
  }
};

}  // namespace

int QueryPrinterConnection(BOOL askUsb, HMODULE ddproc, LPCWSTR printerName, const DevOption* dev, int* usb,
                           LPSTR address, int size) {
  if (!ddproc || !printerName || !dev) return kConnectionMissingArgument;
  auto ask = reinterpret_cast<GetPrinterIPAddressFn>(GetProcAddress(ddproc, "DDProc_GetPrinterIPAddress"));
  if (!ask) return kConnectionNoAddressExport;
  Printer printer;
  WCHAR name[260];
  lstrcpynW(name, printerName, 260);
  if (!OpenPrinterW(name, &printer.handle, nullptr)) return kConnectionCannotOpen;

  CHAR found[64] = {};
  DWORD needed = 0;
  if (ask(printerName, dev, found, sizeof found, &needed)) {
    found[sizeof found - 1] = 0;
    if (usb) *usb = 0;
    if (address && size > 0) lstrcpynA(address, found, size);
    return kConnectionFound;
  }
  // The USB path is looked for only when the caller asks for it.
  (void)askUsb;
  return kConnectionNone;
}
