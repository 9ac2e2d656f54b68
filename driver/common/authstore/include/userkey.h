// The calling identity's per-user registry key (HKEY_USERS\<SID> while the thread impersonates,
// else HKEY_CURRENT_USER) and the printer's names as the spooler gives them: the ground of
// every per-user key of the driver.
#pragma once

#include <string>

#include "windows.h"
#include "winreg.h"
#include "winsecurity.h"

// Opens (or creates) the key with the access the caller needs.
LSTATUS OpenUserRegKey(BOOL create, LPCWSTR subKey, HKEY* key, REGSAM access);
DWORD GetTokenUserSidText(HANDLE token, LPWSTR buffer, DWORD* length);
BOOL ConvertSidToText(PSID sid, LPWSTR* text);
// The SID text built by hand ("S-1-" authority, then "-%lu" per sub-authority).
void FormatSidText(PSID sid, LPWSTR buffer, DWORD count);
// The printer's name (level 1) and its driver's name, cut to length - 1 characters; 1 when read.
int GetPrinterNameOfHandle(HANDLE printer, LPWSTR buffer, DWORD length);
int GetPrinterDriverName(HANDLE printer, LPWSTR buffer, DWORD length);

// While one lives, the calling thread asks the spooler for the name of `printer` and for its
// driver's name once each, at the first ask, and every later ask for that printer in the scope
// gets the same answer: one job-command call builds the printer's per-user key path for each
// store it reads. A failed ask is not kept.
class PrinterNamesScope {
 public:
  explicit PrinterNamesScope(HANDLE printer);
  ~PrinterNamesScope();
  PrinterNamesScope(const PrinterNamesScope&) = delete;
  PrinterNamesScope& operator=(const PrinterNamesScope&) = delete;

  struct Kept {
    bool known = false;
    std::u16string text;
  };
  // The innermost scope's answer for `printer` (printer name or driver name); null when no
  // scope of this thread is for that printer.
  static Kept* PrinterName(HANDLE printer);
  static Kept* DriverName(HANDLE printer);

 private:
  HANDLE printer_;
  Kept name_, driver_;
  PrinterNamesScope* outer_;
};
