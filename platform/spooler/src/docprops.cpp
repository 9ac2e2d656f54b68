// DocumentPropertiesW: answered by the driver-core host once it has registered its handler.
#include "spoolimpl.h"

#include "winbase.h"
#include "winsync.h"

#include <atomic>

namespace {
std::atomic<QXV_DOCUMENT_PROPERTIES_HANDLER> g_handler{nullptr};
}

QXV_DOCUMENT_PROPERTIES_HANDLER QxvSetDocumentPropertiesHandler(QXV_DOCUMENT_PROPERTIES_HANDLER handler) {
  return g_handler.exchange(handler);
}

LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                         PDEVMODEW pDevModeInput, DWORD fMode) {
  QXV_DOCUMENT_PROPERTIES_HANDLER handler = g_handler.load();
  if (!handler) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  return handler(hWnd, hPrinter, pDeviceName, pDevModeOutput, pDevModeInput, fMode);
}

HANDLE RevertToPrinterSelf() {
  HANDLE token = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_ALL_ACCESS, TRUE, &token)) return nullptr;
  RevertToSelf();
  return token;
}

BOOL ImpersonatePrinterClient(HANDLE hToken) {
  BOOL ok = ImpersonateLoggedOnUser(hToken);
  DWORD err = ok ? ERROR_SUCCESS : GetLastError();
  QxvCloseToken(hToken);
  if (!ok) SetLastError(err);
  return ok;
}
