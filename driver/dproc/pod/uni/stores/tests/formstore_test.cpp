// The overlay form stores: form file headers laid out by the tests' own writer (both versions,
// short files, other magics), the form-file list in the registry and in ZVFORM.INI, the shared
// folder scan, the printer-form list with the device merge through a stand-in, and the form
// check over the shipped model's switches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "dialogmodel.h"
#include "driverdatafile.h"
#include "featurerecord.h"
#include "formstore.h"
#include "qxvroot.h"
#include "qxvtestprinter.h"
#include "storebytes.h"
#include "storekey.h"
#include "winfile.h"
#include "winversion.h"

namespace {

constexpr char16_t kCompany[] = u"TERVANE";
constexpr char16_t kDriver[] = u"Form Driver";
constexpr char16_t kPrinter[] = u"Form Printer";

std::u16string UserKey() { return std::u16string(u"Software\\") + kCompany + u"\\" + kDriver + u"\\" + kPrinter; }

// Makes the code under test see Windows NT 4.0, or the default version again when on is false.
// TearDown calls it with false, so a test that stops halfway does not leave version 4 to the next
// one.
void SetNt4(bool on) {
  if (!on) return QxvSetOsVersion(nullptr);
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v;
  v.dwMajorVersion = 4;
  v.dwMinorVersion = 0;
  v.dwBuildNumber = 1381;
  v.dwPlatformId = VER_PLATFORM_WIN32_NT;
  QxvSetOsVersion(&v);
}

// The form files are written once for the suite and only read by the tests. The stored lists live
// in the user key, which SetUp deletes, so each test puts in the values it wants, calls the store
// and reads the key back through StoredText and StoredCount.
class FormStore : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallTestPrinter(kPrinter, kDriver);
    CreateDirectoryW(u"C:\\Forms", nullptr);
    CreateDirectoryW(u"C:\\Shared", nullptr);
    WriteWindowsFile(u"C:\\Forms\\v1.QFM", WithArchive(QfmHeader(1, "", u"")));
    WriteWindowsFile(u"C:\\Forms\\v1named.QFM", WithArchive(QfmHeader(1, "Invoice", u"")));
    WriteWindowsFile(u"C:\\Forms\\v2.QFM", WithArchive(QfmHeader(2, "", u"Formulaire \u00e9t\u00e9")));
    Bytes shortV2 = QfmHeader(2, "Short", u"Short");
    // Both names are filled in and the magic is good, so only the cut to 200 bytes can make this
    // file invalid.
    shortV2.resize(200);
    WriteWindowsFile(u"C:\\Forms\\short.QFM", shortV2);
    WriteWindowsFile(u"C:\\Forms\\magic.QFM", WithArchive(QfmHeader(2, "M", u"M", "QFM2")));
    WriteWindowsFile(u"C:\\Forms\\v3.QFM", WithArchive(QfmHeader(3, "V", u"V")));
    // Of the four files in the shared folder only s1 and s2 may be listed. bad.QFM has the right
    // extension but a wrong magic, and notes.txt has the wrong extension.
    WriteWindowsFile(u"C:\\Shared\\s1.QFM", WithArchive(QfmHeader(2, "S1", u"")));
    WriteWindowsFile(u"C:\\Shared\\s2.qfm", WithArchive(QfmHeader(2, "S2", u"")));
    WriteWindowsFile(u"C:\\Shared\\bad.QFM", QfmHeader(2, "B", u"", "ZIP!"));
    WriteWindowsFile(u"C:\\Shared\\notes.txt", Bytes(300, 'x'));
  }
  void SetUp() override { RegDeleteKeyW(HKEY_CURRENT_USER, UserKey().c_str()); }
  void TearDown() override { SetNt4(false); }
  // Value names count from Form1. The byte size includes the closing null, so an empty path is
  // stored as a value of two bytes, which is not the same as no value.
  void PutForm(int n, const std::u16string& path) {
    std::u16string name = u"Form" + Utf8ToUtf16(std::to_string(n));
    PutUserValue(UserKey(), name, REG_SZ, path.c_str(), static_cast<DWORD>((path.size() + 1) * 2));
  }
  void PutCount(const std::u16string& name, DWORD n) { PutUserValue(UserKey(), name, REG_DWORD, &n, 4); }
  std::u16string StoredText(const std::u16string& name) {
    Bytes b;
    if (!GetUserValue(UserKey(), name, &b)) return u"<absent>";
    return GetWide(b, 0, b.size() / 2);
  }
  // 0xFFFFFFFF stands for a value that is missing or is not four bytes long, so it cannot be
  // mistaken for a stored count of zero.
  DWORD StoredCount(const std::u16string& name) {
    Bytes b;
    return GetUserValue(UserKey(), name, &b) && b.size() == 4 ? GetU32(b, 0) : 0xFFFFFFFF;
  }
};

