// The option-name loader on a small data file of edge cases: names replaced by key, restricted
// tables, lists built from their sections with fixed codes, the copies between tables and the
// loads each feature switch gates.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "featurerecord.h"
#include "model_texts.h"
#include "optiondisplay.h"
#include "watermarklists.h"
#include "wstr.h"

namespace {

std::string EdgeFile() {
  const char* bin = std::getenv("QXV_BIN_DIR");
  return std::string(bin ? bin : ".") + "/uiprc_optionnames_edge.qdt";
}

const OptionDisplayTable& Table(const char* name) {
  const OptionDisplayTable* t = FindOptionDisplayTable(name);
  EXPECT_NE(t, nullptr) << name;
  static const OptionDisplayTable kNone{"", 144, 1, nullptr};
  return t ? *t : kNone;
}

std::u16string NameOf(const char* table, const char* key) {
  OptionEntry* row = FindOptionTableRow(Table(table), key);
  return row ? std::u16string(OptionRowName(row)) : u"<no row>";
}

struct Row {
  std::string key;
  LONG code;
  std::u16string name;
  bool operator==(const Row& o) const { return key == o.key && code == o.code && name == o.name; }
};
std::ostream& operator<<(std::ostream& os, const Row& r) { return os << r.key << "=" << r.code; }

std::vector<Row> RowsOf(const char* table) {
  std::vector<Row> rows;
  const OptionDisplayTable& t = Table(table);
  for (DWORD i = 0; i < OptionTableRowCount(t); ++i) {
    OptionEntry* r = OptionTableRow(t, i);
    rows.push_back({r->key, r->value, OptionRowName(r)});
  }
  return rows;
}

class OptionNames : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetOptionDisplayTables();
    ResetWatermarkLists();
    file_ = OpenDriverDataFileW(Utf8ToUtf16(EdgeFile()).c_str());
    ASSERT_NE(file_, nullptr) << EdgeFile();
  }
  void TearDown() override {
    CloseDriverDataFile(file_);
    ResetOptionDisplayTables();
    ResetWatermarkLists();
  }
  void LoadWith(const FeatureRecord& record) {
    FeatureRecord copy = record;
    LoadOptionNameTables(file_, &copy);
  }
  DriverDataFile* file_ = nullptr;
};

TEST(OptionTables, StartWithTheRowsOfTheProgramsListsAndTheirOwn) {
  ResetOptionDisplayTables();
  // From the built-in list: keys and codes, rows of the table's size, empty names.
  EXPECT_EQ(RowsOf("Nup").size(), 8u);
  EXPECT_EQ(OptionTableRow(Table("Nup"), 0)->rowSize, 146);
  EXPECT_EQ(FindOptionTableRow(Table("Nup"), "2x2")->value, 7);
  EXPECT_EQ(NameOf("Nup", "2x2"), u"");
  // The column rows keep their 144-byte row-size field on a 240-byte stride.
  EXPECT_EQ(Table("SelectViewName").rowSize, 240u);
  EXPECT_EQ(OptionTableRow(Table("SelectViewName"), 0)->rowSize, 144);
  // A table of its own; colour codes as stored.
  EXPECT_EQ(FindOptionTableRow(Table("TabTextColor"), "TabTextNavy")->value, 0x800000);
  // The registered stamps carry their flag at +144, the driver's own stamps do not.
  const BYTE* stamp = reinterpret_cast<const BYTE*>(FindOptionTableRow(Table("CPE_String"), "CPE_DRAFT"));
  const BYTE* machine = reinterpret_cast<const BYTE*>(FindOptionTableRow(Table("CPE_String"), "CPE_MachineSetting3"));
  EXPECT_EQ(stamp[OPTION_FLAG_OFFSET], 0);
  EXPECT_EQ(machine[OPTION_FLAG_OFFSET], 1);
  EXPECT_EQ(RowsOf("CPE_String").size(), 16u);

  // Every table has room for its rows and an end row.
  DWORD count = 0;
  const OptionDisplayTable* tables = OptionDisplayTables(&count);
  for (DWORD i = 0; i < count; ++i) {
    EXPECT_LT(OptionTableRowCount(tables[i]), tables[i].capacity) << tables[i].name;
    EXPECT_EQ(OptionTableRow(tables[i], tables[i].capacity - 1)->key[0], '\0') << tables[i].name;
  }
}

