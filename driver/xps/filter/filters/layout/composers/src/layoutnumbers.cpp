/*
 * Turns numbers into the text that markup carries, and throws E_INVALIDARG for one that is not
 * finite.
 */
#include "layoutnumbers.h"

#include <cmath>

#include "formatdouble.h"
#include "winerror.h"
#include "xdexception.h"

std::u16string FormatFiniteNumber(double value) {
  if (!std::isfinite(value)) ThrowXD(E_INVALIDARG);
  // A product with a zero can give -0, which would be written "-0.000000".
  if (value == 0) value = 0;
  return FormatDouble6(value);
}

// The separator stands only between values, so an empty list gives an empty string.
std::u16string FormatNumberList(std::initializer_list<double> values, const char16_t* separator) {
  std::u16string out;
  bool first = true;
  for (double v : values) {
    if (!first) out += separator;
    out += FormatFiniteNumber(v);
    first = false;
  }
  return out;
}
