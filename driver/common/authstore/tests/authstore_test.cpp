// The authentication store on the real per-user registry: round trips of the personal
// information, the key paths (a connection name too), missing and oversized values, the
// middle-server values and records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "authstore.h"
#include "privatedevmode.h"
#include "qxvtestprinter.h"
#include "uicipher.h"

namespace {

// Runs the store's public functions against the registry of the user who runs the tests, and
// checks the results with plain registry calls. The fixture installs two test printers once, and
// each test opens a fresh handle, clears the first printer's keys and switches the password cipher
// to AES. Helpers plant raw values and read them back without the code under test, so a mistake
// shared by a reader and its writer still shows. Since the store is real and keys are left behind
// at the end, each test relies on the clearing done before it.
constexpr char16_t kCompany[] = u"QXV Test Company";

// Spells the expected path out by hand and does not ask the store for it. The driver name is
// fixed, so it suits only printers installed with "Store Driver".
std::u16string StoreRoot(const std::u16string& printer) {
  return std::u16string(u"Software\\") + kCompany + u"\\Store Driver\\" + printer;
}

// Removes the printer's store keys (each holds values only).
void ClearStore(const std::u16string& root) {
  // The sub-keys go first, because RegDeleteKeyW refuses a key that still has some. Results are
  // ignored, as many of these keys are missing in a usual run.
  for (const char16_t* sub : {u"Authentication", u"AccountTrack", u"SecurePrint", u"OutputMethod", u"BoxFileName",
                              u"BoxNumber", u"PassCopy", u"HDDSave", u"PopupDocNameDlg", u"Middle Server Setting"})
    RegDeleteKeyW(HKEY_CURRENT_USER, (root + u"\\" + sub).c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, root.c_str());
}

// Opens and does not create, so that the check itself leaves no key behind.
bool KeyExists(const std::u16string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A missing key, a missing value and a value above 8192 bytes all give an empty vector. *type is
// not written when the key cannot be opened.
std::vector<BYTE> RawValue(const std::u16string& path, LPCWSTR name, DWORD* type = nullptr) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  BYTE data[8192];
  DWORD size = sizeof data, t = 0;
  LSTATUS status = RegQueryValueExW(key, name, nullptr, &t, data, &size);
  RegCloseKey(key);
  if (type) *type = t;
  return status == ERROR_SUCCESS ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>{};
}

// Stores bytes of any type and size, which lets a test plant values that the store's own writers
// would not produce. It returns void because the ASSERT macros need that, so a failure in here
// does not stop the calling test.
void PutRaw(const std::u16string& path, LPCWSTR name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Gives each test an open handle to "Store Printer" with an empty store behind it.
class AuthStore : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallTestPrinter(u"Store Printer", u"Store Driver");
    InstallTestPrinter(u"Empty Printer", u"Store Driver");
  }
  void SetUp() override {
    printer = OpenTestPrinter(u"Store Printer");
    ASSERT_NE(printer, nullptr);
    // Clearing before the test and not after it also removes what an aborted run left behind.
    ClearStore(StoreRoot(u"Store Printer"));
    // The cipher has to be set before FilledBlock runs, since that enciphers the passwords.
    SetUiEncryptionSettings({kUiCipherAes, 1, 0});
  }
  void TearDown() override {
    ClosePrinter(printer);
    // Goes back to no cipher, so that AES does not carry over into other tests.
    SetUiEncryptionSettings({kUiCipherNone, 1, 0});
  }
  HANDLE printer = nullptr;
};

