// The printer events of the spooler, passed to the printer's plug-in as the core passes them:
// the core answers for the driver, so a plug-in that does not handle an event (E_NOTIMPL) leaves
// the event answered.
#include "qxvdrivercore.h"
#include "winspool.h"

namespace {

BOOL RaisePrinterEvent(LPCWSTR printerName, INT event, DWORD flags) {
  HRESULT hr = E_FAIL;
  std::unique_ptr<QxvDriverCore> core = QxvDriverCore::Open(printerName, &hr);
  if (!core) return FALSE;  // not a driver of this core: nothing to tell
  hr = core->UI()->PrinterEvent(const_cast<PWSTR>(printerName), event, flags, 0);
  return SUCCEEDED(hr) || hr == E_NOTIMPL;
}

}  // namespace

// Called by the spooler when it finds one of the host's handlers missing.
extern "C" __attribute__((visibility("default"))) void QxvInstallDriverCoreHandlers() {
  QxvInstallDriverCore();
  QxvSetPrinterEventHandler(RaisePrinterEvent);
}

__attribute__((constructor)) static void InstallPrinterEvents() { QxvSetPrinterEventHandler(RaisePrinterEvent); }
