// A device paper list cached under the printer's per-user key: a REG_DWORD count and one
// REG_BINARY block of the list's rows followed by their checksum. A value of any other size, a
// wrong checksum or a count outside the list's range is damage: both values are deleted.
#pragma once

#include "windows.h"

struct PaperCacheValues {
  LPCWSTR countValue;
  LPCWSTR listValue;
  DWORD rowBytes;  // the block holds rowBytes + 4 bytes
  int maxCount;
};

// Reads the cache into `count` and `rows` (rowBytes). On damage count 0, rows zeroed, values
// deleted. 1 when the rows were read.
int LoadPaperCache(HANDLE printer, const PaperCacheValues& values, int32_t* count, void* rows);
// Writes the count, then (only when that worked) the rows and their checksum. 1 when both were
// written.
int SavePaperCache(HANDLE printer, const PaperCacheValues& values, int32_t count, const void* rows);