TEST(OptionTables, FoundByTheirNamesInAnyCase) {
  DWORD count = 0;
  const OptionDisplayTable* tables = OptionDisplayTables(&count);
  for (DWORD i = 0; i < count; ++i) {
    std::string upper = tables[i].name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(FindOptionDisplayTable(tables[i].name), &tables[i]) << tables[i].name;
    EXPECT_EQ(FindOptionDisplayTable(upper.c_str()), &tables[i]) << upper;
  }
  // A name's head, a longer name and no name find nothing.
  for (const char* name : {"Nup_", "Nup_22", "NupStyle_", "", "NoSuchTable"})
    EXPECT_EQ(FindOptionDisplayTable(name), nullptr) << name;
  EXPECT_EQ(FindOptionDisplayTable(nullptr), nullptr);
}

TEST_F(OptionNames, NamesRowsByKeyCuttingLongNamesAndKeepingOldOnesForEmptyValues) {
  const OptionDisplayTable& t = Table("TabTextOrientation");
  LoadOptionDisplayNames(file_, "TabTextOrientation", ListOf(t), 23);
  EXPECT_EQ(NameOf("TabTextOrientation", "TabNormal"), u"A display name of sixty characters, well past t");
  EXPECT_EQ(NameOf("TabTextOrientation", "TabNormal").size(), 47u);
  EXPECT_EQ(NameOf("TabTextOrientation", "Tabvertical"), u"Vertical");  // key case ignored
  EXPECT_EQ(NameOf("TabTextOrientation", "TabFlipped"), u"");
  // The name field ends at the row's end: the next row's head is untouched.
  EXPECT_STREQ(OptionTableRow(t, 1)->key, "TabFlipped");

  // An empty value keeps a name read before.
  const std::u16string old = u"Flipped";
  std::copy(old.begin(), old.end() + 1, OptionRowName(FindOptionTableRow(t, "TabFlipped")));
  LoadOptionDisplayNames(file_, "TabTextOrientation", ListOf(t), 23);
  EXPECT_EQ(NameOf("TabTextOrientation", "TabFlipped"), u"Flipped");
}

TEST_F(OptionNames, LongTablesAreNamedByKeyWhateverTheSectionsOrder) {
  LoadOptionDisplayNames(file_, "LongTableOutOfOrder", ListOf(Table("DevOvlSurfaceSelName")), 23);
  const struct { const char* key; std::u16string name; } rows[] = {
      {"DevOvlDevSetting01", u"One"},     {"DevOvlDevSetting02", u"Two again"},
      {"DevOvlDevSetting03", u"Three"},   {"DevOvlDevSetting04", u""},
      {"DevOvlDevSetting50", u"Fifty"},   {"DevOvlDevSetting51", u"Fifty-one"},
      {"DevOvlDevSetting52", u""},        {"DevOvlDevSetting99", u""},
      {"DevOvlDevSetting100", u"Hundred"}};
  for (const auto& r : rows) EXPECT_EQ(NameOf("DevOvlSurfaceSelName", r.key), r.name) << r.key;
  EXPECT_EQ(RowsOf("DevOvlSurfaceSelName").size(), 100u);
  EXPECT_EQ(NameOf("DevOvlBackSelName", "DevOvlDevSetting01"), u"");  // another table

  // A hand-laid list whose sixth row repeats the third's key: the third is named, the sixth
  // keeps its name even when the section names it right after the fifth.
  constexpr DWORD kRowSize = 144, kRows = 21;
  std::vector<BYTE> bytes(kRowSize * kRows, 0);
  auto row = [&](int i) { return reinterpret_cast<OptionEntry*>(bytes.data() + kRowSize * i); };
  for (int i = 0; i < 20; ++i) {
    std::snprintf(row(i)->key, sizeof row(i)->key, "Row%02d", i + 1);
    row(i)->value = i + 1;
  }
  std::snprintf(row(5)->key, sizeof row(5)->key, "row03");
  const std::u16string kept = u"Kept";
  std::copy(kept.begin(), kept.end() + 1, OptionRowName(row(5)));
  LoadOptionDisplayNames(file_, "LongListWithTwin", {bytes.data(), kRowSize, OPTION_NAME_CHARS, kRows}, 23);
  const std::u16string names[] = {u"First", u"", u"Third", u"", u"Fifth", u"Kept", u"", u"", u"", u"",
                                  u"", u"", u"", u"", u"", u"", u"", u"", u"", u"Twentieth"};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(std::u16string(OptionRowName(row(i))), names[i]) << row(i)->key;
}

