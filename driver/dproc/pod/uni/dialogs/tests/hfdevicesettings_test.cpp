// The header/footer device-setting rows renamed after a sheet's device: device records laid out
// by hand (1,000-byte entries, "On" at 0, UTF-8 name at 34), the rows' kept texts and flags put
// back at every call, names at their limits and a table that ends early.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hfdevicesettings.h"
#include "optiondisplay.h"
#include "testsupport.h"

namespace {

const OptionDisplayTable& Table() { return *HeaderFooterDeviceTable(); }
BYTE* Row(DWORD i) { return Table().rows + SIZE_T(i) * Table().rowSize; }

std::u16string RowText(DWORD i) {
  WCHAR text[OPTION_NAME_CHARS];
  std::memcpy(text, Row(i) + OPTION_NAME_OFFSET, sizeof text);
  return std::u16string(text, std::char_traits<char16_t>::length(text));
}
BYTE RowShown(DWORD i) { return Row(i)[OPTION_SHOWN_OFFSET]; }

void SetRowText(DWORD i, const std::u16string& text) {
  std::memset(Row(i) + OPTION_NAME_OFFSET, 0, OPTION_NAME_CHARS * sizeof(WCHAR));
  std::memcpy(Row(i) + OPTION_NAME_OFFSET, text.data(), text.size() * sizeof(WCHAR));
}

std::u16string DefaultText(DWORD i) {
  std::string s = "Setting " + std::to_string(i + 1);
  return std::u16string(s.begin(), s.end());
}

// Writes one device entry as the device link lays it out.
void SetEntry(DeviceHeaderFooterRecord& r, int i, const char* state, const std::string& utf8Name) {
  BYTE* e = r.entries[i];
  std::memset(e, 0, kDeviceHeaderFooterEntryBytes);
  std::memcpy(e, state, std::strlen(state) + 1);
  const size_t n = utf8Name.size() < kDeviceHeaderFooterNameBytes ? utf8Name.size() : kDeviceHeaderFooterNameBytes;
  for (size_t k = 0; k < n; ++k) e[kDeviceHeaderFooterNameOffset + k] = static_cast<BYTE>(utf8Name[k]);
}

class HeaderFooterRows : public ::testing::Test {
 protected:
  DocumentSheet sheet;
  SheetUiState& ui() { return sheet.doc->uiState.state; }
  DeviceHeaderFooterRecord& record() { return ui().deviceHeaderFooter; }

