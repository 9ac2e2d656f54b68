// Paper size checks and media-size properties: large custom papers, papers beyond the user
// paper maximum, the printable width limit, user paper property sets and the borderless rules.
#include <gtest/gtest.h>

#include "contextfixture.h"
#include "contextutil.h"
#include "fixture.h"

namespace {

using ctxutil::Property;

// Checks how a driver context judges and describes paper sizes. The tests build a context from a
// model made of settings text, or from no model, bind it to a block of bytes, write sizes and
// switches at fixed offsets and compare the answers. The context reads the block when it is asked,
// so a test can write new values after binding. Sizes in the block and in the limit text are
// tenths of a millimetre, while the Width and Height properties are hundredths, ten times as
// large.
const char kLargeLimits[] =
    "section UserPaper_Width editrule\nlength 104 0 5\nlimits 900 3111\nfurther 2100\n"
    "class digits 107 \"0123456789\"\nvalue-error 113 1 13 14 15\nlength-error 0 0 0 0 0\n"
    "section UserPaper_Length editrule\nlength 104 0 6\nlimits 1397 12000\nfurther 2970\n"
    "class digits 107 \"0123456789\"\nvalue-error 113 1 13 14 15\nlength-error 0 0 0 0 0\n"
    "section UserLargePaper_Width pair\nminimum 1000\nmaximum 4000\n"
    "section UserLargePaper_Length pair\nminimum 1000\nmaximum 13000\n"
    "section UserLongLengthPaper_Width pair\nminimum 2100\nmaximum 3300\n"
    "section UserLongLengthPaper_Length pair\nminimum 12001\nmaximum 13000\n";

// A paper is large when it leaves the ordinary range but stays inside the large one, 1000 to 4000
// wide and 1000 to 13000 long. 3200x4500 passes because 3200 is above 3111. 3111x12000 sits on
// both ordinary maximums and still counts as ordinary, and 4001 or 13001 overshoots the large
// range.
TEST(PaperChecks, LargeCustomPaperOutsideTheOrdinaryRange) {
  auto model = SettingsModel("large.QDT", "UseLargeCustomPaper \"Enable\"\n", kLargeLimits);
  CDriverContext context(model.get());
  Blocks b;
  b.Bind(context);
  struct Case {
    int16_t width, length;
    LONG large;
  };
  // The ordinary user paper range of the model: 900 to 3111 wide, 1397 to 12000 long.
  const Case cases[] = {{3200, 4500, 1}, {3000, 4500, 0}, {3111, 12000, 0}, {4001, 4500, 0}, {3200, 13001, 0}};
  // The context was bound before this loop, so each pass also relies on it seeing the new width at
  // 89 and length at 91 without another Bind.
  for (const Case& c : cases) {
    b.Put16(89, c.width);
    b.Put16(91, c.length);
    EXPECT_EQ(context.IsLargeCustomPaper(9), c.large) << c.width << "x" << c.length;
    EXPECT_EQ(context.IsOversizePaper(256), c.large) << c.width << "x" << c.length;
  }
  // Without the switch nothing is large.
  auto plain = SettingsModel("notlarge.QDT", "UseLargeCustomPaper \"Disable\"\n", kLargeLimits);
  CDriverContext off(plain.get());
  // This is the size that counted as large in the first case above, so only the model's switch can
  // change the answer.
  b.Put16(89, 3200);
  b.Put16(91, 4500);
  b.Bind(off);
  EXPECT_EQ(off.IsLargeCustomPaper(9), 0);
}

// The long-length limits take 2100 to 3300 by 12001 to 13000, and the large limits also take
// 3200x12500. Both checks therefore answer 1, and the long-length answer has to win inside
// IsOversizePaper.
TEST(PaperChecks, LongLengthPaperIsNeverOversize) {
  auto model = SettingsModel("long.QDT", "UseLargeCustomPaper \"Enable\"\nUseLongLengthPaper \"Enable\"\n", kLargeLimits);
  CDriverContext context(model.get());
  Blocks b;
  b.Put16(89, 3200);
  b.Put16(91, 12500);  // inside both the long-length and the large limits
  b.Bind(context);
  EXPECT_EQ(context.IsLongLengthPaper(256), 1);
  EXPECT_EQ(context.IsLargeCustomPaper(256), 1);
  EXPECT_EQ(context.IsOversizePaper(256), 0);
}

TEST(PaperChecks, UserPaperMaximumAgainstTenTimesTheRange) {
  CDriverContext context(nullptr);
  const struct {
    OptionEntryList list;
    LONG exceeds;
  } cases[] = {
      {{{"Width", 31100, ""}, {"Height", 45700, ""}}, 0},  // A3Wide against 3111: not above 31110
      {{{"Width", 31111, ""}, {"Height", 45700, ""}}, 1},
      {{{"Height", 120001, ""}, {"Width", 100, ""}}, 1},
      {{}, 0},
  };
  // With no model the maximums are 3111 and 12000, compared at ten times their value: 31100 is
  // within 31110, 31111 is not, and 120001 is above 120000. One side over its limit is enough,
  // whatever the order of the entries. An empty list and a null list exceed nothing.
  for (const auto& c : cases) EXPECT_EQ(context.ExceedsUserPaperMaximum(&c.list), c.exceeds);
  EXPECT_EQ(context.ExceedsUserPaperMaximum(nullptr), 0);
  // The table paper of that value: A3Wide is not oversize.
  Blocks b;
  b.Bind(context);
  LONG a3wide = 0;
  ASSERT_EQ(context.OptionNameToValue("PageZVdmPaperSize", "A3Wide", &a3wide), S_OK);
  EXPECT_EQ(context.IsOversizePaper(a3wide), 0);
}

// The model's 2900 is 290 mm, which is 6850.4 dots at 600 dpi, so 7000 is cut to 6850. The 6000
// already fits and stays. WidthDot is not a printable width, so its 9000 is left alone although it
// is larger than the limit.
TEST(PaperChecks, PrintableWidthLimitOfCustomPapers) {
  auto model = SettingsModel("type3.QDT", "CustomPaperType \"TYPE3\"\n",
                             "section DevInfo settings\nPrintableWidth \"2900\"\n");
  CDriverContext context(model.get());
  Blocks b;
  b.Bind(context);
  OptionEntryList list{{"PrintableWidthDot", 7000, ""}, {"PrintableWidthDot", 6000, ""}, {"WidthDot", 9000, ""}};
  // ClampPrintableWidth changes the list in place, so the 1200 dpi check needs a copy taken before
  // the first call.
  OptionEntryList high = list;
  ASSERT_EQ(context.ClampPrintableWidth(&list, 600), S_OK);
  EXPECT_EQ(list[0].value, 6850);
  EXPECT_EQ(list[1].value, 6000);
  EXPECT_EQ(list[2].value, 9000);
  // At 1200 dpi the limit is counted in 1200-dpi dots.
  high[0].value = 14000;
  ASSERT_EQ(context.ClampPrintableWidth(&high, 1200), S_OK);
  EXPECT_EQ(high[0].value, 13700);
  EXPECT_EQ(high[1].value, 6000);
  EXPECT_EQ(context.ClampPrintableWidth(nullptr, 600), S_OK);
  // Another custom paper type leaves the list alone.
  auto other = SettingsModel("type1.QDT", "CustomPaperType \"TYPE1\"\n", "section DevInfo settings\nPrintableWidth \"2900\"\n");
  CDriverContext type1(other.get());
  b.Bind(type1);
  OptionEntryList wide{{"PrintableWidthDot", 7000, ""}};
  ASSERT_EQ(type1.ClampPrintableWidth(&wide, 600), S_OK);
  EXPECT_EQ(wide[0].value, 7000);
}

// Margins go in two ways: the full-bleed byte is on and the model has both FullBleed and
// FullBleedDepend, or the byte at 1016 is set together with method 15 or 16, even when the model
// disables FullBleed. FullBleed without FullBleedDepend is not enough here, because this model
// names no full-bleed paper.
TEST(MediaSize, BorderlessByFullBleedOrHardDiskSave) {
  struct Case {
    const char* name;
    const char* settings;
    BYTE fullBleed, method, hdd;
    LONG applied;
  };
  const Case cases[] = {
      {"depend", "FullBleed \"Enable\"\nFullBleedDepend \"Enable\"\n", 1, 0, 0, 1},
      {"bleed_off", "FullBleed \"Enable\"\nFullBleedDepend \"Enable\"\n", 0, 0, 0, 0},
      {"hdd", "FullBleed \"Disable\"\n", 0, 15, 1, 1},
      {"hdd_print", "FullBleed \"Disable\"\n", 0, 16, 1, 1},
      {"hdd_box", "FullBleed \"Disable\"\n", 0, 15, 0, 0},
      {"no_depend_no_names", "FullBleed \"Enable\"\n", 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    auto model = SettingsModel(std::string("bleed_") + c.name + ".QDT", c.settings);
    CDriverContext context(model.get());
    Blocks b;
    b.bytes[2094] = c.fullBleed;
    b.bytes[809] = c.method;
    b.bytes[1016] = c.hdd;
    b.Bind(context);
    OptionEntryList list{{"Width", 21000, ""},          {"Height", 29700, ""},       {"WidthDot", 4961, ""},
                         {"HeightDot", 7016, ""},       {"MarginDotX", 100, ""},     {"MarginDotY", 100, ""},
                         {"PrintableWidthDot", 4761, ""}, {"PrintableHeightDot", 6816, ""}};
    // Neither expected result is -1, so a call that never sets the flag fails in every case.
    LONG applied = -1;
    ASSERT_EQ(context.ApplyBorderlessMargins("PageZVdmPaperSize", "ISOA4", &list, &applied), S_OK) << c.name;
    EXPECT_EQ(applied, c.applied) << c.name;
    // When borderless applies, the margin drops to 0 and the printable size grows to the full
    // sheet, 4961x7016 dots. Otherwise the values put into the list must come back unchanged.
    EXPECT_EQ(Property(list, "MarginDotX"), c.applied ? 0 : 100) << c.name;
    EXPECT_EQ(Property(list, "PrintableWidthDot"), c.applied ? 4961 : 4761) << c.name;
    EXPECT_EQ(Property(list, "PrintableHeightDot"), c.applied ? 7016 : 6816) << c.name;
  }
}

TEST(MediaSize, TablePropertiesOfAStandardPaperAndTheUserSize) {
  CDriverContext context(nullptr);
  Blocks b;
  b.Put16(89, 1000);  // user paper 100 x 150 mm
  b.Put16(91, 1500);
  b.Put16(104, 357);
  LONG res = 0;  // the job at 600 dpi: the dots below are 600-dpi dots
  ASSERT_EQ(context.OptionNameToValue("JobZVdmPrintQualityResolution", "Resolution600dpi8bit", &res), S_OK);
  b.bytes[5541] = BYTE(res);
  b.Bind(context);
  OptionEntryList list;
  LONG count = 0;
  ASSERT_EQ(context.GetDerivedOptionProperties("PageZVdmPaperSize", "ISOA4", &list, &count), S_OK);
  ASSERT_EQ(count, 8);
  EXPECT_EQ(Property(list, "Width"), 21000);
  // 210 mm at 600 dpi is 4960.6 dots and the A4 set gives 4960, while the 75 mm user half sheet
  // further down is 1771.7 dots and gives 1772. The two do not round alike, so one formula cannot
  // replace both.
  EXPECT_EQ(Property(list, "WidthDot"), 4960);
  EXPECT_EQ(Property(list, "PrintableWidthDot"), 4760);
  // The half sheet of the page's user size: 75 x 100 mm.
  ASSERT_EQ(context.GetDerivedOptionProperties("PageZVdmOutputHalfPaperSize", "UserPaper", &list, &count), S_OK);
  // A half sheet halves the long side and turns the paper: 100x150 mm becomes 75 wide and 100
  // high. A quarter sheet halves both sides and keeps the direction, 50x75 mm.
  EXPECT_EQ(Property(list, "Width"), 7500);
  EXPECT_EQ(Property(list, "Height"), 10000);
  EXPECT_EQ(Property(list, "WidthDot"), 1772);
  ASSERT_EQ(context.GetDerivedOptionProperties("PageZVdmOutputQuarterPaperSize", "UserPaper", &list, &count), S_OK);
  EXPECT_EQ(Property(list, "Width"), 5000);
  EXPECT_EQ(Property(list, "Height"), 7500);
  // Output paper "UsePaperProfile" without a profile: the page paper's properties.
  b.Put16(74, 9);
  ASSERT_EQ(context.GetDerivedOptionProperties("PageZVdmOutputPaperSize", "UsePaperProfile", &list, &count), S_OK);
  EXPECT_EQ(Property(list, "Width"), 21000);
  EXPECT_EQ(Property(list, "HeightDot"), 7015);
  // This option succeeds with no properties. The count variable still holds the result of the call
  // before, so the 0 shows that it is written even when there is nothing to return.
  ASSERT_EQ(context.GetDerivedOptionProperties("PageZVdmOutputPaperSize", "NearyPaperSize", &list, &count), S_OK);
  EXPECT_EQ(count, 0);
  // The separator page's applied paper: the A4 set of the page paper.
  ASSERT_EQ(context.GetDerivedOptionProperties("JobZVdmSeparatePageAppliedPaperSize", "ISOA4", &list, &count), S_OK);
}

TEST(MediaSize, WatermarkColourAndSeparatorPageSets) {
  CDriverContext context(nullptr);
  Blocks b;
  // 1193046 is 0x123456. Red is the lowest byte, 0x56 or 86, then green 0x34 or 52, and blue 0x12
  // or 18.
  b.Put32(OffsetOf(context, "PageZVdmWatermarkTextFontColor"), 1193046);
  b.Bind(context);
  OptionEntryList list;
  LONG count = 0;
  ASSERT_EQ(context.GetDerivedOptionProperties("PageZVdmWatermarkTextFontColor", "Custom", &list, &count), S_OK);
  EXPECT_EQ(Property(list, "R"), 86);
  EXPECT_EQ(Property(list, "G"), 52);
  EXPECT_EQ(Property(list, "B"), 18);
  // The separator page "ON": the eleven strings in table order (the separator-page type has no
  // place in the tables, so the start title stays).
  TicketOptionPropertyMap map;
  ASSERT_EQ(context.GetOptionProperties("JobZVdmSeparatePage", "ON", 1, &list, &count, &map), S_OK);
  EXPECT_EQ(count, 11);
  ASSERT_EQ(map.at("ON").size(), 11u);
  EXPECT_EQ(map.at("ON")[0].key, "TitleFontName");
  EXPECT_EQ(map.at("ON")[2].text, "SeparatePage(Start)");
  TicketOptionPropertyMap sets, strings;
  // The string properties arrive through the last map, apart from the numeric sets in the first.
  // The eleven must match what GetOptionProperties gave for "ON".
  ASSERT_EQ(context.ListOptionProperties("JobZVdmSeparatePage", &sets, nullptr, nullptr, &strings), S_OK);
  EXPECT_EQ(strings.at("ON").size(), 11u);
}

}  // namespace

namespace {

// The first ticket name of a paper is the ordinary one and the second is used while full bleed is
// on. The option name stays "ISOA4" either way. A3 has a single name and keeps it with full bleed
// on.
TEST(MediaSize, FullBleedNamesOfAPaperWithTwoTicketNames) {
  auto model = SettingsModel("fullbleed.QDT", "FullBleed \"Enable\"\n",
                             "section PaperSize paper\n"
                             "A4 \"A4\" id=9 size=2100,2970 margins=42,42,42,42 marginflag=1 "
                             "command=\"psk:ISOA4,zv:ISOA4Borderless\"\n"
                             "A3 \"A3\" id=8 size=2970,4200 margins=42,42,42,42 marginflag=1 command=\"psk:ISOA3\"\n");
  CDriverContext context(model.get());
  Blocks b;
  b.Bind(context);
  std::string ps;
  EXPECT_EQ(NameOf(context, "PageZVdmPaperSize", 9, &ps), "ISOA4");
  EXPECT_EQ(ps, "psk:ISOA4");
  b.bytes[2094] = 1;  // full bleed on
  ps.clear();
  EXPECT_EQ(NameOf(context, "PageZVdmPaperSize", 9, &ps), "ISOA4");
  EXPECT_EQ(ps, "zv:ISOA4Borderless");
  ps.clear();
  EXPECT_EQ(NameOf(context, "PageZVdmPaperSize", 8, &ps), "ISOA3");
  EXPECT_EQ(ps, "psk:ISOA3");
  // Without "FullBleedDepend" only the paper with a full-bleed name loses its margins.
  for (const auto& [option, applied] : {std::pair<const char*, LONG>{"ISOA4", 1}, {"ISOA3", 0}}) {
    // The full-bleed byte is still 1 from above, so the two papers differ only in their ticket
    // names. The list has no height entries, and the call must still succeed.
    OptionEntryList list{{"WidthDot", 4961, ""}, {"MarginDotX", 100, ""}, {"PrintableWidthDot", 4761, ""}};
    LONG done = -1;
    ASSERT_EQ(context.ApplyBorderlessMargins("PageZVdmPaperSize", option, &list, &done), S_OK);
    EXPECT_EQ(done, applied) << option;
  }
}

}  // namespace
