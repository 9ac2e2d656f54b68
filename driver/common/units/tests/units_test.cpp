/*
 * Pins the exact texts and numbers the length helpers give, mostly through tables of literal cases
 * run in a loop. Many cases sit where cutting, rounding to nearest and rounding up or down give
 * different results, so a changed rounding constant shows up here. The tests share no state and
 * need no window.
 */
#include <gtest/gtest.h>

#include "units.h"

namespace {
std::u16string Fmt(void (*f)(LONG, LPWSTR, int), LONG v, int cch = 32) {
  // The buffer holds 32 characters, so cch must not be larger than that.
  WCHAR buf[32] = {};
  f(v, buf, cch);
  return buf;
}
}  // namespace

TEST(Units, Writers) {
  struct Case {
    void (*f)(LONG, LPWSTR, int);
    LONG v;
    const char16_t* text;
  } cases[] = {
      {FormatTenths, -5, u"-0.5"},
      {FormatTenths, 2970, u"297.0"},
      {FormatHundredths, 7, u"0.07"},
      {FormatHundredths, -1234, u"-12.34"},
      {FormatThousandths, 11693, u"11.693"},
      {FormatTenThousandths, 5, u"0.0005"},
      {FormatHundredthsAsTenths, 1299, u"12.9"},
      {FormatTenThousandthsAsThousandths, -12345, u"-1.234"},
      {FormatTenths, INT32_MIN, u"-214748364.8"},
  };
  for (const auto& c : cases) EXPECT_EQ(Fmt(c.f, c.v), c.text) << c.v;
  // Four characters leave room for three and the terminator, so ".0" is lost.
  EXPECT_EQ(Fmt(FormatTenths, 2970, 4), u"297");  // cut to the buffer
}

TEST(Units, Readers) {
  struct Case {
    LONG (*f)(LPCWSTR);
    const char16_t* text;
    LONG v;
  } cases[] = {
      {ParseHundredths, u"  +3.1", 310}, {ParseThousandths, u"2.34567", 2345}, {ParseTenths, u"12.38", 123},
      {ParseHundredths, u"abc", 0},      {ParseHundredths, u"12.5", 1250},     {ParseHundredths, u"-.05", -5},
      {ParseHundredths, u"1.2x", 120},   {ParseHundredths, u"", 0},            {ParseHundredths, u"1.x5", 105},
      {ParseTenths, u"-0.59", -5},
  };
  for (const auto& c : cases) EXPECT_EQ(c.f(c.text), c.v) << std::string(c.text, c.text + 0);
  LONG h = 0, d = 0;
  // Read as 8267, then split by ten into 826 and 7.
  ParseThousandthsSplit(u"8.267", &h, &d);
  EXPECT_EQ(h, 826);
  EXPECT_EQ(d, 7);
}

TEST(Units, Conversions) {
  LONG rem = 0;
  EXPECT_EQ(MetricToInchScaled(2970, &rem), 11693);
  // The remainder includes the added 1270; the exact product alone would leave 2320 over 11692.
  EXPECT_EQ(rem, 1050);
  EXPECT_EQ(InchToMetricScaled(11693), 2970);
  LONG out = 0;
  EXPECT_TRUE(MetricToInchSigned(-2970, &out));
  EXPECT_EQ(out, -11693);
  EXPECT_TRUE(InchToMetricSigned(-11693, &out));
  EXPECT_EQ(out, -2970);
  EXPECT_EQ(MmTenthsToInchThousandthsUp(2540), 10000);
  // The exact value is about 10003.9, so one tenth more than the even 2540 moves the result by
  // four.
  EXPECT_EQ(MmTenthsToInchThousandthsUp(2541), 10004);
  EXPECT_EQ(ConvertMm10ToInch1000(2100), 8268);
  EXPECT_EQ(MmToInchThousandthsUp(211), 8308);
  // 211 mm is about 8307.09 thousandths: nearest gives 8307, while the upward version above gives
  // 8308.
  EXPECT_EQ(MmToInchThousandths(211), 8307);
  EXPECT_EQ(InchThousandthsToMmTenths(8500), 2159);
  // 8500 * 254 divides evenly by 1000, so rounding up adds nothing; 8501 leaves a remainder and
  // goes to 2160.
  EXPECT_EQ(InchThousandthsToMmTenthsUp(8500), 2159);
  EXPECT_EQ(InchThousandthsToMmTenthsUp(8501), 2160);
  EXPECT_EQ(InchThousandthsToMmUp(11000), 280);
  // 279.4 mm rounds to 279 here and up to 280 in the line before.
  EXPECT_EQ(InchThousandthsToMm(11000), 279);
  // Large inputs do not overflow before their division.
  EXPECT_EQ(InchToMetricScaled(2000000000), 508000000);
}