TEST_F(OptionNames, KindsThatAreNeverNamed) {
  for (LONG kind : {0, 3, 14, 30, 32, 40, 50, 62, -1}) {
    ResetOptionDisplayTables();
    LoadOptionDisplayNames(file_, "TabTextOrientation", ListOf(Table("TabTextOrientation")), kind);
    EXPECT_EQ(NameOf("TabTextOrientation", "Tabvertical"), u"") << kind;
  }
  for (LONG kind : {1, 2, 4, 20, 61}) EXPECT_TRUE(OptionKindIsNamed(kind)) << kind;
}

TEST_F(OptionNames, RestrictedTableKeepsTheSectionsOptionsInItsOrder) {
  RestrictOptionTable(file_, "CopyProtect_op", ListOf(Table("CopyProtect_op")), 20, FALSE);
  EXPECT_EQ(RowsOf("CopyProtect_op"), (std::vector<Row>{{"CP_CopyProtect", 3, u"Copy Protect"},
                                                        {"CP_CopyGuard", 1, u"Copy Guard"}}));
  // An absent section leaves the table as it was; the flagged form needs the header flag.
  ResetOptionDisplayTables();
  RestrictOptionTable(file_, "NoSuchSection", ListOf(Table("CopyProtect_op")), 20, FALSE);
  RestrictOptionTable(file_, "CopyProtect_op", ListOf(Table("CopyProtect_op")), 20, TRUE);
  EXPECT_EQ(RowsOf("CopyProtect_op").size(), 4u);
}

TEST_F(OptionNames, BuiltListsTakeTheirCodesFromTheirKeys) {
  FeatureRecord record{};
  LoadBuiltOptionList(file_, "Text_RGBProf", record);
  EXPECT_EQ(RowsOf("Text_RGBProf"), (std::vector<Row>{{"Text_sRGB", 1, u"sRGB"},
                                                      {"Text_AdobeRGB1998", 128, u"Adobe RGB"},
                                                      {"Text_Unknown", 0, u"Someone's RGB"}}));
  // The short list takes the first two.
  EXPECT_EQ(RowsOf("Text_RGBProf_2").size(), 2u);
  EXPECT_EQ(FindOptionTableRow(Table("Text_RGBProf_2"), "Text_AdobeRGB1998")->value, 128);

  // A list of three keeps the first three of five known entries.
  LoadBuiltOptionList(file_, "PrintWithBlack_op", record);
  EXPECT_EQ(RowsOf("PrintWithBlack_op"), (std::vector<Row>{{"PrnBk_All", 1, u"All"},
                                                           {"PrnBk_Text", 2, u"Text"},
                                                           {"PrnBk_TextAndGraphics", 0, u"Text and Graphics"}}));

  // Without their sections the graphics profiles are emptied, the image profiles kept.
  LoadBuiltOptionList(file_, "Graph_RGBProf", record);
  LoadBuiltOptionList(file_, "Img_RGBProf", record);
  EXPECT_EQ(RowsOf("Graph_RGBProf").size(), 0u);
  EXPECT_EQ(RowsOf("Img_RGBProf").size(), 16u);
}

TEST_F(OptionNames, SharedFolderFormsOnlyWithTheSharedOverlayFolder) {
  FeatureRecord record{};
  LoadBuiltOptionList(file_, "Overlay_Switch", record);
  EXPECT_EQ(RowsOf("Overlay_Switch"), (std::vector<Row>{{"Ovl_Nosetting", 0, u"No Setting"},
                                                        {"Ovl_Host_Print", 2, u"Print Form"}}));
  record.Overlay_Shared = 1;
  LoadBuiltOptionList(file_, "Overlay_Switch", record);
  EXPECT_EQ(RowsOf("Overlay_Switch").size(), 3u);
  EXPECT_EQ(FindOptionTableRow(Table("Overlay_Switch"), "Ovl_Host_CreateShare")->value, 4);
}

TEST_F(OptionNames, DestinationListPicksItsMasterRows) {
  LoadDestinationList(file_, 1);
  EXPECT_EQ(RowsOf("Text_Destination"), (std::vector<Row>{{"Text_DestAuto", 0, u"Automatic"}}));
  // No section: the built-in row stays.
  LoadDestinationList(file_, 2);
  EXPECT_EQ(RowsOf("Img_Destination"), (std::vector<Row>{{"Img_DestAuto", 0, u""}}));
}

