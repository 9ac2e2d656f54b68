// Lengths as fixed-point integers: text writers and readers with a fixed number of decimals,
// metric/inch conversions with their rounding rules, and the edit unit codes the edit-field
// rules use. Lengths in the private device mode are tenths of a millimetre; 1 inch = 25.4 mm.
// Products are taken in 64 bits so that no conversion overflows before its division; results are
// 32-bit.
#pragma once

#include "windows.h"

// Edit unit codes.
enum EditUnit : int {
  kEditUnitPlain = 0,
  kEditUnitMm = 1,
  kEditUnitMmTenths = 2,
  kEditUnitInchHundredths = 3,
  kEditUnitInchThousandths = 4,
};

// Rounding kinds of ConvertEditUnit: 1 lower limit (ceiling of the exact value), 2 upper limit
// (floor), anything else the nearest value with halves away from zero.
enum RoundingKind : int {
  kRoundNearest = 0,
  kRoundLowerLimit = 1,
  kRoundUpperLimit = 2,
};

// Text writers: the magnitude is formatted with a "-" in front of a negative value, into at most
// cch characters (terminator included; a longer text is cut).
void FormatTenths(LONG value, LPWSTR out, int cch);
void FormatHundredths(LONG value, LPWSTR out, int cch);
void FormatThousandths(LONG value, LPWSTR out, int cch);
void FormatTenThousandths(LONG value, LPWSTR out, int cch);
void FormatHundredthsAsTenths(LONG value, LPWSTR out, int cch);                // second decimal cut
void FormatTenThousandthsAsThousandths(LONG value, LPWSTR out, int cch);       // fourth decimal cut

// Text readers: blanks, an optional sign, digits, and exactly `decimals` positions after a point
// (further decimals cut; a non-digit position adds nothing).
LONG ParseFixedPoint(LPCWSTR text, int decimals);
LONG ParseHundredths(LPCWSTR text);
LONG ParseThousandths(LPCWSTR text);
LONG ParseTenThousandths(LPCWSTR text);
LONG ParseTenths(LPCWSTR text);
// ParseThousandths as a value in hundredths and its third decimal.
void ParseThousandthsSplit(LPCWSTR text, LONG* hundredths, LONG* thirdDecimal);

// Conversions (truncating divisions; the added constant sets the rounding for x >= 0).
LONG MetricToInchScaled(LONG mmTenths, LONG* remainder);  // nearest thousandths of an inch
LONG InchToMetricScaled(LONG inchThousandths);             // nearest tenths of a millimetre
BOOL MetricToInchSigned(LONG mmTenths, LONG* out);
BOOL InchToMetricSigned(LONG inchThousandths, LONG* out);
LONG MmTenthsToInchThousandthsUp(LONG x);
LONG ConvertMm10ToInch1000(LONG x);
LONG MmToInchThousandthsUp(LONG x);
LONG MmToInchThousandths(LONG x);
LONG InchThousandthsToMmTenths(LONG x);
LONG InchThousandthsToMmTenthsUp(LONG x);
LONG InchThousandthsToMmUp(LONG x);
LONG InchThousandthsToMm(LONG x);

// Edit-unit operations.
void ConvertEditUnit(LONG* value, int fromUnit, int toUnit, int roundingKind);
LONG ParseEditUnitText(int unit, LPCWSTR text);
// Writes a limit value as the edit shows it; 1 when a text was written, 0 when the display unit
// is none of 1-4 while the value has a unit, or the buffer length is below 1.
BOOL FormatEditUnitText(LONG value, int cch, int sourceUnit, int displayUnit, LPWSTR out);
int GetMaxNumberTextLength(LONG a, LONG b);
