/*
 * Turns fixed-point lengths into decimal text and back, and converts them between millimetre and
 * inch units. The fixed-decimal writers go through WriteScaled, which splits off the sign and
 * hands whole part and fraction to WriteFixed; the fixed-decimal readers build on ParseFixedPoint.
 * Conversions multiply in 64 bits, add a constant that decides the rounding, divide, and clamp to
 * 32 bits. FormatEditUnitText joins both halves, going through tenths of a millimetre whatever the
 * source unit. No state is kept between calls.
 */
#include "units.h"

#include <cstdlib>
#include <string>


namespace {

// "%d.%0Nd" of two non-negative parts with an optional "-", copied into at most cch characters.
void WriteFixed(bool negative, int64_t whole, int64_t fraction, int digits, LPWSTR out, int cch) {
  if (!out || cch < 1) return;
  std::string frac = std::to_string(fraction);
  // Leading zeros keep the fraction's place value: 5 with four digits becomes "0005", so the text
  // reads 0.0005 and not 0.5.
  if ((int)frac.size() < digits) frac.insert(0, digits - frac.size(), '0');
  std::string text = (negative ? "-" : "") + std::to_string(whole) + "." + frac;
  if (text.size() > 31) text.resize(31);  // the writers format into 32 characters
  int n = 0;
  for (; n < cch - 1 && n < (int)text.size(); ++n) out[n] = (WCHAR)text[n];
  out[n] = 0;
}

void WriteScaled(LONG value, int64_t scale, int64_t cut, int digits, LPWSTR out, int cch) {
  // Widened before taking the magnitude because INT32_MIN has no positive 32-bit counterpart. The
  // sign travels separately, so -5 tenths still gives "-0.5" although its whole part is 0.
  int64_t m = std::llabs((int64_t)value);
  // A cut of 10 drops the last decimal without rounding: 1299 at scale 100 leaves 99 / 10 = 9,
  // hence "12.9".
  WriteFixed(value < 0, m / scale, (m % scale) / cut, digits, out, cch);
}

// Has no check of its own: the caller must have rejected a null buffer and a cch below 1, since
// the terminator is written in any case.
void WriteText(const std::string& text, LPWSTR out, int cch) {
  int n = 0;
  for (; n < cch - 1 && n < (int)text.size(); ++n) out[n] = (WCHAR)text[n];
  out[n] = 0;
}

// (m * f + k) / d for a magnitude, k chosen by the rounding wanted for it.
int64_t Scale(int64_t m, int64_t f, int64_t d, int round) {  // round: 1 up, 2 down, 0 nearest
  // Adding d - 1 lifts any remainder to the next whole number, 0 drops it, and d / 2 rounds halves
  // up. This holds only for m >= 0, as division truncates towards zero.
  int64_t k = round == 1 ? d - 1 : (round == 2 ? 0 : d / 2);
  return (m * f + k) / d;
}

LONG Clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return (LONG)v;
}

}  // namespace

void FormatTenths(LONG v, LPWSTR out, int cch) { WriteScaled(v, 10, 1, 1, out, cch); }
void FormatHundredths(LONG v, LPWSTR out, int cch) { WriteScaled(v, 100, 1, 2, out, cch); }
void FormatThousandths(LONG v, LPWSTR out, int cch) { WriteScaled(v, 1000, 1, 3, out, cch); }
void FormatTenThousandths(LONG v, LPWSTR out, int cch) { WriteScaled(v, 10000, 1, 4, out, cch); }
void FormatHundredthsAsTenths(LONG v, LPWSTR out, int cch) { WriteScaled(v, 100, 10, 1, out, cch); }
void FormatTenThousandthsAsThousandths(LONG v, LPWSTR out, int cch) { WriteScaled(v, 10000, 10, 3, out, cch); }

