// DocumentPropertiesW: answered by the driver-core host. A process that has not loaded the host
// gets it loaded on the first call, from the folder of this library; the host registers its
// handler when it is loaded.
#include "spoolimpl.h"

#include "winbase.h"
#include "winsync.h"

#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <string>

namespace {
std::atomic<QXV_DOCUMENT_PROPERTIES_HANDLER> g_handler{nullptr};
std::atomic<QXV_PRINTER_PROPERTIES_HANDLER> g_printerHandler{nullptr};
}  // namespace

void qxvspl::LoadDriverCoreOnce() {
  static std::once_flag once;
  static void* host = nullptr;
  std::call_once(once, [] {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void*>(&DocumentPropertiesW), &info) || !info.dli_fname) return;
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "libqxv_drivercore.so";
    host = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);  // kept for the life of the process
  });
  // The host registers its handlers when it is loaded; a handler removed since is put back.
  typedef void (*InstallProc)();
  if (auto install = host ? reinterpret_cast<InstallProc>(dlsym(host, "QxvInstallDriverCoreHandlers")) : nullptr)
    install();
}

QXV_DOCUMENT_PROPERTIES_HANDLER QxvSetDocumentPropertiesHandler(QXV_DOCUMENT_PROPERTIES_HANDLER handler) {
  return g_handler.exchange(handler);
}

LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                         PDEVMODEW pDevModeInput, DWORD fMode) {
  QXV_DOCUMENT_PROPERTIES_HANDLER handler = g_handler.load();
  if (!handler) {
    qxvspl::LoadDriverCoreOnce();
    handler = g_handler.load();
  }
  if (!handler) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  return handler(hWnd, hPrinter, pDeviceName, pDevModeOutput, pDevModeInput, fMode);
}

QXV_PRINTER_PROPERTIES_HANDLER QxvSetPrinterPropertiesHandler(QXV_PRINTER_PROPERTIES_HANDLER handler) {
  return g_printerHandler.exchange(handler);
}

BOOL PrinterPropertiesW(HWND hWnd, HANDLE hPrinter) {
  QXV_PRINTER_PROPERTIES_HANDLER handler = g_printerHandler.load();
  if (!handler) {
    qxvspl::LoadDriverCoreOnce();
    handler = g_printerHandler.load();
  }
  if (!handler) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return handler(hWnd, hPrinter);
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
