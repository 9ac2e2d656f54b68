// The wide value texts of the attach's loaders, read once from the data file into their rows.
#pragma once

#include "driverdatafile.h"

// Reads the wide text at `offset` into `dest` (an array of `capacity` units at any address),
// cut to capacity - 1 units with its terminator: the text ReadDriverDataWString reads (at most
// DRIVERDATA_MAX_WSTRING units with the terminator), copied straight from the file's buffer.
// FALSE, with `dest` untouched, when the text is unreadable, unterminated or empty.
BOOL ReadValueTextInto(DriverDataFile* file, DWORD offset, LPWSTR dest, DWORD capacity);
