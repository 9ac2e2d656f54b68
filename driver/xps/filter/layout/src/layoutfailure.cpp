#include "layoutfailure.h"

#include <cmath>

#include "winerror.h"
#include "winformat.h"
#include "winprocess.h"

HRESULT LayoutRefuses(HRESULT hr, const WCHAR* why, double value) {
  WCHAR text[240];
  // Whole numbers as they are; anything else (a fraction, infinity, not a number) with two places.
  const bool whole = std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e9;
  HRESULT f = whole ? StringCchPrintfW(text, 240, u"layout: %s (%d)\n", why, static_cast<int>(value))
                    : StringCchPrintfW(text, 240, u"layout: %s (%.2f)\n", why, value);
  if (SUCCEEDED(f)) OutputDebugStringW(text);
  return hr;
}
