// The switches of "FeatureSetting": each parsing rule through the values that matter, the
// defaults of a model without the section, and the rules that depend on entry order.
#include <gtest/gtest.h>

#include <cstring>

#include "featureswitches.h"
#include "model_fixture.h"
#include "windows.h"

namespace {

// Finds a field by its name in the switch table, so that the cases below can name fields as plain
// text. An unknown name is recorded as a failure at once and gives null.
const SwitchRow* RowOf(const char* member) {
  DWORD count = 0;
  const SwitchRow* rows = FeatureSwitchTable(&count);
  for (DWORD i = 0; i < count; ++i)
    if (std::strcmp(rows[i].member, member) == 0) return &rows[i];
  ADD_FAILURE() << "no switch field " << member;
  return nullptr;
}

// The number returned for an unknown field is one that no case expects, so the comparison fails as
// well and the test goes on without a null row.
LONG Field(const FeatureRecord* record, const char* member) {
  const SwitchRow* row = RowOf(member);
  return row ? GetSwitchField(record, *row) : -12345;
}

struct Expect {
  const char* member;
  LONG value;
};
// One entry of the section and the fields it must produce. Several fields are listed where one key
// drives more than one, as "Dlg_ColorAdjust" does with its switch and its type.
struct RuleCase {
  const char* key;
  const char* value;
  std::vector<Expect> expect;
};

class SwitchRuleTest : public testing::TestWithParam<RuleCase> {};

// Each case loads a model of its own with a single entry, so no case sees a field changed by
// another and the rest of the record holds its defaults.
TEST_P(SwitchRuleTest, EntryValueGivesField) {
  const RuleCase& c = GetParam();
  RecordPtr record = LoadModel(FeatureSettings({{c.key, c.value}}));
  ASSERT_TRUE(record);
  for (const Expect& e : c.expect)
    EXPECT_EQ(Field(record.get(), e.member), e.value) << c.key << " = \"" << c.value << "\"";
}

// To read a case, compare it with the field's default: where the two are equal, the case shows a
// value that was refused or that names the default itself. ChapterMaxCnt starts at 30, so "100"
// and "abc" are refused, while "45" is taken. PPS_LVEditLines is limited at the top instead: "300"
// becomes 256, but "5" and "abc" give 20. A type number out of range depends on the rule too:
// "TYPE256" leaves ImageShiftType at 1 and FixSecurePrint at 0.
const RuleCase kRuleCases[] = {
    // on if Enable: any mix of case counts, a longer word does not.
    {"ColorSeparation", "eNaBlE", {{"ColorSeparation", 1}}},
    {"ColorSeparation", "Enabled", {{"ColorSeparation", 0}}},
    // The entry's key is matched without regard to case too, and only whole.
    {"COLORSEPARATION", "Enable", {{"ColorSeparation", 1}}},
    {"colorseparation", "Enable", {{"ColorSeparation", 1}}},
    {"ColorSeparationX", "Enable", {{"ColorSeparation", 0}}},
    {"ColorSeparatio", "Enable", {{"ColorSeparation", 0}}},
    {"Pattern", "Disable", {{"Pattern", 0}}},
    // off if Disable.
    {"Separator_HostName", "DISABLE", {{"Separator_HostName", 0}}},
    {"Separator_HostName", "whatever", {{"Separator_HostName", 1}}},
    {"BookletCentering", "Enable", {{"BookletCentering", 1}}},
    // Enable or Disable: other words leave the default.
    {"CropMark", "Enable", {{"CropMark", 1}}},
    {"FCover_PaperProfile", "Disable", {{"FCover_PaperProfile", 0}}},
    {"FCover_PaperProfile", "Maybe", {{"FCover_PaperProfile", 1}}},
    // on if Driver.
    {"BookletPrint", "driver", {{"BookletPrint", 1}}},
    {"BookletPrint", "Enable", {{"BookletPrint", 0}}},
    // type up to N, reset to 1 when the key is read.
    {"ImageShiftType", "TYPE2", {{"ImageShiftType", 2}}},
    {"ImageShiftType", "type255", {{"ImageShiftType", 255}}},
    {"ImageShiftType", "TYPE256", {{"ImageShiftType", 1}}},
    {"ImageShiftType", "TYPE02", {{"ImageShiftType", 1}}},
    {"PrinterOverlay_MgrType", "Standard", {{"PrinterOverlay_MgrType", 1}}},
    {"SoftOverlay_DlgType", "TYPE3", {{"SoftOverlay_DlgType", 1}}},
    {"EntryPaperType", "TYPE2", {{"EntryPaperType", 2}}},
    // type up to 255 without the reset keeps what the field held.
    {"Dlg_MediaType", "TYPE3", {{"Dlg_MediaType", 3}}},
    {"Dlg_MediaType", "Standard", {{"Dlg_MediaType", 1}}},
    // Word tables.
    {"Dlg_ColorSetting", "TYPE6", {{"Dlg_ColorSetting", 6}}},
    {"Dlg_ColorSetting", "TYPE5", {{"Dlg_ColorSetting", 4}}},
    {"Dlg_ColorSetting", "Standard", {{"Dlg_ColorSetting", 4}}},
    {"Dlg_ColorAdjust", "TYPE7", {{"Dlg_ColorAdjust", 1}, {"Dlg_ColorAdjust_Type", 7}}},
    {"Dlg_ColorAdjust", "Disable", {{"Dlg_ColorAdjust", 0}, {"Dlg_ColorAdjust_Type", 1}}},
    {"Dlg_ColorAdjust", "Other", {{"Dlg_ColorAdjust", 0}, {"Dlg_ColorAdjust_Type", 1}}},
    {"SeparatePagePrint", "Printer", {{"SeparatePagePrint", 1}, {"SeparatePagePrint_Driver", 0}}},
    {"SeparatePagePrint", "Driver", {{"SeparatePagePrint", 1}, {"SeparatePagePrint_Driver", 1}}},
    {"SeparatePagePrint", "Disable", {{"SeparatePagePrint", 0}, {"SeparatePagePrint_Driver", 0}}},
    {"CopyProtect", "Driver", {{"CopyProtect", 256}}},
    {"CopyProtect", "type2", {{"CopyProtect", 2}}},
    {"CopyProtect", "TYPE3", {{"CopyProtect", 0}}},
    {"CopyProtect_DlgType", "DriverTYPE3", {{"CopyProtect_DlgType", 3}, {"CopyProtect_ByDriver", 1}}},
    {"CopyProtect_DlgType", "TYPE3", {{"CopyProtect_DlgType", 3}, {"CopyProtect_ByDriver", 0}}},
    {"CopyProtect_DlgType", "Standard", {{"CopyProtect_DlgType", 1}, {"CopyProtect_ByDriver", 0}}},
    {"HeaderFooterNumber", "Number", {{"HeaderFooterNumber", 0}, {"HeaderFooterNumber_Number", 1}}},
    {"HeaderFooterNumber", "HeaderFooter", {{"HeaderFooterNumber", 1}, {"HeaderFooterNumber_Number", 0}}},
    {"FixSecurePrint", "TYPE2", {{"FixSecurePrint", 2}}},
    {"FixSecurePrint", "TYPE0", {{"FixSecurePrint", 0}}},
    {"FixSecurePrint", "TYPE256", {{"FixSecurePrint", 0}}},
    {"FixSecurePrint", "Enable", {{"FixSecurePrint", 1}}},
    {"PPS_TabPaperSetting", "TYPE9", {{"PPS_TabPaperSetting", 9}}},
    {"SaveBlankPaper", "Printer", {{"SaveBlankPaper", 2}}},
    {"SaveBlankPaper", "Always", {{"SaveBlankPaper", 1}}},
    {"Rotate180", "Driver", {{"Rotate180", 1}}},
    {"SelectColorUI", "ComboBox", {{"SelectColorUI", 1}}},
    {"SelectColorUI", "ListBox", {{"SelectColorUI", 2}}},
    {"JobRetention", "Disable", {{"JobRetention", 0}}},
    {"JobRetention", "Enable", {{"JobRetention", 1}}},
    {"UseLongLengthPaper", "Enable", {{"UseLongLengthPaper", 1}}},
    {"WatermarkColor", "TypeMono", {{"WatermarkColor", 2}}},
    {"Overlay_DlgType", "PrinterOverlay", {{"Overlay_DlgType", 0}}},
    {"BindingEdge", "4bind", {{"BindingEdge", 1}}},
    {"ColorProfileSource", "Vexlink", {{"ColorProfileSource", 1}}},
    {"MyTab_Open", "ONLY", {{"MyTab_Open", 2}}},
    {"MyTab_Edit_Client", "on", {{"MyTab_Edit_Client", 1}}},
    {"MyTab_Open", "yes", {{"MyTab_Open", 0}}},
    {"UserAuthentication", "Enable", {{"UserAuthentication", 1}, {"UserAuthentication_2", 1}}},
    // Numbers.
    {"ChapterMaxCnt", "45", {{"ChapterMaxCnt", 45}}},
    {"ChapterMaxCnt", "30", {{"ChapterMaxCnt", 30}}},
    {"ChapterMaxCnt", "100", {{"ChapterMaxCnt", 30}}},
    {"ChapterMaxCnt", "abc", {{"ChapterMaxCnt", 30}}},
    {"PPS_LVEditLines", "5", {{"PPS_LVEditLines", 20}}},
    {"PPS_LVEditLines", "300", {{"PPS_LVEditLines", 256}}},
    {"PPS_LVEditLines", "abc", {{"PPS_LVEditLines", 20}}},
    {"PPS_LVEditLines", "64", {{"PPS_LVEditLines", 64}}},
    {"ZVPJLVer", "-3", {{"ZVPJLVer", 0}}},
    {"ZVPJLVer", "2", {{"ZVPJLVer", 2}}},
    // The switches kept in the list block.
    {"PBCoverGlossyMode", "Enable", {{"PBCoverGlossyMode", 1}}},
    {"PPS_GlossyMode", "Other", {{"PPS_GlossyMode", 0}}},
    {"HDDSave", "Enable", {{"HDDSave", 1}}},
    {"CCD_RGBDevLink", "Enable", {{"CCD_RGBDevLink", 1}}},
};
// Each row runs as a separate test, numbered by its position, so a row inserted in the middle
// renumbers the tests after it.
INSTANTIATE_TEST_SUITE_P(Rules, SwitchRuleTest, testing::ValuesIn(kRuleCases));

// The file has another section, so it loads as a model and lacks only the switches.
TEST(FeatureSwitches, MissingSectionGivesTheDefaultColumn) {
  RecordPtr record = LoadModel("section Other keytext\nKey \"Text\"\n");
  ASSERT_TRUE(record);
  // Many of these defaults are not zero, so a record that was merely cleared would fail here. The
  // zeros at the end stand for the switches that start off.
  const Expect defaults[] = {
      {"PPS_LVEditLines", 20}, {"ChapterMaxCnt", 30}, {"Dlg_ColorSetting", 4},
      {"SelectColorUI", 2},    {"Pattern", 1},        {"MediaTypeInfo", 1},
      {"Dlg_ColorAdjust_Type", 1}, {"PublicUserAuthentication", 1}, {"Dlg_MediaType", 1},
      {"SaveBlankPaper", 1},   {"ColorSeparation", 0}, {"Staple", 0},
      {"CopyProtect_DlgType", 0}, {"MyTab_Open", 0},  {"HDDSave", 0},
  };
  for (const Expect& e : defaults) EXPECT_EQ(Field(record.get(), e.member), e.value) << e.member;
  // The range of chapter numbers ends at 100 and is separate from ChapterMaxCnt, whose default is
  // 30.
  EXPECT_EQ(record->ChapterNumberRange.maximum, 100);
  EXPECT_EQ(record->ChapterNumberRange.minimum, 1);
}

// The two keys have their values in opposite order. A rule by which the first entry, Enable or
// Disable always won would get at least one of the two fields wrong.
TEST(FeatureSwitches, LaterEntryWithTheSameKeyDecides) {
  RecordPtr record = LoadModel(
      FeatureSettings({{"Staple", "Enable"}, {"Staple", "Disable"}, {"Tandem", "Disable"},
                       {"Tandem", "Enable"}}));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->Staple, 0);
  EXPECT_EQ(record->Tandem, 1);
}

