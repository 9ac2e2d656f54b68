/*
 * Builds the per-user registry path of a printer and moves values to and from either that key or
 * the printer's own data. ValueStore chooses between the two on each call: a set printer handle
 * wins, otherwise its key is used, so one routine can serve both stores. It closes neither handle;
 * whoever opened the key or printer does that.
 */
#include "storekey.h"

#include <cstring>

#include "winformat.h"
#include "winspool.h"
#include "wstr.h"

// Leading backslashes of the printer name are skipped but inner ones stay, so \\SRV\Laser ends in
// SRV\Laser, two nested keys below the driver's.
BOOL BuildStoreKeyPath(LPCWSTR company, LPCWSTR driverName, LPCWSTR printerName, LPCWSTR sub, LPWSTR path,
                       DWORD count) {
  if (!path || !count || !company || !driverName || !printerName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  while (*printerName == u'\\') ++printerName;
  int used = sub && *sub ? swprintf(path, count, u"Software\\%s\\%s\\%s\\%s", company, driverName, printerName, sub)
                         : swprintf(path, count, u"Software\\%s\\%s\\%s", company, driverName, printerName);
  // A negative result means the path did not fit. It is emptied so that a shortened path cannot
  // open some other key.
  if (used < 0) {
    path[0] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  return TRUE;
}

HKEY OpenStoreKey(LPCWSTR company, LPCWSTR driverName, LPCWSTR printerName, LPCWSTR sub, BOOL create) {
  WCHAR path[1024];
  if (!BuildStoreKeyPath(company, driverName, printerName, sub, path, 1024)) return nullptr;
  HKEY key = nullptr;
  // Writers must pass create as TRUE: the other branch opens read-only and fails when the key does
  // not exist.
  LSTATUS status = create ? RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                            nullptr)
                          : RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
  if (status != ERROR_SUCCESS) {
    // Registry calls return their error instead of setting it, so it is copied for callers that
    // use GetLastError.
    SetLastError(static_cast<DWORD>(status));
    return nullptr;
  }
  return key;
}

BOOL ReadStoreDword(HKEY key, LPCWSTR name, DWORD* value) {
  DWORD data = 0, size = sizeof data, type = 0;
  // The value is judged by its size of four bytes, not by its type. On failure *value keeps what
  // the caller put there.
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS ||
      size != sizeof data)
    return FALSE;
  *value = data;
  return TRUE;
}

BOOL WriteStoreDword(HKEY key, LPCWSTR name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
         ERROR_SUCCESS;
}

BOOL ReadPrinterDword(HANDLE printer, LPCWSTR name, DWORD* value) {
  DWORD data = 0, type = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(&data), sizeof data,
                      &needed) != ERROR_SUCCESS ||
      needed != sizeof data)
    return FALSE;
  *value = data;
  return TRUE;
}

BOOL WritePrinterDword(HANDLE printer, LPCWSTR name, DWORD value) {
  return SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<BYTE*>(&value),
                         sizeof value) == ERROR_SUCCESS;
}

BOOL ValueStore::ReadDword(LPCWSTR name, DWORD* value) const {
  return printer ? ReadPrinterDword(printer, name, value) : ReadStoreDword(key, name, value);
}

BOOL ValueStore::WriteDword(LPCWSTR name, DWORD value) const {
  return printer ? WritePrinterDword(printer, name, value) : WriteStoreDword(key, name, value);
}

BOOL ValueStore::Read(LPCWSTR name, BYTE* buffer, DWORD size, DWORD* read) const {
  // got goes in as the buffer's capacity for the registry call and comes back as the value's
  // length. A value longer than size fails, and *read is then left alone.
  DWORD type = 0, got = size;
  if (printer) {
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, buffer, size, &got) != ERROR_SUCCESS) return FALSE;
  } else if (RegQueryValueExW(key, name, nullptr, &type, buffer, &got) != ERROR_SUCCESS) {
    return FALSE;
  }
  *read = got;
  return TRUE;
}

BOOL ValueStore::Write(LPCWSTR name, DWORD type, const void* data, DWORD size) const {
  if (printer)
    return SetPrinterDataW(printer, const_cast<LPWSTR>(name), type, static_cast<BYTE*>(const_cast<void*>(data)),
                           size) == ERROR_SUCCESS;
  return RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

BOOL ValueStore::Delete(LPCWSTR name) const {
  // The cast gives both branches one type: the registry call returns a signed status, the printer
  // call a DWORD.
  return (printer ? DeletePrinterDataW(printer, const_cast<LPWSTR>(name))
                  : static_cast<DWORD>(RegDeleteValueW(key, name))) == ERROR_SUCCESS;
}

// Counts the units before the terminator, at most max, so a field filled to its end needs no
// terminator. Units are copied out bytewise because a packed record may place them at odd
// addresses. A max of 1 simply asks whether the text is non-empty.
size_t PackedWideLength(const void* text, size_t max) {
  if (!text) return 0;
  const BYTE* p = static_cast<const BYTE*>(text);
  size_t n = 0;
  for (; n < max; ++n) {
    WCHAR c;
    memcpy(&c, p + 2 * n, sizeof c);
    if (!c) break;
  }
  return n;
}

// With a room of 32 at most 31 units are copied, and the clearing supplies the terminator and a
// zero tail. The source must not overlap dest, which is cleared before the source is read.
void CopyPackedWide(void* dest, size_t room, const void* src) {
  memset(dest, 0, room * sizeof(WCHAR));
  if (room && src) memcpy(dest, src, PackedWideLength(src, room - 1) * sizeof(WCHAR));
}