TEST_F(FormStore, HeadersOfBothVersionsAndDamagedFiles) {
  // The display name is null for invalid files because the loop stops before reading it. The last
  // two rows cover a path that does not exist and a path that names a folder.
  struct Case {
    const char16_t* path;
    int valid;
    const char16_t* shown;
  } cases[] = {
      {u"C:\\Forms\\v1.QFM", 1, u""},
      {u"C:\\Forms\\v1named.QFM", 1, u"Invoice"},
      {u"C:\\Forms\\v2.QFM", 1, u"Formulaire \u00e9t\u00e9"},
      {u"C:\\Forms\\short.QFM", 0, nullptr},
      {u"C:\\Forms\\magic.QFM", 0, nullptr},
      {u"C:\\Forms\\v3.QFM", 0, nullptr},
      {u"C:\\Forms\\missing.QFM", 0, nullptr},
      {u"C:\\Forms", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.path));
    // Zeroed for every case, so a field the reader failed to set cannot keep a good value from the
    // file before.
    FormFileHeader header{};
    ASSERT_EQ(ReadFormFileHeader(c.path, &header), c.valid);
    if (!c.valid) continue;
    // Room for 64 characters and the closing null; the same 65 is passed as the capacity.
    WCHAR name[65];
    GetFormFileDisplayName(header, name, 65);
    EXPECT_EQ(std::u16string(name), c.shown);
    // Version 1 and version 2 files must both give these values, so the reader has to find the
    // fields in either layout.
    EXPECT_EQ(header.paperWidth, 2100);
    EXPECT_EQ(header.orientation, 1);
  }
}

TEST_F(FormStore, RegistryListSkipsNetworkAndInvalidFilesAndSavesSharedFirst) {
  // Of these, the network path, the short file and the empty text are dropped, which leaves Form3
  // and Form5 in their stored order.
  PutForm(1, u"\\\\server\\share\\net.QFM");
  PutForm(2, u"C:\\Forms\\short.QFM");
  PutForm(3, u"C:\\Forms\\v2.QFM");
  PutForm(4, u"");
  PutForm(5, u"C:\\Forms\\v1.QFM");
  // The count is higher than the last stored number. The loader has to pass over gaps instead of
  // stopping at one: Form5 is loaded although Form4 is empty, and Form6 and Form7 do not exist.
  PutCount(u"FormCount", 7);
  FormFileList* list = LoadFormFileList(kCompany, kPrinter, kDriver);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->kind, kFormStoreRegistry);
  std::vector<std::u16string> own;
  for (FormFileEntry* e = GetFormFileListHead(list); e; e = e->next) own.push_back(e->path);
  EXPECT_EQ(own, (std::vector<std::u16string>{u"C:\\Forms\\v2.QFM", u"C:\\Forms\\v1.QFM"}));
  // A file with a wrong magic is refused with null and does not enter the list, just as when
  // loading.
  EXPECT_EQ(AddFormFileEntry(list, u"C:\\Forms\\magic.QFM"), nullptr);
  ASSERT_NE(AddFormFileEntry(list, u"C:\\Forms\\v1named.QFM"), nullptr);

  // The scan lists the folder's valid form files (any letter case of the extension) but never a
  // file already in the own list under the same path in another case.
  ASSERT_NE(AddFormFileEntry(list, u"c:\\shared\\S1.qfm"), nullptr);
  // Two files in the folder are valid, but s1 is already in the own list in other letter case, so
  // only s2 is counted.
  EXPECT_EQ(ScanFormFolder(list, u"C:\\Shared"), 1u);
  ASSERT_NE(GetSharedFormFileListHead(list), nullptr);
  EXPECT_EQ(std::u16string(GetSharedFormFileListHead(list)->path), u"C:\\Shared\\s2.qfm");
  EXPECT_EQ(ScanFormFolder(list, u""), 0u);  // an empty folder text leaves the shared list
  EXPECT_NE(GetSharedFormFileListHead(list), nullptr);
  // New entries go to the end, so last is the S1.qfm added above. With it gone, the next scan
  // counts both shared files and the own list is back to three.
  RemoveFormFileEntry(list, list->last);
  // The scan builds the shared list afresh and does not add to it: s2 was there already, yet only
  // two shared forms are saved below.
  EXPECT_EQ(ScanFormFolder(list, u"C:\\Shared\\"), 2u);

  // Two shared and three own forms over a previous count of seven.
  ASSERT_EQ(SaveFormFileList(list), 1);
  EXPECT_EQ(StoredCount(u"SharedFormCount"), 2u);
  // FormCount is the total, 2 shared plus 3 own. The shared forms take the first numbers, so the
  // own ones begin at SharedFormCount + 1, here Form3.
  EXPECT_EQ(StoredCount(u"FormCount"), 5u);
  EXPECT_EQ(StoredText(u"Form1"), u"C:\\Shared\\s1.QFM");
  EXPECT_EQ(StoredText(u"Form2"), u"C:\\Shared\\s2.qfm");
  EXPECT_EQ(StoredText(u"Form3"), u"C:\\Forms\\v2.QFM");
  EXPECT_EQ(StoredText(u"Form5"), u"C:\\Forms\\v1named.QFM");
  EXPECT_EQ(StoredText(u"Form6"), u"<absent>");
  EXPECT_EQ(StoredText(u"Form7"), u"<absent>");
  FreeFormFileList(list);

  // Reloaded, the shared paths are not network paths and load into the own list again: the
  // stored order holds; the shared list is built by the scan alone.
  list = LoadFormFileList(kCompany, kPrinter, kDriver);
  DWORD n = 0;
  for (FormFileEntry* e = GetFormFileListHead(list); e; e = e->next) ++n;
  // The loader does not split the list by SharedFormCount: all five paths land in the own list.
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(GetSharedFormFileListHead(list), nullptr);
  FreeFormFileList(list);
}

