// The calling identity's per-user registry key (HKEY_USERS\<SID> while the thread impersonates,
// else HKEY_CURRENT_USER) and the printer's names as the spooler gives them: the ground of
// every per-user key of the driver.
#pragma once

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
