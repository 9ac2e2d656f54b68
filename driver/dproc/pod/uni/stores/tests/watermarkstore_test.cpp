// The watermark stores over real printer data and the real per-user registry: records laid out
// by the tests' own byte writer, the built-in table as the data sheet gives it, the order merge,
// saves that shrink, connection names and damaged values.
#include <gtest/gtest.h>

#include "qxvtestprinter.h"
#include "storebytes.h"
#include "storekey.h"
#include "watermarkstore.h"

// Both entry points take a printer name and not a handle, with C linkage; the tests call the wide
// and the 8-bit form.
extern "C" BOOL Prc_RegDefWMarkW(LPCWSTR printerName);
extern "C" BOOL Prc_RegDefWMarkA(LPCSTR printerName);

namespace {

constexpr char16_t kCompany[] = u"TERVANE";
constexpr char16_t kDriver[] = u"WM Driver";
constexpr char16_t kPrinter[] = u"WM Printer";

// The default serves the installed printer. The connection test passes "server\queue", whose
// backslash makes one more key level.
std::u16string UserKey(const std::u16string& printer = kPrinter) {
  return std::u16string(u"Software\\") + kCompany + u"\\" + kDriver + u"\\" + printer;
}

// The order subkey goes first, since RegDeleteKeyW does not remove a key that still has subkeys.
void ClearUserKey(const std::u16string& path) {
  RegDeleteKeyW(HKEY_CURRENT_USER, (path + u"\\WMOrder").c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
}

// Each test starts with neither printer values nor a user key, so what it finds afterwards was
// written by its own calls.
class WatermarkStore : public testing::Test {
 protected:
  static void SetUpTestSuite() { InstallTestPrinter(kPrinter, kDriver); }
  void SetUp() override {
    printer_ = OpenTestPrinter(kPrinter);
    ASSERT_NE(printer_, nullptr);
    // Twelve is above the eight watermarks that the longest list here stores, so nothing carries
    // over between tests.
    for (int i = 1; i <= 12; ++i) {
      std::u16string n = u"WaterMark" + Utf8ToUtf16(std::to_string(i));
      DeletePrinterDataW(printer_, n.data());
    }
    std::u16string count = u"WMInfoCnt";
    DeletePrinterDataW(printer_, count.data());
    ClearUserKey(UserKey());
  }
  void TearDown() override { ClosePrinter(printer_); }
  // Values above the new count are left in place. Three records put over six leave WaterMark4 to
  // WaterMark6 behind, and the count alone marks the end of the list.
  void PutPrinterList(const std::vector<Bytes>& records) {
    for (size_t i = 0; i < records.size(); ++i)
      PutPrinterValue(printer_, u"WaterMark" + Utf8ToUtf16(std::to_string(i + 1)), REG_BINARY, records[i].data(),
                      static_cast<DWORD>(records[i].size()));
    PutDword(printer_, u"WMInfoCnt", static_cast<DWORD>(records.size()));
  }
  // The user's store uses the same value names and the same four-byte count as the printer's, but
  // under the registry key of UserKey().
  void PutUserList(const std::vector<Bytes>& records) {
    for (size_t i = 0; i < records.size(); ++i)
      PutUserValue(UserKey(), u"WaterMark" + Utf8ToUtf16(std::to_string(i + 1)), REG_BINARY, records[i].data(),
                   static_cast<DWORD>(records[i].size()));
    DWORD n = static_cast<DWORD>(records.size());
    PutUserValue(UserKey(), u"WMInfoCnt", REG_DWORD, &n, 4);
  }
  HANDLE printer_ = nullptr;
};

// The built-in watermarks as the data sheet lists them: key, title, text, style, size, angle,
// position, frame.
struct BuiltInRow {
  const char* key;
  const char16_t* title;
  const char16_t* text;
  int style, size, angle, x, y, frame;
};
// Row i is expected in value WaterMark(i+1). Face, colour and the switches are the same for all
// six rows and are therefore checked as constants in the loop.
constexpr BuiltInRow kSheet[] = {
    {"WM_001", u"CONFIDENTIAL", u"Confidential", 1, 200, 0, 0, 0, 2},
    {"WM_002", u"TOP SECRET", u"Top Secret", 3, 48, 0, 28, -36, 3},
    {"WM_003", u"COPY", u"Copy", 3, 48, 0, 28, -36, 3},
    {"WM_004", u"DO NOT COPY", u"Do Not Copy", 3, 48, -45, 50, -50, 3},
    {"WM_005", u"DRAFT", u"Draft", 1, 114, 45, 0, 0, 1},
    {"WM_006", u"FINAL", u"Final", 1, 88, 45, 0, 0, 1},
};

TEST_F(WatermarkStore, RegistrationWritesTheBuiltInTableOnceAtLeastAsManyAreStored) {
  // With nothing stored, the count is below the six built-in watermarks, so the whole table is
  // written.
  EXPECT_TRUE(Prc_RegDefWMarkW(kPrinter));
  Bytes count;
  ASSERT_TRUE(GetPrinterValue(printer_, u"WMInfoCnt", &count));
  EXPECT_EQ(GetU32(count, 0), 6u);
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    Bytes r;
    ASSERT_TRUE(GetPrinterValue(printer_, u"WaterMark" + Utf8ToUtf16(std::to_string(i + 1)), &r));
    // The exact length comes first and is fatal, because the checks below index the bytes up to
    // 448.
    ASSERT_EQ(r.size(), 449u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data())), kSheet[i].key);
    EXPECT_EQ(GetWide(r, 32, 32), kSheet[i].title);
    EXPECT_EQ(GetWide(r, 96, 129), kSheet[i].text);
    EXPECT_EQ(GetWide(r, 354, 32), u"Arial");
    // The two bytes combine into a non-negative int; the cast brings the sign back. It matters for
    // the angle: -45 is stored as 0xFFD3, which would otherwise read as 65491.
    EXPECT_EQ(int16_t(r[418] | r[419] << 8), kSheet[i].style);
    EXPECT_EQ(r[420] | r[421] << 8, kSheet[i].size);
    EXPECT_EQ(GetU32(r, 422), 0xFFu);
    EXPECT_EQ(int16_t(r[426] | r[427] << 8), kSheet[i].angle);
    // Positions are signed 32-bit values, so -36 is stored as 0xFFFFFFDC and needs the cast to
    // compare equal.
    EXPECT_EQ(int32_t(GetU32(r, 428)), kSheet[i].x);
    EXPECT_EQ(int32_t(GetU32(r, 432)), kSheet[i].y);
    EXPECT_EQ(GetU32(r, 436), 0u);
    EXPECT_EQ(r[444] | r[445] << 8, kSheet[i].frame);
    EXPECT_EQ(r[446], 1);
    EXPECT_EQ(r[447], 0);
    EXPECT_EQ(r[448], 0);
  }
  // Three stored watermarks are replaced; eight are kept.
  PutPrinterList({WatermarkBytes("", u"A"), WatermarkBytes("", u"B"), WatermarkBytes("", u"C")});
  // Three is fewer than six, so the table replaces the list, and the result is the number of
  // watermarks now stored.
  EXPECT_EQ(RegisterDefaultWatermarks(printer_), 6u);
  WatermarkRecord* records = nullptr;
  ASSERT_EQ(LoadPrinterWatermarks(printer_, &records), 6u);
  EXPECT_STREQ(records[0].szKey, "WM_001");
  // The loaded array is handed over to the caller, who releases it with LocalFree; this has to
  // happen before the pointer is reused for the next load.
  LocalFree(records);
  std::vector<Bytes> eight;
  for (int i = 0; i < 8; ++i) eight.push_back(WatermarkBytes("", u"Own " + Utf8ToUtf16(std::to_string(i))));
  PutPrinterList(eight);
  // Eight is at least six, so the call succeeds without writing anything, and "Own 7" is still the
  // last record afterwards.
  EXPECT_TRUE(Prc_RegDefWMarkA("WM Printer"));
  ASSERT_EQ(LoadPrinterWatermarks(printer_, &records), 8u);
  EXPECT_EQ(std::u16string(records[7].szWmkTitle), u"Own 7");
  EXPECT_EQ(records[8].szWmkTitle[0], 0);  // the closing all-zero record
  LocalFree(records);
  // A printer that cannot be opened is reported as failure, unlike a list that merely needed no
  // change.
  EXPECT_FALSE(Prc_RegDefWMarkW(u"No Such Printer"));
}

