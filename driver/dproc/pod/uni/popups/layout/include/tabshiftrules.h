// The TAB image shift's value rules, without windows: its range label and the reading of a typed
// text in tenths of a millimetre.
#pragma once

#include "windows.h"

// "mm[10.0...15.0]" for the limits in tenths of a millimetre; empty when both are 0.
void FormatTabShiftRangeLabel(LONG low, LONG high, LPWSTR out, int cch);
// The text as tenths of a millimetre when it is not empty and lies within the limits.
BOOL ReadTabShiftText(LPCWSTR text, LONG low, LONG high, LONG* value);
