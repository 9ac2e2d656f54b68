// Media-type lists, weight units, device custom papers and custom paper size limits.
#include <gtest/gtest.h>

#include <cstring>

#include "custompaperlimits.h"
#include "devicecustompaper.h"
#include "mediatypes.h"
#include "model_fixture.h"

namespace {

// The source is laid out so that single entries decide the checks. Two size keys differ only in
// case, the closing text of the type list is empty, and W1 has texts for just two weight units.
// Changing an entry here shifts the list positions that the tests index directly.
const std::string kMedia =
    "section OutPaperSize outpaper\nUsePaperSize \"Same\" value=0\nOutA4 \"A4\" value=9\n"
    "usepapersize \"lower case is kept\" value=5\n"
    "section MediaType extoption\nPlain \"Plain\" value=1\nCoated \"Coated\" value=7\n"
    "section MediaWeight options\nW1 \"Light\" value=1\nW2 \"Heavy\" value=2\n"
    "section MediaPrePunched options\nNone \"None\" value=0\n"
    "section MediaTypeList_Size keytext\nMediaTypeList_Size_Unknown \"Other size\"\n"
    "section MediaTypeList_Hole keytext\nMediaTypeList_Hole_Unknown \"Other\"\n"
    "section MediaTypeList_Type keytext\nMediaTypeList_Type_Unknown \"\"\n"
    "section MediaType_WeightUnit keytext\nWeightUnitTxt_g_m2 \"g/m2\"\n"
    "WeightUnitTxt_Lb_Bookx500 \"lb Book\"\n"
    "section MediaWeight_by_Unit keytext\nW1_g_m2 \"64 g/m2\"\nW1_Lb_Bookx500 \"17 lb\"\n";

// Builds the lists from both the opened file and the record loaded from it, so SetUp has to run in
// this order. If the file does not open, SetUp returns early, the test body is skipped and lists
// stays null.
struct MediaFixture : testing::Test {
  void SetUp() override {
    file = OpenModelSource("media.qdt", kMedia + extra);
    ASSERT_TRUE(file);
    record.reset(LoadFeatureRecord(file.get()));
    lists = BuildMediaTypeLists(file.get(), record.get());
  }
  // TearDown runs before the members are destroyed, so the lists are freed while the record and
  // the file they were built from still exist. It also runs after a failed SetUp, which is when it
  // passes null.
  void TearDown() override { FreeMediaTypeLists(lists); }
  std::string extra;
  FilePtr file;
  // Declared after the file, so it is destroyed first and the record is freed before its file is
  // closed.
  RecordPtr record;
  MediaTypeLists* lists = nullptr;
};

// The size list shows the full pattern: source rows in file order without the exact key
// "UsePaperSize", then a closing entry from the keytext section, then an end row with an empty
// key. Four source entries are involved, and they land at indexes 0, 1 and 2, with the end row at
// 3.
TEST_F(MediaFixture, ListsCopyTheirSourcesAndCloseWithTheUnlistedEntry) {
  ASSERT_NE(lists, nullptr);
  const MediaTypeListEntry* size = lists->lists[MEDIA_LIST_SIZE];
  EXPECT_STREQ(size[0].head.key, "OutA4");
  EXPECT_STREQ(size[1].head.key, "usepapersize");  // the skip list compares exactly
  EXPECT_STREQ(size[2].head.key, "MediaTypeList_Size_Unknown");
  EXPECT_EQ(size[2].head.value, -1);
  EXPECT_EQ(size[3].head.key[0], 0);
  EXPECT_EQ(lists->lists[MEDIA_LIST_ORIENTATION][0].head.key[0], 0);  // no orientation texts
  const MediaTypeListEntry* type = lists->lists[MEDIA_LIST_TYPE];
  EXPECT_EQ(type[1].head.value, 7);
  EXPECT_EQ(type[2].head.key[0], 0);  // an empty closing text writes no closing entry
  const MediaTypeListEntry* hole = lists->lists[MEDIA_LIST_HOLE];
  // The closing entry's value depends on the list: 255 for punched paper here, -1 for sizes above.
  EXPECT_EQ(hole[1].head.value, 255);
  EXPECT_EQ(hole[1].head.rowSize, 144);
  EXPECT_EQ(hole[1].head.iconId, OPTION_ICON_WARNING);
}

// A weight name is picked in steps: the common name while the switch is off, otherwise the row's
// text for the unit, and the common name again where that text is missing. Loading fills unit 0 of
// W1 from W1_g_m2 and unit 6 from W1_Lb_Bookx500, so units 0 and 6 are the ones that can differ
// from "Light".
TEST_F(MediaFixture, WeightNamesFollowTheUnitSwitch) {
  LoadWeightUnitNames(file.get(), "MediaType_WeightUnit");
  LoadMediaWeightUnitNames(file.get(), "MediaWeight_by_Unit", record->MediaWeightList);
  EXPECT_EQ(Narrow(WeightUnitTable()[6].displayText), "lb Book");
  const MediaWeightRow* light = &record->MediaWeightList[0];
  // Off: the common name whatever the unit.
  EXPECT_EQ(Narrow(GetMediaWeightName(record.get(), light, 6)), "Light");
  record->MediaType_WeightUnit = 1;
  EXPECT_EQ(Narrow(GetMediaWeightName(record.get(), light, 6)), "17 lb");
  EXPECT_EQ(Narrow(GetMediaWeightName(record.get(), light, 3)), "Light");  // no text for unit 3
  // 0x100 has zero in its low 8 bits, so it selects unit 0 and gives that unit's text.
  EXPECT_EQ(Narrow(GetMediaWeightName(record.get(), light, 0x100)), "64 g/m2");  // low 8 bits
  EXPECT_EQ(Narrow(GetMediaWeightName(record.get(), light, 11)), "Light");
  const MediaTypeListEntry* weights = lists->lists[MEDIA_LIST_WEIGHT];
  EXPECT_EQ(Narrow(GetMediaWeightNameByKey(record.get(), &weights[0], 0)), "64 g/m2");
  // The zeroed entry carries a key that no weight row has. The lookup by key then uses row 0
  // instead of failing, so the result is W1's text for unit 6.
  MediaTypeListEntry unknown{};
  std::strcpy(unknown.head.key, "NoSuchWeight");
  EXPECT_EQ(Narrow(GetMediaWeightNameByKey(record.get(), &unknown, 6)), "17 lb");  // first row
}

TEST_F(MediaFixture, ShownTestsAndListLines) {
  // With the three record switches on, the dialog type alone decides the answers. Type 2 hides
  // only the weight, and type 3 hides weight, color and punching together.
  record->MediaWeight = record->MediaColor = record->MediaPrePunched = 1;
  const struct {
    LONG dialogType;
    BOOL weight, color, punched;
  } cases[] = {{1, 1, 1, 1}, {2, 0, 1, 1}, {3, 0, 0, 0}, {4, 1, 1, 1}};
  for (const auto& c : cases) {
    record->Dlg_MediaType = c.dialogType;
    EXPECT_EQ(IsMediaWeightShown(record.get()), c.weight) << c.dialogType;
    EXPECT_EQ(IsMediaColorShown(record.get()), c.color) << c.dialogType;
    EXPECT_EQ(IsMediaPrePunchedShown(record.get()), c.punched) << c.dialogType;
  }
  WCHAR line[64];
  // An ordinary number is printed with three digits, a dash and the text passed in. 501 prints the
  // profile name after six spaces, and -2 looks up the value in the type list, where 7 gives
  // "Coated".
  FormatMediaTypeEntry(line, 64, 7, u"Plain", 0, lists, u"Profile");
  EXPECT_EQ(Narrow(line), "007-Plain");
  FormatMediaTypeEntry(line, 64, 501, u"Plain", 0, lists, u"Profile");
  EXPECT_EQ(Narrow(line), "      Profile");
  FormatMediaTypeEntry(line, 64, -2, nullptr, 7, lists, u"Profile");
  EXPECT_EQ(Narrow(line), "      Coated");
  // Ten bytes are the four letters and the terminator at two bytes each. Value 99 is not in the
  // type list, so the call must leave this text in the buffer as it was.
  std::memcpy(line, u"kept", 10);
  FormatMediaTypeEntry(line, 64, -2, nullptr, 99, lists, u"Profile");
  EXPECT_EQ(Narrow(line), "kept");
  WCHAR small[6];
  // Six units hold five characters and the terminator, so "012-Heavyweight" becomes "012-H".
  FormatMediaTypeEntry(small, 6, 12, u"Heavyweight", 0, lists, nullptr);
  EXPECT_EQ(Narrow(small), "012-H");  // cut to the buffer
}

// The item starts zeroed, so fields not set here stay 0. The name is copied without a length check
// and must fit the field with its terminator.
DeviceCustomPaperItem Item(const char* name, LONG width, LONG length, LONG order) {
  DeviceCustomPaperItem item{};
  std::strcpy(item.name, name);
  item.width = width;
  item.length = length;
  item.order = order;
  return item;
}

// Six of the slots are filled, in scattered positions, and the gaps are skipped. Sorted by order
// they run 1, 2, 3 and 2000000000; "SameOrder" loses to the earlier slot with order 2, and the
// second "First" loses to the one with order 1. Four entries remain.
TEST(DeviceCustomPaper, EntriesFollowTheDeviceOrderOnePerName) {
  DeviceCustomPaperItem items[DEVICE_CUSTOM_PAPER_COUNT] = {};
  items[0] = Item("Third", 3000, 4000, 3);
  items[2] = Item("First", 1000, 2000, 1);
  items[5] = Item("Second", 2000, 3000, 2);
  items[6] = Item("SameOrder", 9, 9, 2);   // the order is taken by "Second"
  items[7] = Item("First", 5, 5, 7);       // a name already in the block
  items[8] = Item("Far", 1, 1, 2000000000);  // a wide range of orders costs nothing
  BuildDeviceCustomPaperData(items);
  const DeviceCustomPaperData* d = GetDeviceCustomPaperData();
  ASSERT_EQ(d->count, 4u);
  EXPECT_EQ(d->count2, 4u);
  const char* names[] = {"First", "Second", "Third", "Far"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(d->entries[i].name, names[i]);
    // The paper id comes from the sorted position, not from the device's order number, so the four
    // entries get 521 to 524.
    EXPECT_EQ(d->entries[i].paperId, 521 + i);
    EXPECT_EQ(d->entries[i].used, 1);
  }
  EXPECT_EQ(d->entries[0].width, 1000);
  EXPECT_EQ(d->entries[0].length, 2000);
  // A null item array empties the shared block, so nothing built by this test remains for the next
  // one.
  BuildDeviceCustomPaperData(nullptr);
  EXPECT_EQ(GetDeviceCustomPaperData()->count, 0u);
}

TEST(DeviceCustomPaper, LongNamesAreCutAndTraysAreBounded) {
  DeviceCustomPaperItem items[DEVICE_CUSTOM_PAPER_COUNT] = {};
  // Only the name is filled, so this item's order stays 0 and it sorts ahead of "Banner" with
  // order 5. That is why it is found at entries[0].
  std::memset(items[0].name, 'N', sizeof(items[0].name));  // no terminator from the device
  items[1] = Item("Banner", 3300, 12000, 5);
  BuildDeviceCustomPaperData(items);
  const DeviceCustomPaperData* d = GetDeviceCustomPaperData();
  EXPECT_EQ(std::strlen(d->entries[0].name), 47u);
  // One paper holds up to ten trays. Trays 1 to 10 fill "Banner", so the next one is refused
  // although the paper exists.
  for (LONG tray = 1; tray <= 10; ++tray) EXPECT_TRUE(AddTrayToDeviceCustomPaper(tray, "Banner"));
  EXPECT_FALSE(AddTrayToDeviceCustomPaper(11, "Banner"));  // an eleventh tray
  // The stored name is the cut one, so lookups have to pass 47 characters. The name matches here
  // and the paper has no trays yet; it is the tray number 21 that is refused, while 12 is accepted
  // below.
  EXPECT_FALSE(AddTrayToDeviceCustomPaper(21, std::string(47, 'N').c_str()));
  EXPECT_FALSE(AddTrayToDeviceCustomPaper(2, ""));
  EXPECT_TRUE(AddTrayToDeviceCustomPaper(12, std::string(47, 'N').c_str()));
  // Room for the longest stored name, 47 characters, and its terminator.
  CHAR name[48];
  EXPECT_TRUE(GetDeviceCustomPaperForTray(3, name));
  EXPECT_STREQ(name, "Banner");
  EXPECT_TRUE(GetDeviceCustomPaperForTray(12, name));
  EXPECT_FALSE(GetDeviceCustomPaperForTray(0, name));
  // Tray 13 was not added to a paper, so the lookup reports failure.
  EXPECT_FALSE(GetDeviceCustomPaperForTray(13, name));
}

// The user range meets the long range at lengths 4600 and 4601 and the large range at widths 3200
// and 3201. The outer bounds cut into them: minimum width 1000 lies above 900, and maximum width
// 3250 lies inside the large range. Both switches start at 0 because the record is zeroed.
FeatureRecord LimitsRecord() {
  FeatureRecord r{};
  r.UserPaper_Width = {900, 3200};
  r.UserPaper_Length = {1390, 4600};
  r.UserLongLengthPaper_Width = {2100, 3300};
  r.UserLongLengthPaper_Length = {4601, 12000};
  r.UserLargePaper_Width = {3201, 3300};
  r.UserLargePaper_Length = {4000, 4870};
  r.UserPaperMinWidth = 1000;
  r.UserPaperMaxWidth = 3250;
  r.UserPaperMinLength = 1000;
  r.UserPaperMaxLength = 12000;
  return r;
}

TEST(CustomPaperLimits, RangesCombineAsTheirSwitchesSay) {
  FeatureRecord r = LimitsRecord();
  PaperExtent lower{}, upper{};
  // Each lower limit is the larger of the user and outer minimum, each upper limit the smaller of
  // the two maxima. Width gives max(900, 1000) = 1000 and min(3200, 3250) = 3200.
  GetUserPaperLimits(&r, &lower, &upper);
  EXPECT_EQ(lower.width, 1000);   // the outer minimum is larger
  EXPECT_EQ(lower.length, 1390);
  EXPECT_EQ(upper.width, 3200);
  EXPECT_EQ(upper.length, 4600);  // long-length switched off
  r.UseLongLengthPaper = 1;
  r.UseLargeCustomPaper = 1;
  // With both switches on, the widest range reaches 3300 and is capped at 3250, while the long
  // range raises the length to 12000.
  GetUserPaperLimits(&r, &lower, &upper);
  EXPECT_EQ(upper.width, 3250);   // capped by the outer maximum
  EXPECT_EQ(upper.length, 12000);
  r.UseLongLengthPaper = 0;
  // Either output pointer may be null when the caller needs one limit only. With long length off,
  // the length falls back from 12000 to the large range's 4870.
  GetCustomPaperLimits(&r, nullptr, &upper);
  EXPECT_EQ(upper.length, 4870);  // large paper counted for the device mode
  // Impossible values are set first, so the 1000 read below must have been written by the call.
  lower = {-1, -1};
  GetCustomPaperLimits(&r, &lower, nullptr);
  EXPECT_EQ(lower.width, 1000);
}

// The outer bounds reject a size first, then the user range is tried before the optional ones. For
// example 3240 x 4200 is too wide for the user range and becomes large paper only with its switch
// on; 3260 x 4200 also lies in the large range but exceeds the outer width of 3250.
TEST(CustomPaperLimits, ClassificationAtTheLimits) {
  FeatureRecord r = LimitsRecord();
  const struct {
    bool longOn, largeOn;
    LONG width, length, kind;
  } cases[] = {
      {false, false, 2100, 2970, CUSTOM_PAPER_USER},
      {false, false, 999, 2970, CUSTOM_PAPER_OUTSIDE},        // below the outer width
      {false, false, 2100, 5000, CUSTOM_PAPER_OUTSIDE},       // long length switched off
      {true, false, 2100, 5000, CUSTOM_PAPER_LONG_LENGTH},
      {true, false, 2100, 4601, CUSTOM_PAPER_LONG_LENGTH},    // bounds included
      {true, false, 3200, 4600, CUSTOM_PAPER_USER},
      {false, true, 3000, 4200, CUSTOM_PAPER_USER},           // user range first
      {false, true, 3240, 4200, CUSTOM_PAPER_LARGE},
      {false, true, 3260, 4200, CUSTOM_PAPER_OUTSIDE},        // beyond the outer width
      {false, false, 3240, 4200, CUSTOM_PAPER_OUTSIDE},
  };
  for (const auto& c : cases) {
    r.UseLongLengthPaper = c.longOn;
    r.UseLargeCustomPaper = c.largeOn;
    EXPECT_EQ(ClassifyCustomPaperSize(&r, c.width, c.length), c.kind)
        << c.width << " x " << c.length << " long " << c.longOn << " large " << c.largeOn;
  }
}

}  // namespace
