// Edit-unit arithmetic of the edit-field rules: conversions between the edit unit codes with the
// limit roundings, and the texts of a value in a display unit. Unit codes: 0 plain number,
// 1 whole millimetres, 2 tenths of a millimetre, 3 hundredths of an inch, 4 thousandths.
#pragma once

#include "windows.h"

namespace editunits {

enum Rounding { kNearest = 0, kLowerLimit = 1, kUpperLimit = 2 };  // ceiling, floor for 1, 2
LONG Convert(LONG value, int from, int to, int rounding);
LONG Parse(int unit, LPCWSTR text);
// The value (in the source unit) as the edit shows it in the display unit.
BOOL Format(LONG value, int source, int display, LPWSTR out, int cch);
// value / 10^decimals with its decimals ("-" in front of a negative value).
void FormatScaled(LONG value, int decimals, LPWSTR out, int cch);

}  // namespace editunits