// Kinds 1 and 2 follow the signed value: -100 tenths is about -393.7 thousandths, so the ceiling
// is -393 and the floor -394. The three 2975 cases fix that tenths to millimetres ignore the kind,
// and the last two that units 0 and 7 leave the value alone.
TEST(Units, ConvertEditUnitRoundsByKind) {
  struct Case {
    LONG in;
    int from, to, kind;
    LONG out;
  } cases[] = {
      {2975, 2, 1, 0, 298},  {2975, 2, 1, 1, 298},   {2975, 2, 1, 2, 298},  {100, 2, 4, 1, 394},
      {100, 2, 4, 2, 393},   {-100, 2, 4, 1, -393},  {-100, 2, 4, 2, -394}, {100, 2, 4, 0, 394},
      {297, 1, 2, 0, 2970},  {1169, 3, 2, 0, 2969},  {1169, 3, 2, 1, 2970}, {11693, 4, 3, 0, 1169},
      {1169, 3, 4, 0, 11690}, {210, 1, 3, 2, 826},   {210, 1, 3, 1, 827},   {5, 0, 2, 0, 5},
      {5, 2, 7, 1, 5},
  };
  for (const auto& c : cases) {
    LONG v = c.in;
    ConvertEditUnit(&v, c.from, c.to, c.kind);
    EXPECT_EQ(v, c.out) << c.in << " " << c.from << "->" << c.to << " kind " << c.kind;
  }
}

TEST(Units, EditTexts) {
  EXPECT_EQ(ParseEditUnitText(1, u"297.9"), 297);
  EXPECT_EQ(ParseEditUnitText(2, u"297.9"), 2979);
  EXPECT_EQ(ParseEditUnitText(3, u"11.69"), 1169);
  EXPECT_EQ(ParseEditUnitText(4, u"11.693"), 11693);
  // The plain unit reads leading digits and stops at the first other character.
  EXPECT_EQ(ParseEditUnitText(0, u"42abc"), 42);
  EXPECT_EQ(ParseEditUnitText(0, u"abc"), 0);

  WCHAR buf[16];
  struct Case {
    LONG v;
    int src, disp;
    BOOL ok;
    const char16_t* text;
  } cases[] = {
      {2970, 2, 2, TRUE, u"297.0"}, {2970, 2, 1, TRUE, u"297"},  {2970, 2, 3, TRUE, u"11.69"},
      {2970, 2, 4, TRUE, u"11.692"}, {1169, 3, 2, TRUE, u"296.9"}, {297, 1, 2, TRUE, u"297.0"},
      {42, 0, 0, TRUE, u"42"},       {2970, 2, 0, FALSE, u""},
  };
  for (const auto& c : cases) {
    // Emptied for each case so that no text of the previous one remains.
    buf[0] = 0;
    EXPECT_EQ(FormatEditUnitText(c.v, 16, c.src, c.disp, buf), c.ok) << c.v;
    // The text is compared only on success, as a refused call writes nothing to the buffer.
    if (c.ok) {
      EXPECT_EQ(std::u16string(buf), c.text) << c.v << " " << c.src << "->" << c.disp;
    }
  }
  EXPECT_EQ(GetMaxNumberTextLength(-100, 99), 4);
  EXPECT_EQ(GetMaxNumberTextLength(0, 12345), 5);
}
