// The My Tab arrangement as stored: copied into the sheet's array within its room whatever the
// stored value holds, looked for in the shared, the user's and the model's place in that order,
// and the model's default read from the shipped data file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "docsheet.h"
#include "driverdatafile.h"
#include "featurerecord.h"
#include "mytabservices.h"
#include "mytabstorage.h"
#include "sheetdata.h"
#include "testprinter.h"
#include "userregistry.h"
#include "winreg.h"
#include "winspool.h"
#include "wstr.h"

namespace {

// Each value becomes four bytes in the machine's own order, so {1063, -1, 0} gives 12 bytes. An
// empty list gives an empty vector and a length of 0.
std::vector<BYTE> Bytes(std::initializer_list<int32_t> values) {
  std::vector<BYTE> b(values.size() * 4);
  std::memcpy(b.data(), values.begin(), b.size());
  return b;
}

// Basic: orientation and copies groups; Finishing: staple.
const int32_t kAvailable[] = {200, 1063, 1211, -1, 1064, 1011, -1, -2, 202, 1026, 2197, -1, -2, 0};

// The room counts every entry written, the -1 and the closing 0 included. With room 4 the stored
// 1063, 1064, -1, 1026, 0 keeps two leaders, then -1 and 0 take the last two places; with room 3
// one leader is left. Whatever is stored, the expected lists hold exactly one -1 and end with 0.
TEST(MyTabArrangementCopy, StaysInsideTheArrayAndKeepsOnlyOfferedLeaders) {
  struct Case {
    const char* what;
    std::vector<BYTE> stored;
    int room;
    // The complete result with its 0, since the returned count covers the terminator too.
    std::vector<int32_t> expected;
  } cases[] = {
      {"as stored", Bytes({1063, 1064, -1, 1026, 0}), 7, {1063, 1064, -1, 1026, 0}},
      {"empty left column", Bytes({-1, 1026, 0}), 7, {-1, 1026, 0}},
      {"leaders not offered and members dropped", Bytes({1063, 9999, 1211, -1, 4242, 1026, 0}), 7, {1063, -1, 1026, 0}},
      {"room for two leaders only", Bytes({1063, 1064, -1, 1026, 0}), 4, {1063, 1064, -1, 0}},
      {"room for one leader", Bytes({1063, 1064, -1, 1026, 0}), 3, {1063, -1, 0}},
      {"no terminating 0", Bytes({1063, -1, 1026}), 7, {1063, -1, 1026, 0}},
      {"no column break", Bytes({1064, 1063}), 7, {1064, 1063, -1, 0}},
      {"a second break", Bytes({1063, -1, 1026, -1, 1064, 0}), 7, {1063, -1, 1026, 1064, 0}},
      {"values past the 0 ignored", Bytes({-1, 0, 1063, 1064}), 7, {-1, 0}},
      {"nothing stored", {}, 7, {-1, 0}},
      {"a leader placed again keeps its first place", Bytes({1063, 1064, 1063, -1, 1063, 1026, 1026, 0}), 7,
       {1063, 1064, -1, 1026, 0}},
  };
  for (const Case& c : cases) {
    // Four guard entries follow the room, filled with a pattern no case stores. For room 3 the
    // vector has 7 entries, and 3 to 6 must still hold the pattern after the call.
    std::vector<int32_t> out(static_cast<size_t>(c.room) + 4, 0x55555555);
    const int n = CopyStoredArrangement(c.stored.data(), static_cast<DWORD>(c.stored.size()), kAvailable, out.data(),
                                        c.room);
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + n), c.expected) << c.what;
    for (size_t i = static_cast<size_t>(c.room); i < out.size(); ++i)
      EXPECT_EQ(out[i], 0x55555555) << c.what << ": written past the room at " << i;
  }
  // A length that is no multiple of 4: the broken last value is not read.
  std::vector<BYTE> odd = Bytes({1063, -1, 1026, 0});
  // Ten bytes are two whole values, 1063 and -1, and half of 1026. The half is dropped, and the
  // missing 0 is supplied.
  odd.resize(10);
  std::vector<int32_t> out(8, 0);
  const int n = CopyStoredArrangement(odd.data(), static_cast<DWORD>(odd.size()), kAvailable, out.data(), 8);
  EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + n), (std::vector<int32_t>{1063, -1, 0}));
  // Even an empty arrangement needs two entries, so with room for one the call returns 0 instead
  // of a list without its break.
  EXPECT_EQ(CopyStoredArrangement(odd.data(), 10, kAvailable, out.data(), 1), 0) << "no room for -1, 0";
}

TEST(MyTabArrangementCopy, OfferedLeadersAreGroupLeadersOnly) {
  // A leader is the first value of a group: 1063 starts the group that 1211 belongs to, and the
  // group ends at -1.
  for (int32_t leader : {1063, 1064, 1026}) EXPECT_TRUE(IsMyTabLeaderOffered(kAvailable, leader)) << leader;
  // Refused are group members (1211, 1011, 2197), the numbers heading the two sections (200, 202),
  // the markers -1 and 0, and a value the list does not have.
  for (int32_t other : {1211, 1011, 2197, 200, 202, -1, 0, 9999})
    EXPECT_FALSE(IsMyTabLeaderOffered(kAvailable, other)) << other;
}

