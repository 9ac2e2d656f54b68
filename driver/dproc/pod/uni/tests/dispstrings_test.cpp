// The display-string tables filled from the shipped model: every row gets the text of its key
// from the sections its table is loaded from, under each switch that gates a load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dispstrings.h"
#include "featurerecord.h"
#include "model_texts.h"
#include "perpageslots.h"
#include "wstr.h"

namespace {

struct Config {
  const char* name;
  LONG cropMark;
  LONG copyProtect;    // 256 "Driver", 2 "TYPE2", 1 "Enable"
  LONG colorAdjust;    // 0 "Disable", else shown
  LONG colorAdjustType;
};

// The display-string tables are global, so they are reset on both sides of each test. The record
// belongs to the fixture, and tests change its switches in memory to choose which loads run.
class ShippedModel : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = OpenDriverDataFileW(Utf8ToUtf16(ShippedDataFilePath()).c_str());
    ASSERT_NE(file_, nullptr) << ShippedDataFilePath();
    record_ = LoadFeatureRecord(file_);
    ASSERT_NE(record_, nullptr);
    ResetDispStringTables();
  }
  void TearDown() override {
    ResetDispStringTables();
    FreeFeatureRecord(record_);
    CloseDriverDataFile(file_);
  }
  DriverDataFile* file_ = nullptr;
  FeatureRecord* record_ = nullptr;
};

// The section of a table's identifier: the identifier itself, or without the number that tells
// apart the second and later tables of one section.
std::string BaseName(const std::string& ident) {
  // The whole name is tried first because a real section name can end in a number too:
  // "Property_1" is a section and must not be cut to "Property".
  if (ShippedModelTexts().count(Lower(ident))) return ident;
  const auto us = ident.rfind('_');
  // Only a suffix made up of digits is dropped. The size check keeps a name that ends in a bare
  // underscore whole, since the digit search would find nothing wrong with an empty suffix.
  if (us != std::string::npos && us + 1 < ident.size() &&
      ident.find_first_not_of("0123456789", us + 1) == std::string::npos)
    return ident.substr(0, us);
  return ident;
}

// The sections a table is filled from, in load order; empty when the configuration skips it.
std::vector<std::string> SectionsOf(const std::string& ident, const Config& c) {
  const bool driver = c.copyProtect == 256;
  // With `colorAdjust` 0 both flags are false and the type no longer matters. Otherwise exactly
  // one of them is true, so the type 1 table and the others are never filled together.
  const bool type1 = c.colorAdjust && c.colorAdjustType == 1;
  const bool six = c.colorAdjust && c.colorAdjustType != 1;
  // The variant table only supplies rows that are copied over the edit table; its own texts stay
  // empty under every configuration.
  if (ident == "Dlg_CopyProtectDrvEdit_Variant") return {};
  if (ident == "Dlg_CropMark" && !c.cropMark) return {};
  if ((ident == "Dlg_CopyProtectEdit_2" || ident == "Dlg_CopyProtect2Edit") && driver) return {};
  if (ident == "Dlg_CSE_CP_ColorSetting" && c.copyProtect != 2) return {};
  if (ident == "Dlg_ColorAdjust_Type1") return type1 ? std::vector<std::string>{"Dlg_ColorAdjust"} : std::vector<std::string>{};
  if (ident == "Dlg_ColorAdjust_T1" && !c.colorAdjust) return {};
  // This table is filled whatever the colour adjust switches say, so it has to be answered before
  // the base-name test below.
  if (ident == "Dlg_ColorAdjust_Detail") return {"Dlg_ColorAdjust"};
  if (BaseName(ident) == "Dlg_ColorAdjust") return six ? std::vector<std::string>{"Dlg_ColorAdjust"} : std::vector<std::string>{};
  // With the driver's copy protection the table holds other rows, so its texts come from another
  // section as well.
  if (ident == "Dlg_CopyProtectEdit") return {driver ? "Dlg_CopyProtectDrvEdit" : "Dlg_CopyProtectEdit"};
  // Order counts where several sections are listed: a key found in more than one takes the text of
  // the last, here "Property_2" over "Dlg_SetNupStyle".
  if (ident == "Dlg_SetNupStyle") return {"Dlg_SetNupStyle", "Property_2"};
  if (ident == "Dlg_SetImgShiftPOD") return {"ImgShiftPOD_Tab1", "ImgShiftPOD_Tab2", "Dlg_SetImgShiftPOD"};
  return {BaseName(ident)};
}

