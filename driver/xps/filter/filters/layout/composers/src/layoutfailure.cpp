#include "layoutfailure.h"

#include <cmath>

#include "failuredetail.h"

#include "winerror.h"
#include "winformat.h"
#include "winprocess.h"

HRESULT LayoutRefuses(HRESULT hr, const WCHAR* why, double value) {
  WCHAR text[240];
  // Whole numbers as they are; anything else (a fraction, infinity, not a number) with two places.
  const bool whole = std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e9;
  HRESULT f = whole ? StringCchPrintfW(text, 240, u"%s (%d)", why, static_cast<int>(value))
                    : StringCchPrintfW(text, 240, u"%s (%.2f)", why, value);
  if (FAILED(f)) return hr;
  WCHAR trace[260];
  if (SUCCEEDED(StringCchPrintfW(trace, 260, u"layout: %s\n", text))) OutputDebugStringW(trace);
  // The reason the job's failure carries; the part loop names the part being handled.
  return PostFailure(hr, u"", text);
}
