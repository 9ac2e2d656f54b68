// The device-option table with its defaults, the queries on a device-option block, the
// data-file defaults of the block and the secure-print rules.
#include <gtest/gtest.h>

#include <cstring>

#include "deviceoptions.h"
#include "model_fixture.h"

namespace {

// Owns what one load produced. The table is freed in the destructor, so a test that stops at a
// failed ASSERT still releases it.
struct Loaded {
  RecordPtr record;
  DeviceOptionTable* table = nullptr;
  DevOption defaults{};
  ~Loaded() { FreeDeviceOptionTable(table); }
};

// The file is closed when this returns, so the tests use the record and the table without it. A
// failed ASSERT here leaves only this helper, not the test, which is why the tests check the table
// again before they index it.
void Load(Loaded* out, const std::string& source) {
  FilePtr file = OpenModelSource("options.qdt", source);
  ASSERT_TRUE(file);
  out->record.reset(LoadFeatureRecord(file.get()));
  out->table = LoadDeviceOptionTable(file.get(), out->record.get(), &out->defaults);
}

// Four options whose order fixes their row indexes: OpHDD 0, DevUserAuthentication 1,
// OpFixSecurePrint 2, OpMissing 3. The text has no feature settings, so a test puts the switches
// it needs in front.
const std::string kOptions =
    "section DeviceOption tabpaper\n"
    "OpHDD \"Hard Disk\"\nDevUserAuthentication \"User Authentication\"\nOpFixSecurePrint \"Fixed\"\n"
    "OpMissing \"Option without values\"\n"
    "section OpHDD options\ndefault EnaOpHDD\nDisOpHDD \"Not Installed\"\nEnaOpHDD \"Installed\"\n"
    "section DevUserAuthentication options\ndefault DevUserAuthentic_GeneralSV\n"
    "DevUserAuthentic_Dis \"Off\"\nDevUserAuthentic_InterSV \"Interim\"\n"
    "DevUserAuthentic_GeneralSV \"Server\"\n"
    "section OpFixSecurePrint options\nDisOpFixSecurePrint \"Off\"\nEnaOpFixSecurePrint \"On\"\n";

TEST(DeviceOptionTable, ValueListsDropValuesTheModelDoesNotOffer) {
  Loaded l;
  Load(&l, kOptions);
  ASSERT_NE(l.table, nullptr);
  // The count covers all four rows, also those whose value list ends up empty.
  EXPECT_EQ(l.defaults.nDeviceOptionCount, 4);
  EXPECT_EQ(l.table[1].index, 1);
  EXPECT_EQ(Narrow(l.table[1].name), "User Authentication");
  // Interim authentication off: its value is dropped and the server value moves up.
  const OptionRowS144* auth = l.table[1].values;
  EXPECT_STREQ(auth[0].head.key, "DevUserAuthentic_Dis");
  EXPECT_STREQ(auth[1].head.key, "DevUserAuthentic_GeneralSV");
  // The value follows the shortened list: the server entry is third in the source but has value 1
  // once the interim entry is gone.
  EXPECT_EQ(auth[1].head.value, 1);
  EXPECT_EQ(auth[2].head.key[0], 0);
  EXPECT_EQ(l.defaults.nDeviceOptionValue[1], 1);  // the default is the third entry, first dropped
  EXPECT_EQ(l.defaults.nDeviceOptionValue[0], 1);
  // "FixSecurePrint" is not 2: every value of the fixed-secure-print option is dropped.
  EXPECT_EQ(l.table[2].values[0].head.key[0], 0);
  // An option without a section of its own keeps its place with an empty list.
  EXPECT_STREQ(l.table[3].key, "OpMissing");
  // The list must exist even when empty, because the next check reads its terminator.
  ASSERT_NE(l.table[3].values, nullptr);
  EXPECT_EQ(l.table[3].values[0].head.key[0], 0);
  EXPECT_EQ(l.table[4].key[0], 0);
}

// The counterpart of the test above: with both switches on nothing is dropped, so the server
// default stays at position 2 and the fixed-secure-print list keeps its second value.
TEST(DeviceOptionTable, InterimAuthenticationKeepsItsValue) {
  Loaded l;
  Load(&l, FeatureSettings({{"InterimAuthenticSetting", "Enable"}, {"FixSecurePrint", "TYPE2"}}) +
               kOptions);
  ASSERT_NE(l.table, nullptr);
  EXPECT_STREQ(l.table[1].values[1].head.key, "DevUserAuthentic_InterSV");
  EXPECT_EQ(l.defaults.nDeviceOptionValue[1], 2);
  EXPECT_STREQ(l.table[2].values[1].head.key, "EnaOpFixSecurePrint");
}

// The table keeps all 70 rows, but the block has slots for 64. Each option has B as its default,
// at position 1, so slot 63 shows that the last slot is still filled.
TEST(DeviceOptionTable, OptionsBeyondSixtyFourHaveNoDefaultSlot) {
  std::string source = "section DeviceOption tabpaper\n";
  std::string sections;
  for (int i = 0; i < 70; ++i) {
    std::string key = "Op" + std::to_string(i);
    source += key + " \"Option\"\n";
    sections += "section " + key + " options\ndefault B\nA \"a\"\nB \"b\"\n";
  }
  Loaded l;
  Load(&l, source + sections);
  ASSERT_NE(l.table, nullptr);
  EXPECT_STREQ(l.table[69].key, "Op69");
  EXPECT_EQ(l.defaults.nDeviceOptionCount, 64);
  EXPECT_EQ(l.defaults.nDeviceOptionValue[63], 1);
}

TEST(DeviceOptionQueries, SetAndInstalledFollowTheBlocksChoices) {
  Loaded l;
  Load(&l, kOptions);
  ASSERT_NE(l.table, nullptr);
  // The block is built by hand, so that the count and the choice can each be damaged on their own.
  DevOption block{};
  block.nDeviceOptionCount = 4;
  block.nDeviceOptionValue[0] = 1;
  EXPECT_TRUE(IsDeviceOptionSet(&block, l.table, "OpHDD", "EnaOpHDD"));
  EXPECT_FALSE(IsDeviceOptionSet(&block, l.table, "OpHDD", "DisOpHDD"));
  EXPECT_FALSE(IsDeviceOptionSet(&block, l.table, "ophdd", "EnaOpHDD"));  // exact keys
  // Slot 0 belongs to OpHDD, and its choice 1 is EnaOpHDD, the second value of the list.
  EXPECT_TRUE(IsHddInstalled(l.table, &block));
  block.nDeviceOptionValue[0] = 7;  // a damaged choice beyond the list
  EXPECT_FALSE(IsDeviceOptionSet(&block, l.table, "OpHDD", "EnaOpHDD"));
  EXPECT_FALSE(IsHddInstalled(l.table, &block));
  block.nDeviceOptionValue[0] = 1;
  block.nDeviceOptionCount = 0;  // the option lies beyond the block's count
  EXPECT_FALSE(IsHddInstalled(l.table, &block));
  // The row lookup is as strict about case as the option query, and reports an unknown key as -1.
  EXPECT_EQ(FindDeviceOptionRow(l.table, "DevUserAuthentication"), 1);
  EXPECT_EQ(FindDeviceOptionRow(l.table, "devuserauthentication"), -1);
}

TEST(DevOptionDefaults, TrayMediaAndPrinterSettingsFromTheDataFile) {
  const std::string source =
      FeatureSettings({{"FixSecurePrint", "Enable"}}) +
      "section PaperSize paper\ndefault A4\nA4 \"A4\" id=9\nLetter \"Letter\" id=1\n"
      "section MediaType extoption\ndefault Plain\nPlain \"Plain\" value=1\n"
      "section MediaWeight options\ndefault W0\nW0 \"Auto\" value=0\n"
      "section MediaColor options\ndefault White\nWhite \"White\" value=3\n"
      "section MediaPrePunched options\ndefault Holes\nHoles \"Holes\" value=258\n"
      "section MediaType_WeightUnitDev options\ndefault WeightUnit_Lb_Bookx500\n"
      "WeightUnit_Lb_Bookx500 \"lb\"\n"
      "section EMFSpool tabpaper\ndefault On\nOn \"On\" value=1\n"
      "section FixSecurePrint tabpaper\ndefault On\nOn \"On\" value=1\n"
      "section Overlay_Shared tabpaper\ndefault On\nOn \"On\" value=1\n";
  FilePtr file = OpenModelSource("defaults.qdt", source);
  ASSERT_TRUE(file);
  RecordPtr record(LoadFeatureRecord(file.get()));
  // Starting from the built-in block makes it visible which fields the file sets and which it
  // leaves alone.
  DevOption target = BuiltinDevOption();
  // The paper name matches "Letter" in any case and goes before the section's default A4, so the
  // trays get id 1 and not 9.
  LoadDevOptionDefaults(file.get(), "letter", record.get(), &target);
  for (const TrayRecord& tray : target.Tray) {
    EXPECT_EQ(tray.PaperSize, 1);
    EXPECT_EQ(tray.PaperType, 1);
    EXPECT_EQ(tray.PaperWeight, 257);  // a zero default leaves the built-in value
    EXPECT_EQ(tray.PaperColor, 3);
    // 258 is 0x102, so its low byte is 2.
    EXPECT_EQ(tray.PaperPrePunched & 0xFF, 2);  // one byte of the value
  }
  // The field holds the position of the unit in the weight-unit table, where
  // "WeightUnit_Lb_Bookx500" is number 6.
  EXPECT_EQ(target.byWeightUnitDev, 6);
  EXPECT_EQ(target.nEMFSpool, 1);
  EXPECT_EQ(target.nFixSecurePrint, 1);
  EXPECT_EQ(target.nOverlayShared, 0);  // "Overlay_Shared" switch off
  EXPECT_EQ(target.nAutoAcquisition, BuiltinDevOption().nAutoAcquisition);  // no section

  DevOption byDefaultPaper = BuiltinDevOption();
  // A paper name that the section lacks falls back to the section's default, A4 with id 9.
  LoadDevOptionDefaults(file.get(), "NoSuchPaper", record.get(), &byDefaultPaper);
  EXPECT_EQ(byDefaultPaper.Tray[0].PaperSize, 9);
}

// Model one has the switch at Enable, where the block's own field decides; model two has it at
// TYPE2. One block serves both, so a difference in the result comes from the switch.
TEST(SecurePrint, FixedByTheSwitchTheBlockOrTheDeviceOption) {
  Loaded one, two;
  Load(&one, FeatureSettings({{"FixSecurePrint", "Enable"}}) + kOptions);
  Load(&two, FeatureSettings({{"FixSecurePrint", "TYPE2"}}) + kOptions);
  DevOption block{};
  block.nDeviceOptionCount = 4;
  block.nFixSecurePrint = 1;
  FixSettingList none{};
  FixSettingList locked{};
  locked.count = 1;
  // The key that takes the fixed state away is the one of the output method, written here in lower
  // case.
  std::strcpy(locked.entries[0].key, "outputmethod");
  EXPECT_TRUE(IsSecurePrintFixed(one.record.get(), &block, one.table));
  EXPECT_TRUE(IsSecurePrintFixedUnlessLocked(one.record.get(), &block, one.table, &none));
  EXPECT_FALSE(IsSecurePrintFixedUnlessLocked(one.record.get(), &block, one.table, &locked));
  // TYPE2: the device option decides, the block's field does not.
  EXPECT_FALSE(IsSecurePrintFixed(two.record.get(), &block, two.table));
  // Slot 2 is the row of OpFixSecurePrint and 1 its value EnaOpFixSecurePrint, which is in the
  // list only because TYPE2 is set.
  block.nDeviceOptionValue[2] = 1;
  EXPECT_TRUE(IsSecurePrintFixed(two.record.get(), &block, two.table));
}

// A count beyond the array must not carry the search past its end, and a key that fills its whole
// field must not be read beyond it.
TEST(FixSettings, CountIsCappedAndKeysAreBounded) {
  FixSettingList list{};
  list.count = 1000;  // damaged
  for (auto& e : list.entries) std::memset(e.key, 'A', sizeof(e.key));  // no terminator
  std::strcpy(list.entries[6].key, "Staple");
  EXPECT_TRUE(IsKeyInFixSetting(&list, "STAPLE"));
  EXPECT_FALSE(IsKeyInFixSetting(&list, "Collate"));
  // With a count of 6 the entries 0 to 5 are valid, so the key in entry 6 is no longer found.
  list.count = 6;
  EXPECT_FALSE(IsKeyInFixSetting(&list, "Staple"));
  EXPECT_FALSE(IsKeyInFixSetting(nullptr, "Staple"));
}

}  // namespace