void ExpectTablesMatchModel(const Config& c) {
  const ModelTexts& model = ShippedModelTexts();
  DWORD count = 0;
  const DispStringTableInfo* tables = DispStringTables(&count);
  size_t filled = 0;
  for (DWORD t = 0; t < count; ++t) {
    const std::string ident = tables[t].name;
    const std::vector<std::string> sections = SectionsOf(ident, c);
    // The table's extent covers its rows and its end row (the load writes to all of it first).
    EXPECT_GE(tables[t].bytes, (DispStringRowCount(tables[t].rows) + 1) * sizeof(DispStringRow)) << ident;
    std::set<std::string> seen;
    for (DWORD r = 0; r < DispStringRowCount(tables[t].rows); ++r) {
      const DispStringRow& row = tables[t].rows[r];
      const std::string key = Lower(row.key);
      std::u16string expected;
      // Keys are compared without case, and only the first row with a given key is filled. A later
      // row with the same key is expected to stay empty.
      if (seen.insert(key).second)
        for (const std::string& s : sections) {
          auto sec = model.find(Lower(s));
          if (sec == model.end()) continue;
          auto it = sec->second.find(key);
          // One character of the row is kept for the terminating zero, so a longer model text is
          // expected cut.
          if (it != sec->second.end()) expected = it->second.substr(0, DISP_TEXT_CHARS - 1);
        }
      // Counting the rows that expect a text keeps the test from passing on a model that was read
      // as empty, where each row would match an empty string.
      if (!expected.empty()) ++filled;
      // Rows of tables the configuration skips are compared with an empty text, so a load that ran
      // when its switch was off fails here.
      EXPECT_EQ(std::u16string(row.text), expected)
          << c.name << ": table " << ident << " row " << r << " key " << row.key;
    }
  }
  EXPECT_GT(filled, 0u) << c.name;
}

// Each switch is seen both ways across these rows. The last one pairs type 1 with colour adjust
// off, which shows that the type alone fills nothing.
const Config kConfigs[] = {
    {"copy protect TYPE2, six colour tables, crop marks", 1, 2, 1, 2},
    {"copy protect by the driver, crop marks off", 0, 256, 1, 2},
    {"plain copy protect, colour adjust of type 1", 1, 1, 1, 1},
    {"colour adjust disabled", 1, 2, 0, 1},
};

TEST_F(ShippedModel, EveryRowResolvesToItsModelTextUnderEachSwitch) {
  for (const Config& c : kConfigs) {
    // Without this reset, texts from the configuration before would remain in tables that the next
    // one skips, and would be taken for a wrong load.
    ResetDispStringTables();
    record_->CropMark = c.cropMark;
    record_->CopyProtect = c.copyProtect;
    record_->Dlg_ColorAdjust = c.colorAdjust;
    record_->Dlg_ColorAdjust_Type = c.colorAdjustType;
    LoadDispStringTables(file_, record_);
    ExpectTablesMatchModel(c);
  }
}

TEST_F(ShippedModel, DriverCopyProtectReplacesTheEditTableRows) {
  const DWORD builtRows = DispStringRowCount(g_Disp_Dlg_CopyProtectEdit) + 1;  // with its end row
  std::vector<std::pair<std::string, LONG>> built;
  // Keys and first ids are copied out before the load, because the load writes the variant's rows
  // over this table and nothing would be left to compare with.
  for (DWORD r = 0; r < builtRows; ++r)
    built.emplace_back(g_Disp_Dlg_CopyProtectEdit[r].key, g_Disp_Dlg_CopyProtectEdit[r].ids[0]);
  record_->CopyProtect = 256;
  LoadDispStringTables(file_, record_);
  LoadDispStringTables(file_, record_);  // a second load over the variant's rows
  const DWORD rows = DispStringRowCount(g_Disp_Dlg_CopyProtectDrvEdit_Variant);
  ASSERT_EQ(DispStringRowCount(g_Disp_Dlg_CopyProtectEdit), rows);
  for (DWORD r = 0; r < rows; ++r) {
    EXPECT_STREQ(g_Disp_Dlg_CopyProtectEdit[r].key, g_Disp_Dlg_CopyProtectDrvEdit_Variant[r].key);
    EXPECT_EQ(g_Disp_Dlg_CopyProtectEdit[r].ids[0], g_Disp_Dlg_CopyProtectDrvEdit_Variant[r].ids[0]);
  }
  ResetDispStringTables();
  EXPECT_STREQ(g_Disp_Dlg_CopyProtectEdit[1].key, "CPE_PrintItem");
  // Every row is back as built, the rows past the variant's end row included.
  for (DWORD r = 0; r < builtRows; ++r) {
    EXPECT_EQ(std::string(g_Disp_Dlg_CopyProtectEdit[r].key), built[r].first) << r;
    EXPECT_EQ(g_Disp_Dlg_CopyProtectEdit[r].ids[0], built[r].second) << r;
    EXPECT_EQ(g_Disp_Dlg_CopyProtectEdit[r].text[0], 0) << r;
  }
}