TEST_F(WatermarkStore, DamagedPrinterValuesLoadAsAnEmptyList) {
  Bytes shortRecord = WatermarkBytes("", u"B");
  // One byte less than the 449 of a stored record.
  shortRecord.resize(448);
  // The first record is intact. A load that skipped or stopped at the bad one would return 1, so
  // the expected 0 means one damaged value voids the entire list.
  PutPrinterList({WatermarkBytes("", u"A"), shortRecord});
  // A marker address that is only compared, never read or freed. It shows that a failed load does
  // not even set the caller's pointer to null.
  WatermarkRecord* records = reinterpret_cast<WatermarkRecord*>(0x1);
  EXPECT_EQ(LoadPrinterWatermarks(printer_, &records), 0u);
  EXPECT_EQ(records, reinterpret_cast<WatermarkRecord*>(0x1));  // untouched
  // A count far beyond any list is refused before anything is allocated.
  PutDword(printer_, u"WMInfoCnt", 0x7FFFFFFF);
  EXPECT_EQ(LoadPrinterWatermarks(printer_, &records), 0u);
  // The user store accepts a shorter value as read, refuses a longer one.
  Bytes longRecord = WatermarkBytes("", u"L");
  longRecord.resize(450);
  PutUserList({shortRecord});
  // At 448 bytes the record lacks just its last byte, and the title at offset 32 is complete, so
  // it loads with "B" intact.
  ASSERT_EQ(LoadUserWatermarks(kCompany, kPrinter, kDriver, &records), 1u);
  EXPECT_EQ(std::u16string(records[0].szWmkTitle), u"B");
  LocalFree(records);
  PutUserList({longRecord});
  EXPECT_EQ(LoadUserWatermarks(kCompany, kPrinter, kDriver, &records), 0u);
}