// The section is read in one pass, and Overlay_Shared is settled when its entry comes up. It turns
// on only if both dialog types already have the right value, so the same three entries give
// different records in a different order.
TEST(FeatureSwitches, OverlaySharedLooksAtTheDialogTypesReadBeforeIt) {
  RecordPtr before = LoadModel(FeatureSettings({{"SoftOverlay_DlgType", "TYPE2"},
                                                {"Overlay_Shared", "Enable"},
                                                {"Overlay_DlgType", "SoftAndPrinter2Overlay"}}));
  RecordPtr after = LoadModel(FeatureSettings({{"Overlay_DlgType", "SoftAndPrinter2Overlay"},
                                               {"SoftOverlay_DlgType", "TYPE2"},
                                               {"Overlay_Shared", "Enable"}}));
  RecordPtr oneType = LoadModel(FeatureSettings(
      {{"Overlay_DlgType", "SoftAndPrinter2Overlay"}, {"Overlay_Shared", "Enable"}}));
  ASSERT_TRUE(before && after && oneType);
  // Overlay_DlgType comes last here. It still ends as 2, but too late for Overlay_Shared, which
  // stays 0.
  EXPECT_EQ(before->Overlay_Shared, 0);
  EXPECT_EQ(before->Overlay_DlgType, 2);
  EXPECT_EQ(after->Overlay_Shared, 1);
  // Here the order is right, but SoftOverlay_DlgType was never set to TYPE2.
  EXPECT_EQ(oneType->Overlay_Shared, 0);
}

