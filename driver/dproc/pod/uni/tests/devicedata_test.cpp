// The device data load: range limits with their factors and built-in defaults, the version
// lines and service settings, the destination lists under their switch, and the option names
// of the shipped model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "attach.h"
#include "attachitems.h"
#include "devicedata.h"
#include "featurerecord.h"
#include "messagetables.h"
#include "model_texts.h"
#include "optiondisplay.h"
#include "uicipher.h"
#include "watermarklists.h"
#include "wstr.h"

namespace {

std::string BinFile(const char* name) {
  const char* bin = std::getenv("QXV_BIN_DIR");
  return std::string(bin ? bin : ".") + "/" + name;
}

class DeviceDataLoad : public ::testing::Test {
 protected:
  void Load(const std::string& path) {
    DriverDataFile* file = OpenDriverDataFileW(Utf8ToUtf16(path).c_str());
    ASSERT_NE(file, nullptr) << path;
    LoadDeviceDataFrom(file);
    CloseDriverDataFile(file);
    ASSERT_NE(GetFeatureRecord(), nullptr);
  }
  void TearDown() override { FreeDeviceDataTables(); }
};

LONG Min(const char* s) { return FindRangeLimitPair(s)->minimum; }
LONG Max(const char* s) { return FindRangeLimitPair(s)->maximum; }

TEST_F(DeviceDataLoad, RangeLimitsTakeTheirFactorsOrKeepTheirDefaults) {
  Load(BinFile("uiprc_devicedata_edge.qdt"));
  EXPECT_EQ(Min("ImgShiftPOD_FrontI"), -20000);
  EXPECT_EQ(Max("ImgShiftPOD_FrontI"), 20000);
  EXPECT_EQ(Min("ImgShiftPOD_BackI"), -2147483647 - 1);  // held to the 32-bit range
  EXPECT_EQ(Max("ImgShiftPOD_BackI"), 2147483647);
  EXPECT_EQ(Min("DivideFinish"), 2);
  EXPECT_EQ(Max("DivideFinish"), 500);
  // No "PBSpinWidth": the spine limits stay; "TABImageShiftValue" is another section.
  EXPECT_EQ(Min("PBSpinWidth"), 10);
  EXPECT_EQ(Max("PBSpinWidth"), 300);
  EXPECT_EQ(Min("TABImageShift"), 100);
  EXPECT_EQ(Max("TABImageShift"), 150);
  EXPECT_EQ(Min("ImgShiftPrn_FrontH"), -1000);

  FreeDeviceDataTables();
  EXPECT_EQ(Max("ImgShiftPOD_FrontI"), 25000);  // back to the built-in limits
}

TEST_F(DeviceDataLoad, VersionLinesAndServiceSettings) {
  Load(BinFile("uiprc_devicedata_edge.qdt"));
  const DeviceDataValues& v = DeviceValues();
  EXPECT_EQ(std::u16string(v.copyright[0]).size(), 90u);
  EXPECT_EQ(std::u16string(v.copyright[0]).substr(0, 22), u"A copyright line of mo");
  EXPECT_EQ(std::u16string(v.copyright[1]), u"Second line");  // matched on its first 10 characters
  // An empty value keeps the text read for the key before it.
  EXPECT_EQ(std::u16string(v.copyright[2]), u"Second line");
  // No "VendorName": the built-in company name; the last matching record wins.
  EXPECT_EQ(std::u16string(v.companyName), u"TERVANE");
  EXPECT_STREQ(v.downloadManager, "SECOND.EXE");
  EXPECT_STREQ(v.consumablesUrl, "");
  EXPECT_EQ(v.consumablesShop, 0);
}

// The cipher mode and key choice of section "UI_Encryption" are read with the device data.
TEST_F(DeviceDataLoad, CipherSettingsComeFromTheDataFile) {
  Load(BinFile("uiprc_devicedata_edge.qdt"));
  EXPECT_EQ(GetUiEncryptionSettings().mode, kUiCipherDes);
  EXPECT_EQ(GetUiEncryptionSettings().keyId, 0);
  EXPECT_EQ(GetUiEncryptionSettings().modelId, 7);
  Load(ShippedDataFilePath());
  EXPECT_EQ(GetUiEncryptionSettings().mode, kUiCipherAes);
  EXPECT_EQ(GetUiEncryptionSettings().keyId, 1);
  EXPECT_EQ(GetUiEncryptionSettings().modelId, 5200);
}

TEST_F(DeviceDataLoad, DestinationListsOnlyWithTheThirdColourDialog) {
  Load(BinFile("uiprc_devicedata_edge.qdt"));  // "Dlg_ColorSetting" TYPE3
  EXPECT_EQ(std::u16string(OptionRowName(FindOptionTableRow(*FindOptionDisplayTable("Text_Destination"),
                                                            "Text_DestAuto"))),
            u"Automatic");
  // A second load replaces the first: its tables start from their built-in state.

  Load(ShippedDataFilePath());  // "Dlg_ColorSetting" TYPE6
  EXPECT_EQ(std::u16string(OptionRowName(FindOptionTableRow(*FindOptionDisplayTable("Text_Destination"),
                                                            "Text_DestAuto"))),
            u"");
}

TEST_F(DeviceDataLoad, ShippedModelsServiceValuesAndLimits) {
  Load(ShippedDataFilePath());
  const DeviceDataValues& v = DeviceValues();
  EXPECT_EQ(v.consumablesShop, 1);
  EXPECT_STREQ(v.downloadManager, "QXVDLMGR.EXE");
  EXPECT_EQ(std::string(v.consumablesUrl).rfind("https://", 0), 0u);
  EXPECT_EQ(std::u16string(v.copyright[1]), u"All rights reserved.");
  // Limits read from edit-rule sections and from range sections.
  EXPECT_EQ(Max("BindShift_Front"), 50);
  EXPECT_EQ(Max("ImgShiftPrn_FrontH"), 1000);
  EXPECT_EQ(Max("ImgShiftMFP_FrontH"), 2500);
  EXPECT_NE(GetDeviceOptionTable(), nullptr);
  EXPECT_NE(GetMediaTypeLists(), nullptr);
}

// The attach's feature items over the shipped model, and the rule index over the rules read
// (none here: the rules are read by the attach itself).
TEST_F(DeviceDataLoad, FeatureItemsAndRuleIndexOverTheModel) {
  Load(ShippedDataFilePath());
  BuildAttachFeatureItems();
  ASSERT_NE(GetFeatureItemTable(), nullptr);
  EXPECT_GT(GetFeatureItemTable()->count, 100);
  ASSERT_NE(GetRuleItemIndex(), nullptr);
  EXPECT_TRUE(GetRuleItemIndex()->entries.empty());
  BuildAttachFeatureItems();  // built once
  FreeAttachFeatureItems();
  EXPECT_EQ(GetFeatureItemTable(), nullptr);
  EXPECT_EQ(GetRuleItemIndex(), nullptr);
}

// Every option display table the attach names: each row whose key its section lists carries
// that section's text (cut to 47 characters).
TEST_F(DeviceDataLoad, OptionNamesResolveFromTheShippedModel) {
  Load(ShippedDataFilePath());
  const FeatureRecord& r = *GetFeatureRecord();
  // The shipped model's switches decide which of the gated tables are named.
  ASSERT_NE(r.CropMark, 0);
  ASSERT_EQ(r.CopyProtect, 2);
  ASSERT_EQ(r.CopyProtect_DlgType, 3);
  ASSERT_EQ(r.DateTimePage_DlgType, 2);
  ASSERT_EQ(r.Dlg_ColorSetting, 6);
  const ModelTexts& model = ShippedModelOptionTexts();
  // Tables named from another table's section, and tables these switches leave unnamed.
  const std::map<std::string, std::string> fromSection = {
      {"DevOvlBackSelName", "DevOvlSurfaceSelName"}, {"Nup_2", "Nup"}, {"Nup_3", "Nup"},
      {"Nup_4", "Nup"}, {"NupStyle_2", "NupStyle"}, {"NupStyle_3", "NupStyle"},
      {"NupStyle_4", "NupStyle"}, {"Text_RGBProf_2", "Text_RGBProf"},
      {"Img_RGBProf_2", "Img_RGBProf"}, {"Graph_RGBProf_2", "Graph_RGBProf"},
      {"CPE_String", "CPE_StringTYPE3_op"}};
  const std::set<std::string> unnamed = {
      "CPDE_String", "CPDE_TextSize", "CPDE_TextAngle", "CPDE_Effect", "CPDE_Placement",
      "CPDE_Pattern", "DPE_PageNumPrintCover", "Text_Destination", "Img_Destination",
      "Graph_Destination"};
  int checked = 0;
  DWORD count = 0;
  const OptionDisplayTable* tables = OptionDisplayTables(&count);
  for (DWORD i = 0; i < count; ++i) {
    const OptionDisplayTable& t = tables[i];
    auto from = fromSection.find(t.name);
    auto section = model.find(Lower(from == fromSection.end() ? t.name : from->second));
    if (section == model.end() || unnamed.count(t.name)) continue;
    for (DWORD k = 0; k < OptionTableRowCount(t); ++k) {
      OptionEntry* row = OptionTableRow(t, k);
      auto text = section->second.find(Lower(row->key));
      if (text == section->second.end()) continue;
      EXPECT_EQ(std::u16string(OptionRowName(row)), text->second.substr(0, 47)) << t.name << " " << row->key;
      ++checked;
    }
  }
  EXPECT_GT(checked, 500);
  // Dialog type 3 keeps only the stamps its own section lists, in its order.
  const OptionDisplayTable& stamps = *FindOptionDisplayTable("CPE_String");
  ASSERT_EQ(OptionTableRowCount(stamps), 5u);
  EXPECT_STREQ(OptionTableRow(stamps, 0)->key, "CPE_Confidential");
  EXPECT_STREQ(OptionTableRow(stamps, 4)->key, "CPE_InternalUse");
}

}  // namespace