TEST_F(ShippedModel, TextOnlyRowsAreCopiedToTheirTargets) {
  // Before any load the pickups hold their built-in texts. Checking them first shows that the
  // later values came from the load.
  EXPECT_EQ(std::u16string(DispPickups().overlayInfoLabels[0]), u"Overlay Name:");
  EXPECT_EQ(std::u16string(DispPickups().presetDefaultName), u"Default");
  LoadDispStringTables(file_, record_);
  const ModelTexts& model = ShippedModelTexts();
  EXPECT_EQ(std::u16string(DispPickups().overlayInfoLabels[0]),
            model.at("dlg_overlayinfo").at("ovlinfo_formname"));
  EXPECT_EQ(std::u16string(DispPickups().presetUntitledName),
            model.at("property_0").at("easysetuntitled").substr(0, 31));
  EXPECT_EQ(std::u16string(DispPickups().versionLabel), model.at("dlg_versioninfo").at("version_driver"));
  EXPECT_EQ(std::u16string(DispPickups().perPageViewLabels[4]),
            model.at("dlg_perpagesetting").at("ppview_pagenumber"));
}

TEST_F(ShippedModel, KeysMatchWholeAndOnlyTheFirstOfTwoRowsIsFilled) {
  // "CopiesRange" stands before "COPIES" to show that a key is not matched on its beginning, and
  // the capitals show that case is ignored. The "keep" rows reveal any write to a repeated or
  // unknown key.
  DispStringRow table[] = {{{5}, {}, "CopiesRange"},
                           {{6}, {}, "COPIES"},
                           {{7}, {u'k', u'e', u'e', u'p'}, "copies"},
                           {{8}, {u'k', u'e', u'e', u'p'}, "NoSuchKey"},
                           {{0}, {}, ""}};
  LoadDispStringTable(file_, "Property_1", table);
  const auto& basic = ShippedModelTexts().at("property_1");
  EXPECT_EQ(std::u16string(table[0].text), basic.at("copiesrange"));
  EXPECT_EQ(std::u16string(table[1].text), basic.at("copies"));
  EXPECT_EQ(std::u16string(table[2].text), u"keep");
  EXPECT_EQ(std::u16string(table[3].text), u"keep");
  // A section the file does not have leaves the texts of the earlier load in place.
  LoadDispStringTable(file_, "NoSuchSection", table);
  EXPECT_EQ(std::u16string(table[1].text), basic.at("copies"));
}

TEST_F(ShippedModel, SectionTextReads) {
  WCHAR text[DISP_TEXT_CHARS] = u"unchanged";
  // A failed read must leave the caller's buffer as it was, whether the key or the whole section
  // is absent.
  EXPECT_FALSE(ReadSectionKeyText(file_, "Property_1", "NoSuchKey", text, DISP_TEXT_CHARS));
  EXPECT_FALSE(ReadSectionKeyText(file_, "NoSuchSection", "Zoom", text, DISP_TEXT_CHARS));
  EXPECT_EQ(std::u16string(text), u"unchanged");
  ASSERT_TRUE(ReadSectionKeyText(file_, "Property_1", "zoomauto", text, DISP_TEXT_CHARS));
  EXPECT_EQ(std::u16string(text), ShippedModelTexts().at("property_1").at("zoomauto"));

  // Stride 0 writes every value to one place: the section's last value stays.
  WCHAR last[DISP_TEXT_CHARS] = {};
  ASSERT_TRUE(ReadSectionTexts(file_, "Dlg_PerPageStaple", last, 0, DISP_TEXT_CHARS));
  EXPECT_EQ(std::u16string(last), ShippedModelTexts().at("dlg_perpagestaple").at("perpagestaple"));
  EXPECT_FALSE(ReadSectionTexts(file_, "NoSuchSection", last, 0, DISP_TEXT_CHARS));
}