// The printer, the data file and the feature record are made once for the suite; the printer
// handle and the sheet are new for each test. What a test stores for the user or the printer
// outlives its sheet, which is why SetUp deletes it.
class MyTabStores : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ResetSystemRoot();
    InstallTestDriver(u"MyTab Driver");
    AddTestPrinter(u"MyTab Printer", u"MyTabPort", u"MyTab Driver");
    file = OpenDriverDataFileW(Utf8ToUtf16(std::string(getenv("QXV_BIN_DIR")) + "/QXVDDPRC.QDT").c_str());
    ASSERT_TRUE(file);
    record = LoadFeatureRecord(file);
    ASSERT_TRUE(record);
  }
  static void TearDownTestSuite() {
    // Released in the reverse order of loading: the record was read from the file.
    FreeFeatureRecord(record);
    CloseDriverDataFile(file);
  }
  void SetUp() override {
    // TearDown takes the model back with nulls, so no pointer to the record is left in use when
    // the suite frees it.
    UseDialogModel(record, nullptr, nullptr);
    // OpenPrinterW takes a writable string, hence a local copy and not the literal.
    std::u16string name = u"MyTab Printer";
    // Full access is asked for because the tests write and delete printer data through this
    // handle.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &all));
    sheet.param.hPrinter = printer;
    // Sharing counts only while this is 1, so the tests start with management on and set just
    // MT_MngShare.
    sheet.data->devOption.MT_MngOpen = 1;
    // Nothing stored from an earlier case.
    HKEY key = nullptr;
    // A user key that cannot be opened holds nothing to clear. Deleting a value that is not there
    // merely fails, so the results are not looked at.
    if (OpenPrinterUserRegKey(printer, &key, KEY_SET_VALUE)) {
      RegDeleteValueW(key, u"MyTabData");
      RegDeleteValueW(key, u"MyTabInfo");
      RegCloseKey(key);
    }
    DeletePrinterDataW(printer, const_cast<LPWSTR>(u"MyTabData"));
  }
  void TearDown() override {
    // The arrays go before the context that points to them. The pointer is cleared because the
    // sheet is a member of the fixture and is destroyed after TearDown.
    if (MyTabContext* tab = sheet.ui().pMyTab) {
      LocalFree(tab->pArrangement);
      LocalFree(tab->pAvailableList);
      LocalFree(tab);
      sheet.ui().pMyTab = nullptr;
    }
    ClosePrinter(printer);
    UseDialogModel(nullptr, nullptr, nullptr);
  }
  // Loads again on each call, so a test can change a setting or a store and ask once more. The
  // result includes the closing 0; if there is none, reading stops at the end of the room.
  std::vector<int32_t> Loaded() {
    MyTabContext* tab = EnsureMyTabArrangement(sheet.context());
    EXPECT_TRUE(tab && tab->pArrangement);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
    // above and the function leaves here.
    if (!tab || !tab->pArrangement) return {};
    LoadMyTabArrangement(sheet.context());
    std::vector<int32_t> v;
    for (int i = 0; i < tab->nArrangementRoom; ++i) {
      v.push_back(tab->pArrangement[i]);
      if (!tab->pArrangement[i]) break;
    }
    return v;
  }
  void StoreUser(std::initializer_list<int32_t> values) {
    std::vector<BYTE> b = Bytes(values);
    ASSERT_TRUE(WriteMyTabUserValue(printer, b.data(), static_cast<DWORD>(b.size()), MYTAB_VALUE_DATA));
  }
  // Takes raw bytes, unlike StoreUser, so that a test can store a length that is no multiple of 4.
  void StorePrinter(const std::vector<BYTE>& b) {
    WriteMyTabPrinterValue(nullptr, printer, b.data(), static_cast<DWORD>(b.size()), MYTAB_VALUE_DATA);
  }
  static DriverDataFile* file;
  static FeatureRecord* record;
  HANDLE printer = nullptr;
  DocSheet sheet;
};
DriverDataFile* MyTabStores::file = nullptr;
FeatureRecord* MyTabStores::record = nullptr;

// The default is read once straight from the file and once through the sheet with both stores
// empty; the two must agree.
TEST_F(MyTabStores, TheShippedModelGivesTheDefaultArrangement) {
  std::vector<int32_t> defaults;
  ASSERT_TRUE(ReadDefaultMyTabArrangement(file, &defaults));
  EXPECT_EQ(defaults, (std::vector<int32_t>{1063, 1064, -1, 1026, 0}));
  EXPECT_EQ(Loaded(), (std::vector<int32_t>{1063, 1064, -1, 1026, 0})) << "nothing stored: the model's default";
}