namespace {

std::u16string HfRowText(DWORD i) {
  const OptionDisplayTable* t = HeaderFooterDeviceTable();
  WCHAR text[OPTION_NAME_CHARS];
  std::memcpy(text, t->rows + SIZE_T(i) * t->rowSize + OPTION_NAME_OFFSET, sizeof text);
  return std::u16string(text, std::char_traits<char16_t>::length(text));
}

void OverwriteHfRows() {
  const OptionDisplayTable* t = HeaderFooterDeviceTable();
  for (DWORD i = 0; i < 20; ++i) {
    BYTE* row = t->rows + SIZE_T(i) * t->rowSize;
    std::memcpy(row + OPTION_NAME_OFFSET, u"Device", sizeof u"Device");
    row[OPTION_SHOWN_OFFSET] = 1;
  }
}

// The load keeps the data file's names of the header/footer device-setting rows; a renaming put
// back goes to them, and after the tables are freed to the built-in (unnamed) rows.
// The message tables as the library's attach leaves them: the data file is closed as soon as
// the load returns, and every table still holds the model's texts at the first ask, checked
// against the model's source files rather than the compiled file.
TEST_F(DeviceDataLoad, MessageTablesHoldTheModelsTextsAfterTheFileIsClosed) {
  AllocateMessageTables();
  Load(ShippedDataFilePath());
  const struct {
    const char* section;
    HGLOBAL (*table)();
    int longEntry;  // kept in a block of its own, 0 for none
  } tables[] = {
      {"messagestr", GetMessageStrTable, 0},   {"chgmessagestr", GetChgMessageStrTable, 0},
      {"cstmessagestr", GetCstMessageStrTable, 0}, {"toolchipstr", GetToolChipStrTable, 340},
      {"viewtipsstr", GetViewTipsStrTable, 0}, {"hintstr", GetHintStrTable, 307},
  };
  size_t checked = 0;
  for (const auto& t : tables) {
    SCOPED_TRACE(t.section);
    auto section = ShippedModelTexts().find(t.section);
    ASSERT_NE(section, ShippedModelTexts().end());
    // Entries by the first run of digits of their keys; a number that two keys give is left out
    // (the later one wins in the table, the model reader keeps the first).
    std::map<long, std::u16string> byNumber;
    std::set<long> repeated;
    for (const auto& [key, text] : section->second) {
      const size_t digit = key.find_first_of("0123456789");
      if (digit == std::string::npos) continue;
      const long n = std::strtol(key.c_str() + digit, nullptr, 10);
      if (!byNumber.emplace(n, text).second) repeated.insert(n);
    }
    WCHAR* table = static_cast<WCHAR*>(GlobalLock(t.table()));
    ASSERT_NE(table, nullptr);
    for (const auto& [n, text] : byNumber) {
      // Texts with escapes in the source (\" \\ \x \u) are left out: the reader gives them raw.
      if (repeated.count(n) || n == t.longEntry || n >= MESSAGE_TABLE_ENTRIES ||
          text.size() >= MESSAGE_TABLE_STRIDE || text.find(u'\\') != std::u16string::npos)
        continue;
      EXPECT_EQ(std::u16string(GetMessageTableEntry(table, static_cast<UINT>(n))), text) << "entry " << n;
      ++checked;
    }
    GlobalUnlock(t.table());
  }
  EXPECT_GT(checked, 50u);
  FreeMessageTables();
}

TEST_F(DeviceDataLoad, HeaderFooterDeviceRowsAreKeptAsTheDataFileNamesThem) {
  Load(BinFile("uiprc_devicedata_edge.qdt"));
  OverwriteHfRows();
  RestoreHeaderFooterDeviceRows();
  EXPECT_EQ(HfRowText(0), u"Setting one");
  EXPECT_EQ(HfRowText(1), u"");
  EXPECT_EQ(HfRowText(2), u"Setting three");
  const OptionDisplayTable* t = HeaderFooterDeviceTable();
  for (DWORD i = 0; i < 20; ++i) EXPECT_EQ(t->rows[SIZE_T(i) * t->rowSize + OPTION_SHOWN_OFFSET], 0) << i;

  FreeDeviceDataTables();
  OverwriteHfRows();
  RestoreHeaderFooterDeviceRows();
  EXPECT_EQ(HfRowText(0), u"");
  EXPECT_EQ(HfRowText(2), u"");
}

}  // namespace