  void SetUp() override {
    // The data file's names of the rows, with row 5 shown by default, as the attach keeps them.
    RestoreOptionTable("HFE_SelectDevSetting");
    for (DWORD i = 0; i < 20; ++i) SetRowText(i, DefaultText(i));
    Row(4)[OPTION_SHOWN_OFFSET] = 1;
    KeepHeaderFooterDeviceRows();
  }
  void TearDown() override {
    RestoreOptionTable("HFE_SelectDevSetting");
    KeepHeaderFooterDeviceRows();
  }
  void Load(int count) {
    ui().bHeaderFooterValid = 1;
    record().nLoaded = 1;
    record().nCount = static_cast<int16_t>(count);
  }
  void ExpectDefault(DWORD i) {
    EXPECT_EQ(RowText(i), DefaultText(i)) << "row " << i;
    EXPECT_EQ(RowShown(i), i == 4 ? 1 : 0) << "row " << i;
  }
};

TEST_F(HeaderFooterRows, TableHasTwentyKeyedRowsAndTheEndRow) {
  ASSERT_EQ(Table().capacity, kHeaderFooterDeviceRows);
  ASSERT_GT(Table().rowSize, DWORD(OPTION_SHOWN_OFFSET));
  EXPECT_STREQ(reinterpret_cast<OptionEntry*>(Row(0))->key, "HFE_DevSetting01");
  EXPECT_STREQ(reinterpret_cast<OptionEntry*>(Row(19))->key, "HFE_DevSetting20");
  EXPECT_EQ(reinterpret_cast<OptionEntry*>(Row(20))->key[0], 0);
}

TEST_F(HeaderFooterRows, EntriesMarkedOnRenameTheirRowsOthersKeepTheDefaults) {
  Load(3);
  SetEntry(record(), 0, "On", "Confidential");
  SetEntry(record(), 1, "Off", "Not used");
  SetEntry(record(), 2, "On", "Entw\xC3\xBC" "rfe");  // "Entwürfe"
  ApplyDeviceHeaderFooterSettings(nullptr, sheet.context());
  EXPECT_EQ(RowText(0), u"Confidential");
  EXPECT_EQ(RowShown(0), 1);
  ExpectDefault(1);
  EXPECT_EQ(RowText(2), u"Entw\u00FCrfe");
  EXPECT_EQ(RowShown(2), 1);
  for (DWORD i = 3; i < 20; ++i) ExpectDefault(i);
  EXPECT_EQ(ui().bNoDeviceHeaderFooter, 0);
}

TEST_F(HeaderFooterRows, CountsFromNoneToMoreThanTwenty) {
  struct Case {
    int count;
    int renamed;     // rows 0 .. renamed-1 carry device names
    int noSetting;   // the sheet's "no device setting" flag afterwards
  } cases[] = {{0, 0, 1}, {-3, 0, 1}, {3, 3, 0}, {20, 20, 0}, {25, 20, 0}, {32767, 20, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    std::memset(&ui(), 0, sizeof(SheetUiStateBlock));
    Load(c.count);
    for (int i = 0; i < kDeviceHeaderFooterEntries; ++i) SetEntry(record(), i, "On", "Dev " + std::to_string(i + 1));
    ApplyDeviceHeaderFooterSettings(nullptr, sheet.context());
    for (int i = 0; i < 20; ++i) {
      if (i < c.renamed) {
        std::string want = "Dev " + std::to_string(i + 1);
        EXPECT_EQ(RowText(i), std::u16string(want.begin(), want.end()));
        EXPECT_EQ(RowShown(i), 1);
      } else {
        ExpectDefault(i);
      }
    }
    EXPECT_EQ(reinterpret_cast<OptionEntry*>(Row(20))->key[0], 0) << "the end row stays empty";
    EXPECT_EQ(ui().bNoDeviceHeaderFooter, c.noSetting);
  }
}

TEST_F(HeaderFooterRows, NamesAreKeptToThirtyOneCharactersAndReadNoFurtherThanTheirField) {
  Load(4);
  SetEntry(record(), 0, "On", std::string(31, 'a'));
  SetEntry(record(), 1, "On", std::string(32, 'b'));
  // 128 bytes without a terminator: only 127 are the name, the rest of the entry is not read.
  SetEntry(record(), 2, "On", std::string(128, 'c'));
  std::memset(record().entries[2] + kDeviceHeaderFooterNameOffset + 128, 'X', 100);
  // 31 units would split the pair of U+1F600 at units 30 and 31: the pair is dropped whole.
  SetEntry(record(), 3, "On", std::string(30, 'd') + "\xF0\x9F\x98\x80" + "z");
  ApplyDeviceHeaderFooterSettings(nullptr, sheet.context());
  EXPECT_EQ(RowText(0), std::u16string(31, u'a'));
  EXPECT_EQ(RowText(1), std::u16string(31, u'b'));
  EXPECT_EQ(RowText(2), std::u16string(31, u'c'));
  EXPECT_EQ(RowText(3), std::u16string(30, u'd'));
  for (DWORD i = 0; i < 4; ++i) EXPECT_EQ(RowShown(i), 1);
}

TEST_F(HeaderFooterRows, OnlyTheExactOnTextCounts) {
  Load(4);
  SetEntry(record(), 0, "on", "lower");
  SetEntry(record(), 1, "Only", "longer");
  SetEntry(record(), 2, "", "empty");
  SetEntry(record(), 3, "On", "");
  ApplyDeviceHeaderFooterSettings(nullptr, sheet.context());
  for (DWORD i = 0; i < 3; ++i) ExpectDefault(i);
  EXPECT_EQ(RowText(3), u"") << "an entry on without a name empties its row";
  EXPECT_EQ(RowShown(3), 1);
}

TEST_F(HeaderFooterRows, ARowWithoutAKeyEndsTheRenaming) {
  // A table cut to five rows by the data file: the sixth row has no key.
  std::memset(Row(5), 0, Table().rowSize);
  KeepHeaderFooterDeviceRows();
  Load(8);
  for (int i = 0; i < 8; ++i) SetEntry(record(), i, "On", "Dev " + std::to_string(i + 1));
  ApplyDeviceHeaderFooterSettings(nullptr, sheet.context());
  EXPECT_EQ(RowText(4), u"Dev 5");
  EXPECT_EQ(RowText(5), u"");
  EXPECT_EQ(RowShown(5), 0);
  for (DWORD i = 6; i < 8; ++i) ExpectDefault(i);
}

TEST_F(HeaderFooterRows, ASheetNeverSeesTheNamesOfAnotherSheetsDevice) {
  Load(2);
  SetEntry(record(), 0, "On", "First device A");
  SetEntry(record(), 1, "On", "First device B");
  ApplyDeviceHeaderFooterSettings(nullptr, sheet.context());
  ASSERT_EQ(RowText(1), u"First device B");

  // A second sheet whose device has one setting.
  DocumentSheet other;
  SheetUiState& second = other.doc->uiState.state;
  second.bHeaderFooterValid = 1;
  second.deviceHeaderFooter.nCount = 1;
  SetEntry(second.deviceHeaderFooter, 0, "On", "Second device");
  ApplyDeviceHeaderFooterSettings(nullptr, other.context());
  EXPECT_EQ(RowText(0), u"Second device");
  ExpectDefault(1);

  // A third sheet whose settings were never read: the defaults, and its flags untouched.
  DocumentSheet unread;
  ApplyDeviceHeaderFooterSettings(nullptr, unread.context());
  for (DWORD i = 0; i < 20; ++i) ExpectDefault(i);
  EXPECT_EQ(unread.doc->uiState.state.bNoDeviceHeaderFooter, 0);

  // No sheet at all: the window's empty context.
  ApplyDeviceHeaderFooterSettings(nullptr, nullptr);
  for (DWORD i = 0; i < 20; ++i) ExpectDefault(i);
}

}  // namespace
