// The option-name families: value to ticket option name and back, one table per family, the
// copy-protect switch, the entry trays and keyword availability.
#include <gtest/gtest.h>

#include "contextfixture.h"
#include "fixture.h"

namespace {

struct NameCase {
  const char* keyword;
  LONG value;
  const char* name;  // "" for an empty name
};

struct BackCase {
  const char* keyword;
  const char* name;
  HRESULT result;
  LONG start;  // the value before the call
  LONG value;  // the value after it
};

// Value to option name, family by family.
const NameCase kNames[] = {
    // watermark list
    {"PageZVdmWatermarkList", 0, "List0001"},
    {"PageZVdmWatermarkList", 9, "List0010"},
    // overlay lists
    {"JobZVdmOverlayList", 2, "List0003"},
    {"JobZVdmOtherOverlayList", 0, "List0001"},
    {"JobZVdmOverlayList", -1, ""},
    // watermark colour: the option of the value, else "Custom"
    {"PageZVdmWatermarkTextFontColor", 255, "Red"},
    {"PageZVdmWatermarkTextFontColor", 1193046, "Custom"},
    // profile modes 128 + n and 256 + n
    {"JobZVdmPrintQualityColoradjustDestinationProfileModeForPhoto", 130, "List0002"},
    {"JobZVdmPrintQualityColoradjustSimulationProfileMode", 133, "List0005"},
    {"JobZVdmPrintQualityColoradjustSimulationProfileMode", 138, ""},
    {"JobZVdmPrintQualityColoradjustRGBColorProfileModeForText", 261, "List0005"},
    {"JobZVdmPrintQualityColoradjustRGBColorProfileModeForGraph", 258, "List0002"},
    // entry paper names
    {"PageZVdmEntryNameInTray", 5, "List0005"},
    {"JobZVdmBackCoverEntryNameBCTray", -1, ""},
    {"JobZVdmPerPageSettingListElementTabEntryPaperTray", 12, "List0012"},
    // paper profiles, perfect-binding cover size, per-page tab sizes (ids named as a QName can carry them)
    {"PageZVdmPaperProfile", 12, "Id12"},
    {"JobZVdmPerfectBindingCoverSize", 510, "Id510"},
    {"JobZVdmFrontCoverPaperProfileID", -3, ""},
    {"JobZVdmPerPageSettingListElementTabOutPaperSize", 9, "Id9"},
    {"JobZVdmPerPageSettingListElementTabUserPaperSizeWidthMM", 2100, "2100"},
    {"JobZVdmPerPageSettingListElementTabUserPaperSizeHeightInch", -1, ""},
    // papers: user papers by number, the others from the tables
    {"PageZVdmPaperSize", 0x1003, "UserPaper4099"},
    {"PageZVdmOutputQuarterPaperSize", 0x1001, "UserPaper4097"},
    {"PageZVdmPaperSize", 1, "NorthAmericaLetter"},
    {"PageZVdmOutputPaperSize", 2359, "UsePaperProfile"},
    // every other keyword: the first option with the value
    {"JobZVdmCollate", 1, "ON"},
    {"PageZVdmBinding", 14, "Auto"},
    {"JobZVdmCollate", 77, ""},
};

const BackCase kBack[] = {
    {"PageZVdmWatermarkList", "List0001", S_OK, 5, 0},
    {"PageZVdmWatermarkList", "List0000", S_OK, 5, 0},
    {"PageZVdmWatermarkList", "Other", S_OK, 5, 5},
    {"JobZVdmOverlayList", "List0003", S_OK, 0, 2},
    {"JobZVdmPrintQualityColoradjustDestinationProfileModeForPhoto", "List0002", S_OK, 0, 130},
    {"JobZVdmPrintQualityColoradjustRGBColorProfileModeForPhoto", "List0002", S_OK, 0, 258},
    {"JobZVdmPrintQualityColoradjustRGBColorProfileModeForPhoto", "Nothing", E_FAIL, 4, 4},
    {"PageZVdmEntryNameInTray", "List0007", S_OK, 0, 7},
    {"PageZVdmEntryNameInTray", "Other", S_OK, 3, 3},
    {"JobZVdmPerPageSettingListElementTabEntryPaperTray", "List0007", E_FAIL, 3, 3},
    {"PageZVdmPaperProfile", "Id17", S_OK, 0, 17},
    {"PageZVdmPaperProfile", "17", S_OK, 0, 17},  // the bare number of older tickets
    {"JobZVdmBackCoverPaperProfileID", "-4", S_OK, 9, 0},
    {"JobZVdmBackCoverPaperProfileID", "Id-4", S_OK, 9, 0},
    {"JobZVdmPerPageSettingListElementTabPaperProFile", "Id23", S_OK, 0, 23},
    {"PageZVdmPaperSize", "UserPaper4099", S_OK, 0, 4099},
    {"PageZVdmOutputPaperSize", "UserPaper4097", S_OK, 0, 4097},
    {"PageZVdmOutputPaperSize", "UsePaperProfile", S_OK, 0, 2359},
    {"PageZVdmOutputHalfPaperSize", "UserPaper4097", E_FAIL, 0, 0},
    {"PageZVdmPaperSize", "UserPaper0012", E_FAIL, 0, 0},
    {"PageZVdmPaperSize", "ISOA4", S_OK, 0, 9},
    {"PageZVdmWatermarkTextFontColor", "Blue", S_OK, 0, 0xFF0000},
    {"JobZVdmCopyProtectStringType", "MachineSetting3", S_OK, 0, 3},
    {"JobZVdmCollate", "ON", S_OK, 0, 1},
    {"JobZVdmCollate", "SIDEWAYS", E_FAIL, 0, 0},
};

TEST(OptionNames, ValueToNameByFamily) {
  CDriverContext context(nullptr);
  Blocks b;
  b.Bind(context);
  for (const NameCase& c : kNames) EXPECT_EQ(NameOf(context, c.keyword, c.value), c.name) << c.keyword << " " << c.value;
}

TEST(OptionNames, NameToValueByFamily) {
  CDriverContext context(nullptr);
  Blocks b;
  b.Bind(context);
  for (const BackCase& c : kBack) {
    LONG v = c.start;
    EXPECT_EQ(context.OptionNameToValue(c.keyword, c.name, &v), c.result) << c.keyword << " " << c.name;
    EXPECT_EQ(v, c.value) << c.keyword << " " << c.name;
  }
  LONG v = 0;
  EXPECT_EQ(context.OptionNameToValue("", "ON", &v), E_INVALIDARG);
  EXPECT_EQ(context.OptionNameToValue("JobZVdmCollate", "", &v), E_INVALIDARG);
}

TEST(OptionNames, UserPapersCarryTheCustomMediaSizeName) {
  CDriverContext context(nullptr);
  Blocks b;
  b.Bind(context);
  std::string ps;
  EXPECT_EQ(NameOf(context, "PageZVdmPaperSize", 0x1003, &ps), "UserPaper4099");
  EXPECT_EQ(ps, "psk:CustomMediaSize");
  // The paper-profile output option names the profile's own paper kind.
  b.Put16(780, 4);
  b.Put16(782, 0x1002);
  ps.clear();
  EXPECT_EQ(NameOf(context, "PageZVdmOutputPaperSize", 2359, &ps), "UsePaperProfile");
  EXPECT_EQ(ps, "psk:CustomMediaSize");
  // A buffer too small for the name gets nothing.
  char small[4] = "abc";
  LONG length = sizeof(small);
  EXPECT_NE(context.ValueToOptionName("PageZVdmPaperSize", 0x1003, small, &length, nullptr), S_OK);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(length, 0);
  EXPECT_EQ(context.ValueToOptionName("PageZVdmPaperSize", 1, small, nullptr, nullptr), E_INVALIDARG);
}

TEST(OptionNames, CopyProtectStringTypeSwitchesBetweenItsTwoKeywords) {
  CDriverContext context(nullptr);
  Blocks b;
  b.Bind(context);
  LONG stored = 0;
  ASSERT_EQ(context.SetKeywordFromOption(&stored, "JobZVdmCopyProtectStringType", "MachineSetting3"), S_OK);
  EXPECT_EQ(stored, 3);
  EXPECT_EQ(b.bytes[4329], 1);
  EXPECT_EQ(b.bytes[4331], 3);
  EXPECT_EQ(b.bytes[4330], 0);
  // While the machine setting is in force the name comes from the machine keyword.
  EXPECT_EQ(NameOf(context, "JobZVdmCopyProtectStringType", 0), "MachineSetting3");
  ASSERT_EQ(context.SetKeywordFromOption(&stored, "JobZVdmCopyProtectStringType",
                                         context.TypeMap().at("JobZVdmCopyProtectStringType").options[1].optionKeyword.c_str()),
            S_OK);
  EXPECT_EQ(b.bytes[4329], 0);
  EXPECT_EQ(b.bytes[4330], stored);

  // On the second copy-protect model the stored value decides: 101 to 108 are machine strings.
  auto model = SettingsModel("copyprotect2.QDT", "CopyProtect \"TYPE2\"\n");
  CDriverContext type2(model.get());
  Blocks b2;
  b2.Bind(type2);
  ASSERT_EQ(type2.SetKeywordFromOption(&stored, "JobZVdmCopyProtectStringType", "MachineSetting3"), S_OK);
  EXPECT_EQ(b2.bytes[4329], 0);
  EXPECT_EQ(b2.bytes[4330], 3);
}

TEST(OptionNames, StoredOptionsThatDoNotFitAreRefused) {
  CDriverContext context(nullptr);
  Blocks b;
  b.Bind(context);
  LONG stored = 0;
  // A profile id of 70000 does not fit the 16-bit field.
  EXPECT_EQ(context.SetKeywordFromOption(&stored, "JobZVdmOverlayList", "List70001"), E_INVALIDARG);
  EXPECT_EQ(b.I16(4558), 0);
  ASSERT_EQ(context.SetKeywordFromOption(&stored, "JobZVdmOverlayList", "List0003"), S_OK);
  EXPECT_EQ(b.I16(4558), 2);
}

TEST(OptionNames, EntryTrayFollowsThePageTray) {
  auto model = ShippedModel();
  CDriverContext context(model.get());
  Blocks b;
  b.Bind(context);
  // The shipped model prints covers on the device: no entry-tray name for the front cover.
  LONG found = 7;
  char name[256] = {};
  LONG length = sizeof(name);
  std::string ps;
  ASSERT_EQ(context.GetTrayEntryOption("JobZVdmFrontCoverTray", "FCoverPrint", 0x7FFF, name, &length, &ps, &found),
            S_OK);
  EXPECT_EQ(found, 0);
  auto driverCovers = SettingsModel("covers.QDT", "FCoverPrint \"Driver\"\n");
  CDriverContext covers(driverCovers.get());
  b.Bind(covers);
  b.Put16(128, 258);
  length = sizeof(name);
  ASSERT_EQ(covers.GetTrayEntryOption("JobZVdmFrontCoverTray", "FCoverPrint", 258, name, &length, &ps, &found), S_OK);
  EXPECT_EQ(found, 0);
  // Without a ticket name of the page tray the keyword's own 0x7FFF option is named, not found.
  length = sizeof(name);
  ASSERT_EQ(covers.GetTrayEntryOption("JobZVdmFrontCoverTray", "FCoverPrint", 0x7FFF, name, &length, &ps, &found),
            S_OK);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(covers.GetTrayEntryOption("JobZVdmFrontCoverTray", "NoSuchSetting", 0x7FFF, name, &length, &ps, &found),
            S_OK);
}

TEST(OptionNames, AvailabilityByTrayCountHostAndFeature) {
  auto model = SettingsModel("available.QDT", "BoxSave \"Disable\"\nOHP_Interleave \"Disable\"\n");
  CDriverContext context(model.get());
  struct Case {
    const char* keyword;
    LONG applies;
  };
  const Case cases[] = {
      {"JobZVdmBoxFileName", 0},               // withheld by the availability table
      {"JobZVdmOHPInterleave", 0},             // its own feature is disabled
      {"JobZVdmCollate", 1},
      {"JobZVdmTrayAuto_MediaType", 1},        // never tested against the tray count
  };
  for (const Case& c : cases) {
    LONG applies = -1;
    EXPECT_EQ(context.IsKeywordAvailable(c.keyword, &applies), S_OK) << c.keyword;
    EXPECT_EQ(applies, c.applies) << c.keyword;
  }
  auto shipped = ShippedModel();
  CDriverContext withTrays(shipped.get());
  LONG trays = 0;
  shipped->GetTrayCount(&trays);
  ASSERT_GT(trays, 0);
  {
    CDriverContext& context = withTrays;
    char keyword[64];
    std::snprintf(keyword, sizeof(keyword), "JobZVdmTray%04d_MediaType", int(trays));
    LONG applies = -1;
    EXPECT_EQ(context.IsKeywordAvailable(keyword, &applies), S_OK);
    EXPECT_EQ(applies, 0);
    std::snprintf(keyword, sizeof(keyword), "JobZVdmTray%04d_MediaType", int(trays - 1));
    EXPECT_EQ(context.IsKeywordAvailable(keyword, &applies), S_OK);
    EXPECT_EQ(applies, 1);
  }
}

TEST(OptionNames, WatermarkFontByInstalledFamily) {
  CDriverContext context(nullptr);
  Blocks b;
  b.Bind(context);
  const size_t at = OffsetOf(context, "PageZVdmWatermarkTextFontName");
  const std::u16string missing = u"No Such Family 42";
  std::memcpy(b.bytes.data() + at, missing.c_str(), (missing.size() + 1) * 2);
  EXPECT_EQ(NameOf(context, "PageZVdmWatermarkTextFontName", 0), "");
  context.EnsureFontList();
  ASSERT_FALSE(context.FontList().empty());
  const OptionRecord& font = context.FontList().back();
  const std::u16string face(font.displayName.begin(), font.displayName.end());
  std::memset(b.bytes.data() + at, 0, 64);
  std::memcpy(b.bytes.data() + at, face.c_str(), std::min<size_t>(62, face.size() * 2));
  if (face.size() < 31) {
    EXPECT_EQ(NameOf(context, "PageZVdmWatermarkTextFontName", 0), font.name);
  }
  char expected[16];
  std::snprintf(expected, sizeof(expected), "Font%04d", int(context.FontList().size()));
  EXPECT_EQ(font.name, expected);
  // The capability options are the font list itself, and a font option's property is its face.
  OptionRecordList entries;
  LONG count = 0;
  ASSERT_EQ(context.ListKeywordOptions("PageZVdmWatermarkTextFontName", &entries, nullptr, &count), S_OK);
  EXPECT_EQ(size_t(count), context.FontList().size());
  OptionEntryList list;
  ASSERT_EQ(context.GetDerivedOptionProperties("PageZVdmWatermarkTextFontName", font.name.c_str(), &list, &count), S_OK);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list[0].key, font.displayName);
}

TEST(OptionNames, SortUniqueKeepsFirstOfEachName) {
  std::vector<KeywordOptionRecord> records = {
      {"List0002", 2, "", "", ""}, {"List0001", 1, "", "", ""}, {"List0002", 9, "", "", ""}, {"\xC4x", 3, "", "", ""},
      {"Zed", 4, "", "", ""}, {"", 5, "", "", ""}};
  ASSERT_EQ(CDriverContext::SortUniqueOptions(&records), S_OK);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].optionKeyword, "List0001");
  EXPECT_EQ(records[1].value, 2);
  EXPECT_EQ(records[2].optionKeyword, "Zed");
  EXPECT_EQ(records[3].optionKeyword, "\xC4x");  // unsigned byte order
  EXPECT_EQ(records[4].value, 5);  // a record without a name stays where it stood
  EXPECT_EQ(CDriverContext::SortUniqueOptions(nullptr), E_INVALIDARG);
}

}  // namespace
