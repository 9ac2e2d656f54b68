// Value access shared by the store's files: keys are opened per operation and closed at once.
#pragma once

#include "authstore.h"

namespace authstore {

// "Software\<company>\<driver>\<printer>" plus "\sub" when given, for the names
// given, into path of count characters; leading backslashes of the printer name are skipped.
bool FormatUserKeyPath(LPWSTR path, DWORD count, LPCWSTR company, LPCWSTR driver, LPCWSTR printer, LPCWSTR sub);
// The same for the printer's own names.
bool BuildPath(HANDLE printer, LPCWSTR company, LPCWSTR sub, LPWSTR path);
bool OpenStoreKey(HANDLE printer, LPCWSTR company, LPCWSTR sub, HKEY* key);

// The printer's names asked of the spooler once for a run of operations on its sub-keys, and the
// sub-key last opened, kept open while the next value names the same one. A key that cannot be
// opened reads as null; the printer's names that cannot be read make every key null.
class StoreKeys {
 public:
  StoreKeys(HANDLE printer, LPCWSTR company);
  ~StoreKeys();
  StoreKeys(const StoreKeys&) = delete;
  StoreKeys& operator=(const StoreKeys&) = delete;
  // The sub-key, created when missing, with every access; null when it cannot be opened.
  HKEY Open(LPCWSTR sub);

 private:
  void Close();
  LPCWSTR company_;
  bool named_ = false;
  WCHAR driver_[260] = {};
  WCHAR name_[260] = {};
  LPCWSTR sub_ = nullptr;
  HKEY key_ = nullptr;
};

// A value read whole into dest only when it has at most size bytes; got is its size. dest is
// left as it was on any failure.
bool ReadValue(HKEY key, LPCWSTR name, void* dest, DWORD size, DWORD* got);
bool ReadExactValue(HKEY key, LPCWSTR name, void* dest, DWORD size);
bool WriteValue(HKEY key, LPCWSTR name, DWORD type, const void* data, DWORD size);
// A REG_SZ of at most size bytes into a UTF-16 field of size / 2 units, always terminated.
bool ReadText(HKEY key, LPCWSTR name, WCHAR* field, DWORD size);
bool WriteText(HKEY key, LPCWSTR name, const WCHAR* field, DWORD units);
bool ReadDword(HKEY key, LPCWSTR name, DWORD* value);
bool WriteDword(HKEY key, LPCWSTR name, DWORD value);

}  // namespace authstore