TEST_F(WatermarkStore, SavesRewriteTheWholeListAndRemoveWhatLiesBeyond) {
  std::vector<WatermarkRecord> five(5);
  // The titles run from 'A' to 'E', which makes each record recognisable after a partial save.
  for (int i = 0; i < 5; ++i) {
    NewWatermarkTemplate(&five[i]);
    five[i].szWmkTitle[0] = static_cast<WCHAR>(u'A' + i);
  }
  ASSERT_TRUE(SavePrinterWatermarks(kPrinter, five.data(), 5));
  // Saves 'D' and 'E' only. They are numbered from 1 again, so WaterMark2 holds 'E' and the old
  // third to fifth values have to go.
  ASSERT_TRUE(SavePrinterWatermarks(kPrinter, five.data() + 3, 2));
  Bytes value;
  // The comma runs the read first and then takes the count from the bytes it filled in; the read's
  // own result is dropped.
  EXPECT_EQ((GetPrinterValue(printer_, u"WMInfoCnt", &value), GetU32(value, 0)), 2u);
  EXPECT_TRUE(GetPrinterValue(printer_, u"WaterMark2", &value));
  EXPECT_EQ(GetWide(value, 32, 32), u"E");
  EXPECT_FALSE(GetPrinterValue(printer_, u"WaterMark3", nullptr));
  WatermarkRecord* records = nullptr;
  EXPECT_EQ(LoadPrinterWatermarks(printer_, &records), 2u);
  LocalFree(records);

  ASSERT_TRUE(SaveUserWatermarks(kCompany, kPrinter, kDriver, five.data(), 5));
  // A count of zero is a valid save that empties the list: the count value stays and reads 0,
  // while the five records are removed.
  ASSERT_TRUE(SaveUserWatermarks(kCompany, kPrinter, kDriver, five.data(), 0));
  ASSERT_TRUE(GetUserValue(UserKey(), u"WMInfoCnt", &value));
  EXPECT_EQ(GetU32(value, 0), 0u);
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(GetUserValue(UserKey(), u"WaterMark" + Utf8ToUtf16(std::to_string(i)), nullptr));

  // Order: five stored, two saved: exactly WMOrder00 and WMOrder01 remain.
  std::vector<WatermarkOrderEntry> order(5);
  for (auto& e : order) memset(&e, 0, sizeof e);
  ASSERT_TRUE(SaveWatermarkOrder(kCompany, kPrinter, kDriver, order.data(), 5));
  // Order values are numbered from 00, not from 1 as the watermarks are, so two saved entries end
  // at WMOrder01.
  ASSERT_TRUE(SaveWatermarkOrder(kCompany, kPrinter, kDriver, order.data(), 2));
  std::u16string orderKey = UserKey() + u"\\WMOrder";
  EXPECT_TRUE(GetUserValue(orderKey, u"WMOrder00", &value));
  EXPECT_EQ(value.size(), 100u);
  EXPECT_TRUE(GetUserValue(orderKey, u"WMOrder01", nullptr));
  for (const char16_t* gone : {u"WMOrder02", u"WMOrder03", u"WMOrder04"}) EXPECT_FALSE(GetUserValue(orderKey, gone, nullptr));
  // A printer that cannot be opened, or a null list, fails.
  EXPECT_FALSE(SavePrinterWatermarks(u"No Such Printer", five.data(), 1));
  // A null list is refused even with a count of zero, so clearing a list takes a real pointer, as
  // in the user save above.
  EXPECT_FALSE(SavePrinterWatermarks(kPrinter, nullptr, 0));
}