TEST_F(OptionNames, CopiesBetweenTablesAfterTheirNames) {
  LoadWith(FeatureRecord{});
  // The N-up rows go to the sisters, the second and third from the second row.
  EXPECT_EQ(RowsOf("Nup_2").size(), 8u);
  EXPECT_EQ(NameOf("Nup_2", "2up"), u"2 Pages");
  EXPECT_EQ(RowsOf("Nup_3").size(), 7u);
  EXPECT_EQ(RowsOf("Nup_3")[0], (Row{"4up", 2, u"4 Pages"}));
  // The page-order names reach the order tables.
  EXPECT_EQ(NameOf("NupStyle_2", "LeftToRight"), u"Left to Right");
  EXPECT_EQ(NameOf("NupStyle_4", "UpperLeft_Rows"), u"Rows from Upper Left");
  EXPECT_EQ(NameOf("NupStyle_4", "UpperRight_Rows"), u"");
  // One section names two tables.
  EXPECT_EQ(NameOf("DevOvlSurfaceSelName", "DevOvlDevSetting01"), u"Form 1");
  EXPECT_EQ(NameOf("DevOvlBackSelName", "DevOvlDevSetting01"), u"Form 1");
  // The watermark fonts and the section's default font.
  EXPECT_EQ(Watermarks().fontCount, 2u);
  EXPECT_EQ(std::u16string(Watermarks().fonts[0]), u"Serif");
  EXPECT_EQ(std::u16string(Watermarks().defaultFont), u"Gothic");
  EXPECT_EQ(std::u16string(Watermarks().none.szFontName), u"Gothic");
}

// The loads each switch gates, seen through the names and rows they leave.
TEST_F(OptionNames, ConditionalLoadsFollowTheirSwitches) {
  struct Case {
    const char* name;
    void (*set)(FeatureRecord&);
    const char* table;
    const char* key;
    std::u16string expected;
  };
  const Case cases[] = {
      {"crop marks off", [](FeatureRecord&) {}, "CM_Position", "CM_Position_Corner", u""},
      {"crop marks on", [](FeatureRecord& r) { r.CropMark = 1; }, "CM_Position", "CM_Position_Corner", u"Corners"},
      {"date dialog 1: covers", [](FeatureRecord& r) { r.DateTimePage_DlgType = 1; },
       "DPE_PageNumPrintCover", "DPE_PageNumPrintBCover", u"Back Cover"},
      {"date dialog 1: no skip", [](FeatureRecord& r) { r.DateTimePage_DlgType = 1; },
       "DPE_PageNumSkipPages", "DPE_PageNumSkip1st", u""},
      {"date dialog 2: skip", [](FeatureRecord& r) { r.DateTimePage_DlgType = 2; },
       "DPE_PageNumSkipPages", "DPE_PageNumSkip1st", u"Skip First"},
      {"date dialog 2: first format table", [](FeatureRecord& r) { r.DateTimePage_DlgType = 2; },
       "DPE_PN_PageNumFormat", "DPE_PN_PageNum_n", u"n"},
      {"date dialog 3: second format table", [](FeatureRecord& r) { r.DateTimePage_DlgType = 3; },
       "DPE_PN_PageNumFormat_2", "DPE_PN_PageNum_n", u"n"},
      {"date dialog 3: not the first", [](FeatureRecord& r) { r.DateTimePage_DlgType = 3; },
       "DPE_PN_PageNumFormat", "DPE_PN_PageNum_n", u""},
      {"printer stamps", [](FeatureRecord& r) { r.CopyProtect = 1; }, "CPE_String", "CPE_COPY", u"Copy Stamp"},
      {"printer stamp sizes", [](FeatureRecord& r) { r.CopyProtect = 1; }, "CPE_TextSize",
       "CPE_TextSize_Small", u"Small Stamp Text"},
      {"copy guard not TYPE2", [](FeatureRecord& r) { r.CopyProtect = 1; }, "CSE_String", "CSE_COPY", u""},
      {"copy guard TYPE2", [](FeatureRecord& r) { r.CopyProtect = 2; }, "CSE_String", "CSE_COPY",
       u"Copy Guard COPY"},
      {"driver text sizes", [](FeatureRecord& r) { r.CopyProtect = 256; }, "CPE_TextSize",
       "CPDE_TextSize_Large", u"Large Driver Text"},
  };
  for (const Case& c : cases) {
    ResetOptionDisplayTables();
    FeatureRecord record{};
    c.set(record);
    LoadWith(record);
    EXPECT_EQ(NameOf(c.table, c.key), c.expected) << c.name;
  }
}

