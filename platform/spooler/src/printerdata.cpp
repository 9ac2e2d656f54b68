// Printer data: values under the printer's key, the plain forms in "PrinterDriverData".
#include "spoolimpl.h"

#include "winbase.h"

using namespace qxvspl;

namespace {

// The key of printer data below the printer's key; ERROR_FILE_NOT_FOUND when it is absent.
DWORD DataKey(sqlite3* db, const Handle* h, LPCWSTR keyName, bool create, int64_t* key) {
  int64_t printer;
  // The key is looked up by the handle's printer name on each call, so a printer deleted after the
  // handle was opened is noticed here and reported as ERROR_PRINTER_DELETED.
  if (PrinterKey(db, h->printer, &printer)) return ERROR_PRINTER_DELETED;
  std::vector<std::u16string> parts;
  if (DWORD e = qxvreg::SplitPath(keyName, &parts)) return e;
  // An empty path would leave the printer's own key, which holds its port, driver and other
  // settings; printer data has to name a key below it.
  if (parts.empty()) return ERROR_INVALID_PARAMETER;
  return create ? qxvreg::EnsureKey(db, printer, parts, key) : qxvreg::FindKey(db, printer, parts, key);
}

}  // namespace

DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                        DWORD nSize, LPDWORD pcbNeeded) {
  Handle* h = FindHandle(hPrinter, HandleKind::Printer);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!pKeyName || !pcbNeeded) return ERROR_INVALID_PARAMETER;
  DWORD type = 0;
  size_t size = 0;
  DWORD e = QxvStoreRead([&](sqlite3* db) -> DWORD {
    int64_t key;
    if (DWORD f = DataKey(db, h, pKeyName, false, &key)) return f;
    // Without a buffer the size passed on is 0 whatever nSize says, which makes the call a query
    // for type and size. A null value name reads the value with the empty name.
    return qxvreg::ReadValue(db, key, pValueName ? std::u16string_view(pValueName) : std::u16string_view(), &type,
                             pData, pData ? nSize : 0, &size);
  });
  if (e) return e;
  if (pType) *pType = type;
  *pcbNeeded = (DWORD)size;
  // Tested after type and size are stored, so the caller can allocate and call again: a 10-byte
  // value with nSize 4 gives ERROR_MORE_DATA and *pcbNeeded 10. An empty value succeeds even with
  // a null pData.
  if (nSize < size || (!pData && size)) return ERROR_MORE_DATA;
  return ERROR_SUCCESS;
}

DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData,
                        DWORD cbData) {
  Handle* h = FindHandle(hPrinter, HandleKind::Printer);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!(h->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  if (!pKeyName) return ERROR_INVALID_PARAMETER;
  if (DWORD e = qxvreg::CheckValueName(pValueName)) return e;
  if (DWORD e = qxvreg::CheckValueData(Type, pData, cbData)) return e;
  return QxvStoreWrite([&](sqlite3* db) -> DWORD {
    int64_t key;
    // Setting creates the missing keys of the path; reading and deleting pass false and get an
    // error instead.
    if (DWORD f = DataKey(db, h, pKeyName, true, &key)) return f;
    return qxvreg::SetValue(db, key, pValueName ? std::u16string_view(pValueName) : std::u16string_view(), Type, pData,
                            cbData);
  });
}

DWORD DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
  Handle* h = FindHandle(hPrinter, HandleKind::Printer);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!(h->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  if (!pKeyName) return ERROR_INVALID_PARAMETER;
  return QxvStoreWrite([&](sqlite3* db) -> DWORD {
    int64_t key;
    if (DWORD f = DataKey(db, h, pKeyName, false, &key)) return f;
    return qxvreg::DeleteValue(db, key, pValueName ? std::u16string_view(pValueName) : std::u16string_view());
  });
}

DWORD GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                      LPDWORD pcbNeeded) {
  return GetPrinterDataExW(hPrinter, kPrinterDataKey, pValueName, pType, pData, nSize, pcbNeeded);
}

DWORD SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  return SetPrinterDataExW(hPrinter, kPrinterDataKey, pValueName, Type, pData, cbData);
}

DWORD DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
  return DeletePrinterDataExW(hPrinter, kPrinterDataKey, pValueName);
}

DWORD EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName, LPDWORD pcbValueName,
                       LPDWORD pType, LPBYTE pData, DWORD cbData, LPDWORD pcbData) {
  Handle* h = FindHandle(hPrinter, HandleKind::Printer);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!pcbValueName || !pcbData) return ERROR_INVALID_PARAMETER;
  std::vector<qxvreg::Value> values;
  DWORD e = QxvStoreRead([&](sqlite3* db) -> DWORD {
    int64_t key;
    if (DWORD f = DataKey(db, h, kPrinterDataKey, false, &key)) return f;
    return qxvreg::ListValues(db, key, &values);
  });
  // A missing key counts as one without values. With three values, indexes 0 to 2 are answered and
  // 3 ends the enumeration. The list is read afresh on each call, so deleting values between calls
  // shifts the indexes.
  if (e == ERROR_FILE_NOT_FOUND || (!e && dwIndex >= values.size())) return ERROR_NO_MORE_ITEMS;
  if (e) return e;
  const qxvreg::Value& v = values[dwIndex];
  // Both sizes in bytes, the name's with its terminator.
  const DWORD nameBytes = (DWORD)((v.name.size() + 1) * sizeof(WCHAR));
  *pcbValueName = nameBytes;
  *pcbData = (DWORD)v.data.size();
  if (pType) *pType = v.type;
  // Nothing is copied unless both buffers are large enough, but both sizes are already set for a
  // second call. A name of four characters needs (4 + 1) * 2 = 10 bytes.
  if (!pValueName || cbValueName < nameBytes || (v.data.size() && (!pData || cbData < v.data.size())))
    return ERROR_MORE_DATA;
  memcpy(pValueName, v.name.c_str(), nameBytes);
  // An empty value may come with a null pData, which must not reach memcpy even for zero bytes.
  if (!v.data.empty()) memcpy(pData, v.data.data(), v.data.size());
  return ERROR_SUCCESS;
}
