// The host process's and a printer's names for the device-mode side, which cannot include the
// ticket side's headers (their records share names with the model's).
#pragma once

#include "windows.h"

bool HostProcessFileName(WCHAR* buffer, DWORD capacity);
bool PrinterName(HANDLE printer, WCHAR* buffer, DWORD capacity);
bool PrinterDriverName(HANDLE printer, WCHAR* buffer, DWORD capacity);