// A block with every stored field set, the passwords enciphered as the dialogs store them.
DocDMode* FilledBlock() {
  // The caller owns the block, and the tests hold it in a unique_ptr.
  DocDMode* block = new DocDMode(DefaultDocDMode());
  block->bRecipientUser = 1;
  std::u16string user = u"M\u00fcller", dept = u"D-42", id = u"SP-7", box = u"Quarterly report", num = u"12";
  // The sizes are in bytes: two per UTF-16 unit, with one unit more for the terminator.
  std::memcpy(block->szRecipientUserName, user.c_str(), (user.size() + 1) * 2);
  std::memcpy(block->szDepartmentName, dept.c_str(), (dept.size() + 1) * 2);
  std::memcpy(block->szSecurePrintId, id.c_str(), (id.size() + 1) * 2);
  std::memcpy(block->szBoxFileName, box.c_str(), (box.size() + 1) * 2);
  std::memcpy(block->szBoxNum, num.c_str(), (num.size() + 1) * 2);
  // Each row ties a password field to its length field, its capacity in bytes and the plain text
  // to put in. The user password has 81 bytes and the other three have 73.
  struct {
    uint8_t* field;
    int16_t* length;
    int capacity;
    const char* secret;
  } ciphers[] = {{block->byRecipientPassword, &block->nRecipientPasswordLen, 81, "user-secret"},
                 {block->byDepartmentPassword, &block->nDepartmentPasswordLen, 73, "1234"},
                 {block->bySecPassword, &block->nSecPasswordLen, 73, "secure"},
                 {block->byCopyPassword, &block->nCopyPasswordLen, 73, "copy"}};
  for (auto& c : ciphers) {
    // The plain text is enciphered in place. The rest of the field is zeroed first, and the length
    // that EncryptUiText returns goes into the length field, because the enciphered bytes cannot
    // be measured as a string.
    std::memset(c.field, 0, c.capacity);
    std::strcpy(reinterpret_cast<char*>(c.field), c.secret);
    int16_t n = static_cast<int16_t>(EncryptUiText(nullptr, reinterpret_cast<char*>(c.field), c.capacity));
    std::memcpy(c.length, &n, 2);
  }
  // 7 differs from the 1 that an empty store loads, so a default cannot pass for the stored value.
  block->nServerSetting = 7;
  block->nOutputMethod = 3;
  block->bHDDSave = 1;
  block->bPopupDocNameDlg = 1;
  return block;
}

