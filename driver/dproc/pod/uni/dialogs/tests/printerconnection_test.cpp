// A printer seen through the user's printer connection "\\localhost\<printer>": the printer
// queries the dialogs make of the handle, and the per-user key that the connection's name gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dlgutils.h"
#include "qxvtestprinter.h"
#include "testsupport.h"
#include "userregistry.h"
#include "winspool.h"
#include "wstr.h"

namespace {

// Runs the dialogs' printer-handle queries against one installed printer opened under three names:
// its own, the connection by printer name, and the connection by share name. The fixture installs,
// shares and connects the printer once for the whole suite, so the tests share that spooler state.
// A test that changes an attribute or removes the connection therefore restores it before it ends.
constexpr char16_t kPrinter[] = u"Connected Printer";
constexpr char16_t kConnection[] = u"\\\\localhost\\Connected Printer";
constexpr char16_t kShareConnection[] = u"\\\\LOCALHOST\\ConnShare";

// Opens without creating, so a lookup never makes the key it asks about; any failure to open, not
// just absence, counts as false.
bool KeyExists(HKEY root, const std::u16string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Changes the server printer's record: its share name and the attributes set and cleared.
void ChangeServerPrinter(const std::u16string& share, DWORD set, DWORD clear) {
  HANDLE h = OpenTestPrinter(kPrinter);
  ASSERT_NE(h, nullptr);
  DWORD need = 0;
  // The call without a buffer only reports the size needed, which then sizes the vector for the
  // real read.
  GetPrinterW(h, 2, nullptr, 0, &need);
  std::vector<BYTE> info(need);
  ASSERT_TRUE(GetPrinterW(h, 2, info.data(), need, &need));
  auto* i2 = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
  std::u16string s = share;
  // The record only points at the share name, so s must live until SetPrinterW has returned.
  i2->pShareName = s.data();
  // Clearing comes last, so a bit passed in both set and clear ends up off.
  i2->Attributes = (i2->Attributes | set) & ~clear;
  ASSERT_TRUE(SetPrinterW(h, 2, info.data(), 0)) << GetLastError();
  ClosePrinter(h);
}

class PrinterConnection : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallTestPrinter(kPrinter, u"Dialog Test Driver", u"DlgPort");
    ChangeServerPrinter(u"ConnShare", PRINTER_ATTRIBUTE_SHARED, 0);
    std::u16string name = kConnection;
    ASSERT_TRUE(AddPrinterConnectionW(name.data())) << GetLastError();
  }
  static void TearDownTestSuite() {
    std::u16string name = kConnection;
    DeletePrinterConnectionW(name.data());
  }
  ModelFixture model;
};

TEST_F(PrinterConnection, OnlyTheConnectionsHandleHasNoMachineKey) {
  struct Case {
    const char16_t* name;
    int keyMissing;
    const char16_t* shownName;
  } cases[] = {
      {kPrinter, 0, kPrinter},
      {kConnection, 1, kConnection},
      {kShareConnection, 1, kConnection},  // the same connection by the printer's share name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.name));
    HANDLE h = OpenTestPrinter(c.name);
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_EQ(IsPrinterKeyMissing(h), c.keyMissing);
    WCHAR name[260] = {};
    ASSERT_EQ(GetPrinterNameOfHandle(h, name, 260), 1);
    EXPECT_EQ(std::u16string(name), c.shownName);
    EXPECT_EQ(IsPrinterRawOnly(h), 0);
    ClosePrinter(h);
  }
  // The connection reads the server printer's attributes.
  ChangeServerPrinter(u"ConnShare", PRINTER_ATTRIBUTE_RAW_ONLY, 0);
  HANDLE h = OpenTestPrinter(kConnection);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(IsPrinterRawOnly(h), 1);
  EXPECT_EQ(IsPrinterKeyMissing(h), 1);
  ClosePrinter(h);
  // The raw-only bit lives on the shared printer and would otherwise reach later tests, where the
  // loop above expects 0.
  ChangeServerPrinter(u"ConnShare", 0, PRINTER_ATTRIBUTE_RAW_ONLY);
}

TEST_F(PrinterConnection, WithoutTheConnectionTheSameNameIsTheLocalPrinter) {
  std::u16string name = kConnection;
  ASSERT_TRUE(DeletePrinterConnectionW(name.data()));
  HANDLE h = OpenTestPrinter(kConnection);
  ASSERT_NE(h, nullptr);
  // The name string is unchanged; only the missing connection turns the answer from 1 to 0 and
  // drops the server prefix from the reported name.
  EXPECT_EQ(IsPrinterKeyMissing(h), 0);
  WCHAR shown[260] = {};
  ASSERT_EQ(GetPrinterNameOfHandle(h, shown, 260), 1);
  EXPECT_EQ(std::u16string(shown), kPrinter);
  ClosePrinter(h);
  // The other tests and the suite's teardown expect this connection to exist.
  ASSERT_TRUE(AddPrinterConnectionW(name.data()));
}

TEST_F(PrinterConnection, PerUserKeyOfAConnectionIsServerThenPrinter) {
  HANDLE h = OpenTestPrinter(kConnection);
  ASSERT_NE(h, nullptr);
  WCHAR path[520] = {};
  ASSERT_EQ(BuildPrinterUserKeyPath(h, nullptr, path, 520), 1);
  // The leading backslashes are dropped and the one after the server splits the name into two key
  // levels, localhost and then the printer.
  EXPECT_EQ(std::u16string(path), u"Software\\TERVANE\\Dialog Test Driver\\localhost\\Connected Printer");
  HKEY key = nullptr;
  ASSERT_EQ(OpenPrinterUserRegKey(h, &key, KEY_ALL_ACCESS), 1);
  RegCloseKey(key);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, u"Software\\TERVANE\\Dialog Test Driver\\localhost\\Connected Printer"));
  // The connection's values are the user's own, apart from the local printer's.
  EnsureExcelJobCtrlKey(h, nullptr, nullptr);
  ASSERT_EQ(WriteUserExcelJobCtrl(h, 3, nullptr), 1);
  HANDLE local = OpenTestPrinter(kPrinter);
  ASSERT_NE(local, nullptr);
  // 99 differs from the 3 written above, so the last check passes only if the query through the
  // connection really fills value.
  DWORD value = 99;
  EXPECT_EQ(QueryUserExcelJobCtrl(local, &value, nullptr), 0);
  EXPECT_EQ(QueryUserExcelJobCtrl(h, &value, nullptr), 1);
  EXPECT_EQ(value, 3u);
  ClosePrinter(local);
  ClosePrinter(h);
}

}  // namespace
