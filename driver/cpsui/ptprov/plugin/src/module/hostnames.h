// The host process's and a printer's names for the device-mode side, which cannot include the
// ticket side's headers (their records share names with the model's).
#pragma once

#include "windows.h"

bool HostProcessFileName(WCHAR* buffer, DWORD capacity);
bool PrinterName(HANDLE printer, WCHAR* buffer, DWORD capacity);
bool PrinterDriverName(HANDLE printer, WCHAR* buffer, DWORD capacity);

// The per-user key path "Software\vendor\driver\printer" (printer name without leading
// backslashes); false when a name cannot be read.
bool UserKeyPath(HANDLE printer, WCHAR* path, DWORD capacity);
// A 32-bit value of that key; false when the key or a 4-byte value is missing.
bool ReadUserDword(HANDLE printer, const WCHAR* value, DWORD* out);
// Writes a 32-bit value there, creating the key when asked.
bool WriteUserDword(HANDLE printer, const WCHAR* value, DWORD data, bool create);
