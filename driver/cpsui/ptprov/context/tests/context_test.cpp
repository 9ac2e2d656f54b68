// The context's table accessors, writing keyword values with their companions and units, and
// reading them back with the signed and scaled adjustments.
#include <gtest/gtest.h>

#include <utility>

#include "contextfixture.h"
#include "fixture.h"
#include "ptfeaturemodel.h"

namespace {

const char kType1Printer[] = "ImageShiftType \"TYPE1\"\n";
const char kType2[] = "ImageShiftType \"TYPE2\"\n";
const char kPrinterFigure[] = "section PaperSizeFigure settings\nFigureType \"Printer\"\n";
const char kMfpFigure[] = "section PaperSizeFigure settings\nFigureType \"MFP\"\n";

int16_t Short(int v) { return int16_t(v); }

TEST(DriverContextTables, AccessorsAnswerForLocatedDerivedAndUnknownKeywords) {
  CDriverContext context(nullptr);
  LONG offset = 0, size = 0, kind = 77, type = 0;
  EXPECT_EQ(context.GetKeywordOffset("JobZVdmOverlayFileName", &offset), S_OK);
  EXPECT_EQ(offset, -1);
  EXPECT_EQ(context.GetKeywordSize("JobZVdmOverlayFileName", &size), S_OK);
  EXPECT_EQ(size, 520);
  EXPECT_EQ(context.GetKeywordSize("PageZVdmWatermarkSharing", &size), S_OK);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(context.GetKeywordSize("JobZVdmPerPageSettingListElements", &size), S_OK);
  EXPECT_EQ(size, -1);
  EXPECT_EQ(context.GetKeywordSize("JobZVdmNoSuchKeyword", &size), E_FAIL);
  EXPECT_EQ(context.GetKeywordType("JobZVdmNoSuchKeyword", &type), E_FAIL);
  EXPECT_EQ(context.GetKeywordKind("JobZVdmNoSuchKeyword", &kind), S_OK);
  EXPECT_EQ(kind, 77);
  EXPECT_EQ(context.GetKeywordKind("", &kind), E_INVALIDARG);
  EXPECT_EQ(context.GetKeywordOffset("PageZVdmPaperSize", &offset), S_OK);
  EXPECT_EQ(offset, 74);

  const char* feature = nullptr;
  ASSERT_EQ(context.GetUIFeatureName("PageZVdmScalingScale", &feature), S_OK);
  EXPECT_STREQ(feature, "Zoom");
  ASSERT_EQ(context.GetUIFeatureName("PageZVdmPaperSize", &feature), S_OK);
  EXPECT_STREQ(feature, "PaperSize");
  EXPECT_EQ(context.GetUIFeatureName("JobZVdmNoSuchKeyword", &feature), E_FAIL);
  EXPECT_EQ(feature, nullptr);

  Blocks b;
  b.Bind(context);
  // The full size in the dots of the resolution the caller counts at, whatever the DEVMODE's
  // print quality says.
  for (const auto& [resolution, want] : {std::pair<LONG, LONG>{600, 4960}, {1200, 9921}}) {
    LONG dots = -5;
    context.FullSizeDots(&dots, 100, 0, 21000, resolution);
    EXPECT_EQ(dots, want) << resolution;
    dots = -5;
    context.FullSizeDots(&dots, 100, 100, 21000, resolution);
    EXPECT_EQ(dots, -5) << resolution;
  }

  // Cleared: the parameter definitions stay, the keywords are gone.
  EXPECT_EQ(context.Clear(), S_OK);
  ParameterDefinition def;
  LONG found = 0;
  EXPECT_EQ(context.GetParameterDef("PageZVdmScalingScale", &def, &found), S_OK);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(def.uiFeature, "Zoom");
  EXPECT_EQ(context.GetKeywordType("PageZVdmPaperSize", &type), E_FAIL);
  EXPECT_EQ(context.InitKeywordTables(), E_FAIL);
}

// A group registered after the tables were built adds its definitions to the context's own; a
// later request for the tables keeps them, and so does clearing the context.
TEST(DriverContextTables, RegisteredGroupDefinitionsSurviveALaterInitAndClear) {
  const KeywordLocationRow locations[] = {{"JobZVdmGroupProbe", 4, 10}, {nullptr, -1, -1}};
  const KeywordOptionRow options[] = {{"JobZVdmGroupProbe", kKeywordFeatureRow, "GroupProbe"}, {nullptr, 0, nullptr}};
  const KeywordTypeRow types[] = {{"JobZVdmGroupProbe", 1, KEYWORD_TYPE_UNSIGNED}, {nullptr, 0, 0}};
  const ParameterDefRow defs[] = {
      {{"JobZVdmGroupProbe", "", "Group probe", "7", "3", "12", "1", "sheets", "", ""}},
      {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}}};
  CDriverContext context(nullptr);
  ASSERT_EQ(context.InitKeywordTables(), S_OK);
  ASSERT_EQ(context.RegisterKeywordGroup(locations, 2, options, 2, types, 2, defs, 20), S_OK);

