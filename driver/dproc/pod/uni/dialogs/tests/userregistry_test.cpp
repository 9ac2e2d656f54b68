// The per-user key of a printer with and without impersonation, the per-user values, the
// inter-sheet lists, the printer-resident profile lists and the default blocks of printer data.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "dlgutils.h"
#include "perpage.h"
#include "qxvroot.h"
#include "qxvtestprinter.h"
#include "testsupport.h"
#include "userregistry.h"
#include "winspool.h"
#include "wstr.h"

namespace {

// Any failure to open counts as a missing key, a refused access included. The key is closed again,
// so the check leaves no handle behind.
bool KeyExists(HKEY root, const std::u16string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The printer is installed once for the suite and opened afresh for each test. Printer data and
// registry values are not cleared between tests, so a test that needs a value to be absent deletes
// it first. The zero-filled model record is new for each test.
class UserRegistry : public testing::Test {
 protected:
  static void SetUpTestSuite() { InstallTestPrinter(u"Dialog Printer", u"Dialog Test Driver", u"DlgPort"); }
  void SetUp() override {
    printer = OpenTestPrinter(u"Dialog Printer");
    ASSERT_NE(printer, nullptr) << GetLastError();
  }
  void TearDown() override {
    if (printer) ClosePrinter(printer);
  }
  void PutData(LPCWSTR value, DWORD type, const void* data, DWORD size) {
    // A failed assertion here ends only this helper; the calling test runs on and is marked as
    // failed.
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(value), type, static_cast<LPBYTE>(const_cast<void*>(data)),
                              size),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  HANDLE printer = nullptr;
  ModelFixture model;
};

TEST_F(UserRegistry, KeyUnderTheCurrentUserWithoutAThreadToken) {
  WCHAR name[64], driver[64];
  ASSERT_EQ(GetPrinterNameOfHandle(printer, name, 64), 1);
  ASSERT_EQ(GetPrinterDriverName(printer, driver, 64), 1);
  EXPECT_EQ(std::u16string(name), u"Dialog Printer");
  EXPECT_EQ(std::u16string(driver), u"Dialog Test Driver");
  WCHAR shortName[7];
  // The buffer takes six characters and the closing zero, so "Dialog Printer" is cut to "Dialog"
  // and still ends properly.
  GetPrinterNameOfHandle(printer, shortName, 7);
  EXPECT_EQ(std::u16string(shortName), u"Dialog");

  HKEY key = nullptr;
  ASSERT_EQ(OpenPrinterUserRegKey(printer, &key, KEY_READ | KEY_WRITE), 1);
  // Without this, a flag stored by an earlier run would make the first read below succeed where it
  // must answer 0.
  RegDeleteValueW(key, u"EntryPaperNameUpdateFlag");  // left by an earlier run
  RegCloseKey(key);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\TERVANE\\Dialog Test Driver\\Dialog Printer"));
  // A null key pointer is turned down with an error code.
  EXPECT_EQ(OpenUserRegKey(FALSE, u"Software", nullptr, KEY_READ), ERROR_INVALID_PARAMETER);

  BYTE flag = 0;
  EXPECT_EQ(GetEntryPaperNameUpdateFlag(printer, nullptr, &flag), 0);
  ASSERT_EQ(SetEntryPaperNameUpdateFlag(printer, nullptr, 0xA5), 1);
  EXPECT_EQ(GetEntryPaperNameUpdateFlag(printer, nullptr, &flag), 1);
  EXPECT_EQ(flag, 0xA5);
  // The value exists by now, so the 0 comes from the null output pointer alone.
  EXPECT_EQ(GetEntryPaperNameUpdateFlag(printer, nullptr, nullptr), 0);
}

// Logs on the account the test itself runs under, so no second account is needed. The mark is
// written while impersonating and read back by its full path under HKEY_USERS, which shows which
// hive it landed in.
TEST_F(UserRegistry, ImpersonationReachesTheUsersHiveBySid) {
  const passwd* me = getpwuid(geteuid());
  ASSERT_NE(me, nullptr);
  HANDLE token = nullptr;
  ASSERT_TRUE(QxvLogonUserW(Utf8ToUtf16(me->pw_name).c_str(), QXV_LOGON_INTERACTIVE, &token)) << GetLastError();
  WCHAR sid[256];
  DWORD length = 0;
  // The first call has no buffer and a length of 0. It fails but sets the length needed, which
  // counts characters and includes the closing zero, as the checks below confirm.
  EXPECT_EQ(GetTokenUserSidText(token, nullptr, &length), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  DWORD needed = length;
  ASSERT_EQ(GetTokenUserSidText(token, sid, &length), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(length, needed);
  EXPECT_EQ(static_cast<DWORD>(lstrlenW(sid)) + 1, length);
  EXPECT_EQ(std::u16string(sid).rfind(u"S-1-", 0), 0u);

  ASSERT_TRUE(ImpersonateLoggedOnUser(token));
  HKEY key = nullptr;
  EXPECT_EQ(OpenUserRegKey(FALSE, u"", &key, KEY_READ), ERROR_SUCCESS);  // HKEY_USERS\<SID> itself
  if (key) RegCloseKey(key);
  ASSERT_EQ(OpenPrinterUserRegKey(printer, &key, KEY_READ | KEY_WRITE), 1);
  DWORD v = 7;
  RegSetValueExW(key, u"ImpersonationMark", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
  RegCloseKey(key);
  // Impersonation ends before the token is closed, and the read below then runs as the process
  // itself.
  RevertToSelf();
  QxvCloseToken(token);

  std::u16string path = std::u16string(sid) + u"\\Software\\TERVANE\\Dialog Test Driver\\Dialog Printer";
  HKEY direct = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, path.c_str(), 0, KEY_READ, &direct), ERROR_SUCCESS);
  DWORD got = 0, size = 4, type = 0;
  EXPECT_EQ(RegQueryValueExW(direct, u"ImpersonationMark", nullptr, &type, reinterpret_cast<BYTE*>(&got), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(got, 7u);
  RegCloseKey(direct);
}

// The six authority bytes are read with the highest first. When the first two are zero the value
// is written in decimal: a 1 in the third byte is 2 to the power 24, or 16777216. Otherwise it is
// written as 0x and twelve hex digits, leading zeros kept, as in 0x000100000002.
TEST(SidText, AuthorityFormsOfTheHandBuiltText) {
  struct {
    BYTE authority[6];
    DWORD subs[2];
    const char16_t* text;
  } cases[] = {{{0, 0, 0, 0, 0, 5}, {21, 1001}, u"S-1-5-21-1001"},
               {{0, 1, 0, 0, 0, 2}, {7, 0}, u"S-1-0x000100000002-7-0"},
               {{0x12, 0, 0, 0, 0, 0}, {3, 4}, u"S-1-0x120000000000-3-4"},
               {{0, 0, 1, 0, 0, 0}, {1, 2}, u"S-1-16777216-1-2"}};
  for (auto& c : cases) {
    // SID declares room for one sub-authority, so it is laid over a buffer of the largest SID
    // size, which leaves space for the second one written behind the first.
    BYTE buffer[SECURITY_MAX_SID_SIZE] = {};
    SID* sid = reinterpret_cast<SID*>(buffer);
    sid->Revision = 1;
    sid->SubAuthorityCount = 2;
    std::memcpy(sid->IdentifierAuthority.Value, c.authority, 6);
    sid->SubAuthority[0] = c.subs[0];
    reinterpret_cast<DWORD*>(&sid->SubAuthority[0])[1] = c.subs[1];
    WCHAR text[128];
    FormatSidText(sid, text, 128);
    EXPECT_EQ(std::u16string(text), c.text);
  }
}

TEST_F(UserRegistry, SpreadsheetJobControlValues) {
  model.record->ExcelJobCtrlDefault = 1;
  std::u16string path = u"Software\\Acme\\Dialog Test Driver\\Dialog Printer";
  // A key left by an earlier run would break the "no key yet" checks, so it is deleted first.
  RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
  DWORD value = 9;
  // The return value says whether a user value was found. Here it is 0, yet the output still
  // changes from 9 to the model record's default of 1.
  EXPECT_EQ(QueryUserExcelJobCtrl(printer, &value, u"Acme"), 0);
  EXPECT_EQ(value, 1u);  // the data file's default
  EXPECT_EQ(WriteUserExcelJobCtrl(printer, 0, u"Acme"), 0);  // no key yet
  // Writing does not create the key. This call does, and the same write that answered 0 above
  // answers 1 afterwards.
  EnsureExcelJobCtrlKey(printer, nullptr, u"Acme");
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, path));
  EXPECT_EQ(WriteUserExcelJobCtrl(printer, 0, u"Acme"), 1);
  EXPECT_EQ(ReadUserExcelJobCtrl(printer, u"Acme"), 0u);

  DeletePrinterDataW(printer, const_cast<LPWSTR>(u"DefaultExcelJobCtrl"));
  EXPECT_EQ(ReadDefaultExcelJobCtrl(printer, nullptr), 1u);
  // A stored 2 is answered as 1, while 0 and 1 come back unchanged.
  for (auto [stored, answer] : {std::pair<DWORD, DWORD>{2, 1}, {0, 0}, {1, 1}}) {
    PutData(u"DefaultExcelJobCtrl", REG_DWORD, &stored, 4);
    EXPECT_EQ(ReadDefaultExcelJobCtrl(printer, nullptr), answer) << stored;
  }
}

TEST_F(UserRegistry, DefaultBlocksAreTakenOnlyAtTheirExactSize) {
  // One byte larger than the accepted size, so the same buffer serves all three stores: 11311 and
  // 11313 bytes are refused and 11312 is taken.
  std::vector<BYTE> block(11313, 0x5A);
  DocDMode out{};
  for (DWORD size : {11311u, 11313u}) {
    PutData(u"DefaultOEMDEV", REG_BINARY, block.data(), size);
    EXPECT_EQ(ReadDefaultOEMDEV(printer, &out), 0) << size;
  }
  PutData(u"DefaultOEMDEV", REG_BINARY, block.data(), 11312);
  EXPECT_EQ(ReadDefaultOEMDEV(printer, &out), 1);
  EXPECT_EQ(reinterpret_cast<BYTE*>(&out)[100], 0x5A);
  EXPECT_EQ(ReadDefaultOEMDEV(nullptr, &out), 0);

  DocumentSheet sheet;
  reinterpret_cast<HANDLE*>(sheet.sheetParam)[2] = printer;  // the sheet parameter's printer handle
  std::vector<BYTE> dev(6684, 0x33);
  PutData(u"DefaultDevOption", REG_BINARY, dev.data(), 6683);
  DevOption* d = ReadDefaultDevOption(sheet.context());
  // The result points into the sheet's document and is not a block to free. The later read fills
  // the same place, so d stays usable. A stored block one byte short gives the built-in default
  // instead.
  ASSERT_EQ(d, &sheet.doc->defaultDevOption);
  EXPECT_EQ(std::memcmp(d, &DefaultDevOption(), sizeof(DevOption)), 0);
  PutData(u"DefaultDevOption", REG_BINARY, dev.data(), 6684);
  ReadDefaultDevOption(sheet.context());
  EXPECT_EQ(reinterpret_cast<BYTE*>(d)[10], 0x33);
  EXPECT_EQ(ReadDefaultDevOption(nullptr), nullptr);
}

TEST_F(UserRegistry, InterSheetListsRoundTripAndDropMarkedEntries) {
  PerPageEntryList* list = CreatePerPageEntryList();
  lstrcpynW(list->szListName, u"Chapters", 17);
  for (int i = 0; i < 4; ++i) {
    PerPageEntry e{};
    e.nPrintType = i + 1;
    // The index counts from 0, so the marked entries are those with print types 2 and 4. Loading
    // with the last argument TRUE leaves them out and closes the gap, giving types 1 and 3.
    e.nElement = (i % 2) ? 1 : 0;  // entries 2 and 4 carry the mark
    AppendPerPageEntry(list, &e);
  }
  list->byTabSetting[1][35] = 0x77;
  ASSERT_EQ(SaveUserInterSheetList(u"Acme", u"\\\\server\\name", u"Drv", 3, list), 1);
  // The two leading backslashes of the printer name are dropped, and the one inside it makes a
  // further key level: server, then name below it. The list number is added to the end of the last
  // key's name.
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\Acme\\Drv\\server\\name\\InterSheetList3"));

  PerPageEntryList* all = LoadUserInterSheetList(u"Acme", u"\\\\server\\name", u"Drv", 3, FALSE);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->nCount, 4u);
  EXPECT_EQ(std::u16string(all->szListName), u"Chapters");
  EXPECT_EQ(all->pEntries[3].nPrintType, 4);
  EXPECT_EQ(all->byTabSetting[1][35], 0x77);
  PerPageEntryList* kept = LoadUserInterSheetList(u"Acme", u"\\\\server\\name", u"Drv", 3, TRUE);
  ASSERT_EQ(kept->nCount, 2u);
  EXPECT_EQ(kept->pEntries[0].nPrintType, 1);
  EXPECT_EQ(kept->pEntries[1].nPrintType, 3);

  // A stored count far beyond the entries is clamped before anything is allocated, and the
  // entries that exist are loaded.
  HKEY key = OpenInterSheetListKey(u"Acme", u"Drv", u"\\\\server\\name", 3);
  DWORD huge = 0x7FFFFFFF;
  RegSetValueExW(key, u"ISPageListNum", 0, REG_DWORD, reinterpret_cast<BYTE*>(&huge), 4);
  RegCloseKey(key);
  PerPageEntryList* clamped = LoadUserInterSheetList(u"Acme", u"\\\\server\\name", u"Drv", 3, FALSE);
  ASSERT_NE(clamped, nullptr);
  EXPECT_EQ(clamped->nCount, 4u);

  // A list that was never stored comes back as an empty list and not as null, so it has to be
  // freed like the others.
  PerPageEntryList* none = LoadUserInterSheetList(u"Acme", u"Nobody", u"Drv", 9, FALSE);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->nCount, 0u);
  for (PerPageEntryList* l : {list, all, kept, clamped, none}) FreePerPageEntryList(l);
}

TEST(BlobChecksum, LengthPlusWrappingWordSum) {
  BYTE block[6] = {1, 0, 0, 0, 0xFF, 0x01};
  // The sum starts with the length, 6. The first four bytes, lowest first, add 1, and the two left
  // over add 0x1FF.
  EXPECT_EQ(ComputeBlobChecksum(block, 6), 6u + 1u + 0x1FFu);
  BYTE high[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(ComputeBlobChecksum(high, 4), 3u);  // 4 + 0xFFFFFFFF wraps
  // A null block gives 0, without even the length being added.
  EXPECT_EQ(ComputeBlobChecksum(nullptr, 4), 0u);
}

TEST_F(UserRegistry, ProfileListsRoundTripAndKeepLongerRemains) {
  BYTE block[PROFILE_LIST_BYTES] = {};
  for (int i = 0; i < 5; ++i) block[i * PROFILE_ENTRY_BYTES] = static_cast<BYTE>(0x10 + i);
  SaveSimulationProfileList(printer, block, 5);
  // The shorter save sets the count to 3 but leaves the fourth and fifth entries in the registry.
  // The load goes by the count, so entry 3 of the loaded block is zero, while the value ICCSm4
  // read directly below still holds 0x14.
  SaveSimulationProfileList(printer, block, 3);
  BYTE* loaded = nullptr;
  DWORD count = 99;
  LoadSimulationProfileList(printer, &loaded, &count);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(loaded[2 * PROFILE_ENTRY_BYTES], 0x12);
  EXPECT_EQ(loaded[3 * PROFILE_ENTRY_BYTES], 0);
  FreeLocalBlock(loaded);
  std::u16string path = u"Software\\TERVANE\\Dialog Test Driver\\Dialog Printer\\Printer Resident\\Simulation Profiles";
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WRITE, &key), ERROR_SUCCESS);
  BYTE entry[PROFILE_ENTRY_BYTES];
  DWORD size = sizeof entry, type = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"ICCSm4", nullptr, &type, entry, &size), ERROR_SUCCESS);
  EXPECT_EQ(entry[0], 0x14);
  // A stored count above the table size is cut to PROFILE_LIST_ENTRIES on loading.
  DWORD many = 500;
  RegSetValueExW(key, u"ICCSmNum", 0, REG_DWORD, reinterpret_cast<BYTE*>(&many), 4);
  RegCloseKey(key);
  LoadSimulationProfileList(printer, &loaded, &count);
  EXPECT_EQ(count, static_cast<DWORD>(PROFILE_LIST_ENTRIES));
  FreeLocalBlock(loaded);

  SaveDestinationProfileList(printer, block, 0);
  // The count is set to 7 before both loads to tell two cases apart: a stored count of 0
  // overwrites it, while a list that was never stored leaves it alone. Each load hands over a
  // block that the caller frees, even for an empty list.
  count = 7;
  LoadDestinationProfileList(printer, &loaded, &count);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(loaded[0], 0);
  FreeLocalBlock(loaded);
  count = 7;
  LoadRgbSourceProfileList(printer, &loaded, &count);  // never stored: the count stays as it was
  EXPECT_EQ(count, 7u);
  FreeLocalBlock(loaded);
}

TEST_F(UserRegistry, PrinterQueries) {
  EXPECT_EQ(IsPrinterRawOnly(printer), 0);
  // Both queries that take a handle answer 0 for a null one.
  EXPECT_EQ(IsPrinterRawOnly(nullptr), 0);
  EXPECT_EQ(IsPrinterKeyMissing(nullptr), 0);
  EXPECT_EQ(CanAdministerPrinter(u"Dialog Printer"), 1);
  EXPECT_EQ(CanAdministerPrinter(u"No Such Printer"), 0);
}

}  // namespace
