// Paths and value access of the authentication store.
#include "storevalues.h"

#include <cstring>
#include <vector>

#include "uicipher.h"
#include "winformat.h"
#include "wstr.h"

namespace authstore {

namespace {

// Turns a printer's spooler names into a per-user registry path and reads and writes values below
// it. Callers either open a key for one operation with OpenStoreKey and close it themselves, or
// use StoreKeys, which asks for the names once and keeps the last sub-key open. Both ways create a
// missing key. The typed readers go through one bounded read that looks at a value's size and not
// at its registry type, so they accept a value of another type when its size fits.
LPCWSTR SkipBackslashes(LPCWSTR name) {
  while (name && *name == u'\\') ++name;
  return name ? name : u"";
}

}  // namespace

// A path that does not fit count characters is reported as failure, so a cut path is not used to
// open some other key. A null printer name counts as empty.
bool FormatUserKeyPath(LPWSTR path, DWORD count, LPCWSTR company, LPCWSTR driver, LPCWSTR printer, LPCWSTR sub) {
  HRESULT hr = sub ? StringCchPrintfW(path, count, u"Software\\%s\\%s\\%s\\%s", company, driver,
                                                SkipBackslashes(printer), sub)
                             : StringCchPrintfW(path, count, u"Software\\%s\\%s\\%s", company, driver,
                                                SkipBackslashes(printer));
  return SUCCEEDED(hr);
}

namespace {

bool ReadPrinterNames(HANDLE printer, WCHAR (&driver)[260], WCHAR (&name)[260]) {
  return GetPrinterDriverName(printer, driver, 260) && GetPrinterNameOfHandle(printer, name, 260);
}

}  // namespace

// path has to hold kAuthPathChars characters, since no length is passed in.
bool BuildPath(HANDLE printer, LPCWSTR company, LPCWSTR sub, LPWSTR path) {
  if (!printer || !company || !path) return false;
  WCHAR driver[260] = {}, name[260] = {};
  if (!ReadPrinterNames(printer, driver, name)) return false;
  return FormatUserKeyPath(path, kAuthPathChars, company, driver, name, sub);
}

// Only the company pointer is kept, so its text has to outlive this object. A failure to read the
// names is remembered and not tried again.
StoreKeys::StoreKeys(HANDLE printer, LPCWSTR company) : company_(company) {
  named_ = printer && company && ReadPrinterNames(printer, driver_, name_);
}

StoreKeys::~StoreKeys() { Close(); }

void StoreKeys::Close() {
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
  sub_ = nullptr;
}

// The handle stays owned by this object and is valid until an Open that does not match the kept
// sub-key, or until destruction, so callers must not close it. The pointer sub is kept for the
// next comparison and its text has to live as long. A null sub matches nothing and reopens the key
// each time.
HKEY StoreKeys::Open(LPCWSTR sub) {
  if (key_ && sub_ && sub && lstrcmpW(sub_, sub) == 0) return key_;
  Close();
  if (!named_) return nullptr;
  WCHAR path[kAuthPathChars];
  if (!FormatUserKeyPath(path, kAuthPathChars, company_, driver_, name_, sub)) return nullptr;
  HKEY key = nullptr;
  if (OpenUserRegKey(TRUE, path, &key, KEY_ALL_ACCESS) != ERROR_SUCCESS) return nullptr;
  key_ = key;
  sub_ = sub;
  return key_;
}

// On success the caller has to close *key. On failure it is null.
bool OpenStoreKey(HANDLE printer, LPCWSTR company, LPCWSTR sub, HKEY* key) {
  if (!key) return false;
  *key = nullptr;
  WCHAR path[kAuthPathChars];
  if (!BuildPath(printer, company, sub, path)) return false;
  return OpenUserRegKey(TRUE, path, key, KEY_ALL_ACCESS) == ERROR_SUCCESS;
}

namespace {

// One query into a scratch block of `size` bytes: a larger value answers ERROR_MORE_DATA and is
// refused, so no probe of the size comes first. dest is written only when the value is taken
// (exact: only at exactly `size` bytes).
bool ReadInto(HKEY key, LPCWSTR name, void* dest, DWORD size, DWORD* got, bool exact) {
  // Values of up to 256 bytes need no heap allocation.
  BYTE small[256];
  std::vector<BYTE> large;
  BYTE* data = small;
  if (size > sizeof small) {
    large.resize(size);
    data = large.data();
  }
  DWORD type = 0, length = size;
  bool ok = RegQueryValueExW(key, name, nullptr, &type, data, &length) == ERROR_SUCCESS &&
            (exact ? length == size : length <= size);
  if (ok) {
    std::memcpy(dest, data, length);
    if (got) *got = length;
  }
  // The scratch block is wiped after a failed query too, as it may have been partly filled.
  WipeSecret(data, size);
  return ok;
}

}  // namespace

bool ReadValue(HKEY key, LPCWSTR name, void* dest, DWORD size, DWORD* got) {
  return ReadInto(key, name, dest, size, got, false);
}

bool ReadExactValue(HKEY key, LPCWSTR name, void* dest, DWORD size) {
  return ReadInto(key, name, dest, size, nullptr, true);
}

bool WriteValue(HKEY key, LPCWSTR name, DWORD type, const void* data, DWORD size) {
  return RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

// size has to be at least 2.
bool ReadText(HKEY key, LPCWSTR name, WCHAR* field, DWORD size) {
  std::vector<WCHAR> text(size / 2 + 1, 0);
  DWORD got = 0;
  if (!ReadValue(key, name, text.data(), size, &got)) return false;
  // For a field of 81 units size is 162. A stored text of 81 units without a terminator fits, and
  // unit 80 is then zeroed, which leaves 80 characters. The zeroed scratch also clears the rest of
  // the field after a shorter text.
  text[size / 2 - 1] = 0;
  std::memcpy(field, text.data(), size / 2 * sizeof(WCHAR));
  return true;
}

// units has to be at least 1, because units - 1 would wrap round at 0. A field without a
// terminator is stored as its first units - 1 characters, and the terminator is added and counted
// in the stored size.
bool WriteText(HKEY key, LPCWSTR name, const WCHAR* field, DWORD units) {
  DWORD length = 0;
  while (length < units - 1 && field[length]) ++length;
  std::vector<WCHAR> text(field, field + length);
  text.push_back(0);
  return WriteValue(key, name, REG_SZ, text.data(), static_cast<DWORD>(text.size() * sizeof(WCHAR)));
}

// A null value pointer only tests that a four-byte value is present.
bool ReadDword(HKEY key, LPCWSTR name, DWORD* value) {
  DWORD data = 0;
  if (!ReadExactValue(key, name, &data, sizeof data)) return false;
  if (value) *value = data;
  return true;
}

bool WriteDword(HKEY key, LPCWSTR name, DWORD value) { return WriteValue(key, name, REG_DWORD, &value, sizeof value); }

}  // namespace authstore
