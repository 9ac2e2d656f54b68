/*
 * Converts limit values between measuring units in exact integer arithmetic and translates between
 * such values and their decimal text. Convert expresses both units in tenths of a millimetre, lets
 * Divide settle the remainder in one step, and narrows the 64-bit result through Clamp. Format
 * converts into the display unit and then has FormatScaled place the decimal point; Parse goes the
 * other way, from text to a scaled integer. No state is kept, so calls do not depend on one
 * another.
 */
#include "editunits.h"

#include <cstdint>

#include "winformat.h"

namespace editunits {
namespace {

// Tenths of a millimetre per unit, as a fraction {numerator, denominator}.
struct Ratio {
  int64_t num, den;
};
// A hundredth of an inch is 0.254 mm, or 2.54 tenths; the fraction 254/100 holds that exactly
// where floating point would not.
Ratio TenthsPer(int unit) {
  switch (unit) {
    case 1: return {10, 1};
    case 2: return {1, 1};
    case 3: return {254, 100};
    case 4: return {254, 1000};
    default: return {1, 1};
  }
}

// Works on magnitudes and restores the sign last, so raising q moves away from zero. For -7/2 the
// lower limit gives -3, the upper limit -4 and nearest -4.
int64_t Divide(int64_t n, int64_t d, int rounding) {
  bool negative = (n < 0) != (d < 0);
  int64_t a = n < 0 ? -n : n, b = d < 0 ? -d : d;
  int64_t q = a / b, r = a % b;
  if (r) {
    bool up;
    if (rounding == kLowerLimit) up = !negative;       // ceiling
    else if (rounding == kUpperLimit) up = negative;   // floor
    else up = 2 * r >= b;                              // halves away from zero
    if (up) ++q;
  }
  return negative ? -q : q;
}

LONG Clamp(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<LONG>(v); }

}  // namespace

LONG Convert(LONG value, int from, int to, int rounding) {
  // Plain numbers (code 0) and unknown codes pass through unscaled.
  if (from < 1 || from > 4 || to < 1 || to > 4 || from == to) return value;
  // Whole millimetres from tenths take the nearest value: the range texts show the tenths
  // beside a whole number that is not the limit itself.
  if (from == 2 && to == 1) rounding = kNearest;
  Ratio f = TenthsPer(from), t = TenthsPer(to);
  // Multiplying before the one division loses nothing: 210 mm to hundredths of an inch is
  // 210000/254 = 826.77, so 827 as a lower limit and 826 as an upper one.
  return Clamp(Divide(static_cast<int64_t>(value) * f.num * t.den, f.den * t.num, rounding));
}

LONG Parse(int unit, LPCWSTR text) {
  if (!text) return 0;
  int decimals = unit == 2 ? 1 : unit == 3 ? 2 : unit == 4 ? 3 : 0;
  LPCWSTR p = text;
  while (*p == u' ') ++p;
  int sign = 1;
  if (*p == u'-' || *p == u'+') sign = *p++ == u'-' ? -1 : 1;
  int64_t whole = 0, fraction = 0;
  // Digits past the bound are read but dropped, so scaling by up to 1000 still fits 64 bits and
  // Clamp can limit the result.
  for (; *p >= u'0' && *p <= u'9'; ++p)
    if (whole < 1000000000000LL) whole = whole * 10 + (*p - u'0');
  bool point = *p == u'.';
  if (point) ++p;
  // Missing decimals count as zeros and surplus ones are cut: in unit 3, "8.5" gives 850 and
  // "8.279" gives 827.
  for (int i = 0; i < decimals; ++i) {
    fraction *= 10;
    if (point && *p >= u'0' && *p <= u'9') fraction += *p++ - u'0';
  }
  int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // Millimetres are entered as whole numbers with an optional point.
  return Clamp(sign * (whole * scale + fraction));
}

void FormatScaled(LONG value, int decimals, LPWSTR out, int cch) {
  int64_t v = value, scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // Negating in 64 bits keeps the smallest LONG from overflowing.
  int64_t m = v < 0 ? -v : v;
  // The sign is written separately because the whole part may be zero: -5 with one decimal must
  // read "-0.5".
  const char16_t* sign = v < 0 ? u"-" : u"";
  if (decimals == 0)
    swprintf(out, cch, u"%s%lld", sign, static_cast<long long>(m));
  else {
    const char16_t* format = decimals == 1 ? u"%s%lld.%01lld" : decimals == 2 ? u"%s%lld.%02lld" : u"%s%lld.%03lld";
    swprintf(out, cch, format, sign, static_cast<long long>(m / scale), static_cast<long long>(m % scale));
  }
}

BOOL Format(LONG value, int source, int display, LPWSTR out, int cch) {
  if (!out || cch < 1) return FALSE;
  if (display < 1 || display > 4) {
    // A measured value cannot be shown without a display unit, whereas a plain number is printed
    // as it stands.
    if (source >= 1 && source <= 4) return FALSE;
    FormatScaled(value, 0, out, cch);
    return TRUE;
  }
  LONG shown = source >= 1 && source <= 4 ? Convert(value, source, display, kNearest) : value;
  FormatScaled(shown, display == 1 ? 0 : display == 2 ? 1 : display == 3 ? 2 : 3, out, cch);
  return TRUE;
}

}  // namespace editunits
