// The printer events raised at a printer's driver, and "spoolss.dll", the spooler's library that
// a driver running inside the spooler binds by name for its identity switches.
#include "spoolimpl.h"

#include "winbase.h"
#include "winmodule.h"

#include <atomic>

namespace {
std::atomic<QXV_PRINTER_EVENT_HANDLER> g_eventHandler{nullptr};

[[maybe_unused]] const bool g_registered = [] {
  QxvRegisterSystemModule(u"spoolss.dll", reinterpret_cast<const void*>(&RevertToPrinterSelf));
  return true;
}();
}  // namespace

QXV_PRINTER_EVENT_HANDLER QxvSetPrinterEventHandler(QXV_PRINTER_EVENT_HANDLER handler) {
  return g_eventHandler.exchange(handler);
}

bool qxvspl::RaisePrinterEvent(const std::u16string& printer, INT event, DWORD flags) {
  QXV_PRINTER_EVENT_HANDLER handler = g_eventHandler.load();
  if (!handler) {
    LoadDriverCoreOnce();
    handler = g_eventHandler.load();
  }
  if (!handler) return false;
  DWORD saved = GetLastError();
  BOOL answered = handler(printer.c_str(), event, flags);
  SetLastError(saved);  // the driver's errors are not the caller's
  return answered != FALSE;
}
