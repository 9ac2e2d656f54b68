// The image shift's field rules over the range defaults: what a typed text stores in both fields
// of its pair, the ranges and labels in the unit, the unit switch that leaves good values alone,
// the text check; and the TAB image shift and print position rules.
#include <gtest/gtest.h>

#include <string>

#include "imgshiftfields.h"
#include "printpositionrules.h"
#include "rangegetters.h"
#include "sheetdata.h"
#include "tabshiftrules.h"

namespace {

const ShiftField& FrontH() { return kMfpShiftFields[0]; }     // 0.0 ... 250.0 mm by default
const ShiftField& PodFrontH() { return kPodShiftFields[0]; }  // -250.0 ... 250.0 mm
const ShiftField& PodFine() { return kPodTab2ShiftFields[0]; }  // 0.01 mm, 0.0001 inch

std::u16string Label(BOOL inch, LONG low, LONG high) {
  LONG a = low, b = high;
  if (inch) ConvertShiftRangeToUnit(IMAGE_SHIFT_UNIT_INCH, &a, &b, low, high);
  WCHAR text[64] = {};
  FormatShiftRangeLabel(inch, a, b, text, 64);
  return text;
}

TEST(ShiftFields, ATypedValueStoresBothFieldsOrNothing) {
  ResetRangeGlobals();
  struct Case {
    const ShiftField* field;
    uint8_t unit;
    const char16_t* text;
    BOOL clamp;
    BOOL stored;
    LONG metric, inch;  // the pair afterwards (it starts at 11, 22)
  } cases[] = {
      {&FrontH(), IMAGE_SHIFT_UNIT_MM, u"250.0", FALSE, TRUE, 2500, 9842},
      {&FrontH(), IMAGE_SHIFT_UNIT_INCH, u"9.842", FALSE, TRUE, 2500, 9842},
      {&FrontH(), IMAGE_SHIFT_UNIT_INCH, u"9.843", FALSE, FALSE, 11, 22},  // refused, nothing written
      {&FrontH(), IMAGE_SHIFT_UNIT_MM, u"250.1", FALSE, FALSE, 11, 22},
      {&FrontH(), IMAGE_SHIFT_UNIT_MM, u"", TRUE, FALSE, 11, 22},          // empty: never stored
      {&FrontH(), IMAGE_SHIFT_UNIT_MM, u"300.0", TRUE, TRUE, 2500, 9842},  // clamped to the limit
      {&PodFrontH(), IMAGE_SHIFT_UNIT_MM, u"-12.7", FALSE, TRUE, -127, -500},
      {&PodFrontH(), IMAGE_SHIFT_UNIT_MM, u"5.0", FALSE, TRUE, 50, 197},
  };
  for (const Case& c : cases) {
    DocDMode doc{};
    doc.byImageShiftUnit = c.unit;
    SetShiftPair(&doc, *c.field, 11, 22);
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(ReadShiftValue(&doc, *c.field, c.text, c.clamp, nullptr), c.stored);
    EXPECT_EQ(GetShiftMetric(&doc, *c.field), c.metric);
    EXPECT_EQ(GetShiftInch(&doc, *c.field), c.inch);
  }
}

TEST(ShiftFields, RangesAndLabelsInTheUnit) {
  EXPECT_EQ(Label(FALSE, 0, 2500), u"mm[0.0...250.0]");
  EXPECT_EQ(Label(TRUE, -2500, 2500), u"inch[-9.842...9.842]");
  EXPECT_EQ(Label(TRUE, 0, 0), u"");
  EXPECT_EQ(Label(FALSE, 0, 0), u"");
  // The fine inside shift: hundredths of a millimetre, four inch decimals while precision is on,
  // one and three with it off.
  DocDMode doc{};
  WCHAR text[64] = {};
  doc.ImgShiftFronSide.bImgShiftPOD_Precision = 1;
  FormatPodShiftRangeLabel(-25000, &doc, FALSE, 25000, text, 64);
  EXPECT_EQ(std::u16string(text), u"mm[-250.00...250.00]");
  doc.ImgShiftFronSide.bImgShiftPOD_Precision = 0;
  FormatPodShiftRangeLabel(-25000, &doc, FALSE, 25000, text, 64);
  EXPECT_EQ(std::u16string(text), u"mm[-250.0...250.0]");
  // A label is cut to the room it is given.
  FormatShiftRangeLabel(TRUE, -9842, 9842, text, 8);
  EXPECT_EQ(std::u16string(text), u"inch[-9");
}

TEST(ShiftFields, AUnitSwitchRewritesOnlyValuesOutOfRangeInTheOldUnit) {
  ResetRangeGlobals();
  // 0.395 inch typed earlier is stored as 10.0 mm beside it; read again from the millimetre text
  // the inch field would become 0.394.
  DocDMode doc{};
  doc.byImageShiftUnit = IMAGE_SHIFT_UNIT_MM;
  SetShiftPair(&doc, FrontH(), 100, 395);
  const ShiftUnitSwitch toInch{FALSE, TRUE};
  EXPECT_FALSE(ReadShiftValue(&doc, FrontH(), u"10.0", TRUE, &toInch));
  EXPECT_EQ(GetShiftMetric(&doc, FrontH()), 100);
  EXPECT_EQ(GetShiftInch(&doc, FrontH()), 395);
  // Out of range in the old unit: held to the limit.
  EXPECT_TRUE(ReadShiftValue(&doc, FrontH(), u"300.0", TRUE, &toInch));
  EXPECT_EQ(GetShiftMetric(&doc, FrontH()), 2500);
  EXPECT_EQ(GetShiftInch(&doc, FrontH()), 9842);
  // The same text read outside a switch is stored as typed.
  EXPECT_TRUE(ReadShiftValue(&doc, FrontH(), u"10.0", FALSE, nullptr));
  EXPECT_EQ(GetShiftMetric(&doc, FrontH()), 100);
  EXPECT_EQ(GetShiftInch(&doc, FrontH()), 394);
}

TEST(ShiftFields, TheFineInsideShiftKeepsItsHundredths) {
  ResetRangeGlobals();
  DocDMode doc{};
  doc.ImgShiftFronSide.bImgShiftPOD_Precision = 1;
  EXPECT_TRUE(ReadShiftValue(&doc, PodFine(), u"12.34", FALSE, nullptr));
  EXPECT_EQ(GetShiftMetric(&doc, PodFine()), 1234);
  WCHAR text[32] = {};
  FormatShiftValue(PodFine(), FALSE, TRUE, GetShiftMetric(&doc, PodFine()), text, 32);
  EXPECT_EQ(std::u16string(text), u"12.34");
  FormatShiftValue(PodFine(), FALSE, FALSE, GetShiftMetric(&doc, PodFine()), text, 32);
  EXPECT_EQ(std::u16string(text), u"12.3");
}

TEST(ShiftFields, TheTextCheck) {
  struct Case {
    const char16_t* text;
    BOOL good;
  } cases[] = {
      {u"12.5", TRUE},  {u"-3", TRUE},  {u"0", TRUE},     {u"-", FALSE},  {u"-.5", FALSE}, {u"1-2", FALSE},
      {u"--1", FALSE},  {u".5", FALSE}, {u"1.2.3", FALSE}, {u"12.", FALSE}, {u"12345678.", TRUE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsShiftTextWellFormed(c.text), c.good)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

TEST(TabImageShift, TheLabelAndTheTypedValueInTenths) {
  WCHAR label[32] = {};
  FormatTabShiftRangeLabel(100, 150, label, 32);
  EXPECT_EQ(std::u16string(label), u"mm[10.0...15.0]");
  FormatTabShiftRangeLabel(0, 0, label, 32);
  EXPECT_EQ(std::u16string(label), u"");
  LONG value = -1;
  EXPECT_FALSE(ReadTabShiftText(u"9.9", 100, 150, &value));  // below 10.0 mm: stores nothing
  EXPECT_EQ(value, -1);
  EXPECT_TRUE(ReadTabShiftText(u"12.5", 100, 150, &value));
  EXPECT_EQ(value, 125);
  EXPECT_FALSE(ReadTabShiftText(u"", 100, 150, &value));
}

TEST(PrintPosition, RadiosAndPictures) {
  uint8_t value = 7;
  EXPECT_FALSE(PrintPositionFromRadios(FALSE, FALSE, FALSE, &value));
  EXPECT_EQ(value, 7);  // no radio: the stored value stays
  EXPECT_TRUE(PrintPositionFromRadios(FALSE, TRUE, FALSE, &value));
  EXPECT_EQ(value, PRINT_POSITION_CENTER);
  int image = 0, mask = 0;
  ASSERT_TRUE(GetPrintPositionPicture(PRINT_POSITION_CENTER, &image, &mask));
  EXPECT_EQ(image, 1020);
  EXPECT_EQ(mask, 1021);
  EXPECT_FALSE(GetPrintPositionPicture(3, &image, &mask));
}

}  // namespace