TEST(PerPageEditSlots, OnlyTheFirstLinesOfEachListAreAllocated) {
  // The third case asks for 300 lines and gets 256, the limit of a list; the smaller requests are
  // met exactly.
  const struct { DWORD lines; DWORD rules; DWORD allocated; } cases[] = {
      {20, 3, 20}, {64, 0, 64}, {300, 1, 256}};
  for (const auto& c : cases) {
    AllocPerPageEditSlots(c.lines, c.rules);
    for (DWORD list = 0; list < PERPAGE_SLOT_LISTS; ++list) {
      // The last allocated slot and the one after it mark the boundary: for 20 lines, slot 19 has
      // an entry and slot 20 has none.
      EXPECT_NE(PerPageSlot(list, c.allocated - 1)->entry, nullptr) << c.lines;
      EXPECT_EQ(PerPageSlot(list, c.allocated - 1)->ruleMarks != nullptr, c.rules != 0) << c.lines;
      // A full list has no slot after its last one to look at.
      if (c.allocated < PERPAGE_SLOTS_PER_LIST) {
        EXPECT_EQ(PerPageSlot(list, c.allocated)->entry, nullptr) << c.lines;
      }
    }
    FreePerPageEditSlots();
    EXPECT_EQ(PerPageSlot(0, 0)->entry, nullptr);
  }
  // A list number one past the end gives no slot at all, unlike a valid slot that is merely
  // unallocated.
  EXPECT_EQ(PerPageSlot(PERPAGE_SLOT_LISTS, 0), nullptr);
}

}  // namespace

namespace {

class EdgeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("QXV_BIN_DIR");
    file_ = OpenDriverDataFileW(Utf8ToUtf16(std::string(bin ? bin : ".") + "/uiprc_dispstrings_edge.qdt").c_str());
    ASSERT_NE(file_, nullptr);
    ResetDispStringTables();
  }
  void TearDown() override {
    ResetDispStringTables();
    CloseDriverDataFile(file_);
  }
  DriverDataFile* file_ = nullptr;
};

TEST_F(EdgeFile, LongTextsAreCutToTheRowAndEmptyOnesKeepTheOldText) {
  DispStringRow table[] = {{{1}, {}, "Long"},
                           {{2}, {u'o', u'l', u'd'}, "Empty"},
                           {{3}, {}, "Copies"},
                           {{4}, {}, "Copies"},
                           {{0}, {}, ""},
                           {{5}, {}, "CopiesRange"}};  // past the end row: never reached
  LoadDispStringTable(file_, "Edge", table);
  EXPECT_EQ(std::u16string(table[0].text), std::u16string(u"A text of fifty-two characters, past the row's room").substr(0, 47));
  // The 47 characters kept fill the row up to its last place, which must hold the terminating
  // zero.
  EXPECT_EQ(table[0].text[47], 0);
  EXPECT_EQ(std::u16string(table[1].text), u"old");
  EXPECT_EQ(std::u16string(table[2].text), u"Copies text");
  EXPECT_EQ(std::u16string(table[3].text), u"");
  EXPECT_EQ(std::u16string(table[5].text), u"");
}

TEST_F(EdgeFile, PresetNamesAreCutTo31AndEmptyTextsKeepTheBuiltInName) {
  // This fixture holds no feature record of its own, so the test loads one and must free it before
  // the file is closed in TearDown.
  FeatureRecord* record = LoadFeatureRecord(file_);
  ASSERT_NE(record, nullptr);
  LoadDispStringTables(file_, record);
  EXPECT_EQ(std::u16string(DispPickups().presetDefaultName),
            std::u16string(u"A preset name of forty characters, long!").substr(0, 31));
  // The built-in name survives here because the load does not replace a text with an empty one.
  EXPECT_EQ(std::u16string(DispPickups().presetUntitledName), u"Untitled");
  EXPECT_EQ(std::u16string(DispPickups().versionLabel), u"Version");
  FreeFeatureRecord(record);
}

}  // namespace
