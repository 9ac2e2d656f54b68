// The middle-server key of the store: the input records and the 32-bit synchronisation values.
// A value is replaced by one registry write, so a reader meanwhile sees the old or the new value
// and a failed write keeps the old one.
#include "authstore.h"
#include "storevalues.h"

namespace {

// Reads, writes and deletes single values under the printer's middle-server key of the calling
// user. The exported functions pair a value name with one of the local helpers, and each helper
// opens the key, does one registry operation and closes the key again, so no handle is kept
// between calls. The key is created when missing, even by a read or a delete. If it cannot be
// opened, the call ends before a value is touched.
constexpr WCHAR kMiddleServerKey[] = u"Middle Server Setting";

// Succeeds only when the stored value has exactly the size of InterimUiRecord. Otherwise the
// caller's record keeps its contents.
BOOL ReadRecord(HANDLE printer, LPCWSTR company, LPCWSTR name, InterimUiRecord* record) {
  HKEY key = nullptr;
  if (!record || !OpenMiddleServerSettingKey(printer, company, &key)) return FALSE;
  bool ok = authstore::ReadExactValue(key, name, record, sizeof *record);
  RegCloseKey(key);
  return ok;
}

// The record is stored as its bytes in memory, so a change to the size of InterimUiRecord makes
// ReadRecord refuse the values already stored.
BOOL WriteRecord(HANDLE printer, LPCWSTR company, LPCWSTR name, const InterimUiRecord* record) {
  HKEY key = nullptr;
  if (!record || !OpenMiddleServerSettingKey(printer, company, &key)) return FALSE;
  bool ok = authstore::WriteValue(key, name, REG_BINARY, record, sizeof *record);
  RegCloseKey(key);
  return ok;
}

void DeleteNamed(HANDLE printer, LPCWSTR company, LPCWSTR name) {
  HKEY key = nullptr;
  if (!OpenMiddleServerSettingKey(printer, company, &key)) return;
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

// A null value pointer turns the call into a test that a four-byte value is present. On failure
// *value is left alone.
BOOL ReadNumber(HANDLE printer, LPCWSTR company, LPCWSTR name, DWORD* value) {
  HKEY key = nullptr;
  if (!OpenMiddleServerSettingKey(printer, company, &key)) return FALSE;
  DWORD data = 0;
  bool ok = authstore::ReadExactValue(key, name, &data, sizeof data);
  RegCloseKey(key);
  if (ok && value) *value = data;
  return ok;
}

// The type is a parameter because RenewalFlag is stored as REG_BINARY and the other numbers as
// REG_DWORD. ReadNumber checks the size and not the type, so it reads both.
BOOL WriteNumber(HANDLE printer, LPCWSTR company, LPCWSTR name, DWORD type, DWORD value) {
  HKEY key = nullptr;
  if (!OpenMiddleServerSettingKey(printer, company, &key)) return FALSE;
  bool ok = authstore::WriteValue(key, name, type, &value, sizeof value);
  RegCloseKey(key);
  return ok;
}

}  // namespace

BOOL OpenMiddleServerSettingKey(HANDLE printer, LPCWSTR company, HKEY* key) {
  return authstore::OpenStoreKey(printer, company, kMiddleServerKey, key);
}

// The open handle travels as an integer, with 0 for failure. The caller owns it and has to cast it
// back to HKEY to close it.
INT_PTR OpenMiddleServerSettingKeyForFlags(HANDLE printer, LPCWSTR company) {
  HKEY key = nullptr;
  return OpenMiddleServerSettingKey(printer, company, &key) ? reinterpret_cast<INT_PTR>(key) : 0;
}

BOOL ReadInterimUi(HANDLE p, LPCWSTR c, InterimUiRecord* r) { return ReadRecord(p, c, u"InterimUI", r); }
BOOL WriteInterimUi(HANDLE p, LPCWSTR c, const InterimUiRecord* r) { return WriteRecord(p, c, u"InterimUI", r); }
void DeleteInterimUi(HANDLE p, LPCWSTR c) { DeleteNamed(p, c, u"InterimUI"); }
// The Tmp record has a value name of its own, so writing or deleting it leaves InterimUI as it
// was.
BOOL ReadInterimUiTmp(HANDLE p, LPCWSTR c, InterimUiRecord* r) { return ReadRecord(p, c, u"InterimUITmp", r); }
BOOL WriteInterimUiTmp(HANDLE p, LPCWSTR c, const InterimUiRecord* r) { return WriteRecord(p, c, u"InterimUITmp", r); }
void DeleteInterimUiTmp(HANDLE p, LPCWSTR c) { DeleteNamed(p, c, u"InterimUITmp"); }

BOOL ReadMiddleServerUpdateFlag(HANDLE p, LPCWSTR c, DWORD* v) { return ReadNumber(p, c, u"UpdateFlag", v); }
BOOL WriteMiddleServerUpdateFlag(HANDLE p, LPCWSTR c, DWORD v) { return WriteNumber(p, c, u"UpdateFlag", REG_DWORD, v); }
BOOL ReadMiddleServerUpdateCount(HANDLE p, LPCWSTR c, DWORD* v) { return ReadNumber(p, c, u"UpdateCount", v); }
BOOL WriteMiddleServerUpdateCount(HANDLE p, LPCWSTR c, DWORD v) {
  return WriteNumber(p, c, u"UpdateCount", REG_DWORD, v);
}
BOOL ReadMiddleServerLastUpdateCount(HANDLE p, LPCWSTR c, DWORD* v) { return ReadNumber(p, c, u"LastUpdateCount", v); }
BOOL WriteMiddleServerLastUpdateCount(HANDLE p, LPCWSTR c, DWORD v) {
  return WriteNumber(p, c, u"LastUpdateCount", REG_DWORD, v);
}
BOOL ReadMiddleServerResetFlag(HANDLE p, LPCWSTR c, DWORD* v) { return ReadNumber(p, c, u"ResetFlag", v); }
BOOL WriteMiddleServerResetFlag(HANDLE p, LPCWSTR c, DWORD v) { return WriteNumber(p, c, u"ResetFlag", REG_DWORD, v); }
BOOL ReadMiddleServerRenewalFlag(HANDLE p, LPCWSTR c, DWORD* v) { return ReadNumber(p, c, u"RenewalFlag", v); }
BOOL WriteMiddleServerRenewalFlag(HANDLE p, LPCWSTR c, DWORD v) {
  return WriteNumber(p, c, u"RenewalFlag", REG_BINARY, v);
}
void DeleteMiddleServerRenewalFlag(HANDLE p, LPCWSTR c) { DeleteNamed(p, c, u"RenewalFlag"); }
