// Numbers in the layout filter's markup: six decimals, and never an infinity or an undefined
// value (a page with one would not open in any reader).
#pragma once

#include <initializer_list>
#include <string>

// FormatDouble6 of a finite value (zero always without a sign); a value that is not finite throws CXDException (E_INVALIDARG).
std::u16string FormatFiniteNumber(double value);
// The values formatted and joined by the separator.
std::u16string FormatNumberList(std::initializer_list<double> values, const char16_t* separator);
