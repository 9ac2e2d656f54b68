// The per-printer per-user key of the stores ("Software\<company>\<driver>\<printer>[\<sub>]"),
// always opened under HKEY_CURRENT_USER itself, also while the thread impersonates: the
// watermark, form and preset stores belong to the user who runs the sheet.
#pragma once

#include "windows.h"
#include "winreg.h"

// The key path; leading backslashes of the printer name are skipped, so "\\server\queue" gives
// the two levels "server" and "queue". FALSE (ERROR_INSUFFICIENT_BUFFER) when it does not fit.
BOOL BuildStoreKeyPath(LPCWSTR company, LPCWSTR driverName, LPCWSTR printerName, LPCWSTR sub, LPWSTR path,
                       DWORD count);
// Opens the key for reading (create FALSE) or creates it (create TRUE); null when it cannot.
HKEY OpenStoreKey(LPCWSTR company, LPCWSTR driverName, LPCWSTR printerName, LPCWSTR sub, BOOL create);

// Small registry helpers over an open key: a REG_DWORD read (FALSE when missing or not four
// bytes) and write, and a value delete.
BOOL ReadStoreDword(HKEY key, LPCWSTR name, DWORD* value);
BOOL WriteStoreDword(HKEY key, LPCWSTR name, DWORD value);
// The same over printer data.
BOOL ReadPrinterDword(HANDLE printer, LPCWSTR name, DWORD* value);
BOOL WritePrinterDword(HANDLE printer, LPCWSTR name, DWORD value);

// Printer data or a registry key, so that one load and one save serve both kinds of store.
struct ValueStore {
  HANDLE printer = nullptr;  // printer data when set
  HKEY key = nullptr;        // else this key
  BOOL ReadDword(LPCWSTR name, DWORD* value) const;
  BOOL WriteDword(LPCWSTR name, DWORD value) const;
  // The value's bytes into the buffer; FALSE when missing or longer than the buffer.
  BOOL Read(LPCWSTR name, BYTE* buffer, DWORD size, DWORD* read) const;
  BOOL Write(LPCWSTR name, DWORD type, const void* data, DWORD size) const;
  BOOL Delete(LPCWSTR name) const;
};

// Wide texts inside packed records may start at odd addresses: these read and write them a code
// unit at a time through memcpy. The length stops at max; the copy zero-fills room units and
// keeps at most room - 1 of the source (null: empty).
size_t PackedWideLength(const void* text, size_t max);
void CopyPackedWide(void* dest, size_t room, const void* src);
