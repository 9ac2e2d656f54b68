// The per-printer readers of the start-up state over a printer of the test store: the host name
// of printer data and the per-user registry values of the option-id list and the encryption key.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "perpage.h"
#include "qxvroot.h"
#include "qxvtestprinter.h"
#include "rndmodule.h"
#include "winmem.h"
#include "winreg.h"
#include "winspool.h"
#include "wstr.h"

namespace {

// Opens the printer and its per-user key before each test and closes both afterwards. The tests
// write registry values through `key`, and the readers find them again by way of the printer
// handle in `devobj`.
class PrinterUserData : public testing::Test {
 protected:
  // googletest calls this once per suite, and `InterSheetListCopy` inherits it, so one run of the
  // program can install the same printer twice.
  static void SetUpTestSuite() { InstallTestPrinter(u"Render Printer", u"Render Test Driver", u"RenderPort"); }
  void SetUp() override {
    printer = OpenTestPrinter(u"Render Printer");
    ASSERT_NE(printer, nullptr) << GetLastError();
    devobj.hPrinter = printer;
    std::u16string path = PrinterUserKeyPath(printer);
    // Ties the key the tests write to the one derived from the printer handle; with another path
    // the values stored below would land where the readers do not look.
    ASSERT_EQ(path, u"Software\\TERVANE\\Render Test Driver\\Render Printer");
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Values outlive a test in the registry. A leftover `EncryptionKeyLen` would break the half of
    // the key test that needs it missing. The results are ignored because an absent value is the
    // normal case.
    for (const char16_t* v : {u"OptionIdList", u"EncryptionKeyChk", u"EncryptionKeyData", u"EncryptionKeyLen"})
      RegDeleteValueW(key, v);
  }
  void TearDown() override {
    // `TearDown` runs even when an assertion ended `SetUp` early, so the key may never have been
    // opened.
    if (key) RegCloseKey(key);
    ClosePrinter(printer);
  }
  // A failed `ASSERT` in here returns from this helper only; the calling test is marked failed but
  // carries on.
  void SetBinary(const char16_t* name, const void* data, DWORD size) {
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  }
  HANDLE printer = nullptr;
  HKEY key = nullptr;
  DEVOBJ devobj{};
};

TEST_F(PrinterUserData, OptionIdListIsReadOnlyWhole) {
  struct Case {
    const char* what;
    LONG count;
    DWORD ids;      // ids stored after the count
    DWORD padding;  // extra bytes
    bool taken;
  };
  const Case cases[] = {
      {"three ids", 3, 3, 0, true},       {"sixty-four ids", 64, 64, 0, true},
      {"a count above 64", 65, 64, 0, false}, {"a count above the ids stored", 5, 3, 0, false},
      {"a value above 260 bytes", 64, 64, 16, false}, {"a negative count", -1, 0, 0, false},
  };
  for (const Case& c : cases) {
    // Four bytes of count, four per id, then the padding: three ids make 16 bytes, sixty-four make
    // exactly 260, and the padded case makes 276 with a count that would otherwise be accepted.
    std::vector<BYTE> value(4 + c.ids * 4 + c.padding, 0);
    std::memcpy(value.data(), &c.count, 4);
    for (DWORD i = 0; i < c.ids; ++i) {
      // Ids run from 100, so the last one shows that the whole list arrived: with three ids, index
      // 2 must hold 102.
      DWORD id = 100 + i;
      std::memcpy(value.data() + 4 + i * 4, &id, 4);
    }
    SetBinary(u"OptionIdList", value.data(), (DWORD)value.size());
    DevOption block;
    std::memset(&block, 0, sizeof(block));
    // 9 is not a count used by the cases, so a refused list that still overwrote the field would
    // show.
    block.nDeviceOptionCount = 9;
    EXPECT_EQ(ReadOptionIdList(&devobj, &block), c.taken ? 1 : 0) << c.what;
    if (c.taken) {
      // `EXPECT_EQ` takes its arguments by reference; the local copy gives it an ordinary variable
      // whatever the field's layout.
      LONG count = block.nDeviceOptionCount;
      EXPECT_EQ(count, c.count) << c.what;
      LONG last = block.nDeviceOptionValue[c.count - 1];
      EXPECT_EQ(last, 100 + c.count - 1) << c.what;
    } else {
      LONG count = block.nDeviceOptionCount;
      EXPECT_EQ(count, 9) << c.what << ": the block keeps its list";
    }
  }
}

TEST_F(PrinterUserData, EncryptionKeyNeedsAllThreeValues) {
  DWORD check = 7;
  BYTE data[73];
  std::memset(data, 0x5A, sizeof(data));
  SetBinary(u"EncryptionKeyChk", &check, 4);
  SetBinary(u"EncryptionKeyData", data, sizeof(data));
  DevOption block;
  std::memset(&block, 0, sizeof(block));
  // 33 differs from the 40 stored later, and the zeroed check field differs from the stored 7, so
  // a partial load would be visible in either field.
  block.nEncryptionKeyLen = 33;
  LoadEncryptionKeyIntoDevOption(&devobj, &block);
  SHORT length = block.nEncryptionKeyLen, keyCheck = block.nEncryptionKey;
  EXPECT_EQ(length, 33);  // "EncryptionKeyLen" is missing: nothing changes
  EXPECT_EQ(keyCheck, 0);
  DWORD len = 40;
  // The same block is loaded again with only this value added, so the change that follows comes
  // from the set being complete.
  SetBinary(u"EncryptionKeyLen", &len, 4);
  LoadEncryptionKeyIntoDevOption(&devobj, &block);
  length = block.nEncryptionKeyLen;
  keyCheck = block.nEncryptionKey;
  EXPECT_EQ(length, 40);
  EXPECT_EQ(keyCheck, 7);
  // Index 72 is the last of the 73 stored bytes, which proves the data was copied to its end.
  EXPECT_EQ(block.byEncryptionKey[72], 0x5A);
}

TEST_F(PrinterUserData, HostNameOfSixteenCharactersAtMost) {
  struct Case {
    std::u16string host;
    std::string expected;
  };
  // Lengths 6, 16 and 17: a name one character over the limit gives an empty text, not its first
  // 16 characters.
  const Case cases[] = {{u"host-1", "host-1"}, {u"abcdefghijklmnop", "abcdefghijklmnop"}, {u"abcdefghijklmnopq", ""}};
  for (const Case& c : cases) {
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"Host"), REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(c.host.c_str())),
                              DWORD((c.host.size() + 1) * 2)),
              ERROR_SUCCESS);
    char out[64];
    // With no zero byte in the buffer beforehand, the empty result must come from a terminator the
    // call wrote. If none were written, `strnlen` would stop at 64 and the comparison would fail.
    std::memset(out, 'z', sizeof(out));
    EXPECT_EQ(GetHostNameText(printer, sizeof(out), out, 1), 1);
    EXPECT_EQ(std::string(out, strnlen(out, sizeof(out))), c.expected);
  }
}