TEST_F(FormStore, Nt4KeepsTheListInZvFormIni) {
  SetNt4(true);
  WCHAR ini[MAX_PATH];
  ASSERT_TRUE(GetZvFormIniPath(ini, MAX_PATH));
  // An INI file left from an earlier run would bring its entries into the load below.
  DeleteFileW(ini);
  FormFileList* list = LoadFormFileList(kCompany, u"\\\\server\\queue", kDriver);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->kind, kFormStoreIni);
  // The section keeps the printer name as it is, backslashes included.
  EXPECT_EQ(std::u16string(list->section), u"\\\\server\\queue");
  AddFormFileEntry(list, u"C:\\Forms\\v2.QFM");
  ScanFormFolder(list, u"C:\\Shared");
  ASSERT_EQ(SaveFormFileList(list), 1);
  FreeFormFileList(list);
  // The file as text: the section named by the printer, the counts as decimal text.
  std::ifstream in(QxvRootDir() + "/C/Windows/ZVFORM.INI");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[\\\\server\\queue]"), std::string::npos) << text;
  EXPECT_NE(text.find("SharedFormCount=2"), std::string::npos) << text;
  // One own form and two shared ones make 3. The text "SharedFormCount=2" also contains
  // "FormCount=", but with a 2, so this search cannot be met by that line.
  EXPECT_NE(text.find("FormCount=3"), std::string::npos) << text;
  EXPECT_NE(text.find("Form3=C:\\Forms\\v2.QFM"), std::string::npos) << text;
  // No registry values were written meanwhile.
  EXPECT_EQ(StoredCount(u"FormCount"), 0xFFFFFFFFu);
  WCHAR path[MAX_PATH];
  // The position counts from zero while the stored names count from one, so position 2 reads
  // Form3. Version 4 is still set here, so the value comes from the INI file.
  EXPECT_TRUE(ReadStoredFormPath(kCompany, u"\\\\server\\queue", kDriver, 2, path, MAX_PATH));
  EXPECT_EQ(std::u16string(path), u"C:\\Forms\\v2.QFM");
  EXPECT_EQ(ReadSharedFormCount(kCompany, u"\\\\server\\queue", kDriver), 2u);
}