TEST_F(MyTabStores, SharedArrangementFirstThenTheUsersOwn) {
  // The user's, the printer's and the model's lists all differ, so the loaded values tell which
  // place they came from.
  StoreUser({1026, -1, 1063, 0});
  StorePrinter(Bytes({1064, -1, 0}));
  sheet.data->devOption.MT_MngShare = 0;
  EXPECT_EQ(Loaded(), (std::vector<int32_t>{1026, -1, 1063, 0})) << "not shared: the user's own";
  sheet.data->devOption.MT_MngShare = 1;
  EXPECT_EQ(Loaded(), (std::vector<int32_t>{1064, -1, 0})) << "shared: the printer's";
  sheet.data->devOption.MT_MngOpen = 0;
  EXPECT_EQ(Loaded(), (std::vector<int32_t>{1026, -1, 1063, 0})) << "not managed: sharing does not count";
  sheet.data->devOption.MT_MngOpen = 1;
  // With the shared value gone the user's list must come back, not the model's default, which
  // starts with 1063.
  DeletePrinterDataW(printer, const_cast<LPWSTR>(u"MyTabData"));
  EXPECT_EQ(Loaded(), (std::vector<int32_t>{1026, -1, 1063, 0})) << "shared but the printer has none";
}

TEST_F(MyTabStores, AnOversizedSharedValueStaysInTheArray) {
  // Another user's arrangement: far more values than the model offers, unknown leaders, no 0.
  std::vector<int32_t> big;
  // Every third value, from the first on, is the unknown leader 31337, and the rest repeat 1063.
  for (int i = 0; i < 2000; ++i) big.push_back(i % 3 ? 1063 : 31337);
  big.push_back(-1);
  for (int i = 0; i < 2000; ++i) big.push_back(1026);
  // 4001 values make 16004 bytes; three more bytes of 0x7F leave a broken value at the end.
  std::vector<BYTE> b(big.size() * 4 + 3, 0x7F);
  std::memcpy(b.data(), big.data(), big.size() * 4);
  StorePrinter(b);
  sheet.data->devOption.MT_MngShare = 1;
  const std::vector<int32_t> v = Loaded();
  const MyTabContext* tab = sheet.ui().pMyTab;
  ASSERT_TRUE(tab);
  ASSERT_FALSE(v.empty());
  EXPECT_LE(static_cast<int>(v.size()), tab->nArrangementRoom);
  EXPECT_EQ(v.back(), 0);
  EXPECT_EQ(std::count(v.begin(), v.end(), -1), 1);
  EXPECT_EQ(std::count(v.begin(), v.end(), 31337), 0);
}

TEST_F(MyTabStores, SavingWhileSharedRefreshesThePrinterValue) {
  sheet.data->devOption.MT_MngShare = 1;
  MyTabContext* tab = EnsureMyTabArrangement(sheet.context());
  // The four values below are copied straight into the array, so it must have room for them.
  ASSERT_TRUE(tab && tab->nArrangementRoom >= 4);
  const int32_t mine[] = {1064, -1, 1063, 0};
  std::memcpy(tab->pArrangement, mine, sizeof mine);
  SaveMyTabArrangement(sheet.context());
  // The plus turns each lambda into a plain function pointer, giving the list one element type.
  // The lambdas also hide that the two readers take their last arguments in different orders.
  for (auto read : {+[](HANDLE p, DWORD* n) { return ReadMyTabUserValue(p, n, MYTAB_VALUE_DATA); },
                    +[](HANDLE p, DWORD* n) { return ReadMyTabPrinterValue(p, MYTAB_VALUE_DATA, n); }}) {
    DWORD length = 0;
    BYTE* stored = read(printer, &length);
    ASSERT_TRUE(stored);
    // 16 bytes: the value is stored up to and including its 0, not to the end of the room.
    ASSERT_EQ(length, sizeof mine);
    EXPECT_EQ(std::memcmp(stored, mine, sizeof mine), 0);
    FreeMyTabValue(stored);
  }
}

TEST_F(MyTabStores, GuideFlagFollowsTheManagementSetting) {
  // Apply on the printer sheet: not shared, so the user's guide flag is the opposite of the setting.
  sheet.data->devOption.MT_MngGuide = 0;
  ShareMyTabArrangement(sheet.context(), TRUE);
  // Neither 0 nor 1, so a read that leaves the buffer alone shows.
  int32_t hidden = -5;
  EXPECT_EQ(ReadMyTabGuideFlag(sheet.context(), &hidden, sizeof hidden), sizeof hidden);
  EXPECT_EQ(hidden, 1);
  // And read back at the next sheet's start.
  sheet.data->devOption.MT_MngGuide = 1;
  PrepareMyTabManagement(sheet.context(), TRUE);
  EXPECT_EQ(sheet.data->devOption.MT_MngGuide, 0);
  BYTE oneByte = 9;
  EXPECT_EQ(ReadMyTabGuideFlag(sheet.context(), &oneByte, 1), 1u) << "a read copies at most the buffer";
}

}  // namespace
