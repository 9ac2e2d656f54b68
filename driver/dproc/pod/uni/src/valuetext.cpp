#include "valuetext.h"

#include <cstring>

namespace {

// Copies `units` units of `from` and a terminator to `dest`, by bytes (either may sit at an odd
// address).
void CopyUnits(LPWSTR dest, const BYTE* from, DWORD units) {
  auto* to = reinterpret_cast<BYTE*>(dest);
  std::memcpy(to, from, SIZE_T(units) * sizeof(WCHAR));
  to[2 * units] = 0;
  to[2 * units + 1] = 0;
}

}  // namespace

BOOL ReadValueTextInto(DriverDataFile* file, DWORD offset, LPWSTR dest, DWORD capacity) {
  if (!file || !dest || capacity == 0) return FALSE;
  const BYTE* buffer = GetDriverDataBuffer(file);
  if (!buffer) {
    WCHAR text[DRIVERDATA_MAX_WSTRING];
    if (!ReadDriverDataWString(file, offset, text, DRIVERDATA_MAX_WSTRING)) return FALSE;
    DWORD n = 0;
    while (n + 1 < capacity && text[n]) ++n;
    CopyUnits(dest, reinterpret_cast<const BYTE*>(text), n);
    return TRUE;
  }
  // The reader's rules over the bytes in place: bytes past the end of the file end the text, a
  // unit not there whole counts as a terminator, and a text with no terminator within the
  // reader's capacity is not read.
  const DWORD size = GetDriverDataFileSize(file);
  if (offset >= size) return FALSE;
  DWORD whole = (size - offset) / sizeof(WCHAR);
  if (whole > DRIVERDATA_MAX_WSTRING) whole = DRIVERDATA_MAX_WSTRING;
  const BYTE* text = buffer + offset;
  DWORD n = 0;
  while (n < whole && (text[2 * n] | text[2 * n + 1]) != 0) ++n;
  if (n == 0 || n == DRIVERDATA_MAX_WSTRING) return FALSE;
  CopyUnits(dest, text, n < capacity - 1 ? n : capacity - 1);
  return TRUE;
}
