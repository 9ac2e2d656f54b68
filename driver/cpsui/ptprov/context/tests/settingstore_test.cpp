// The read-only settings stores over values written into the per-printer per-user key.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "qxvroot.h"
#include "settingstore.h"
#include "winreg.h"

namespace {

// Writes registry values under the current user's hive, loads stores bound to the same key path
// and checks what they answer. The write helpers and the stores both take the path from this
// constant, so writer and reader meet at one key. The fixture drops that key before each test, so
// the values found under it come from the running test. The last two tests add a key scope, in
// which handles, misses and row lists are shared between stores until the scope ends.
const WCHAR kKey[] = u"Store Driver\\Store Printer";

// A null sub gives the printer's own key; u"WMOrder" gives the same path with \WMOrder appended.
std::u16string UserKey(const char16_t* sub = nullptr) {
  std::u16string path = u"Software\\TERVANE\\";
  path += kKey;
  if (sub) path += std::u16string(u"\\") + sub;
  return path;
}

// RegCreateKeyExW opens the key or creates it, so a test can write to a subkey without preparing
// it. The size is in bytes, and for REG_SZ the callers count the terminator in. A failed ASSERT
// returns from this helper only, and the calling test runs on.
void Put(const char16_t* sub, const char16_t* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, UserKey(sub).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}

void PutDword(const char16_t* sub, const char16_t* name, DWORD v) { Put(sub, name, REG_DWORD, &v, 4); }

// The result is ignored because the key is often not there yet.
void Drop(const char16_t* sub) { RegDeleteKeyW(HKEY_CURRENT_USER, UserKey(sub).c_str()); }

class SettingStores : public ::testing::Test {
 protected:
  void SetUp() override {
    // Subkeys go first, since RegDeleteKeyW refuses a key that still has subkeys. A test that
    // writes under another subkey has to add its name here, or the parent survives and its values
    // leak into the next test.
    for (const char16_t* sub : {u"WMOrder", u"InterSheetList1", u"InterSheetList2"}) Drop(sub);
    Drop(nullptr);
  }
};

TEST_F(SettingStores, PaperProfilesWithoutKeyAndWithAList) {
  {
    // Nothing has been written yet, so this store finds no key at all. Load still answers S_OK,
    // with a count of 0 and zeroed rows.
    CPaperProfileStore store(nullptr, kKey, nullptr);
    ASSERT_EQ(store.Load(), S_OK);
    SHORT count = -1;
    store.GetCount(&count);
    EXPECT_EQ(count, 0);
    BYTE record[kPaperProfileRecordSize];
    EXPECT_EQ(store.FindById(0, record), S_OK);  // the zeroed row 0
    EXPECT_EQ(store.FindById(5, record), E_FAIL);
    EXPECT_EQ(store.FindById(502, record), E_FAIL);
    SHORT id = 0;
    // The bound here is the row table and not the count: with a count of 0, row 500 still answers
    // and row 501 is the first one refused.
    EXPECT_EQ(store.GetId(500, &id), S_OK);
    EXPECT_EQ(store.GetId(501, &id), E_FAIL);
  }
  std::vector<BYTE> list(kPaperProfileListSize, 0);
  const int16_t id = 7;
  // The profile goes into row 1, one row size into the buffer, because row 0 is the blank row that
  // id 0 finds. The id is copied as two bytes, which works at any alignment.
  std::memcpy(list.data() + kPaperProfileRowSize + kPaperProfileIdOffset, &id, 2);
  list[kPaperProfileRowSize + kPaperProfileRecordOffset] = 0xAB;
  // A second mark deep in the record shows that the lookup copies more than its beginning.
  list[kPaperProfileRowSize + kPaperProfileRecordOffset + 150] = 0xCD;
  PutDword(nullptr, u"PaperProfileNum", 0x10001);  // only the low 16 bits count
  Put(nullptr, u"PaperProfileList", REG_BINARY, list.data(), DWORD(list.size()));
  CPaperProfileStore store(nullptr, kKey, nullptr);
  ASSERT_EQ(store.Load(), S_OK);
  SHORT count = 0;
  store.GetCount(&count);
  EXPECT_EQ(count, 1);
  BYTE record[kPaperProfileRecordSize] = {};
  ASSERT_EQ(store.FindById(7, record), S_OK);
  EXPECT_EQ(record[0], 0xAB);
  EXPECT_EQ(record[150], 0xCD);
  // An empty list value leaves count and rows 0.
  Put(nullptr, u"PaperProfileList", REG_BINARY, list.data(), 0);
  CPaperProfileStore empty(nullptr, kKey, nullptr);
  empty.Load();
  empty.GetCount(&count);
  // PaperProfileNum still holds 0x10001, so this 0 is due to the empty list. With the value
  // missing altogether, further down, the count stays 1.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(empty.FindById(7, record), E_FAIL);
  // After a full list, a shorter one and a missing one leave nothing of it behind.
  Put(nullptr, u"PaperProfileList", REG_BINARY, list.data(), DWORD(list.size()));
  CPaperProfileStore full(nullptr, kKey, nullptr);
  ASSERT_EQ(full.Load(), S_OK);
  ASSERT_EQ(full.FindById(7, record), S_OK);
  Put(nullptr, u"PaperProfileList", REG_BINARY, list.data(), DWORD(kPaperProfileRowSize));  // row 0 only
  CPaperProfileStore shorter(nullptr, kKey, nullptr);
  ASSERT_EQ(shorter.Load(), S_OK);
  // Row 1 would begin exactly where the stored bytes end, so id 7 is gone even though the full
  // list was loaded just before and the stored count is still 1.
  EXPECT_EQ(shorter.FindById(7, record), E_FAIL);
  HKEY key = nullptr;
  // Only the list value is deleted. Dropping the whole key would take PaperProfileNum with it, and
  // the count could no longer be seen to be read separately.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, UserKey().c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueW(key, u"PaperProfileList"), ERROR_SUCCESS);
  RegCloseKey(key);
  CPaperProfileStore missing(nullptr, kKey, nullptr);
  missing.Load();
  missing.GetCount(&count);
  EXPECT_EQ(count, 1);  // the count is read on its own
  EXPECT_EQ(missing.FindById(7, record), E_FAIL);
  const BYTE* row = nullptr;
  ASSERT_EQ(missing.GetRow(1, &row), S_OK);
  EXPECT_EQ(row[0], 0);
}

TEST_F(SettingStores, EntryPaperNamesAndTheirBounds) {
  std::vector<BYTE> list(kEntryPaperNameListSize, 0);
  const char16_t name[] = u"Glossy 120";
  // sizeof(name) takes the terminator along: 10 characters and the zero make 11 units, or 22
  // bytes.
  std::memcpy(list.data() + kEntryPaperNameRowSize + kEntryPaperNameTextOffset, name, sizeof(name));
  const int16_t id = 33;
  std::memcpy(list.data() + kEntryPaperNameRowSize + kEntryPaperNameIdOffset, &id, 2);
  PutDword(nullptr, u"EntryPaperNameNum", 1);
  Put(nullptr, u"EntryPaperNameList", REG_BINARY, list.data(), DWORD(list.size()));
  CEntryPaperNameStore store(nullptr, kKey, "");
  ASSERT_EQ(store.Load(), S_OK);
  const WCHAR* text = nullptr;
  ASSERT_EQ(store.GetEntry(1, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"Glossy 120");
  SHORT got = 0;
  ASSERT_EQ(store.GetEntryId(1, &got), S_OK);
  EXPECT_EQ(got, 33);
  EXPECT_EQ(store.GetEntry(2, &text), S_FALSE);  // beyond the count
  // S_FALSE passes SUCCEEDED, so a caller has to compare with S_OK before it uses the text.
  EXPECT_EQ(store.GetEntry(257, &text), S_FALSE);
  EXPECT_EQ(store.GetCount(nullptr), S_FALSE);
}

TEST_F(SettingStores, TabSettingsDefaultsAndStoredValues) {
  // The store is built before any tab value exists, yet it returns the values written further
  // down. Outside a key scope the readers therefore look at the registry when called, not at
  // construction.
  CPTListStore store(nullptr, kKey, nullptr, CPTListStore::INTER_SHEET_LISTS);
  using Reader = HRESULT (CPTListStore::*)(LONG, LONG*);
  const Reader readers[] = {&CPTListStore::GetTabPaperSize, &CPTListStore::GetTabCount,
                            &CPTListStore::GetTabSpaceAbove, &CPTListStore::GetTabSpaceBelow,
                            &CPTListStore::GetTabGap,       &CPTListStore::GetTabTextPosition};
  // The order must match the readers above, as both arrays are walked with one index: the tab
  // count, for example, is 2 and the gap 10.
  const LONG defaults[] = {9, 2, 34, 34, 10, 0};
  for (size_t i = 0; i < 6; ++i) {
    const Reader read = readers[i];
    LONG v = -1;
    EXPECT_EQ((store.*read)(0, &v), S_OK);
    EXPECT_EQ(v, defaults[i]) << i;
    // A list without a tab setting: no failure, so no default either.
    v = -1;
    EXPECT_EQ((store.*read)(1, &v), S_OK);
    EXPECT_EQ(v, 0) << i;
  }
  // Element 4 is the tab count and element 7 the gap, as the reads below show: 5 from this array,
  // then 6 and 13 from the next. The other elements are filled but not checked.
  int32_t one[9] = {21, 0, 0, 0, 5, 40, 41, 12, 2};
  int32_t two[9] = {22, 0, 0, 0, 6, 50, 51, 13, 1};
  Put(u"InterSheetList1", u"TabSettingData1", REG_BINARY, one, sizeof(one));
  Put(u"InterSheetList1", u"TabSettingData2", REG_BINARY, two, sizeof(two));
  const char16_t listName[] = u"Report";
  Put(u"InterSheetList1", u"InterSheetListName", REG_SZ, listName, sizeof(listName));
  LONG v = 0;
  ASSERT_EQ(store.GetTabCount(1, &v), S_OK);
  EXPECT_EQ(v, 5);
  // Selects TabSettingData2, so the same call for list 1 now gives 6 instead of 5.
  EXPECT_EQ(store.SetTabSettingNumber(2), S_OK);
  ASSERT_EQ(store.GetTabCount(1, &v), S_OK);
  EXPECT_EQ(v, 6);
  ASSERT_EQ(store.GetTabGap(1, &v), S_OK);
  EXPECT_EQ(v, 13);
  // Number 3 is refused with S_FALSE, and TabSettingNumber reads 1 afterwards, not the 2 that was
  // accepted before.
  EXPECT_EQ(store.SetTabSettingNumber(3), S_FALSE);
  EXPECT_EQ(store.TabSettingNumber(), 1);
  WCHAR name[40] = {};
  // The size is in bytes, 80 for the 40 characters, not a character count.
  DWORD size = sizeof(name);
  ASSERT_EQ(store.GetListName(1, name, &size), S_OK);
  EXPECT_EQ(std::u16string(name), u"Report");
  // Names start at list 1. List 0 is valid for the tab readers, which give defaults for it, but
  // not here.
  EXPECT_EQ(store.GetListName(0, name, &size), E_INVALIDARG);
}

TEST_F(SettingStores, UserWatermarksWithoutPrinterWatermarks) {
  BYTE record[kWatermarkRecordSize];
  for (int i = 1; i <= 3; ++i) {
    std::memset(record, 0, sizeof(record));
    record[0] = BYTE(i);
    char16_t name[16];
    // The number is added as a single digit, so this way of building the name holds up to 9.
    // "WaterMark1" with its terminator takes 11 of the 16 units.
    std::u16string n = u"WaterMark" + std::u16string(1, char16_t(u'0' + i));
    std::memcpy(name, n.c_str(), (n.size() + 1) * 2);
    Put(nullptr, name, REG_BINARY, record, sizeof(record));
  }
  CWatermarkStore store(nullptr, kKey, nullptr);
  LONG total = 0;
  ASSERT_EQ(store.GetTotalCount(&total), S_OK);
  EXPECT_EQ(total, kWatermarkCountWithoutPrinter);
  for (LONG i = 0; i < 3; ++i) {
    std::memset(record, 0, sizeof(record));
    ASSERT_EQ(store.ReadWatermarkUnordered(i, record), S_OK) << i;
    // Indexes start at 0 and value names at 1: index 0 reads WaterMark1, whose first byte is 1.
    // Index 3 would need WaterMark4, which was not written, so it fails below.
    EXPECT_EQ(record[0], i + 1);
  }
  EXPECT_EQ(store.ReadWatermarkUnordered(3, record), E_FAIL);
}

TEST_F(SettingStores, FormDisplayNameWithAndWithoutOverlayName) {
  const std::string dir = QxvRootDir() + "/forms";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/Sample.QFM";
  for (const char* overlay : {"", "Logo"}) {
    BYTE header[224] = {'Q', 'F', 'M', '3', 1, 0};
    // The overlay name is copied without a terminator; the zeroed rest of the header ends it. The
    // empty name leaves the field zero.
    std::memcpy(header + 16, overlay, std::strlen(overlay));
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the store reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof(header));
    const std::u16string wide(path.begin(), path.end());
    // The value is named Form1 while the store is asked for index 0. Widening the path byte by
    // byte is right for ASCII paths.
    Put(nullptr, u"Form1", REG_SZ, wide.c_str(), DWORD((wide.size() + 1) * 2));
    PutDword(nullptr, u"FormCount", 1);
    CPTListStore store(nullptr, kKey, nullptr, CPTListStore::FORMS);
    char name[300] = {};
    DWORD size = sizeof(name);
    ASSERT_EQ(store.GetFormDisplayName(0, name, &size), S_OK);
    EXPECT_EQ(std::string(name), *overlay ? "Sample.QFM (Logo)" : "Sample.QFM");
    // The buffer's size bounds the text.
    char small[6] = {};
    DWORD smallSize = sizeof(small);
    ASSERT_EQ(store.GetFormDisplayName(0, small, &smallSize), S_OK);
    // Six bytes hold five characters and the terminator. The cut text still answers S_OK, so the
    // result does not tell a caller that the name was shortened.
    EXPECT_EQ(std::string(small), "Sampl");
    DWORD count = 0;
    EXPECT_EQ(store.GetFormCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
  }
}

TEST_F(SettingStores, QueryValueOfMissingKeyAndValues) {
  CPTSettingStore store(nullptr, kKey, "OtherVendor");
  EXPECT_EQ(store.Open(1, nullptr, nullptr), E_INVALIDARG);
  // A missing key is not an error for Open; only IsOpen tells that nothing was found.
  EXPECT_EQ(store.Open(1, kKey, nullptr), S_OK);
  EXPECT_FALSE(store.IsOpen());
  DWORD size = 4, type = 0, v = 5;
  EXPECT_EQ(store.QueryValue(u"Anything", &v, &size, &type), S_OK);
  // Querying a store that is not open answers S_OK and leaves the buffer alone, so a caller can
  // put its default there beforehand.
  EXPECT_EQ(v, 5u);
  EXPECT_EQ(store.QueryValue(nullptr, &v, &size, &type), E_INVALIDARG);
}

// Inside a key scope the stores share one handle per key: values written after the first open
// are read afresh, a key missing at the first open stays missing for the scope, and the handles
// outlive the stores that opened them until the scope ends.
TEST_F(SettingStores, KeyScopeSharesHandlesAndReadsValuesAfresh) {
  PutDword(nullptr, u"Value", 1);
  DWORD v = 0, size = 4, type = 0;
  {
    CPTSettingKeyScope scope;
    {
      CPTSettingStore first(nullptr, kKey, nullptr);
      ASSERT_EQ(first.Open(1, kKey, nullptr), S_OK);
      ASSERT_TRUE(first.IsOpen());
      ASSERT_EQ(first.QueryValue(u"Value", &v, &size, &type), S_OK);
      EXPECT_EQ(v, 1u);
      CPTSettingStore missing(nullptr, kKey, nullptr);
      // SetUp dropped this subkey, so the first open in the scope misses, and the scope remembers
      // the miss.
      ASSERT_EQ(missing.Open(1, kKey, u"WMOrder"), S_OK);
      EXPECT_FALSE(missing.IsOpen());
    }
    PutDword(nullptr, u"Value", 2);
    // This creates the subkey, yet stillMissing below does not see it, because the miss was
    // recorded before.
    PutDword(u"WMOrder", u"Value", 3);
    CPTSettingStore again(nullptr, kKey, nullptr);
    ASSERT_EQ(again.Open(1, kKey, nullptr), S_OK);
    ASSERT_TRUE(again.IsOpen()) << "the handle kept by the scope outlives the first store";
    // The size is passed by address and may be changed by a query, so it is set again before the
    // next one.
    size = 4;
    ASSERT_EQ(again.QueryValue(u"Value", &v, &size, &type), S_OK);
    EXPECT_EQ(v, 2u);
    CPTSettingStore stillMissing(nullptr, kKey, nullptr);
    ASSERT_EQ(stillMissing.Open(1, kKey, u"WMOrder"), S_OK);
    EXPECT_FALSE(stillMissing.IsOpen());
  }
  CPTSettingStore after(nullptr, kKey, nullptr);
  ASSERT_EQ(after.Open(1, kKey, u"WMOrder"), S_OK);
  EXPECT_TRUE(after.IsOpen()) << "outside the scope the key is looked up again";
  // v still holds 2 from the scope, so it is cleared to show that the 3 comes from this query.
  v = 0, size = 4;
  ASSERT_EQ(after.QueryValue(u"Value", &v, &size, &type), S_OK);
  EXPECT_EQ(v, 3u);
}

// Inside a key scope a row list is read at its first load and every later load in the scope
// (by any store of that printer) gets what that load found, a list missing at the first load
// included; another printer's list is its own, and once the scope ends the stored value is read
// again.
TEST_F(SettingStores, KeyScopeReadsEachRowListOnce) {
  const WCHAR kOtherKey[] = u"Store Driver\\Other Printer";
  // SetUp drops only the key of the first printer, so this one is deleted by hand.
  RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\TERVANE\\Store Driver\\Other Printer");
  std::vector<BYTE> list(kPaperProfileListSize, 0);
  // Rewrites row 1 of one shared buffer: the second call replaces id 7 with id 9 and does not add
  // a row.
  auto putProfile = [&](int16_t id, BYTE mark) {
    std::memcpy(list.data() + kPaperProfileRowSize + kPaperProfileIdOffset, &id, 2);
    list[kPaperProfileRowSize + kPaperProfileRecordOffset] = mark;
    Put(nullptr, u"PaperProfileList", REG_BINARY, list.data(), DWORD(list.size()));
  };
  PutDword(nullptr, u"PaperProfileNum", 1);
  putProfile(7, 0xAB);
  BYTE record[kPaperProfileRecordSize] = {};
  SHORT count = 0;
  std::unique_ptr<CPaperProfileStore> outlives;
  {
    CPTSettingKeyScope scope;
    outlives = std::make_unique<CPaperProfileStore>(nullptr, kKey, nullptr);
    // This is the scope's first load of the profile list; the stores below get what it found.
    ASSERT_EQ(outlives->Load(), S_OK);
    {
      CPaperProfileStore first(nullptr, kKey, nullptr);
      ASSERT_EQ(first.Load(), S_OK);
      ASSERT_EQ(first.FindById(7, record), S_OK);
      EXPECT_EQ(record[0], 0xAB);
      CEntryPaperNameStore names(nullptr, kKey, nullptr);
      ASSERT_EQ(names.Load(), S_OK);  // no entry-name list yet
      names.GetCount(&count);
      EXPECT_EQ(count, 0);
    }
    PutDword(nullptr, u"PaperProfileNum", 2);
    putProfile(9, 0xCD);
    std::vector<BYTE> names(kEntryPaperNameListSize, 0);
    const char16_t name[] = u"Late";
    std::memcpy(names.data() + kEntryPaperNameRowSize + kEntryPaperNameTextOffset, name, sizeof(name));
    PutDword(nullptr, u"EntryPaperNameNum", 1);
    Put(nullptr, u"EntryPaperNameList", REG_BINARY, names.data(), DWORD(names.size()));
    CPaperProfileStore again(nullptr, kKey, nullptr);
    ASSERT_EQ(again.Load(), S_OK);
    again.GetCount(&count);
    EXPECT_EQ(count, 1) << "the count of the first load";
    ASSERT_EQ(again.FindById(7, record), S_OK);
    EXPECT_EQ(record[0], 0xAB);
    EXPECT_EQ(again.FindById(9, record), E_FAIL);
    CEntryPaperNameStore laterNames(nullptr, kKey, nullptr);
    ASSERT_EQ(laterNames.Load(), S_OK);
    const WCHAR* text = nullptr;
    EXPECT_EQ(laterNames.GetEntry(1, &text), S_FALSE) << "the list was missing at its first load";
    // The other printer has no list: none of this printer's rows reach it.
    CPaperProfileStore other(nullptr, kOtherKey, nullptr);
    ASSERT_EQ(other.Load(), S_OK);
    other.GetCount(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(other.FindById(7, record), E_FAIL);
  }
  // A store loaded in the scope keeps the rows it shares with the scope after the scope ends.
  ASSERT_EQ(outlives->FindById(7, record), S_OK);
  EXPECT_EQ(record[0], 0xAB);
  // With this store gone, nothing in the test holds the rows with id 7, so the next load has to
  // take them from the registry.
  outlives.reset();
  CPaperProfileStore after(nullptr, kKey, nullptr);
  ASSERT_EQ(after.Load(), S_OK);
  after.GetCount(&count);
  // The count is the stored number, 2, although only row 1 was filled.
  EXPECT_EQ(count, 2);
  ASSERT_EQ(after.FindById(9, record), S_OK);
  EXPECT_EQ(record[0], 0xCD);
  CEntryPaperNameStore afterNames(nullptr, kKey, nullptr);
  ASSERT_EQ(afterNames.Load(), S_OK);
  const WCHAR* text = nullptr;
  ASSERT_EQ(afterNames.GetEntry(1, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"Late");
}

}  // namespace