  auto expectDefinitions = [&](const char* when) {
    ParameterDefinition def;
    LONG found = 0;
    ASSERT_EQ(context.GetParameterDef("JobZVdmGroupProbe", &def, &found), S_OK) << when;
    EXPECT_EQ(found, 1) << when;
    EXPECT_EQ(def.defaultValue, 7) << when;
    EXPECT_EQ(def.minimum, 3) << when;
    EXPECT_EQ(def.maximum, 12) << when;
    EXPECT_EQ(def.unit, "sheets") << when;
    EXPECT_EQ(def.mandatory, "Unconditional") << when;
    found = 0;
    ASSERT_EQ(context.GetParameterDef("PageZVdmScalingScale", &def, &found), S_OK) << when;
    EXPECT_EQ(found, 1) << when;
    EXPECT_EQ(def.uiFeature, "Zoom") << when;
  };
  expectDefinitions("after the group");
  EXPECT_EQ(context.InitKeywordTables(), S_OK);
  expectDefinitions("after a second init");
  EXPECT_EQ(context.Clear(), S_OK);
  expectDefinitions("after clearing");
}

TEST(DriverContextTables, UnitConversionOfInchThousandths) {
  const struct {
    LONG in, out;
  } cases[] = {{1000, 254}, {-1000, -254}, {2, 1}, {1, 0}, {-2, -1}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(InchThousandthsToTenthMM(c.in), c.out) << c.in;
}

struct ShiftCase {
  const char* name;
  const char* settings;
  const char* keyword;
  int16_t value;
  int16_t bufferAfter;
  int16_t stored;
  size_t companionAt;
  int16_t companion;
  int directionAt;  // -1: no direction byte; its value must be `direction`
  int direction;
};

class ShiftCompanions : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftCompanions, WritesCompanionAndStoredValue) {
  const ShiftCase& c = GetParam();
  auto model = SettingsModel(std::string("shift_") + c.name + ".QDT", c.settings);
  CDriverContext context(model.get());
  Blocks b;
  b.bytes[3162] = 7;  // untouched unless the rule writes the direction
  b.Bind(context);
  int16_t v = c.value;
  ASSERT_EQ(context.SetKeywordValue(c.keyword, &v, 2, 0), S_OK);
  EXPECT_EQ(v, c.bufferAfter);
  EXPECT_EQ(b.I16(OffsetOf(context, c.keyword)), c.stored);
  EXPECT_EQ(b.I16(c.companionAt), c.companion);
  if (c.directionAt >= 0) {
    EXPECT_EQ(b.bytes[size_t(c.directionAt)], c.direction);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shifts, ShiftCompanions,
    ::testing::Values(
        ShiftCase{"type1_negative", kType1Printer, "PageZVdmImageShiftLengthFrontHorizontal", -500, 500, 500, 3164,
                  127, 3162, 0},
        ShiftCase{"type1_positive", kType1Printer, "PageZVdmImageShiftLengthFrontHorizontal", 500, 500, 500, 3164,
                  127, 3162, 1},
        ShiftCase{"type2_negative", kType2, "PageZVdmImageShiftLengthFrontHorizontal", -500, -500, -500, 3164, -127,
                  3162, 7},
        ShiftCase{"back_vertical", kType1Printer, "PageZVdmImageShiftLengthBackVertical", -1000, 1000, 1000, 3191, 254,
                  3188, 0},
        ShiftCase{"front_offset", kType1Printer, "PageZVdmImageShiftLengthFrontOffset", -500, -500, -500, 3170, -126,
                  -1, 0},
        ShiftCase{"back_interval", kType1Printer, "PageZVdmImageShiftLengthBackInterval", -500, -500, -500, 3193, -127,
                  -1, 0},
        ShiftCase{"bind_front", kType1Printer, "PageZVdmBindShiftLengthFront", 1960, 196, 196, 3150, 50, -1, 0},
        ShiftCase{"bind_back", kType1Printer, "PageZVdmBindShiftLengthBack", 1000, 100, 100, 3152, 25, -1, 0}),
    [](const ::testing::TestParamInfo<ShiftCase>& i) { return std::string(i.param.name); });

TEST(DriverContextWrite, SecondIntervalCompanionOnlyOnType2) {
  for (bool type2 : {false, true}) {
    auto model = SettingsModel(type2 ? "interval2_t2.QDT" : "interval2_t1.QDT", type2 ? kType2 : kType1Printer);
    CDriverContext context(model.get());
    Blocks b;
    b.Put16(3181, 99);
    b.Bind(context);
    int32_t v = -1000;
    ASSERT_EQ(context.SetKeywordValue("PageZVdmImageShiftLengthFrontInterval2", &v, 4, 0), S_OK);
    EXPECT_EQ(b.I32(OffsetOf(context, "PageZVdmImageShiftLengthFrontInterval2")), -1000);
    EXPECT_EQ(b.I16(3181), type2 ? -254 : 99);
  }
}

TEST(DriverContextWrite, UserPaperUnitsTrayAndWrongSizes) {
  for (bool printer : {true, false}) {
    auto model = SettingsModel(printer ? "figure_printer.QDT" : "figure_mfp.QDT", kType1Printer,
                               printer ? kPrinterFigure : kMfpFigure);
    CDriverContext context(model.get());
    EXPECT_EQ(context.FigureType(), printer ? 0 : 1);
    Blocks b;
    b.Bind(context);
    int32_t width = 8268;
    ASSERT_EQ(context.SetKeywordValue("PageZVdmOrgUserPaperSettingWidth", &width, 4, 0), S_OK);
    EXPECT_EQ(b.I32(96), printer ? 826 : 8268);
    // Read back in the ticket's unit.
    int32_t back = 0;
    LONG size = 4;
    ASSERT_EQ(context.GetKeywordValue("PageZVdmOrgUserPaperSettingWidth", &back, &size), S_OK);
    EXPECT_EQ(back, printer ? 8260 : 8268);
  }
  CDriverContext context(nullptr);
  Blocks b;
  b.Bind(context);
  int16_t mm = 2100;
  ASSERT_EQ(context.SetKeywordValue("PageZVdmOrgUserPaperSettingWidthMM", &mm, 2, 1), S_OK);
  EXPECT_EQ(b.devMode.dmPaperWidth, 2100);
  mm = 2970;
  ASSERT_EQ(context.SetKeywordValue("PageZVdmOrgUserPaperSettingLengthMM", &mm, 2, 0), S_OK);
  EXPECT_EQ(b.devMode.dmPaperLength, 0);
  EXPECT_EQ(b.I16(91), 2970);
  int16_t tray = 258;
  ASSERT_EQ(context.SetKeywordValue("PageZVdmInputTray", &tray, 2, 0), S_OK);
  EXPECT_EQ(b.devMode.dmDefaultSource, 258);
  // A 4-byte value for a 2-byte keyword writes nothing.
  int32_t wide = 9;
  EXPECT_EQ(context.SetKeywordValue("PageZVdmPaperSize", &wide, 4, 0), S_OK);
  EXPECT_EQ(b.I16(74), 0);
  EXPECT_EQ(context.SetKeywordValue("JobZVdmNoSuchKeyword", &wide, 4, 0), E_FAIL);
  EXPECT_EQ(context.SetKeywordValue("PageZVdmPaperSize", nullptr, 2, 0), E_INVALIDARG);
  // Derived keywords are not stored here.
  EXPECT_EQ(context.SetKeywordValue("PageZVdmWatermarkSharing", &wide, 4, 0), S_OK);
}

TEST(DriverContextWrite, MissingPaperProfileClearsItsRecord) {
  CDriverContext context(nullptr);
  Blocks b;
  for (size_t i = 652; i < 803; ++i) b.bytes[i] = 0x5A;
  b.bytes[803] = 0x11;
  b.Bind(context);
  int16_t id = 42;
  EXPECT_TRUE(FAILED(context.SetKeywordValue("PageZVdmPaperProfile", &id, 2, 0)));
  for (size_t i = 652; i < 803; ++i) ASSERT_EQ(b.bytes[i], 0) << i;
  EXPECT_EQ(b.bytes[803], 0x11);
  EXPECT_EQ(b.I16(780), 0);
  // The perfect-binding cover size of the model (510) is stored as it is.
  int16_t cover = 510;
  EXPECT_EQ(context.SetKeywordValue("JobZVdmPerfectBindingCoverSize", &cover, 2, 0), S_OK);
  EXPECT_EQ(b.I16(3378), 510);
}

TEST(DriverContextWrite, TicketNumbersAndTextsStayInsideTheirFields) {
  CDriverContext context(nullptr);
  Blocks b;
  b.bytes[807] = 0x33;  // the byte after JobZVdmCollate
  b.Bind(context);
  // A 1-byte feature refuses a value that does not fit; a fitting one is stored.
  EXPECT_EQ(context.SetKeywordNumber("JobZVdmCollate", 300, 0), E_INVALIDARG);
  EXPECT_EQ(b.bytes[806], 0);
  EXPECT_EQ(context.SetKeywordNumber("JobZVdmCollate", 1, 0), S_OK);
  EXPECT_EQ(b.bytes[806], 1);
  EXPECT_EQ(b.bytes[807], 0x33);
  // The parameter range of the keyword (copies 1 to 9999 in the table).
  ParameterDefinition def;
  LONG found = 0;
  context.GetParameterDef("PageZVdmCopies", &def, &found);
  ASSERT_EQ(found, 1);
  EXPECT_EQ(context.SetKeywordNumber("PageZVdmCopies", def.maximum + 1, 0), E_INVALIDARG);
  EXPECT_EQ(context.SetKeywordNumber("PageZVdmCopies", def.maximum, 0), S_OK);
  EXPECT_EQ(b.I16(804), def.maximum);
  EXPECT_EQ(context.SetKeywordNumber("JobZVdmBoxFileName", 1, 0), E_INVALIDARG);

  // Texts: a long wide text is cut to the field's 31 characters and terminated; the next field
  // keeps its bytes. A ticket option that does not fit its field is refused.
  b.bytes[982] = 0x44;
  std::u16string longText(200, u'x');
  ASSERT_EQ(context.SetKeywordText("JobZVdmBoxFileName", longText.c_str()), S_OK);
  EXPECT_EQ(b.I16(920 + 60), 0);
  EXPECT_EQ(b.I16(920 + 58), u'x');
  EXPECT_EQ(b.bytes[982], 0x44);
  b.bytes[2000] = 0x55;
  ASSERT_EQ(context.SetKeywordText("JobZVdmAuthenticationServerTreeDomainNameText", longText.c_str()), S_OK);
  EXPECT_EQ(b.I16(1838 + 160), 0);
  EXPECT_EQ(b.I16(1838 + 158), u'x');
  EXPECT_EQ(b.bytes[2000], 0x55);
  // The expense-code password field holds ciphertext: no ticket text goes there.
  EXPECT_EQ(context.SetKeywordText("JobZVdmAuthenticationServerExpenseCodePasswordText", u"secret"), E_ACCESSDENIED);
  EXPECT_EQ(b.bytes[2018], 0);
  // The stored ciphertext is not handed out for a ticket.
  for (size_t i = 0; i < 73; ++i) b.bytes[2018 + i] = BYTE(0xA0 + i);
  std::vector<BYTE> cipher(73, 0x11);
  LONG size = 73;
  ASSERT_EQ(context.GetKeywordValue("JobZVdmAuthenticationServerExpenseCodePasswordText", cipher.data(), &size), S_OK);
  EXPECT_EQ(size, 73);
  EXPECT_EQ(cipher, std::vector<BYTE>(73, 0));
  EXPECT_EQ(b.bytes[2018], 0xA0);
  ASSERT_EQ(context.SetKeywordValue("JobZVdmAuthenticationServerExpenseCodePasswordText", cipher.data(), 73, 0), S_OK);
  EXPECT_EQ(b.bytes[2018 + 72], 0xA0 + 72);
  // A raw write of an unterminated text is terminated at the field's end.
  std::vector<BYTE> raw(62, 'y');
  ASSERT_EQ(context.SetKeywordValue("JobZVdmBoxFileName", raw.data(), 62, 0), S_OK);
  EXPECT_EQ(b.I16(980), 0);
}

TEST(DriverContextRead, SignedAndScaledValues) {
  auto model = SettingsModel("read_type1.QDT", kType1Printer, kMfpFigure);
  CDriverContext context(model.get());
  Blocks b;
  b.Put16(OffsetOf(context, "PageZVdmImageShiftLengthFrontHorizontal"), 50);
  b.bytes[3162] = 0;
  b.Put16(OffsetOf(context, "PageZVdmBindShiftLengthFront"), 12);
  b.Put16(74, Short(0xFFFE));
  b.Put16(126, Short(0xFFFE));
  b.Bind(context);
  int32_t v = 0;
  LONG size = 4;
  ASSERT_EQ(context.GetKeywordValue("PageZVdmImageShiftLengthFrontHorizontal", &v, &size), S_OK);
  EXPECT_EQ(v, -50);
  size = 4;
  ASSERT_EQ(context.GetKeywordValue("PageZVdmBindShiftLengthFront", &v, &size), S_OK);
  EXPECT_EQ(v, 120);
  // A 2-byte keyword read into 4 bytes: sign-extended when it has options, else not.
  size = 4;
  ASSERT_EQ(context.GetKeywordValue("PageZVdmPaperSize", &v, &size), S_OK);
  EXPECT_EQ(v, -2);
  EXPECT_EQ(size, 2);
  size = 4;
  ASSERT_EQ(context.GetKeywordValue("PageZVdmScalingScale", &v, &size), S_OK);
  EXPECT_EQ(v, 65534);
  // A short or missing buffer only learns the size.
  size = 1;
  EXPECT_EQ(context.GetKeywordValue("PageZVdmPaperSize", &v, &size), S_OK);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(context.GetKeywordValue("", &v, &size), E_FAIL);
  EXPECT_EQ(context.GetKeywordValue("JobZVdmNoSuchKeyword", &v, &size), E_FAIL);
  // Derived: the transparency is always 50.
  size = 4;
  ASSERT_EQ(context.GetKeywordValue("PageZVdmWatermarkTransparentPercent", &v, &size), S_OK);
  EXPECT_EQ(v, 50);
}

TEST(DriverContextRead, HalfAndQuarterOutputPaperFollowThePagePaperOrProfile) {
  CDriverContext context(nullptr);
  Blocks b;
  b.Bind(context);
  struct Case {
    int16_t page, output, profileIndex, profilePaper;
    int32_t expected;
  };
  // Without a model the ids are passed on unmapped; user paper ids and 256 always are.
  const Case cases[] = {
      {9, 357, 0, 0, 9},          {9, 2359, 0, 0, 9},       {9, 2359, 3, 0x1002, 0x1002},
      {9, 0x1001, 0, 0, 0x1001},  {9, 256, 0, 0, 256},      {9, 8, 0, 0, 8},
  };
  for (const Case& c : cases) {
    b.Put16(74, c.page);
    b.Put16(104, c.output);
    b.Put16(780, c.profileIndex);
    b.Put16(782, c.profilePaper);
    int32_t v = 0;
    LONG size = 4;
    ASSERT_EQ(context.GetKeywordValue("PageZVdmOutputHalfPaperSize", &v, &size), S_OK);
    EXPECT_EQ(v, c.expected) << c.output;
  }
}

}  // namespace