TEST_F(OptionNames, CopyProtectTablesByTheirSwitches) {
  // The driver's copy protect: the stamp list becomes the driver variant, restricted.
  FeatureRecord driver{};
  driver.CopyProtect = 256;
  LoadWith(driver);
  EXPECT_EQ(RowsOf("CPE_String"), (std::vector<Row>{{"CPDE_Custom", 100, u"Custom Text"},
                                                    {"CPDE_String2", 2, u"COPY"}}));
  EXPECT_EQ(RowsOf("CPE_TextSize").size(), 3u);
  EXPECT_NE(FindOptionTableRow(Table("CPE_TextSize"), "CPDE_TextSize_Large"), nullptr);

  // Dialog type 3: the printer's stamp list restricted to its own section.
  ResetOptionDisplayTables();
  FeatureRecord type3{};
  type3.CopyProtect = 1;
  type3.CopyProtect_DlgType = 3;
  LoadWith(type3);
  EXPECT_EQ(RowsOf("CPE_String"), (std::vector<Row>{{"CPE_DRAFT", 6, u"Draft"},
                                                    {"CPE_InvalidCopy", 1, u"Invalid Copy"}}));
  const BYTE* draft = reinterpret_cast<const BYTE*>(OptionTableRow(Table("CPE_String"), 0));
  EXPECT_EQ(draft[OPTION_FLAG_OFFSET], 0);
  // The list is restored from its built-in rows before it is restricted again.
  CopyOptionTable(Table("CPDE_String"), Table("CPE_String"));
  LoadWith(type3);
  EXPECT_EQ(RowsOf("CPE_String").size(), 2u);
  EXPECT_STREQ(OptionTableRow(Table("CPE_String"), 0)->key, "CPE_DRAFT");
}

TEST_F(OptionNames, TabPaperRowsByTheTabPaperSwitch) {
  FeatureRecord two{};
  two.PPS_TabPaperSetting = 2;
  LoadWith(two);
  EXPECT_EQ(RowsOf("PerPageListTabPaper"), (std::vector<Row>{{"PPSTabNotUse", 0, u""},
                                                             {"PPSTabUse_TAB1", 1, u"Tab Paper 1"},
                                                             {"PPSTabUse_TAB2", 2, u""}}));
  ResetOptionDisplayTables();
  FeatureRecord one{};
  one.PPS_TabPaperSetting = 1;
  LoadWith(one);
  EXPECT_EQ(RowsOf("PerPageListTabPaper"), (std::vector<Row>{{"PPSTabNotUse", 0, u""},
                                                             {"PPSTabUse", 1, u"Use Tab Paper"}}));
}

TEST(FinishingPositions, OnlyWithoutFourEdgeBinding) {
  OptionRowS288 staples[3] = {};
  OptionRowS288 holes[2] = {};
  std::strcpy(staples[0].head.key, "TwoStaplesLeft");
  std::strcpy(staples[1].head.key, "CustomStaple");
  staples[1].finishingPositions[0] = 42;
  std::strcpy(holes[0].head.key, "FourHolesTop");
  FeatureRecord record{};
  record.StapleList = staples;
  record.HolePunchList = holes;

  record.BindingEdge = 1;
  ApplyFinishingPositions(&record);
  EXPECT_EQ(staples[0].finishingPositions[4], 0);

  record.BindingEdge = 0;
  ApplyFinishingPositions(&record);
  const LONG twoLeft[12] = {0, 0, 0, 0, 1, 112, 6, 112, 1, 112, 7, 113};
  const LONG fourTop[12] = {1, 114, 10, 120, 1, 114, 11, 123, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(twoLeft, twoLeft + 12, staples[0].finishingPositions));
  EXPECT_TRUE(std::equal(fourTop, fourTop + 12, holes[0].finishingPositions));
  EXPECT_EQ(staples[1].finishingPositions[0], 42);  // a key without position keeps its values
}

}  // namespace