TEST_F(FormStore, PrinterFormListRoundTripsAndMergesTheDevice) {
  // A stored form is file name, form name and location, parted by commas. Text without commas is a
  // file name alone, with an empty form name and location 0. Form2 is the same file in capitals at
  // the same location, so it is dropped as a duplicate.
  PutForm(1, u"abc");
  PutForm(2, u"ABC,Dup,0");
  PutForm(3, u"inv.frm,Invoice,1");
  PutForm(4, u"next.frm,Next,Shared");  // a location beginning with a letter keeps the one before
  PutCount(u"FormCount", 4);
  FormList* list = LoadFormList(kCompany, kPrinter, kDriver);
  ASSERT_NE(list, nullptr);
  std::vector<std::tuple<std::string, std::string, LONG>> got;
  for (FormListEntry* e = GetFormListHead(list); e; e = e->next) {
    got.emplace_back(e->fileName, e->formName, e->location);
    EXPECT_EQ(e->registered, 1);
  }
  EXPECT_EQ(got, (std::vector<std::tuple<std::string, std::string, LONG>>{
                     {"abc", "", 0}, {"inv.frm", "Invoice", 1}, {"next.frm", "Next", 1}}));
  EXPECT_EQ(AddFormListEntry(list, "ABC", 0), nullptr);
  // File names are cut to 40 characters, not refused.
  FormListEntry* longName = AddFormListEntry(list, std::string(50, 'L').c_str(), 0);
  ASSERT_NE(longName, nullptr);
  EXPECT_EQ(strlen(longName->fileName), 40u);
  // A form added by hand has to be marked as registered, or SaveFormList below would leave it out.
  longName->registered = 1;
  strcpy(longName->formName, "Long");

  // The device reports one known form and one new one; a stand-in answers for QXVDDPRC.
  static DeviceOverlayEntry reported[2];
  memset(reported, 0, sizeof reported);
  strcpy(reported[0].name, "inv.frm");
  strcpy(reported[0].formName, "Invoice");
  // The storage text decides the location of a device form: the lookups below find "OvlShared"
  // under 1 and "OvlLocal" under 0.
  strcpy(reported[0].storage, "OvlShared");
  strcpy(reported[1].name, "dev.frm");
  strcpy(reported[1].formName, "On device");
  strcpy(reported[1].storage, "OvlLocal");
  // The lambdas below become plain function pointers and so cannot capture locals. The list and
  // the counter are static for that reason.
  static DeviceOverlayList device{2, reported};
  static int freed = 0;
  FormDeviceSource source{};
  source.printerAddress = [](LPCWSTR, LPSTR buffer, DWORD) -> BOOL { return strcpy(buffer, "127.0.0.1"), TRUE; };
  // Accepts only the address that the lambda above hands out, so the merge works only if that
  // address is passed on.
  source.isModelOk = [](LPCSTR address) -> BOOL { return strcmp(address, "127.0.0.1") == 0; };
  // Only kind 1 has a list; any other kind gets null. The list is static, so the free function
  // below just counts its calls.
  source.overlayRequest = [](LPCSTR, LONG kind) -> DeviceOverlayList* { return kind == 1 ? &device : nullptr; };
  source.freeOverlayInfo = [](void*) { ++freed; };
  // Needs QXV_BIN_DIR in the environment, naming the folder with the shipped data file.
  DriverDataFile* file = OpenDriverDataFileW(Utf8ToUtf16(std::string(getenv("QXV_BIN_DIR")) + "/QXVDDPRC.QDT").c_str());
  ASSERT_NE(file, nullptr);
  FeatureRecord* model = LoadFeatureRecord(file);
  ASSERT_NE(model, nullptr);
  UseDialogModel(model, nullptr, nullptr);
  RefreshFormListFromDevice(list, kPrinter, source);
  UseDialogModel(nullptr, nullptr, nullptr);
  // One list was handed out, so exactly one must be given back.
  EXPECT_EQ(freed, 1);
  // The lookup ignores letter case but needs the right location. The form was already known, so
  // the merge marks the existing entry instead of adding a second.
  FormListEntry* inv = FindFormListEntry(list, "INV.FRM", 1);
  ASSERT_NE(inv, nullptr);
  EXPECT_EQ(inv->onDevice, 1);
  FormListEntry* dev = FindFormListEntry(list, "dev.frm", 0);
  ASSERT_NE(dev, nullptr);
  // A form known only from the device enters the list unregistered, which keeps it out of the save
  // below.
  EXPECT_EQ(dev->registered, 0);
  EXPECT_STREQ(dev->formName, "On device");
  WCHAR where[48];
  EXPECT_EQ(GetOverlayFormLocationName(model, 1, where, 48), 1);
  EXPECT_EQ(std::u16string(where), u"Shared Folder");
  // A location without a name answers 0 and empties the buffer, so the name from the call before
  // does not remain.
  EXPECT_EQ(GetOverlayFormLocationName(model, 7, where, 48), 0);
  EXPECT_EQ(where[0], 0);

  // Only registered entries are stored; numbers beyond the new count go.
  ASSERT_EQ(SaveFormList(list), 1);
  // The list now holds abc, inv.frm, next.frm, the long name and dev.frm. dev.frm is not
  // registered, which leaves four, and the long name becomes Form4.
  EXPECT_EQ(StoredCount(u"FormCount"), 4u);
  EXPECT_EQ(StoredText(u"Form1"), u"abc,,0");
  EXPECT_EQ(StoredText(u"Form4"), Utf8ToUtf16(std::string(40, 'L') + ",Long,0"));
  PruneDeviceOnlyForms(list);
  EXPECT_EQ(FindFormListEntry(list, "dev.frm", 0), nullptr);
  FreeFormList(list);
  list = LoadFormList(kCompany, kPrinter, kDriver);
  DWORD n = 0;
  for (FormListEntry* e = GetFormListHead(list); e; e = e->next) ++n;
  EXPECT_EQ(n, 4u);
  FreeFormList(list);
  // The feature record goes before the data file it was loaded from.
  FreeFeatureRecord(model);
  CloseDriverDataFile(file);
}