// The locale is looked at during the load and the result stored, so the first record keeps its 1
// after the locale has changed. Both loads use the same source, which leaves the locale as the
// only difference.
TEST(FeatureSwitches, JapaneseLocaleSmoothingFollowsTheUserCountry) {
  const std::string source = FeatureSettings({{"Smoothing", "Enable_JALocale"}});
  // The locale must be set before the load; 0x0411 is Japanese (Japan) and 0x0409 English (United
  // States).
  QxvSetUserLocale(0x0411);
  RecordPtr japan = LoadModel(source);
  QxvSetUserLocale(0x0409);
  RecordPtr us = LoadModel(source);
  // Done before the ASSERT, which would leave the test on failure and let the setting leak into
  // later tests.
  QxvSetUserLocale(0);
  ASSERT_TRUE(japan && us);
  EXPECT_EQ(japan->Smoothing, 1);
  EXPECT_EQ(us->Smoothing, 0);
}

// The accepted form is the word TYPE in any case and then 1 to 255, with no sign, no leading zero
// and nothing after it. Everything else gives 0, so "TYPE0" looks the same to a caller as text
// that is no type at all.
TEST(FeatureSwitches, TypeNumberTakesOnlyTheCanonicalForm) {
  const struct {
    const char* text;
    LONG n;
  } cases[] = {{"TYPE1", 1}, {"type255", 255}, {"TYPE0", 0},  {"TYPE256", 0}, {"TYPE01", 0},
               {"TYPE", 0},  {"TYPE+3", 0},    {"TYPE3x", 0}, {"XTYPE3", 0},  {"TYPE1000", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseTypeNumber(c.text), c.n) << c.text;
  // Null is accepted and counts as text without a type number.
  EXPECT_EQ(ParseTypeNumber(nullptr), 0);
}

}  // namespace