TEST_F(PrinterUserData, UserNameIsTheCallersUnlessTheSpoolerRuns) {
  WCHAR self[260] = {};
  DWORD n = 260;
  ASSERT_TRUE(GetUserNameW(self, &n));
  char out[300] = {};
  GetUserNameText(printer, out, sizeof(out), 1, 0);
  EXPECT_EQ(std::string(out), Utf16ToUtf8(self));
  // The only differences from the call above are the buffer and a fourth argument of 3 instead of
  // 1; the earlier text must survive, not be emptied.
  char untouched[8] = "keep";
  GetUserNameText(printer, untouched, sizeof(untouched), 3, 0);
  EXPECT_STREQ(untouched, "keep");
}


// The job's copy of the user's inter-sheet list, over lists stored as the dialogs store them:
// "InterSheetList<n>" under the printer's per-user key, a name, a count and 1,232-byte entries
// numbered from 1, and two 36-byte tab settings. The entries are laid out here by byte offset.
class InterSheetListCopy : public PrinterUserData {
 protected:
  static constexpr DWORD kEntryBytes = 1232;
  static constexpr size_t kListNumberOffset = 3751;  // CoverMFP.nPerPageList in the private block
  static constexpr size_t kMarkOffset = 1228;         // the entry's conflict mark
  void SetUp() override {
    PrinterUserData::SetUp();
    // Covers 1 to 10 and one number on either side, so a later test can tell that keys 0 and 11
    // were not created by the copy.
    for (int n = 0; n <= 11; ++n) RegDeleteKeyW(key, ListKeyName(n).c_str());
    // `devobj` points into the two vectors, so they must not be resized while a test runs.
    devobj.pdevOEM = pdev.data();
    devobj.pOEMDM = doc.data();
  }
  void TearDown() override {
    // The vector holds only the pointer to the copy, so destroying it would not release the block.
    FreeUserInterSheetListCopy(Pdev());
    PrinterUserData::TearDown();
  }
  static std::u16string ListKeyName(int n) { return u"InterSheetList" + Utf8ToUtf16(std::to_string(n)); }
  OemPdev* Pdev() { return reinterpret_cast<OemPdev*>(pdev.data()); }
  // The offset is odd, so the number is copied bytewise and not stored through an `int16_t`
  // pointer.
  void UseList(int16_t n) { std::memcpy(doc.data() + kListNumberOffset, &n, 2); }
  static std::vector<BYTE> Entry(const char16_t* pages, int32_t printType, int32_t mark) {
    std::vector<BYTE> e(kEntryBytes, 0);
    // The terminator is not copied; the zero fill supplies it. The text must stay short of offset
    // 66, where the print type goes.
    std::memcpy(e.data(), pages, std::char_traits<char16_t>::length(pages) * 2);
    std::memcpy(e.data() + 66, &printType, 4);
    std::memcpy(e.data() + kMarkOffset, &mark, 4);
    // The pattern depends on the print type, so entries of different types differ in their bodies:
    // byte 100 is 192 for type 4 and 195 for type 7. The range stays clear of the type and the
    // mark.
    for (DWORD i = 100; i < 700; ++i) e[i] = static_cast<BYTE>(i * 7 + printType);  // body bytes
    return e;
  }
  // Writes list n; entries go to "ISPageListData1.."; count is what "ISPageListNum" says.
  void StoreList(int n, const char16_t* name, const std::vector<std::vector<BYTE>>& entries, DWORD count) {
    // `count` is stored independently of `entries.size()`, which lets a test write a list whose
    // count is wrong.
    HKEY list = nullptr;
    ASSERT_EQ(RegCreateKeyExW(key, ListKeyName(n).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &list, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(list, u"InterSheetListName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                   static_cast<DWORD>((std::char_traits<char16_t>::length(name) + 1) * 2));
    RegSetValueExW(list, u"ISPageListNum", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4);
    for (size_t i = 0; i < entries.size(); ++i) {
      std::u16string value = u"ISPageListData" + Utf8ToUtf16(std::to_string(i + 1));
      RegSetValueExW(list, value.c_str(), 0, REG_BINARY, entries[i].data(), static_cast<DWORD>(entries[i].size()));
    }
    // Different fills reveal the order in the copy: the first setting must supply byte 0 and the
    // second byte 71.
    BYTE tab1[36], tab2[36];
    std::memset(tab1, 0x11, 36);
    std::memset(tab2, 0x22, 36);
    RegSetValueExW(list, u"TabSettingData1", 0, REG_BINARY, tab1, 36);
    RegSetValueExW(list, u"TabSettingData2", 0, REG_BINARY, tab2, 36);
    RegCloseKey(list);
  }
  // The copy's header fields by their byte offsets: count at 34, entry pointer at 38.
  uint32_t CopyCount() {
    uint32_t count = 0;
    // Offset 34 is not a multiple of four, hence the `memcpy`. The caller must have a copy in
    // place, as the pointer is not checked here.
    std::memcpy(&count, static_cast<BYTE*>(Pdev()->perPageList) + 34, 4);
    return count;
  }
  BYTE* CopyEntries() {
    BYTE* entries = nullptr;
    std::memcpy(&entries, static_cast<BYTE*>(Pdev()->perPageList) + 38, sizeof entries);
    return entries;
  }
  std::vector<BYTE> pdev = std::vector<BYTE>(OEMPDEV_SIZE, 0);
  std::vector<BYTE> doc = std::vector<BYTE>(11312, 0);
};

TEST_F(InterSheetListCopy, CopiesTheNumberedListIntoOneBlockWithoutMarkedEntries) {
  // The marked entry sits in the middle, so the copy must close the gap: stored entry 3 becomes
  // copied entry 2.
  const std::vector<std::vector<BYTE>> entries = {Entry(u"1-3", 4, 0), Entry(u"5", 7, 1), Entry(u"9,11", 0, 0)};
  StoreList(3, u"Chapters", entries, 3);
  StoreList(4, u"Other list", {Entry(u"2", 1, 0)}, 1);
  UseList(3);
  ASSERT_EQ(CopyUserInterSheetList(&devobj), 1);
  auto* block = static_cast<BYTE*>(Pdev()->perPageList);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(block)), u"Chapters");
  ASSERT_EQ(CopyCount(), 2u);  // the entry in conflict is not the job's
  // The entries follow the header inside the same block, and the block holds nothing more.
  EXPECT_EQ(CopyEntries(), block + sizeof(PerPageEntryList));
  EXPECT_EQ(GlobalSize(block), sizeof(PerPageEntryList) + 2 * kEntryBytes);
  EXPECT_EQ(std::memcmp(CopyEntries(), entries[0].data(), kEntryBytes), 0);
  EXPECT_EQ(std::memcmp(CopyEntries() + kEntryBytes, entries[2].data(), kEntryBytes), 0);
  const BYTE* tabs = block + offsetof(PerPageEntryList, byTabSetting);
  EXPECT_EQ(tabs[0], 0x11);
  EXPECT_EQ(tabs[71], 0x22);

  // A second copy replaces the first.
  UseList(4);
  // `block` and `tabs` refer to the first copy and must not be used from here on; the checks go
  // through `Pdev()` again.
  ASSERT_EQ(CopyUserInterSheetList(&devobj), 1);
  ASSERT_EQ(CopyCount(), 1u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(Pdev()->perPageList)), u"Other list");
}