LONG ParseFixedPoint(LPCWSTR text, int decimals) {
  if (!text) return 0;
  const WCHAR* p = text;
  while (*p == u' ') ++p;
  int sign = 1;
  if (*p == u'-' || *p == u'+') sign = (*p++ == u'-') ? -1 : 1;
  int64_t whole = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    // Stop growing before 64 bits overflow; such a text is far outside any length.
    if (whole < (int64_t)1e15) whole = whole * 10 + (*p - u'0');
  }
  int64_t fraction = 0;
  if (*p == u'.') {
    ++p;
    // Runs once per decimal whatever the text holds, so the scale is right for short texts: "12.5"
    // with two decimals gives 1250. A non-digit uses up its position as a zero, so "1.x5" gives
    // 105.
    for (int i = 0; i < decimals; ++i) {
      fraction *= 10;
      if (*p) {
        if (*p >= u'0' && *p <= u'9') fraction += *p - u'0';
        ++p;
      }
    }
  } else {
    for (int i = 0; i < decimals; ++i) fraction *= 10;
  }
  int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // The sign is applied to the sum, not to the whole part, otherwise "-.05" would lose its minus.
  return Clamp32(sign * (whole * scale + fraction));
}

LONG ParseHundredths(LPCWSTR t) { return ParseFixedPoint(t, 2); }
LONG ParseThousandths(LPCWSTR t) { return ParseFixedPoint(t, 3); }
LONG ParseTenThousandths(LPCWSTR t) { return ParseFixedPoint(t, 4); }
// Cuts the second decimal towards zero: "12.38" gives 123 and "-0.59" gives -5.
LONG ParseTenths(LPCWSTR t) { return ParseHundredths(t) / 10; }
void ParseThousandthsSplit(LPCWSTR t, LONG* hundredths, LONG* third) {
  LONG v = ParseThousandths(t);
  // For negative input both parts carry the sign: -8267 splits into -826 and -7.
  if (hundredths) *hundredths = v / 10;
  if (third) *third = v % 10;
}

LONG MetricToInchScaled(LONG x, LONG* remainder) {
  int64_t n = (int64_t)x * 10000 + 1270;
  // This is the remainder after the rounding constant was added, not that of the exact quotient:
  // 2970 gives 29701270, which is 11693 * 2540 + 1050.
  if (remainder) *remainder = (LONG)(n % 2540);
  return Clamp32(n / 2540);
}
LONG InchToMetricScaled(LONG x) { return Clamp32(((int64_t)x * 2540 + 5000) / 10000); }
BOOL MetricToInchSigned(LONG x, LONG* out) {
  // Converting the magnitude makes negative lengths mirror positive ones; the rounding constant
  // would otherwise pull them towards zero.
  LONG m = MetricToInchScaled((LONG)std::llabs((int64_t)x), nullptr);
  if (out) *out = x < 0 ? -m : m;
  return TRUE;
}
BOOL InchToMetricSigned(LONG x, LONG* out) {
  LONG m = InchToMetricScaled((LONG)std::llabs((int64_t)x));
  if (out) *out = x < 0 ? -m : m;
  return TRUE;
}
LONG MmTenthsToInchThousandthsUp(LONG x) { return Clamp32(((int64_t)x * 1000 + 253) / 254); }
LONG ConvertMm10ToInch1000(LONG x) { return Clamp32(((int64_t)x * 1000 + 127) / 254); }
// Takes whole millimetres, hence the factor 10000 where the tenths versions use 1000.
LONG MmToInchThousandthsUp(LONG x) { return Clamp32(((int64_t)x * 10000 + 253) / 254); }
LONG MmToInchThousandths(LONG x) { return Clamp32(((int64_t)x * 10000 + 127) / 254); }
LONG InchThousandthsToMmTenths(LONG x) { return Clamp32(((int64_t)x * 254 + 500) / 1000); }
LONG InchThousandthsToMmTenthsUp(LONG x) { return Clamp32(((int64_t)x * 254 + 999) / 1000); }
LONG InchThousandthsToMmUp(LONG x) { return Clamp32(((int64_t)x * 254 + 9999) / 10000); }
LONG InchThousandthsToMm(LONG x) { return Clamp32(((int64_t)x * 254 + 5000) / 10000); }