namespace {

TEST(BindingEdge, AutomaticEdgeFromSheetOrientation) {
  struct Case {
    BYTE binding, orientation, duplex, nupOn, nup, layoutOn, layoutMode;
    BYTE edge;
  };
  // Without a record the switches are off and no paper row is known.
  const Case cases[] = {
      {16, 1, 1, 0, 0, 0, 0, 16},  // not automatic: as stored
      {14, 1, 1, 0, 0, 0, 0, 15},  // no paper row: left
      {14, 1, 3, 0, 0, 0, 0, 15},  // booklet by the device, portrait sheet: left
      {14, 2, 3, 0, 0, 0, 0, 17},  // landscape sheet: top
      {14, 1, 3, 1, 1, 0, 0, 17},  // 2-in-1 turns the sheet
      {14, 1, 3, 1, 8, 1, 0, 15},  // a poster ignores the layout's turn
      {14, 1, 3, 0, 0, 1, 0, 17},  // the layout turns the sheet
      {14, 1, 3, 0, 0, 1, 7, 15},  // except layout mode 7
  };
  for (const Case& c : cases) {
    Blocks b;
    b.bytes[3147] = c.binding;
    b.bytes[3130] = c.duplex;
    b.bytes[2097] = c.nupOn;
    b.bytes[2098] = c.nup;
    b.bytes[3234] = c.layoutOn;
    b.bytes[3235] = c.layoutMode;
    EXPECT_EQ(GetEffectiveBindingEdge(nullptr, c.orientation, b.block()), c.edge)
        << int(c.binding) << " " << int(c.orientation) << " " << int(c.duplex) << " " << int(c.nup);
  }
  EXPECT_EQ(GetEffectiveBindingEdge(nullptr, 1, nullptr), 0);
}

}  // namespace
