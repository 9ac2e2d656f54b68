// Conversion of Western (code page 1252) narrow texts to UTF-8 for the device link.
#pragma once

#include "windows.h"

// Converts `length` bytes of `text` into `out` (capacity in bytes, terminator included).
// 1 on success (an empty text leaves `out` as it was), 0 on failure: a null text or buffer, a
// capacity of 0, or a result that does not fit with its terminator. Never writes past `out`.
int ConvertCp1252ToUtf8(LPCSTR text, int length, LPSTR out, int capacity);