TEST_F(WatermarkStore, OrderMergesStoredEntriesWithTheRecordsPresent) {
  // The third printer watermark and the first user one share the title "Same" and both have empty
  // keys. Only the public flag tells them apart, which the cases below depend on.
  std::vector<WatermarkRecord> shared(3), own(2);
  const char* keys[] = {"WM_001", "WM_002", ""};
  const char16_t* titles[] = {u"CONFIDENTIAL", u"TOP SECRET", u"Same"};
  for (int i = 0; i < 3; ++i) {
    NewWatermarkTemplate(&shared[i]);
    strcpy(shared[i].szKey, keys[i]);
    CopyPackedWide(shared[i].szWmkTitle, 32, titles[i]);
  }
  NewWatermarkTemplate(&own[0]);
  CopyPackedWide(own[0].szWmkTitle, 32, u"Same");  // same title as a printer one, empty keys
  NewWatermarkTemplate(&own[1]);
  CopyPackedWide(own[1].szWmkTitle, 32, u"Mine");

  std::u16string orderKey = UserKey() + u"\\WMOrder";
  // Each expected pair is a name and its public flag. In the last case the entry with key WM_001
  // is marked as the user's; no user watermark has that key, so it is dropped and CONFIDENTIAL
  // comes back among the appended ones.
  struct Case {
    const char* name;
    std::vector<Bytes> stored;
    std::vector<std::pair<std::u16string, int>> expected;
  } cases[] = {
      {"no stored order: printer ones, then the user's", {},
       {{u"CONFIDENTIAL", 1}, {u"TOP SECRET", 1}, {u"Same", 1}, {u"Same", 0}, {u"Mine", 0}}},
      {"stored order first, vanished entries dropped, missing ones appended",
       {OrderBytes("", 0, u"Mine"), OrderBytes("WM_009", 1, u"GONE"), OrderBytes("WM_002", 1, u"TOP SECRET"),
        OrderBytes("", 0, u"Nobody")},
       {{u"Mine", 0}, {u"TOP SECRET", 1}, {u"CONFIDENTIAL", 1}, {u"Same", 1}, {u"Same", 0}}},
      {"a key never matches an empty key; the user flag picks the list",
       {OrderBytes("WM_001", 0, u"CONFIDENTIAL"), OrderBytes("", 0, u"Same")},
       {{u"Same", 0}, {u"CONFIDENTIAL", 1}, {u"TOP SECRET", 1}, {u"Same", 1}, {u"Mine", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the order of the case before, whose higher-numbered entries would otherwise be read
    // along with a shorter list.
    RegDeleteKeyW(HKEY_CURRENT_USER, orderKey.c_str());
    for (size_t i = 0; i < c.stored.size(); ++i) {
      WCHAR name[16];
      swprintf(name, 16, u"WMOrder%02d", static_cast<int>(i));
      PutUserValue(orderKey, name, REG_BINARY, c.stored[i].data(), 100);
    }
    WatermarkOrderEntry* entries = nullptr;
    DWORD n = LoadWatermarkOrder(kCompany, kPrinter, kDriver, 3, shared.data(), 2, own.data(), &entries);
    // Fatal, because the loop below indexes the expected pairs by the returned count.
    ASSERT_EQ(n, c.expected.size());
    for (DWORD i = 0; i < n; ++i) {
      EXPECT_EQ(std::u16string(entries[i].szName), c.expected[i].first) << i;
      EXPECT_EQ(entries[i].bPublic, c.expected[i].second) << i;
    }
    LocalFree(entries);
  }
  WatermarkOrderEntry* none = nullptr;
  EXPECT_EQ(LoadWatermarkOrder(kCompany, kPrinter, kDriver, 0, nullptr, 0, nullptr, &none), 0u);
  // With no watermarks there is nothing to order, so no array is handed out and there is nothing
  // to free.
  EXPECT_EQ(none, nullptr);
}

TEST_F(WatermarkStore, ConnectionNamesGiveTwoKeyLevelsUnderTheCurrentUser) {
  WCHAR path[260];
  // The two leading backslashes are dropped and the one between server and queue is kept, which is
  // what separates the two key levels.
  ASSERT_TRUE(BuildStoreKeyPath(kCompany, kDriver, u"\\\\server\\queue", nullptr, path, 260));
  EXPECT_EQ(std::u16string(path), UserKey(u"server\\queue"));
  ASSERT_TRUE(BuildStoreKeyPath(kCompany, kDriver, kPrinter, u"WMOrder", path, 260));
  EXPECT_EQ(std::u16string(path), UserKey() + u"\\WMOrder");
  // The full path takes 37 characters plus the terminator. In a buffer of 20 the call fails
  // instead of handing back a shortened key that would name another place.
  EXPECT_FALSE(BuildStoreKeyPath(kCompany, kDriver, kPrinter, nullptr, path, 20));

  WatermarkRecord one;
  NewWatermarkTemplate(&one);
  CopyPackedWide(one.szWmkTitle, 32, u"Remote");
  // The save needs no installed printer of that name, since the user's list lies in the registry
  // alone.
  ASSERT_TRUE(SaveUserWatermarks(kCompany, u"\\\\server\\queue", kDriver, &one, 1));
  Bytes value;
  ASSERT_TRUE(GetUserValue(UserKey(u"server\\queue"), u"WaterMark1", &value));
  EXPECT_EQ(GetWide(value, 32, 32), u"Remote");
  // The new-watermark template as the data sheet gives it.
  EXPECT_EQ(value[418], 1);
  EXPECT_EQ(value[420] | value[421] << 8, 72);
  EXPECT_EQ(GetU32(value, 422), 0xFFu);
  EXPECT_EQ(value[444], 1);
  EXPECT_EQ(value[446], 1);
  // SetUp clears only the key of the installed printer, so this test has to remove the
  // connection's key itself.
  ClearUserKey(UserKey(u"server\\queue"));
}

}  // namespace