TEST_F(FormStore, FormCheckRefusesSharedFormsWhileTheFolderIsOffAndMissingSharedFiles) {
  // Stored: Form1, Form2 shared (Form2 missing), Form3 own outside the folder (missing file).
  PutForm(1, u"C:\\Shared\\s1.QFM");
  PutForm(2, u"C:\\Shared\\gone.QFM");
  PutForm(3, u"C:\\Elsewhere\\gone.QFM");
  PutCount(u"FormCount", 3);
  // Positions in the block count from zero, so with two shared forms 0 and 1 are shared (Form1,
  // Form2), 2 is the own Form3 and 5 has nothing stored.
  PutCount(u"SharedFormCount", 2);
  HANDLE printer = OpenTestPrinter(kPrinter);
  ASSERT_NE(printer, nullptr);
  FeatureRecord model{};
  model.Overlay_Shared = 1;
  model.Overlay_DlgType = 2;
  auto block = std::make_unique<DocDMode>();
  auto option = std::make_unique<DevOption>();
  // The model's type and shared switch decide first, then host print, then the position. With the
  // folder off a shared position fails at once, while own position 2 passes although its file is
  // missing. With the folder on, position 0 passes because s1.QFM is valid and position 1 fails
  // because gone.QFM is missing.
  struct Case {
    const char* name;
    LONG dlgType, shared;
    int hostPrint, folderOn;
    SHORT first, second;
    int enable2p;
    int expected;
  } cases[] = {
      {"overlay off by the model's shared switch", 2, 0, 1, 0, 0, 0, 0, 1},
      {"type 1 passes whatever the positions (its model never turns the shared switch on)", 1, 0, 0, 0, 9, 9, 1, 1},
      {"not host print", 2, 1, 0, 0, 0, 0, 0, 1},
      {"shared position with the folder off", 2, 1, 1, 0, 0, 0, 0, 0},
      {"own position with the folder off (file not opened)", 2, 1, 1, 0, 2, 2, 0, 1},
      {"second page shared with the folder off", 2, 1, 1, 0, 2, 1, 1, 0},
      {"equal positions are checked once", 2, 1, 1, 0, 2, 2, 1, 1},
      {"folder on, valid shared file", 2, 1, 1, 1, 0, 0, 0, 1},
      {"folder on, missing shared file", 2, 1, 1, 1, 1, 1, 0, 0},
      {"folder on, missing file outside the folder passes", 2, 1, 1, 1, 2, 2, 0, 1},
      {"nothing stored at the position", 2, 1, 1, 1, 5, 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both structures are reused, so they are cleared to keep one case's settings out of the next.
    memset(block.get(), 0, sizeof(DocDMode));
    memset(option.get(), 0, sizeof(DevOption));
    model.Overlay_DlgType = c.dlgType;
    model.Overlay_Shared = c.shared;
    // The overlay is switched on in a different field for each type: type 1 uses bOverlay, while
    // type 2 uses the switch, where 2 means host print.
    block->bOverlay = c.dlgType == 1;
    block->nOverlay_Switch_op = c.hostPrint ? 2 : 1;
    block->nFormListPos = c.first;
    block->nFormListPos2p = c.second;
    // The second position counts only with this flag set. Position 1 fails as the second page in
    // one case, while differing positions are not looked at when it is 0.
    block->bEnable2p = static_cast<uint8_t>(c.enable2p);
    option->nOverlayShared = static_cast<int16_t>(c.folderOn);
    CopyPackedWide(option->szServerFormFolder, 260, u"C:\\Shared");
    EXPECT_EQ(CheckFormFileFor(&model, printer, block.get(), option.get()), c.expected);
  }
  ClosePrinter(printer);
}

}  // namespace
