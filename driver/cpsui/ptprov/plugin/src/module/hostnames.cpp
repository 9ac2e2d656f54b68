/*
 * Looks up the names of the host process, the printer and its driver, and keeps 32-bit values per
 * user in the registry. ReadUserDword and WriteUserDword both take their key from UserKeyPath, so
 * a value written for a printer is found again under the same names. Failures come back as false
 * without an error code.
 */
#include "hostnames.h"

#include "hostinfo.h"
#include "pluginmodule.h"
#include "winreg.h"
#include "wstr.h"

bool HostProcessFileName(WCHAR* buffer, DWORD capacity) {
  return SUCCEEDED(GetHostProcessName(buffer, capacity, TRUE));
}

bool PrinterName(HANDLE printer, WCHAR* buffer, DWORD capacity) {
  return SUCCEEDED(GetPrinterNameFromHandle(printer, buffer, capacity));
}

bool PrinterDriverName(HANDLE printer, WCHAR* buffer, DWORD capacity) {
  return SUCCEEDED(GetDriverNameFromHandle(printer, buffer, capacity));
}

bool UserKeyPath(HANDLE printer, WCHAR* path, DWORD capacity) {
  WCHAR driver[MAX_PATH] = {}, printerName[MAX_PATH] = {};
  if (!PrinterDriverName(printer, driver, MAX_PATH) || !PrinterName(printer, printerName, MAX_PATH)) return false;
  // Backslashes separate registry keys, so the leading ones of a network name are skipped:
  // \\srv\prn gives srv\prn, which becomes two key levels.
  const WCHAR* p = printerName;
  while (*p == u'\\') ++p;
  return SUCCEEDED(StringCchPrintfW(path, capacity, u"Software\\%s\\%s\\%s", Plugin().vendorName, driver, p));
}

bool ReadUserDword(HANDLE printer, const WCHAR* value, DWORD* out) {
  WCHAR path[3 * MAX_PATH];
  if (!printer || !UserKeyPath(printer, path, 3 * MAX_PATH)) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, data = 0, size = sizeof(data);
  // The size goes in as 4, so a longer value fails the query and a shorter one fails the size
  // test. On failure *out keeps what the caller put there.
  bool ok = RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) == ERROR_SUCCESS &&
            size == sizeof(data);
  RegCloseKey(key);
  if (ok) *out = data;
  return ok;
}

bool WriteUserDword(HANDLE printer, const WCHAR* value, DWORD data, bool create) {
  WCHAR path[3 * MAX_PATH];
  if (!printer || !UserKeyPath(printer, path, 3 * MAX_PATH)) return false;
  HKEY key = nullptr;
  const LSTATUS opened = create ? RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                  KEY_READ | KEY_SET_VALUE, nullptr, &key, nullptr)
                                : RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_SET_VALUE, &key);
  if (opened != ERROR_SUCCESS) return false;
  // A null value name writes nothing and counts as success; together with create it makes just the
  // key.
  const bool ok = !value || RegSetValueExW(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                                           sizeof data) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}