void ConvertEditUnit(LONG* value, int from, int to, int kind) {
  // Unknown units, the plain unit and equal units leave the value as it was. The range check also
  // keeps the table index valid.
  if (!value || from < 1 || from > 4 || to < 1 || to > 4 || from == to) return;
  bool negative = *value < 0;
  int64_t m = std::llabs((int64_t)*value);
  // Kind 1 gives the ceiling of the signed value, kind 2 its floor: on a magnitude that is
  // "up" for a positive value and "down" for a negative one, and the other way round.
  int round = 0;
  if (kind == kRoundLowerLimit) round = negative ? 2 : 1;
  else if (kind == kRoundUpperLimit) round = negative ? 1 : 2;
  struct Ratio {
    int64_t f, d;
  };
  // [from-1][to-1]
  static const Ratio kRatio[4][4] = {
      {{1, 1}, {10, 1}, {1000, 254}, {10000, 254}},
      {{1, 10}, {1, 1}, {100, 254}, {1000, 254}},
      {{254, 1000}, {254, 100}, {1, 1}, {10, 1}},
      {{254, 10000}, {254, 1000}, {1, 10}, {1, 1}},
  };
  const Ratio& r = kRatio[from - 1][to - 1];
  // Tenths to whole millimetres round to nearest for every kind, so 2975 gives 298 even as an
  // upper limit.
  int64_t result = (from == kEditUnitMmTenths && to == kEditUnitMm) ? (m + 5) / 10 : Scale(m, r.f, r.d, round);
  *value = Clamp32(negative ? -result : result);
}

LONG ParseEditUnitText(int unit, LPCWSTR text) {
  switch (unit) {
    case kEditUnitMm: return ParseTenths(text) / 10;
    case kEditUnitMmTenths: return ParseTenths(text);
    case kEditUnitInchHundredths: return ParseHundredths(text);
    case kEditUnitInchThousandths: return ParseThousandths(text);
    default: return text ? (LONG)wcstol(text, nullptr, 10) : 0;
  }
}

BOOL FormatEditUnitText(LONG value, int cch, int source, int display, LPWSTR out) {
  if (!out || cch < 1) return FALSE;
  // The first switch brings the value to tenths of a millimetre, the second converts that for
  // display. Hundredths of an inch are rounded on the way in, thousandths truncated.
  int64_t v = value;
  bool plain = false;
  switch (source) {
    case 1: v = v * 10; break;
    case 2: break;
    case 3: v = (v * 254 + 50) / 100; break;
    case 4: v = v * 254 / 1000; break;
    default: plain = true; break;
  }
  switch (display) {
    case 1: WriteText(std::to_string(v / 10), out, cch); return TRUE;
    case 2: FormatTenths(Clamp32(v), out, cch); return TRUE;
    case 3: FormatHundredths(Clamp32((v * 100 + 127) / 254), out, cch); return TRUE;
    // Truncates, unlike the hundredths above: 2970 gives 11692, where MetricToInchScaled gives
    // 11693.
    case 4: FormatThousandths(Clamp32(v * 1000 / 254), out, cch); return TRUE;
    default:
      // A plain value has no unit to convert from, so it is written unchanged; a value with a unit
      // is refused.
      if (!plain) return FALSE;
      WriteText(std::to_string(v), out, cch);
      return TRUE;
  }
}

int GetMaxNumberTextLength(LONG a, LONG b) {
  // The minus counts as a character, so -100 needs 4.
  size_t la = std::to_string(a).size(), lb = std::to_string(b).size();
  return (int)(la > lb ? la : lb);
}
