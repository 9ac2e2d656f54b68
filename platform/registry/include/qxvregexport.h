// Export of the whole registry of the store as REGEDIT4 text, for inspection.
//
// The text is UTF-8. Keys come depth first in name order, each as "[HKEY_...\path]" followed by
// its values in the order they were written: "name"="text" for a REG_SZ that is plain text
// (backslash and double quote escaped), "name"=dword:xxxxxxxx for REG_DWORD, "name"=hex:.. for
// REG_BINARY and "name"=hex(N):.. for every other type, the default value named "@". Hex data is
// the stored bytes as they stand (string types: UTF-16LE with their terminators), wrapped with
// ",\" continuation lines.
#pragma once

#include "wintypes.h"

#include <string>

// Fills *text with the export; answers a Win32 error code. Only an administrator sees every
// user's hive; anyone else gets HKEY_LOCAL_MACHINE and their own hive.
DWORD QxvExportRegistry(std::string* text);
