#include "formatdouble.h"

#include "winformat.h"
#include "xdexception.h"

std::u16string FormatDouble6(double value) {
  WCHAR format[16];
  if (FAILED(StringCchPrintfW(format, 16, u"%%.%uf", 6u))) ThrowXD(E_FAIL);
  // The largest double has 309 digits before the point.
  WCHAR text[400];
  if (FAILED(StringCchPrintfW(text, 400, format, value))) ThrowXD(E_FAIL);
  return text;
}