// Checks the stored form first and the loaded block second, so a failure shows whether saving or
// loading went wrong.
TEST_F(AuthStore, PersonalInformationRoundTripsThroughTheRegistry) {
  std::unique_ptr<DocDMode> saved(FilledBlock());
  ASSERT_TRUE(SavePersonalInfo(printer, kCompany, saved.get()));

  // The stored form, read back by the registry itself.
  std::u16string root = StoreRoot(u"Store Printer");
  DWORD type = 0;
  std::vector<BYTE> pass = RawValue(root + u"\\Authentication", u"UserPass", &type);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  // Only the enciphered bytes are stored, not the 81-byte field: the 11 characters of
  // "user-secret" fill one AES block of 16.
  EXPECT_EQ(pass.size(), 16u);
  EXPECT_EQ(std::memcmp(pass.data(), saved->byRecipientPassword, 16), 0);
  // The name has 6 characters, so with its terminator the value takes 7 units, or 14 bytes. The
  // character outside ASCII still counts as one unit.
  EXPECT_EQ(RawValue(root + u"\\Authentication", u"UserName", &type).size(), (6u + 1) * 2);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  std::vector<BYTE> server = RawValue(root + u"\\Authentication", u"UserServerSetting", &type);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(server, (std::vector<BYTE>{7, 0, 0, 0}));
  // The output method is stored as a single byte, whereas the HDDSave switch takes four.
  EXPECT_EQ(RawValue(root + u"\\OutputMethod", u"OutputMethodValue"), std::vector<BYTE>{3});
  EXPECT_EQ(RawValue(root + u"\\HDDSave", u"HDDSave"), (std::vector<BYTE>{1, 0, 0, 0}));

  // Loads into a fresh default block, so that the values have to come from the registry.
  std::unique_ptr<DocDMode> loaded(new DocDMode(DefaultDocDMode()));
  ASSERT_TRUE(LoadPersonalInfo(printer, kCompany, loaded.get(), FALSE, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(loaded->bRecipientUser, 1);
  EXPECT_EQ(std::u16string(loaded->szRecipientUserName), u"M\u00fcller");
  EXPECT_EQ(std::u16string(loaded->szDepartmentName), u"D-42");
  EXPECT_EQ(std::u16string(loaded->szSecurePrintId), u"SP-7");
  EXPECT_EQ(std::u16string(loaded->szBoxFileName), u"Quarterly report");
  EXPECT_EQ(std::u16string(loaded->szBoxNum), u"12");
  EXPECT_EQ(loaded->nServerSetting, 7);
  EXPECT_EQ(loaded->nOutputMethod, 3);
  EXPECT_EQ(loaded->bHDDSave, 1);
  EXPECT_EQ(loaded->bPopupDocNameDlg, 1);
  char secret[81];
  // DecryptUiText works in place, so it gets a copy. It returns the length of the plain text, 11
  // here and 4 for "copy".
  std::memcpy(secret, loaded->byRecipientPassword, 81);
  EXPECT_EQ(DecryptUiText(nullptr, secret, loaded->nRecipientPasswordLen, 81), 11);
  EXPECT_STREQ(secret, "user-secret");
  char copy[73];
  std::memcpy(copy, loaded->byCopyPassword, 73);
  EXPECT_EQ(DecryptUiText(nullptr, copy, loaded->nCopyPasswordLen, 73), 4);
  EXPECT_STREQ(copy, "copy");
}

// The block starts filled, which shows that a failed load also resets fields and does not just
// leave them.
TEST_F(AuthStore, EmptyStoreLoadsTheDefaultsAndKeepsTheBlockSwitches) {
  HANDLE empty = OpenTestPrinter(u"Empty Printer");
  ASSERT_NE(empty, nullptr);
  ClearStore(StoreRoot(u"Empty Printer"));
  std::unique_ptr<DocDMode> block(FilledBlock());
  // The switches are given different values, 1 and 0, so neither a common default nor a common
  // reset would pass the checks at the end.
  block->bHDDSave = 1;
  block->bPopupDocNameDlg = 0;
  EXPECT_FALSE(LoadPersonalInfo(empty, kCompany, block.get(), FALSE, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(block->bRecipientUser, 0);
  EXPECT_EQ(block->nServerSetting, 1);
  EXPECT_EQ(block->nOutputMethod, DefaultDocDMode().nOutputMethod);
  EXPECT_EQ(block->szRecipientUserName[0], 0);
  EXPECT_EQ(block->nRecipientPasswordLen, 0);
  EXPECT_EQ(block->nSecPasswordLen, 0);
  EXPECT_EQ(block->nCopyPasswordLen, 0);
  EXPECT_EQ(block->bHDDSave, 1);
  EXPECT_EQ(block->bPopupDocNameDlg, 0);
  ClosePrinter(empty);
}

// One sub-key missing at a time: the load reports it, and every value of the other sub-keys
// (read before and after it) still arrives.
TEST_F(AuthStore, AMissingSubKeyFailsTheLoadAndLeavesTheOthersRead) {
  std::unique_ptr<DocDMode> saved(FilledBlock());
  // 0 is stored for this switch, so the check also covers a stored zero, which has to replace the
  // 2 set before the load.
  saved->bPopupDocNameDlg = 0;
  // The lambdas in the table capture nothing, which lets them convert to this plain function
  // pointer.
  struct Check {
    const char16_t* subKey;
    bool (*stored)(const DocDMode&);  // the block holds the sub-key's stored values
  };
  const Check checks[] = {
      {u"Authentication",
       [](const DocDMode& b) {
         return b.bRecipientUser == 1 && std::u16string(b.szRecipientUserName) == u"M\u00fcller" &&
                b.nRecipientPasswordLen > 0 && b.nServerSetting == 7;
       }},
      {u"AccountTrack",
       [](const DocDMode& b) { return std::u16string(b.szDepartmentName) == u"D-42" && b.nDepartmentPasswordLen > 0; }},
      {u"SecurePrint",
       [](const DocDMode& b) { return std::u16string(b.szSecurePrintId) == u"SP-7" && b.nSecPasswordLen > 0; }},
      {u"BoxFileName", [](const DocDMode& b) { return std::u16string(b.szBoxFileName) == u"Quarterly report"; }},
      {u"BoxNumber", [](const DocDMode& b) { return std::u16string(b.szBoxNum) == u"12"; }},
      {u"OutputMethod", [](const DocDMode& b) { return b.nOutputMethod == 3; }},
      {u"PassCopy", [](const DocDMode& b) { return b.nCopyPasswordLen > 0; }},
      // The two switches keep the block's own (2 here) when missing.
      {u"HDDSave", [](const DocDMode& b) { return b.bHDDSave == 1; }},
      {u"PopupDocNameDlg", [](const DocDMode& b) { return b.bPopupDocNameDlg == 0; }},
  };
  std::u16string root = StoreRoot(u"Store Printer");
  // Each pass saves all the sub-keys again and takes away one, so the passes do not depend on each
  // other.
  for (const Check& missing : checks) {
    SCOPED_TRACE(std::string(missing.subKey, missing.subKey + std::char_traits<char16_t>::length(missing.subKey)));
    ClearStore(root);
    ASSERT_TRUE(SavePersonalInfo(printer, kCompany, saved.get()));
    // The assertion also proves that the save had made this sub-key. Without it a misspelt name in
    // the table would go unnoticed here.
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, (root + u"\\" + missing.subKey).c_str()), ERROR_SUCCESS);
    std::unique_ptr<DocDMode> loaded(new DocDMode(DefaultDocDMode()));
    // None of these three equals its stored value (1, 0 and 3), so a check can pass only when the
    // load has brought the value in.
    loaded->bHDDSave = 2;
    loaded->bPopupDocNameDlg = 2;
    loaded->nOutputMethod = 5;
    EXPECT_FALSE(LoadPersonalInfo(printer, kCompany, loaded.get(), FALSE, 0, nullptr, nullptr, nullptr, nullptr));
    // Rows are compared by address: the expected answer is true for each row except the one whose
    // sub-key was deleted.
    for (const Check& other : checks)
      EXPECT_EQ(other.stored(*loaded), &other != &missing)
          << std::string(other.subKey, other.subKey + std::char_traits<char16_t>::length(other.subKey));
  }
  ClearStore(root);
  std::unique_ptr<DocDMode> block(new DocDMode(DefaultDocDMode()));
  // A null company fails before a path is built, and the check below shows that no key was created
  // on the way.
  EXPECT_FALSE(LoadPersonalInfo(printer, nullptr, block.get(), FALSE, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(KeyExists(root));
}

// Plants values that are too large and looks for untouched fields, then plants one that fits its
// field exactly.
TEST_F(AuthStore, OversizedValuesAreRefusedAndLeaveTheFieldAsItWas) {
  std::u16string root = StoreRoot(u"Store Printer");
  // 90 bytes do not fit the 81-byte password field. The name below takes 202 bytes with its
  // terminator, against the 162 of its field.
  std::vector<BYTE> longPass(90, 0xAB);
  PutRaw(root + u"\\Authentication", u"UserPass", REG_BINARY, longPass.data(), 90);
  std::u16string longName(100, u'n');
  PutRaw(root + u"\\Authentication", u"UserName", REG_SZ, longName.c_str(), (100 + 1) * 2);
  PersonalInfoRecord record;
  InitPersonalInfo(&record);
  EXPECT_FALSE(LoadAuthenticationValues(printer, kCompany, &record));
  EXPECT_EQ(record.userPassLen, 0);
  EXPECT_EQ(record.userPass[0], 0);
  EXPECT_EQ(record.userName[0], 0);
  // A name that fills its field without a terminator comes back terminated.
  std::u16string full(81, u'x');
  // 81 units take 162 bytes, so the value is accepted, and the terminator replaces its last
  // character. That leaves 80.
  PutRaw(root + u"\\Authentication", u"UserName", REG_SZ, full.c_str(), 162);
  // The result is not checked, because the oversized UserPass is still stored beside the name.
  LoadAuthenticationValues(printer, kCompany, &record);
  EXPECT_EQ(std::u16string(record.userName), std::u16string(80, u'x'));
}

// Covers the functions that handle one value without a whole block.
TEST_F(AuthStore, SingleValuesAndTheirStoredTypes) {
  EXPECT_FALSE(ReadAuthType(printer, kCompany, nullptr));
  // 0xEE is a marker: a read that fails must not write to the caller's byte.
  BYTE type = 0xEE;
  EXPECT_FALSE(ReadAuthType(printer, kCompany, &type));
  EXPECT_EQ(type, 0xEE);
  // Only the low byte is kept, so 0x1203 is stored as 3, in a value of four bytes.
  ASSERT_TRUE(WriteAuthType(printer, kCompany, 0x1203));
  ASSERT_TRUE(ReadAuthType(printer, kCompany, &type));
  EXPECT_EQ(type, 3);
  EXPECT_EQ(RawValue(StoreRoot(u"Store Printer") + u"\\Authentication", u"AuthType"),
            (std::vector<BYTE>{3, 0, 0, 0}));
  ASSERT_TRUE(WriteAuthUserType(printer, kCompany, 1));
  ASSERT_TRUE(ReadAuthUserType(printer, kCompany, &type));
  EXPECT_EQ(type, 1);
  BYTE method = 3, read[4] = {};
  ASSERT_TRUE(WriteOutputMethodValue(printer, kCompany, &method));
  ASSERT_TRUE(ReadOutputMethodValue(printer, kCompany, read, 1));
  EXPECT_EQ(read[0], 3);
  WCHAR path[kAuthPathChars];
  // The path built here is the printer's root key, without a sub-key behind it.
  ASSERT_TRUE(BuildAuthStoreKeyPath(printer, kCompany, path));
  EXPECT_EQ(std::u16string(path), StoreRoot(u"Store Printer"));
  EXPECT_FALSE(BuildAuthStoreKeyPath(printer, nullptr, path));
}

// Takes the five numbers through one table, then the two records.
TEST_F(AuthStore, MiddleServerValuesAndRecords) {
  std::u16string key = StoreRoot(u"Store Printer") + u"\\Middle Server Setting";
  // 77 is a marker that has to survive the read of a missing value.
  DWORD value = 77;
  EXPECT_FALSE(ReadMiddleServerUpdateCount(printer, kCompany, &value));
  EXPECT_EQ(value, 77u);
  // Each row names a writer, its reader, the value name and the registry type expected in the
  // store.
  struct {
    BOOL (*write)(HANDLE, LPCWSTR, DWORD);
    BOOL (*read)(HANDLE, LPCWSTR, DWORD*);
    LPCWSTR name;
    DWORD type;
  } numbers[] = {
      {WriteMiddleServerUpdateFlag, ReadMiddleServerUpdateFlag, u"UpdateFlag", REG_DWORD},
      {WriteMiddleServerUpdateCount, ReadMiddleServerUpdateCount, u"UpdateCount", REG_DWORD},
      {WriteMiddleServerLastUpdateCount, ReadMiddleServerLastUpdateCount, u"LastUpdateCount", REG_DWORD},
      {WriteMiddleServerResetFlag, ReadMiddleServerResetFlag, u"ResetFlag", REG_DWORD},
      {WriteMiddleServerRenewalFlag, ReadMiddleServerRenewalFlag, u"RenewalFlag", REG_BINARY},
  };
  for (auto& n : numbers) {
    SCOPED_TRACE(std::string(n.name, n.name + lstrlenW(n.name)));
    ASSERT_TRUE(n.write(printer, kCompany, 5));
    ASSERT_TRUE(n.write(printer, kCompany, 0x01020304));  // replaces in place
    DWORD type = 0;
    // The low byte comes first, so 0x01020304 is stored as 4, 3, 2, 1. The earlier 5 must be gone.
    EXPECT_EQ(RawValue(key, n.name, &type), (std::vector<BYTE>{4, 3, 2, 1}));
    EXPECT_EQ(type, n.type);
    // A null pointer asks only whether the value is there.
    EXPECT_TRUE(n.read(printer, kCompany, nullptr));
    DWORD got = 0;
    EXPECT_TRUE(n.read(printer, kCompany, &got));
    EXPECT_EQ(got, 0x01020304u);
    // A value of another size is not read.
    PutRaw(key, n.name, REG_BINARY, "\1\2\3", 3);
    EXPECT_FALSE(n.read(printer, kCompany, &got));
  }
  DeleteMiddleServerRenewalFlag(printer, kCompany);
  EXPECT_FALSE(ReadMiddleServerRenewalFlag(printer, kCompany, nullptr));

  InterimUiRecord record{};
  record.revision = 9;
  std::strcpy(record.header, "DQM5200");
  ASSERT_TRUE(WriteInterimUi(printer, kCompany, &record));
  // Both records get the same contents under separate names, so that one can be damaged and the
  // other still read.
  ASSERT_TRUE(WriteInterimUiTmp(printer, kCompany, &record));
  InterimUiRecord back{};
  ASSERT_TRUE(ReadInterimUi(printer, kCompany, &back));
  EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0);
  // 4471 bytes is not the size of InterimUiRecord, so the read is refused. The Tmp record still
  // reads, which shows that the damage stays with one value.
  std::vector<BYTE> cut(4471, 1);
  PutRaw(key, u"InterimUI", REG_BINARY, cut.data(), 4471);
  EXPECT_FALSE(ReadInterimUi(printer, kCompany, &back));
  EXPECT_TRUE(ReadInterimUiTmp(printer, kCompany, &back));
  DeleteInterimUiTmp(printer, kCompany);
  EXPECT_FALSE(ReadInterimUiTmp(printer, kCompany, &back));
}

// A connection's name (leading backslashes, as the spooler gives it for a printer opened through
// its server) keeps no empty key names: the printer has one key.
TEST_F(AuthStore, ConnectionNameUsesThePrintersOneKey) {
  std::u16string connection = u"\\\\localhost\\Store Printer";
  HANDLE h = OpenTestPrinter(connection);
  ASSERT_NE(h, nullptr);
  WCHAR name[260];
  ASSERT_TRUE(GetPrinterNameOfHandle(h, name, 260));
  // The expected path is worked out from the name the handle reports and not from the text it was
  // opened with.
  std::u16string given(name);
  std::u16string bare = given;
  while (!bare.empty() && bare[0] == u'\\') bare.erase(0, 1);
  ASSERT_TRUE(WriteAuthType(h, kCompany, 2));
  ASSERT_TRUE(WriteMiddleServerUpdateFlag(h, kCompany, 1));
  WCHAR path[kAuthPathChars];
  ASSERT_TRUE(BuildAuthStoreKeyPath(h, kCompany, path));
  EXPECT_EQ(std::u16string(path), StoreRoot(bare));
  // Two backslashes in a row would mean an empty key name in the path.
  EXPECT_EQ(std::u16string(path).find(u"\\\\"), std::u16string::npos);
  EXPECT_TRUE(KeyExists(StoreRoot(bare) + u"\\Authentication"));
  EXPECT_TRUE(KeyExists(StoreRoot(bare) + u"\\Middle Server Setting"));
  // The local handle reads what the connection wrote.
  BYTE type = 0;
  EXPECT_TRUE(ReadAuthType(printer, kCompany, &type));
  EXPECT_EQ(type, 2);
  ClosePrinter(h);
}

// Inside a names scope the printer's name and driver's name are asked for once: a printer
// deleted after the first ask still answers in the scope (as it did at that ask, cut to each
// caller's length), another printer's handle gets its own names, and outside the scope the
// spooler is asked again.
TEST_F(AuthStore, NamesScopeAsksThePrinterOnce) {
  // The test deletes its printer, so it installs one of its own and leaves the suite's shared
  // printers alone.
  InstallTestPrinter(u"Passing Printer", u"Passing Driver");
  HANDLE gone = OpenTestPrinter(u"Passing Printer");
  ASSERT_NE(gone, nullptr);
  WCHAR name[260] = {}, driver[260] = {};
  {
    PrinterNamesScope scope(gone);
    ASSERT_TRUE(GetPrinterNameOfHandle(gone, name, 260));
    ASSERT_TRUE(GetPrinterDriverName(gone, driver, 260));
    EXPECT_EQ(std::u16string(name), u"Passing Printer");
    EXPECT_EQ(std::u16string(driver), u"Passing Driver");
    // From here on the spooler can no longer answer for this handle, so the names that follow have
    // to come from the scope.
    ASSERT_TRUE(DeletePrinter(gone));
    WCHAR again[260] = {}, cut[8] = {};
    ASSERT_TRUE(GetPrinterNameOfHandle(gone, again, 260));
    EXPECT_EQ(std::u16string(again), u"Passing Printer");
    // Eight units hold seven characters and the terminator, which cuts both "Passing Printer" and
    // "Passing Driver" to "Passing". The full name was asked for before, so the cut is made on the
    // copy.
    ASSERT_TRUE(GetPrinterNameOfHandle(gone, cut, 8));
    EXPECT_EQ(std::u16string(cut), u"Passing");
    ASSERT_TRUE(GetPrinterDriverName(gone, cut, 8));
    EXPECT_EQ(std::u16string(cut), u"Passing");
    // This handle is not the scope's, so its names are read from the spooler and are not mixed up
    // with the kept ones.
    ASSERT_TRUE(GetPrinterNameOfHandle(printer, again, 260));
    EXPECT_EQ(std::u16string(again), u"Store Printer");
    ASSERT_TRUE(GetPrinterDriverName(printer, again, 260));
    EXPECT_EQ(std::u16string(again), u"Store Driver");
  }
  EXPECT_FALSE(GetPrinterNameOfHandle(gone, name, 260)) << "outside the scope the deleted printer is asked";
  EXPECT_FALSE(GetPrinterDriverName(gone, driver, 260));
  // driver held "Passing Driver" before the call, so an empty text shows that a failed call clears
  // the buffer.
  EXPECT_EQ(driver[0], 0);
  // Deleting the printer does not close the handle.
  ClosePrinter(gone);
}

}  // namespace