TEST_F(InterSheetListCopy, MissingOrDamagedListsGiveWhatCouldBeRead) {
  struct Case {
    const char* what;
    bool stored;
    std::vector<DWORD> sizes;  // bytes of each stored entry
    DWORD count;               // "ISPageListNum"
    uint32_t copied;
  };
  const Case cases[] = {
      {"no list stored", false, {}, 0, 0},
      {"a count above the entries stored", true, {kEntryBytes, kEntryBytes}, 5, 2},
      {"a count far beyond any list", true, {kEntryBytes, kEntryBytes}, 0x7FFFFFFF, 2},
      {"a short second entry ends the list", true, {kEntryBytes, 1000, kEntryBytes}, 3, 1},
      {"a long first entry ends the list", true, {kEntryBytes + 4, kEntryBytes}, 2, 0},
      {"a count of zero", true, {kEntryBytes}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // `StoreList` overwrites values but removes none. Without this, the third entry of the
    // short-entry case would still be there for the case after it.
    RegDeleteKeyW(key, ListKeyName(6).c_str());
    if (c.stored) {
      std::vector<std::vector<BYTE>> entries;
      for (DWORD size : c.sizes) {
        std::vector<BYTE> e = Entry(u"1", 2, 0);
        // Cutting to 1,000 bytes also removes the mark at 1228; growing to 1,236 appends four
        // filler bytes to an otherwise valid entry.
        e.resize(size, 0x5A);
        entries.push_back(e);
      }
      StoreList(6, u"Damaged", entries, c.count);
    }
    UseList(6);
    // The call succeeds even with no list stored and then leaves a header-only block. Entries
    // count up to the first one missing or of the wrong size, so the whole third entry after a
    // short second is not taken.
    ASSERT_EQ(CopyUserInterSheetList(&devobj), 1);
    EXPECT_EQ(CopyCount(), c.copied);
    EXPECT_EQ(CopyEntries() != nullptr, c.copied > 0);
    EXPECT_EQ(GlobalSize(Pdev()->perPageList), sizeof(PerPageEntryList) + c.copied * kEntryBytes);
  }
}

TEST_F(InterSheetListCopy, ListNumbersOutsideTheTenAreNotLookedUp) {
  for (int16_t n : {int16_t(0), int16_t(11), int16_t(-1)}) {
    SCOPED_TRACE(n);
    UseList(n);
    // Unlike a missing list with a valid number, a number out of range gives 0 and no block at
    // all.
    EXPECT_EQ(CopyUserInterSheetList(&devobj), 0);
    EXPECT_EQ(Pdev()->perPageList, nullptr);
  }
  // `SetUp` deleted both keys, so opening one here would mean that the copy had created it.
  HKEY stray = nullptr;
  EXPECT_NE(RegOpenKeyExW(key, u"InterSheetList0", 0, KEY_READ, &stray), ERROR_SUCCESS);
  EXPECT_NE(RegOpenKeyExW(key, u"InterSheetList11", 0, KEY_READ, &stray), ERROR_SUCCESS);
  // Null private pointers and a null `DEVOBJ` must be turned down before either is followed.
  DEVOBJ bare{};
  EXPECT_EQ(CopyUserInterSheetList(&bare), 0);
  EXPECT_EQ(CopyUserInterSheetList(nullptr), 0);
}

TEST_F(InterSheetListCopy, JobStartTakesNoPointerItDidNotSet) {
  StoreList(2, u"Start", {Entry(u"4", 3, 0)}, 1);
  UseList(2);
  // Static storage, not an allocated block, so the job start must overwrite this pointer without
  // releasing it, whereas a repeated `CopyUserInterSheetList` replaces its own earlier copy.
  static BYTE notOurs[4];
  Pdev()->perPageList = notOurs;  // whatever the caller left there is not freed
  LoadJobUserState(&devobj);
  ASSERT_NE(Pdev()->perPageList, nullptr);
  EXPECT_NE(Pdev()->perPageList, static_cast<void*>(notOurs));
  EXPECT_EQ(CopyCount(), 1u);
}

}  // namespace
