// The device's entry papers and paper profiles: import of the device's answers (a device stand-in
// answering from a small data file), the registry caches as an independent reader sees them in
// `qxvadmin export`, damaged caches, the refreshes, availability bits and the fit of profiles to
// the output paper.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commctrl.h"
#include "custompaperdata.h"
#include "ddprocbind.h"
#include "deviceinformation.h"
#include "devicelistdialogs.h"
#include "dialogmodel.h"
#include "entrypapers.h"
#include "messagetables.h"
#include "optiondisplay.h"
#include "offsetsetting.h"
#include "paperprofiles.h"
#include "perpage.h"
#include "usersize.h"
#include "printerconnection.h"
#include "qxvlibws_ids.h"
#include "qxvroot.h"
#include "qxvtestprinter.h"
#include "qxvtestroot.h"
#include "qxvtesttool.h"
#include "qxvui.h"
#include "qxvuiprinter.h"
#include "sheetcorerecords.h"
#include "sheetdata.h"
#include "userregistry.h"
#include "winmem.h"
#include "winreg.h"
#include "wstr.h"

namespace fs = std::filesystem;

namespace {

constexpr char16_t kPrinter[] = u"Paper List Printer";

// A model with the lists the device's keys are looked up in.
template <class Row>
struct List {
  std::vector<Row> rows;
  // There is one row more than there are options. It keeps its zeroed key and value and closes the
  // list; rowSize is the one field set in it.
  List(std::initializer_list<std::pair<const char*, LONG>> options) : rows(options.size() + 1) {
    std::memset(rows.data(), 0, rows.size() * sizeof(Row));
    size_t i = 0;
    for (const auto& [key, code] : options) {
      Row& r = rows[i++];
      // The row types used below differ in length, so each row carries its own size for code that
      // steps from one row to the next without knowing the type.
      r.head.rowSize = sizeof(Row);
      lstrcpynA(r.head.key, key, sizeof r.head.key);
      r.head.value = code;
      std::u16string name = Utf8ToUtf16(std::string("Name of ") + key);
      lstrcpynW(r.name, name.c_str(), 32);
    }
    rows.back().head.rowSize = sizeof(Row);
  }
  Row* data() { return rows.data(); }
};

// Publishes a small feature record as the dialog model for as long as the object lives. The record
// points into the lists beside it, so a Model must stay where it was built and outlive the code
// that looks keys up in it. In these tests type 1 goes with entry papers and type 2 with paper
// profiles.
struct Model {
  FeatureRecord record{};
  List<OptionRowS240> types{{"Plain", 256}, {"Recycled", 257}, {"Coated1", 300}};
  List<MediaWeightRow> weights{{"W64_74", 257}, {"W106_176", 259}};
  List<OptionRowS240> colours{{"White", 257}, {"Yellow", 260}};
  List<OptionRowS240> holes{{"NoHole", 0}, {"PrePunched", 1}};
  List<OptionRowS256> trays{{"InTrayAuto", 7}, {"InTray1", 257}, {"InTray2", 258}, {"InTrayManual", 4}};
  List<OutPaperSizeRow> sizes{{"A4", 9}, {"A3", 8}, {"CustomSize", 256}};
  List<OptionRowS144> units{{"gsm", 0}, {"lb", 1}};
  explicit Model(LONG type) {
    std::memset(&record, 0, sizeof record);
    record.EntryPaperName = 1;
    record.EntryPaperType = type;
    record.MediaTypeList = types.data();
    record.MediaWeightList = weights.data();
    record.MediaColorList = colours.data();
    record.MediaPrePunchedList = holes.data();
    record.InTrayList = trays.data();
    record.OutPaperSizeList = sizes.data();
    record.WeightUnitDocList = units.data();
    UseDialogModel(&record, nullptr, nullptr);
  }
  // Clears the published model whichever Model set it. When a test builds a second one, the later
  // object is the model in use until the first of the two is destroyed.
  ~Model() { UseDialogModel(nullptr, nullptr, nullptr); }
};

// A document sheet of the test printer whose private block and UI state the test owns.
struct Sheet {
  std::unique_ptr<SheetDataDocument> doc = std::make_unique<SheetDataDocument>();
  std::unique_ptr<DocDMode> block = std::make_unique<DocDMode>();
  sheetcore::UIPSParam param{};
  PROPSHEETPAGEW page{};
  // The driver code reaches the document along a chain: page.lParam leads to doc, doc to param,
  // and param to the printer and the private block. As param lies inside this object, a Sheet must
  // not be moved once it is built. The printer handle is borrowed and stays the caller's to close.
  explicit Sheet(HANDLE printer) {
    std::memset(doc.get(), 0, sizeof *doc);
    std::memset(block.get(), 0, sizeof *block);
    doc->bBuilt = 1;
    doc->bKind = kSheetKindDocument;
    param.hPrinter = printer;
    param.pOEMDM = block.get();
    doc->pOemUIPSParam = reinterpret_cast<_OEMUIPSPARAM*>(&param);
    page.lParam = reinterpret_cast<LPARAM>(doc.get());
  }
  PageContext* context() { return &page; }
  SheetUiState& ui() { return doc->uiState.state; }
};

// The device stand-in bound once as the library's QXVDDPRC; each test writes its answers.
class DeviceStandIn {
 public:
  // Runs before each case but does its work once per process. The device library stays loaded and
  // bound; what changes from test to test is the file it answers from.
  static void Bind() {
    static bool bound = false;
    if (bound) return;
    const char* bin = std::getenv("QXV_BIN_DIR");
    fs::path dir = fs::path(QxvRootDir()) / "paperlists-device";
    fs::create_directories(dir);
    // One library is copied under two names into the same directory. The copy called anchor.so is
    // loaded and handed to BindDDProcLibrary, with QXVDDPRC.so lying next to it.
    for (const char* as : {"QXVDDPRC.so", "anchor.so"})
      fs::copy_file(fs::path(bin ? bin : ".") / "paperlists_standin_ddproc.so", dir / as,
                    fs::copy_options::overwrite_existing);
    HMODULE anchor = LoadLibraryW(Utf8ToUtf16((dir / "anchor.so").string()).c_str());
    ASSERT_NE(anchor, nullptr);
    BindDDProcLibrary(anchor);
    ASSERT_NE(DDProc().DDProc_EntryPaperNameStatus, nullptr);
    // Set last, because a failed ASSERT above returns from Bind early. The next SetUp then tries
    // the whole binding again instead of running against a half-bound library.
    bound = true;
  }
  // Replaces the complete set of answers, so nothing of the call before remains. The stream closes
  // at the end of its statement, and setenv is enough to pass the path on because the library runs
  // in this process. An empty text makes a device that reports no address.
  static void Answer(const std::string& lines) {
    std::string path = QxvRootDir() + "/device-answers.txt";
    std::ofstream(path) << lines;
    setenv("QXV_DEVICE_ANSWERS", path.c_str(), 1);
  }
};

// An entry line gives number, name, type, weight, colour and punching; a tray line gives a tray's
// key and the name of the paper in it. The keys coated1 and YELLOW differ in case from the model's
// lists, and Thick Yellow lies in no tray.
const char kThreeEntries[] =
    "address 192.0.2.17\n"
    "entry 101|Office White|Plain|W64_74|White|NoHole\n"
    "entry 102|Thick Yellow|coated1|W106_176|YELLOW|NoHole\n"
    "entry 103|Punched|Recycled|W64_74|White|PrePunched\n"
    "tray InTray1|Office White\n"
    "tray InTray2|Office White\n"
    "tray InTrayAuto|Punched\n";

// The printer is installed once for the suite, while each case opens its own handle and begins
// with an empty registry cache. Value and Put go to that cache directly, past the code under test,
// so that tests can inspect it and damage it.
class PaperLists : public testing::Test {
 protected:
  static void SetUpTestSuite() { InstallTestPrinter(kPrinter, u"Paper List Driver", u"PaperPort"); }
  void SetUp() override {
    DeviceStandIn::Bind();
    printer = OpenTestPrinter(kPrinter);
    ASSERT_NE(printer, nullptr);
    HKEY key = nullptr;
    ASSERT_EQ(OpenPrinterUserRegKey(printer, &key, KEY_READ | KEY_WRITE), 1);
    // Both lists and both counts are removed, for a list left by the case before would be loaded
    // as a sound cache. On a fresh printer the values are absent and the failed deletion does not
    // matter.
    for (LPCWSTR v : {kEntryPaperNameNumValue, kEntryPaperNameListValue, kPaperProfileNumValue, kPaperProfileListValue})
      RegDeleteValueW(key, v);
    RegCloseKey(key);
  }
  void TearDown() override {
    if (printer) ClosePrinter(printer);
  }
  // The raw value, or empty when it is absent.
  std::vector<BYTE> Value(LPCWSTR name) {
    HKEY key = nullptr;
    OpenPrinterUserRegKey(printer, &key, KEY_READ);
    DWORD size = 0, type = 0;
    std::vector<BYTE> data;
    // The first query asks for the size alone, the second reads the data. When the value is absent
    // the vector stays empty, which the tests take as the sign that a cache was deleted or not
    // written.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
      data.resize(size);
      RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
    }
    RegCloseKey(key);
    return data;
  }
  void Put(LPCWSTR name, DWORD type, const std::vector<BYTE>& data) {
    HKEY key = nullptr;
    OpenPrinterUserRegKey(printer, &key, KEY_READ | KEY_WRITE);
    RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
  }
  // What the independent reader prints of the exported store.
  std::string ReadExport() {
    std::string file = QxvRootDir() + "/paperlists-export.reg";
    // An ASSERT cannot be used in a function that returns a value, so a failed export is reported
    // here and the reader still runs. Its error output is joined to the result and appears in the
    // failure message.
    EXPECT_EQ(RunTool("qxvadmin", "export '" + file + "'").code, 0);
    ToolRun r = RunCommandLine("python3 '" + std::string(QXV_TEST_SOURCE_DIR) + "/read_paper_cache.py' '" + file +
                               "' '" + Utf16ToUtf8(kPrinter) + "' 2>&1");
    EXPECT_EQ(r.code, 0) << r.out;
    return r.out;
  }
  HANDLE printer = nullptr;
};

TEST_F(PaperLists, EntryPapersFromTheDeviceAreCachedAsAReaderSeesThem) {
  Model model(1);
  Sheet sheet(printer);
  DeviceStandIn::Answer(kThreeEntries);
  // This refresh also writes the registry cache: the test calls no separate save before it exports
  // the store.
  ASSERT_EQ(RefreshEntryPaperNamesFromDevice(nullptr, sheet.context(), FALSE), 1);
  EXPECT_STREQ(sheet.ui().szPrinterAddress, "192.0.2.17");
  ASSERT_EQ(sheet.ui().entryPapers.nCount, 3);

  std::string out = ReadExport();
  EXPECT_NE(out.find("entry count=3 size=94580 checksum=ok\n"), std::string::npos) << out;
  // Keys are matched without regard to case; trays by their keys, the bypass tray never asked.
  EXPECT_NE(out.find("entry 1 id=1 number=101 name=Office White type=256 weight=257 colour=257 hole=0 trays=257,258\n"),
            std::string::npos)
      << out;
  // coated1 finds Coated1 and gives 300, YELLOW finds Yellow and gives 260. The tray list is empty
  // because no tray line of the device names this paper.
  EXPECT_NE(out.find("entry 2 id=2 number=102 name=Thick Yellow type=300 weight=259 colour=260 hole=0 trays=\n"),
            std::string::npos)
      << out;
  // Punched lies in the automatic tray, whose code in the model's list is 7; PrePunched gives the
  // hole value 1.
  EXPECT_NE(out.find("entry 3 id=3 number=103 name=Punched type=257 weight=257 colour=257 hole=1 trays=7\n"),
            std::string::npos)
      << out;

  // A second sheet reads the same list back from the cache.
  Sheet other(printer);
  // The new sheet starts zeroed and the device is not asked here, so the three papers can come
  // from nowhere but the registry.
  ASSERT_EQ(LoadEntryPaperNameList(other.context()), 1);
  EXPECT_EQ(other.ui().entryPapers.nCount, 3);
  // The whole table is compared, so the rows behind the third paper have to come back unchanged as
  // well.
  EXPECT_EQ(std::memcmp(&other.ui().entryPapers, &sheet.ui().entryPapers, sizeof(EntryPaperTable)), 0);
}

TEST_F(PaperLists, ADamagedCacheIsDeletedAndReadsEmpty) {
  Model model(1);
  Sheet writer(printer);
  DeviceStandIn::Answer(kThreeEntries);
  ASSERT_EQ(RefreshEntryPaperNamesFromDevice(nullptr, writer.context(), FALSE), 1);
  // The bytes are taken from a cache the driver wrote itself. The damaged cases below are then one
  // step away from a list that is known to load.
  const std::vector<BYTE> good = Value(kEntryPaperNameListValue);
  ASSERT_EQ(good.size(), 94580u);

  struct Case {
    const char* what;
    std::vector<BYTE> list;
    DWORD count;
    int loaded;
    bool deleted;
  };
  std::vector<BYTE> shortened(good.begin(), good.end() - 1), changed = good, longer = good;
  // The first paper is row 1, so its bytes begin one row of 368 bytes after those of row 0.
  // Flipping a bit leaves size and count right, and just the checksum can show the damage.
  changed[48 + 368] ^= 0x01;  // a character of the first paper's name
  longer.push_back(0);
  const Case cases[] = {
      {"sound", good, 3, 1, false},
      {"94,579 bytes", shortened, 3, 0, true},
      {"one byte changed", changed, 3, 0, true},
      {"94,581 bytes", longer, 3, 0, true},
      {"count above 256", good, 257, 0, true},
      {"negative count", good, 0xFFFFFFFFu, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // List and count are both written anew for each case, because a damaged cache is deleted
    // together with its count and leaves nothing for the next round.
    Put(kEntryPaperNameListValue, REG_BINARY, c.list);
    std::vector<BYTE> count(4);
    std::memcpy(count.data(), &c.count, 4);
    Put(kEntryPaperNameNumValue, REG_DWORD, count);
    Sheet sheet(printer);
    // The sheet is filled with a wrong count and a wrong id first. On a zeroed sheet a load that
    // returned early without emptying the table would look the same as one that cleared it.
    sheet.ui().entryPapers.nCount = 9;
    sheet.ui().entryPapers.rows[1].nId = 77;
    EXPECT_EQ(LoadEntryPaperNameList(sheet.context()), c.loaded);
    EXPECT_EQ(sheet.ui().entryPapers.nCount, c.loaded ? 3 : 0);
    EXPECT_EQ(sheet.ui().entryPapers.rows[1].nId, c.loaded ? 1 : 0);
    EXPECT_EQ(Value(kEntryPaperNameListValue).empty(), c.deleted);
    EXPECT_EQ(Value(kEntryPaperNameNumValue).empty(), c.deleted);
  }
  // An absent list is no damage: the count stays where it is, nothing is deleted.
  HKEY key = nullptr;
  OpenPrinterUserRegKey(printer, &key, KEY_READ | KEY_WRITE);
  RegDeleteValueW(key, kEntryPaperNameListValue);
  RegCloseKey(key);
  // The bytes are the DWORD 3 with its lowest byte first: a count that is valid in itself but has
  // no list beside it.
  Put(kEntryPaperNameNumValue, REG_DWORD, {3, 0, 0, 0});
  Sheet sheet(printer);
  EXPECT_EQ(LoadEntryPaperNameList(sheet.context()), 0);
  EXPECT_EQ(sheet.ui().entryPapers.nCount, 0);
  EXPECT_FALSE(Value(kEntryPaperNameNumValue).empty());
}

// The quiet refresh saves only a list that changed: names compare without regard to case.
TEST_F(PaperLists, AnUnchangedDeviceListIsNotSavedAgain) {
  Model model(1);
  Sheet sheet(printer);
  DeviceStandIn::Answer(kThreeEntries);
  ASSERT_EQ(RefreshEntryPaperNamesFromDevice(nullptr, sheet.context(), FALSE), 1);
  struct Case {
    const char* what;
    std::string replace, with;
    bool saved;
  } cases[] = {
      {"names differ in case only", "Office White|Plain", "OFFICE white|Plain", false},
      {"the last entry's weight differs", "Punched|Recycled|W64_74", "Punched|Recycled|W106_176", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The stored list is deleted while the sheet keeps its own copy. The refresh compares with
    // that copy, so the value appears again exactly when the refresh decided to save.
    HKEY key = nullptr;
    OpenPrinterUserRegKey(printer, &key, KEY_READ | KEY_WRITE);
    RegDeleteValueW(key, kEntryPaperNameListValue);
    RegCloseKey(key);
    // Each case edits a fresh copy of the three entries. The second changes the weight key of
    // Punched from W64_74 to W106_176, which is 257 to 259 in the model's list, and sits in the
    // last entry so that a comparison that stops early would miss it.
    std::string answers = kThreeEntries;
    answers.replace(answers.find(c.replace), c.replace.size(), c.with);
    DeviceStandIn::Answer(answers);
    // The result is 1 whether or not the list was saved; it tells that the device answered, not
    // that the cache was written.
    EXPECT_EQ(RefreshEntryPaperNamesFromDevice(nullptr, sheet.context(), FALSE), 1);
    EXPECT_EQ(!Value(kEntryPaperNameListValue).empty(), c.saved);
  }
}

// A device that reports more papers than the answer holds is held to 256; texts that fill their
// fields are cut and terminated.
TEST_F(PaperLists, DeviceCountsAndTextsAreBounded) {
  Model model(1);
  Sheet sheet(printer);
  // The name is longer than its field of 128 characters, which keeps 127 and a terminator. The
  // entry number of 20 digits is cut to 15 in the same way.
  std::string longName(140, 'N');
  DeviceStandIn::Answer("address 192.0.2.17\nentry 12345678901234567890|" + longName +
                        "|Plain|W64_74|White|NoHole\nrepeat-entries 300\n");
  ASSERT_EQ(RefreshEntryPaperNamesFromDevice(nullptr, sheet.context(), FALSE), 1);
  const EntryPaperTable& t = sheet.ui().entryPapers;
  // The device reports 300 papers and the table takes the first 256. Papers are counted from row
  // 1, so row 256 is the last one filled, and its id equals its row.
  EXPECT_EQ(t.nCount, 256);
  EXPECT_EQ(t.rows[256].nId, 256);
  EXPECT_EQ(std::u16string(t.rows[256].szName), std::u16string(127, u'N'));
  EXPECT_EQ(std::u16string(t.rows[1].szEntryNumber), u"123456789012345");

  // One profile more than the table takes: 501 are reported and 500 kept, in the rows 1 to 500.
  std::string profiles = "address 192.0.2.17\nprofile 9|P|Plain|W64_74|gsm|White|NoHole|A4|210000|297000\n"
                         "repeat-profiles 501\n";
  DeviceStandIn::Answer(profiles);
  // From here on this second Model is the published one and switches the driver to paper profiles,
  // while the sheet stays the same.
  Model profileModel(2);
  ASSERT_EQ(RefreshPaperProfilesFromDevice(nullptr, sheet.context(), FALSE), 1);
  EXPECT_EQ(sheet.ui().paperProfiles.nCount, 500);
  EXPECT_EQ(sheet.ui().paperProfiles.rows[500].profile.nPPFIndex, 9);
}

TEST_F(PaperLists, ProfilesFromTheDeviceAreCachedAsAReaderSeesThem) {
  Model model(2);
  Sheet sheet(printer);
  DeviceStandIn::Answer(
      "address 192.0.2.17\n"
      "profile 7|Custom Heavy|Coated1|W106_176|lb|Yellow|PrePunched|CustomSize|210000|297000\n"
      "profile 8|A3 Plain|plain|W64_74|gsm|White|NoHole|a3|297000|420000\n"
      "profile 9|A4 Wide|Plain|Unknown|gsm|White|NoHole|A4|297000|210000\n");
  ASSERT_EQ(RefreshPaperProfilesFromDevice(nullptr, sheet.context(), FALSE), 1);
  // The profiles are saved by a call of their own before the export, where the entry papers were
  // in the cache as soon as their refresh returned.
  ASSERT_EQ(SavePaperProfileList(sheet.context()), 1);
  std::string out = ReadExport();
  // CustomSize is code 256 and gets the direction 0, although 210 x 297 mm is taller than wide.
  // The key lb turns into unit 1, and the other keys become the codes of the model's lists.
  EXPECT_NE(out.find("profile count=3 size=100204 checksum=ok\n"), std::string::npos) << out;
  EXPECT_NE(out.find("profile 1 number=7 name=Custom Heavy paper=256 width=210000 length=297000 dir=0 type=300 "
                     "unit=1 weight=259 colour=260 hole=1 icon=32515\n"),
            std::string::npos)
      << out;
  // For a standard size the direction follows from the measures: 297000 x 420000 is taller than
  // wide and gets 1, while the third profile with 297000 x 210000 gets 2.
  EXPECT_NE(out.find("profile 2 number=8 name=A3 Plain paper=8 width=297000 length=420000 dir=1 type=256 unit=0 "
                     "weight=257 colour=257 hole=0 icon=32515\n"),
            std::string::npos)
      << out;
  // A key that matches no option leaves its code 0.
  EXPECT_NE(out.find("profile 3 number=9 name=A4 Wide paper=9 width=297000 length=210000 dir=2 type=256 unit=0 "
                     "weight=0 colour=257 hole=0 icon=32515\n"),
            std::string::npos)
      << out;

  // A 100,203-byte cache is damage too.
  std::vector<BYTE> list = Value(kPaperProfileListValue);
  // One byte short of the full 100,204. The load must refuse it by its size and remove list and
  // count together, as for the entry papers.
  list.pop_back();
  Put(kPaperProfileListValue, REG_BINARY, list);
  Sheet other(printer);
  EXPECT_EQ(LoadPaperProfileList(other.context()), 0);
  EXPECT_TRUE(Value(kPaperProfileListValue).empty());
  EXPECT_TRUE(Value(kPaperProfileNumValue).empty());
}

// A refresh that fails keeps the profiles the sheet had, so its chosen profile still matches.
TEST_F(PaperLists, AFailedProfileRefreshKeepsTheSheetsProfiles) {
  Model model(2);
  Sheet sheet(printer);
  DeviceStandIn::Answer("address 192.0.2.17\nprofile 7|Heavy|Coated1|W106_176|gsm|White|NoHole|A4|210000|297000\n");
  ASSERT_EQ(RefreshPaperProfilesFromDevice(nullptr, sheet.context(), FALSE), 1);
  const PaperProfileTable before = sheet.ui().paperProfiles;
  // Three ways to fail: the device is known but cannot be reached, it refuses the information,
  // and, with no answers at all, it does not even have an address.
  const char* failures[] = {"address 192.0.2.17\nunreachable\n", "address 192.0.2.17\ninformation 0\n", ""};
  for (const char* answers : failures) {
    SCOPED_TRACE(answers);
    DeviceStandIn::Answer(answers);
    EXPECT_EQ(RefreshPaperProfilesFromDevice(nullptr, sheet.context(), FALSE), 0);
    // The comparison covers the table with its count and marks, so a refresh that empties the
    // table before asking the device would be caught.
    EXPECT_EQ(std::memcmp(&sheet.ui().paperProfiles, &before, sizeof before), 0);
  }
}

// A window holding the paper combos of the pages and dialogs.
struct ComboWindow {
  // The member initializer creates the parent first, since the constructor body needs it for the
  // combos.
  HWND window = CreateWindowExW(0, u"STATIC", u"", 0, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ComboWindow() {
    for (int id : {kEntryPaperComboInTray, kEntryPaperComboPbCover, kEntryPaperComboFrontCover, kEntryPaperComboBackCover,
                   kPaperProfileComboInTray, kPaperProfileComboFrontCover, kPaperProfileComboBackCover,
                   kPaperProfileComboPbCover})
      CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 0, 0, 100, 200,
                      window,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  // Destroying the parent destroys its combos with it.
  ~ComboWindow() { DestroyWindow(window); }
  LRESULT Send(int id, UINT message, WPARAM w = 0, LPARAM l = 0) { return SendDlgItemMessageW(window, id, message, w, l); }
  std::u16string Text(int id, int index) {
    WCHAR text[200] = {};
    Send(id, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
  }
};

// Follows a choice through its whole round: the list is filled, an item is stored in the document,
// the item is selected again from what was stored, and the choice is cleared. Each step reads what
// the one before left in the document.
TEST_F(PaperLists, EntryPaperCombosOfferTheAvailablePapersAndStoreTheChoice) {
  Model model(1);
  Sheet sheet(printer);
  ComboWindow w;
  DocDMode& doc = *sheet.block;
  // The two trays have different codes, so the tests below can tell from the stored tray which
  // document field it was taken from.
  doc.nDefaultSource = 258;
  doc.nCoverTray = 14;
  DeviceStandIn::Answer(kThreeEntries);
  ASSERT_EQ(RefreshEntryPaperNamesWithBusyWindow(nullptr, sheet.context(), FALSE), 1);
  // The papers 1 to 3 take the three highest bits of the first byte: 0x80 + 0x40 + 0x20 = 0xE0.
  EXPECT_EQ(doc.EntryPaperAvailability[0], 0xE0);

  // Paper 2 is no longer available to the document: its combos leave it out.
  ClearEntryPaperAvailable(&doc, 2);
  // The result is 4, the first entry and the three papers of the table, although paper 2 was left
  // out. The combo itself holds 3 items.
  EXPECT_EQ(FillInTrayEntryPaperCombo(w.window, sheet.context()), 4);
  ASSERT_EQ(w.Send(kEntryPaperComboInTray, CB_GETCOUNT), 3);
  EXPECT_EQ(w.Text(kEntryPaperComboInTray, 1), u"Office White");
  EXPECT_EQ(w.Text(kEntryPaperComboInTray, 2), u"Punched");

  // With paper 2 left out, item 2 is the paper with id 3. The store has to find the paper behind
  // the item and must not take the item's position for an id.
  w.Send(kEntryPaperComboInTray, CB_SETCURSEL, 2);
  ASSERT_EQ(StoreInTrayEntryPaper(w.window, sheet.context()), 1);
  // A reference into the document, so the checks further down see what the later stores have
  // changed.
  const TrayEntryName& chosen = doc.TrayEntryNameSetInfo_InTaryEntryName;
  EXPECT_EQ(chosen.nEntryNameIndex, 3);
  EXPECT_EQ(std::u16string(chosen.szValueEntryName), u"Punched");
  EXPECT_EQ(chosen.nValueTray, 258);
  EXPECT_EQ(chosen.nValueMediaType, 257);
  EXPECT_EQ(chosen.nValueMediaPunch, 1);

  // The combo is moved to its first entry beforehand, so the 2 read back must be the work of the
  // select call.
  w.Send(kEntryPaperComboInTray, CB_SETCURSEL, 0);
  SelectInTrayEntryPaper(w.window, sheet.context());
  EXPECT_EQ(w.Send(kEntryPaperComboInTray, CB_GETCURSEL), 2);
  // A stale id keeps the combo on its first entry.
  doc.TrayEntryNameSetInfo_InTaryEntryName.nEntryNameIndex = 2;
  // Id 2 is still a row of the table but has no item in the combo, because the paper was made
  // unavailable.
  SelectInTrayEntryPaper(w.window, sheet.context());
  EXPECT_EQ(w.Send(kEntryPaperComboInTray, CB_GETCURSEL), 0);
  // The real id is put back, so that the clearing below starts from a paper that is chosen.
  doc.TrayEntryNameSetInfo_InTaryEntryName.nEntryNameIndex = 3;

  // The first entry clears the choice but keeps its tray; clearing an empty choice answers 0.
  w.Send(kEntryPaperComboInTray, CB_SETCURSEL, 0);
  // The source changes between the two stores. Finding 257 in the cleared record shows that its
  // tray was taken from the document again and not left at the old 258.
  doc.nDefaultSource = 257;
  ASSERT_EQ(StoreInTrayEntryPaper(w.window, sheet.context()), 1);
  EXPECT_EQ(chosen.nEntryNameIndex, 0);
  EXPECT_EQ(chosen.szValueEntryName[0], 0);
  EXPECT_EQ(chosen.nValueMediaPunch, 0);
  EXPECT_EQ(chosen.nValueTray, 257);
  // The choice was emptied just above. The result tells a caller whether anything was cleared, and
  // here nothing was.
  EXPECT_EQ(ClearInTrayEntryPaper(sheet.context()), 0);

  // The covers take their trays from their own fields.
  FillPbCoverEntryPaperCombo(w.window, sheet.context());
  // Item 1 is the paper with id 1. Its tray has to be 14 from nCoverTray, while the input tray's
  // choice above took its tray from nDefaultSource.
  w.Send(kEntryPaperComboPbCover, CB_SETCURSEL, 1);
  ASSERT_EQ(StorePbCoverEntryPaper(w.window, sheet.context()), 1);
  EXPECT_EQ(doc.TrayEntryNameSetInfo_PBTaryEntryName.nEntryNameIndex, 1);
  EXPECT_EQ(doc.TrayEntryNameSetInfo_PBTaryEntryName.nValueTray, 14);
  // A paper was chosen here, so the result is 1. The tray stays in the record when the paper goes.
  EXPECT_EQ(ClearPbCoverEntryPaper(sheet.context()), 1);
  EXPECT_EQ(doc.TrayEntryNameSetInfo_PBTaryEntryName.nValueTray, 14);
}

TEST_F(PaperLists, StoppedAndPrePunchedPapersAreMarkedPerCombo) {
  Model model(1);
  Sheet sheet(printer);
  std::string answers = kThreeEntries;
  // The stop names a weight code: 259 is W106_176, which just the second paper has.
  DeviceStandIn::Answer(answers + "stop 259\n");  // the device library stops the heavy paper
  ASSERT_EQ(RefreshEntryPaperNamesWithBusyWindow(nullptr, sheet.context(), FALSE), 1);
  EntryPaperTable& t = sheet.ui().entryPapers;
  struct Case {
    int control;
    DWORD bit;
    bool stopped[3];
  } cases[] = {
      {kEntryPaperComboInTray, kEntryPaperStopInTray, {false, true, false}},
      {kEntryPaperComboFrontCover, kEntryPaperStopFrontCover, {false, true, false}},
      {kEntryPaperComboBackCover, kEntryPaperStopBackCover, {false, true, false}},
      {kEntryPaperComboPbCover, kEntryPaperStopPbCover, {false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    MarkStoppedEntryPapers(&t, 257, c.control, 0);
    for (int n = 1; n <= 3; ++n) {
      // Paper 2 is stopped in the four combos for its weight. Paper 3 is pre-punched, which is a
      // reason to stop it in the perfect binding cover's combo but in none of the others.
      EXPECT_EQ((t.rows[n].dwStopBits & c.bit) != 0, c.stopped[n - 1]) << n;
      EXPECT_EQ(t.rows[n].wIcon, kDevicePaperIcon);
    }
  }
  // Each combo keeps its own bit.
  EXPECT_EQ(t.rows[2].dwStopBits, kEntryPaperStopInTray | kEntryPaperStopFrontCover | kEntryPaperStopBackCover |
                                      kEntryPaperStopPbCover);
  // The calls for the other three combos left this bit out of row 3, and none of the four calls
  // disturbed the bits set by another.
  EXPECT_EQ(t.rows[3].dwStopBits, kEntryPaperStopPbCover);
  // The per-page list has a stop word and no pre-punched rule.
  MarkStoppedEntryPapersForList(&t, 257, 1610, 0);
  EXPECT_EQ(t.rows[2].dwStopBits, 1u);
  // Row 3 carried the perfect binding bit until now. Reading 0 shows that the per-page call writes
  // the whole word anew, so the marks of the combos do not survive it.
  EXPECT_EQ(t.rows[3].dwStopBits, 0u);
}

// What the select dialog's OK keeps: a choice whose paper changed on the device is dropped even
// when its name stayed.
TEST_F(PaperLists, ChoicesWhosePaperChangedAreDropped) {
  Model model(1);
  Sheet sheet(printer);
  ComboWindow w;
  DeviceStandIn::Answer(kThreeEntries);
  ASSERT_EQ(RefreshEntryPaperNamesWithBusyWindow(nullptr, sheet.context(), FALSE), 1);
  DocDMode& doc = *sheet.block;
  // The input tray gets item 1, Office White, and the front cover item 3, Punched. The change made
  // below touches the first of them alone.
  for (int control : {kEntryPaperComboInTray, kEntryPaperComboFrontCover}) {
    FillEntryPaperCombo(w.window, sheet.context(), control);
    w.Send(control, CB_SETCURSEL, control == kEntryPaperComboInTray ? 1 : 3);
    ASSERT_EQ(ReadEntryPaperComboSelection(w.window, control, EntryPaperSelectionOf(&doc, control)), 1);
  }
  // The choices are saved as raw bytes, from the input tray's record up to the availability bits.
  // This relies on the records lying next to each other in the document block.
  std::vector<BYTE> saved(reinterpret_cast<BYTE*>(&doc.TrayEntryNameSetInfo_InTaryEntryName),
                          reinterpret_cast<BYTE*>(&doc.EntryPaperAvailability));
  // DropStaleEntryPaperSelections is given a bare pointer without a length, so the size of the
  // copied range is checked before it is used.
  ASSERT_EQ(saved.size(), 1608u);

  std::string answers = kThreeEntries;
  // The 25 characters replaced are the whole text searched for. Office White keeps its name, but
  // its weight goes from 257 to 259.
  answers.replace(answers.find("Office White|Plain|W64_74"), 25, "Office White|Plain|W106_176");
  DeviceStandIn::Answer(answers);
  ASSERT_EQ(RefreshEntryPaperNamesWithBusyWindow(nullptr, sheet.context(), FALSE), 1);
  DropUnavailableEntryPaperSelections(sheet.context());
  // The saved choices are held against the refreshed table. The name Office White is still found
  // there, so it takes the comparison of the other fields to see that this is another paper now.
  DropStaleEntryPaperSelections(saved.data(), &sheet.ui().entryPapers, &doc);
  EXPECT_EQ(doc.TrayEntryNameSetInfo_InTaryEntryName.nEntryNameIndex, 0);
  // Nothing about Punched has changed, so the cover's choice stays, with its name and its id.
  EXPECT_EQ(doc.TrayEntryNameSetInfo_FCTaryEntryName.nEntryNameIndex, 3);
  EXPECT_EQ(std::u16string(doc.TrayEntryNameSetInfo_FCTaryEntryName.szValueEntryName), u"Punched");
}

// The input tray and the front cover go through the same steps but find their stored profile again
// by different rules. The test pins both, because a change to a shared lookup would alter one of
// them.
TEST_F(PaperLists, ProfileCombosSelectStoreAndClearTheDocumentsChoices) {
  Model model(2);
  Sheet sheet(printer);
  ComboWindow w;
  DocDMode& doc = *sheet.block;
  DeviceStandIn::Answer(
      "address 192.0.2.17\n"
      "profile 7|Heavy|Coated1|W106_176|gsm|White|NoHole|A4|210000|297000\n"
      "profile 8|Light|Plain|W64_74|gsm|White|NoHole|A3|297000|420000\n");
  ASSERT_EQ(RefreshPaperProfilesFromDevice(nullptr, sheet.context(), FALSE), 1);

  // The first entry, which stands for no profile, and the two profiles of the device.
  EXPECT_EQ(FillInTrayPaperProfileCombo(w.window, sheet.context()), 3);
  // Item 2 is the second profile. What reaches the document is the device's number 8, together
  // with the profile's own fields such as its size.
  w.Send(kPaperProfileComboInTray, CB_SETCURSEL, 2);
  ASSERT_EQ(StoreInTrayPaperProfile(w.window, sheet.context()), 1);
  EXPECT_EQ(doc.InTrayPPFValue.nPPFIndex, 8);
  EXPECT_EQ(doc.InTrayPPFValue.szPPFPaperSize_cy, 420000);
  SelectInTrayPaperProfile(w.window, sheet.context());
  EXPECT_EQ(w.Send(kPaperProfileComboInTray, CB_GETCURSEL), 2);
  // The input tray compares names exactly: another case is another profile.
  doc.InTrayPPFValue.szPPFName[0] = u'l';
  // The name now begins with a small letter while number and measures are unchanged. Nothing
  // matches exactly any more, so the combo falls back to its first entry.
  SelectInTrayPaperProfile(w.window, sheet.context());
  EXPECT_EQ(w.Send(kPaperProfileComboInTray, CB_GETCURSEL), 0);

  // The covers find their profile by number, names compared without regard to case; a number
  // whose other fields differ selects the first entry.
  FillFrontCoverPaperProfileCombo(w.window, sheet.context());
  w.Send(kPaperProfileComboFrontCover, CB_SETCURSEL, 1);
  ASSERT_EQ(StoreFrontCoverPaperProfile(w.window, sheet.context()), 1);
  EXPECT_EQ(doc.FCoverPPFValue.nPPFIndex, 7);
  doc.FCoverPPFValue.szPPFName[0] = u'h';
  // Moved away first, so the 1 read below shows that the select call found Heavy in spite of the
  // changed case.
  w.Send(kPaperProfileComboFrontCover, CB_SETCURSEL, 0);
  SelectFrontCoverPaperProfile(w.window, sheet.context());
  EXPECT_EQ(w.Send(kPaperProfileComboFrontCover, CB_GETCURSEL), 1);
  // The stored type was 300 from Coated1. With 257 the number 7 still exists on the device, but
  // the record no longer describes that profile.
  doc.FCoverPPFValue.nPPFType = 257;
  SelectFrontCoverPaperProfile(w.window, sheet.context());
  EXPECT_EQ(w.Send(kPaperProfileComboFrontCover, CB_GETCURSEL), 0);
  EXPECT_EQ(ClearFrontCoverPaperProfile(sheet.context()), 1);
  EXPECT_EQ(doc.FCoverPPFValue.nPPFIndex, 0);
  EXPECT_EQ(ClearFrontCoverPaperProfile(sheet.context()), 0);

  // The input tray's Clear puts row 0 over the choice (the Basic page's defaults).
  EXPECT_EQ(ClearInTrayPaperProfile(sheet.context()), 1);
  // Row 0 is the table's empty profile. It is copied over the choice as a whole, so the two
  // records must be equal byte for byte.
  EXPECT_EQ(std::memcmp(&doc.InTrayPPFValue, &sheet.ui().paperProfiles.rows[0].profile, sizeof(PPFValue)), 0);
  EXPECT_EQ(ClearInTrayPaperProfile(sheet.context()), 0);
}

// This combo has no empty first entry: it begins with the model's own cover sizes, and the
// device's profiles follow behind them. An item's position therefore has to be shifted by the
// number of sizes to get to a profile.
TEST_F(PaperLists, ThePerfectBindingCoverListsTheModelsSizesFirst) {
  Model model(2);
  List<PBCoverSizeRow> pbSizes{{"PBCover_A4", 1}, {"PBCover_User", 2}};
  // The number of a cover size is read from valueCopy. It is cleared in the rows first, then the
  // second row alone is marked as the user size and given the text for it.
  for (auto& r : pbSizes.rows) r.valueCopy = 0;
  pbSizes.rows[1].valueCopy = kPbCoverUserSizeNumber;
  lstrcpynW(pbSizes.rows[1].nameAgain, u"User Size", 64);
  model.record.PBCoverSizeList = pbSizes.data();
  Sheet sheet(printer);
  ComboWindow w;
  DocDMode& doc = *sheet.block;
  DeviceStandIn::Answer("address 192.0.2.17\nprofile 7|Heavy|Coated1|W106_176|gsm|White|NoHole|A4|210000|297000\n");
  ASSERT_EQ(RefreshPaperProfilesFromDevice(nullptr, sheet.context(), FALSE), 1);
  // Two sizes of the model and one profile of the device make three items.
  EXPECT_EQ(FillPbCoverPaperProfileCombo(w.window, sheet.context()), 3);
  EXPECT_EQ(w.Text(kPaperProfileComboPbCover, 0), u"Name of PBCover_A4");
  EXPECT_EQ(w.Text(kPaperProfileComboPbCover, 2), u"Heavy");

  // Item 2 is the profile and stores its number and name. Item 1 stores the special number of the
  // user size without a name, and item 0 stores the number 0, also without one.
  struct Case {
    int pick;
    int16_t number;
    bool named;
  } cases[] = {{2, 7, true}, {1, kPbCoverUserSizeNumber, false}, {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pick);
    w.Send(kPaperProfileComboPbCover, CB_SETCURSEL, c.pick);
    ASSERT_EQ(StorePbCoverPaperProfile(w.window, sheet.context()), 1);
    EXPECT_EQ(doc.PBCoverPPFValue.nPPFIndex, c.number);
    EXPECT_EQ(doc.PBCoverPPFValue.szPPFName[0] != 0, c.named);
  }
  // The user size is selected back only when a user size is set.
  doc.PBCoverPPFValue.nPPFIndex = kPbCoverUserSizeNumber;
  SelectPbCoverPaperProfile(w.window, sheet.context());
  EXPECT_EQ(w.Send(kPaperProfileComboPbCover, CB_GETCURSEL), 0);
  doc.sizPB_UserPaperMM_cx = 2000;
  SelectPbCoverPaperProfile(w.window, sheet.context());
  EXPECT_EQ(w.Send(kPaperProfileComboPbCover, CB_GETCURSEL), 1);
}

TEST_F(PaperLists, ToolTipsNameTheColumns) {
  Model model(1);
  Sheet sheet(printer);
  ComboWindow w;
  DeviceStandIn::Answer(kThreeEntries);
  ASSERT_EQ(RefreshEntryPaperNamesWithBusyWindow(nullptr, sheet.context(), FALSE), 1);
  FillInTrayEntryPaperCombo(w.window, sheet.context());
  HWND combo = GetDlgItem(w.window, kEntryPaperComboInTray);
  WCHAR text[400];
  // Item 0 is the entry for no paper, so item 2 is the second paper, the one with the number 102.
  // The codes in its row are turned back into the names of the model's lists, one line for each
  // column.
  ASSERT_EQ(GetEntryPaperTooltipText(combo, kEntryPaperComboInTray, 2, text, 400), 1);
  EXPECT_EQ(std::u16string(text), u"Number: 102\nPaper Type: Name of Coated1\nPaper Weight: Name of W106_176\n"
                                  u"Paper Color: Name of Yellow\nPre-Punched: Name of NoHole");
  // An item below or beyond the list answers 0, as can happen when the pointer is over no item.
  EXPECT_EQ(GetEntryPaperTooltipText(combo, kEntryPaperComboInTray, -1, text, 400), 0);
  EXPECT_EQ(GetEntryPaperTooltipText(combo, kEntryPaperComboInTray, 9, text, 400), 0);
}

// The device paper dialogs opened from the template library over a sheet.
struct PaperDialog {
  HWND dialog = nullptr;
  PaperDialog(PageContext* context, DLGPROC proc) {
    // The template library is loaded on the first use and stays loaded, so that later dialogs of
    // the process share it.
    static HMODULE templates = [] {
      const char* bin = std::getenv("QXV_BIN_DIR");
      return LoadLibraryW(Utf8ToUtf16(std::string(bin ? bin : ".") + "/QXVLIBWS.so").c_str());
    }();
    // The call sets the three parts of the model together. The record in use is passed in again,
    // so the Model of the test stays in force and the templates are added to it.
    UseDialogModel(DialogRecord(), nullptr, templates);
    // The dialog is made modeless, which lets the test click and read between the steps. A modal
    // call would not return until the dialog had ended.
    dialog = CreateDialogParamW(templates, MAKEINTRESOURCEW(3002), nullptr, proc, reinterpret_cast<LPARAM>(context));
    if (dialog) ShowWindow(dialog, SW_SHOW);  // EndDialog hides it again
  }
  // EndDialog does not destroy a dialog created this way, so the window is destroyed here, after
  // the test has read what it needs.
  ~PaperDialog() {
    if (dialog) DestroyWindow(dialog);
  }
  void Click(int id) { SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  HWND List() { return GetDlgItem(dialog, 3008); }
  int Items() { return static_cast<int>(SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0)); }
  // The item goes into the message's first parameter and the column into the structure. A cell
  // without text comes back as an empty string because the buffer starts zeroed.
  std::u16string Cell(int item, int column) {
    WCHAR text[400] = {};
    LVITEMW lv{};
    lv.iSubItem = column;
    lv.pszText = text;
    lv.cchTextMax = 400;
    SendMessageW(List(), LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&lv));
    return text;
  }
};

// The dialog works on the sheet's own table and document while it is open, so Cancel has to undo a
// refresh that has already happened. The test runs the same refresh twice, first ended by Cancel
// and then by OK.
TEST_F(PaperLists, TheSelectDialogRefreshesAndItsCancelPutsTheSheetBack) {
  Model model(1);
  Sheet sheet(printer);
  ComboWindow w;
  DocDMode& doc = *sheet.block;
  DeviceStandIn::Answer(kThreeEntries);
  ASSERT_EQ(RefreshEntryPaperNamesWithBusyWindow(nullptr, sheet.context(), FALSE), 1);
  for (int control : {kEntryPaperComboInTray, kEntryPaperComboFrontCover}) {
    FillEntryPaperCombo(w.window, sheet.context(), control);
    w.Send(control, CB_SETCURSEL, control == kEntryPaperComboInTray ? 1 : 3);
    ASSERT_EQ(ReadEntryPaperComboSelection(w.window, control, EntryPaperSelectionOf(&doc, control)), 1);
  }
  // Both are full copies, since the dialog changes the originals in place and the comparison after
  // Cancel is byte for byte.
  const EntryPaperTable before = sheet.ui().entryPapers;
  auto docBefore = std::make_unique<DocDMode>(doc);

  std::string changed = kThreeEntries;
  // Office White gets another weight under the same name, and a fourth paper is new. The first
  // must cost the input tray its choice, the second must become available.
  changed.replace(changed.find("Office White|Plain|W64_74"), 25, "Office White|Plain|W106_176");
  changed += "entry 104|Fourth|Plain|W64_74|White|NoHole\n";
  {
    PaperDialog d(sheet.context(), EntryNameSelectDlgProc);
    ASSERT_NE(d.dialog, nullptr);
    ASSERT_EQ(d.Items(), 3);
    EXPECT_EQ(d.Cell(0, 0), u"101");
    EXPECT_EQ(d.Cell(0, 1), u"Office White");
    EXPECT_EQ(d.Cell(0, 3), u"Name of W64_74");
    // Office White is in two trays, and the column joins the names of both. The tray codes are
    // turned into names by the model's tray list.
    EXPECT_EQ(d.Cell(0, 6), u"Name of InTray1, Name of InTray2");
    EXPECT_EQ(d.Cell(2, 5), u"Name of PrePunched");
    // The device changes after the dialog has opened, so the three items above came from the sheet
    // and the fourth appears just through the refresh button.
    DeviceStandIn::Answer(changed);
    d.Click(3146);
    EXPECT_EQ(d.Items(), 4);
    EXPECT_EQ(sheet.ui().entryPapers.nCount, 4);
    d.Click(IDCANCEL);
  }
  EXPECT_EQ(std::memcmp(&sheet.ui().entryPapers, &before, sizeof before), 0);
  EXPECT_EQ(std::memcmp(&doc, docBefore.get(), sizeof doc), 0);
  {
    PaperDialog d(sheet.context(), EntryNameSelectDlgProc);
    // Cancel has put the old list back, so the refresh has to be done once more before OK can keep
    // it.
    d.Click(3146);
    d.Click(IDOK);
  }
  // The weight of the input tray's paper changed on the device: OK dropped that choice.
  EXPECT_EQ(doc.TrayEntryNameSetInfo_InTaryEntryName.nEntryNameIndex, 0);
  EXPECT_EQ(doc.TrayEntryNameSetInfo_FCTaryEntryName.nEntryNameIndex, 3);
  EXPECT_EQ(sheet.ui().entryPapers.nCount, 4);
  // The new paper's availability bit is set along with the list, otherwise the combos would leave
  // it out.
  EXPECT_EQ(TestEntryPaperAvailable(&doc, 4), 1);
}

TEST_F(PaperLists, TheProfileDialogStoresARefreshOnlyOnOk) {
  Model model(2);
  Sheet sheet(printer);
  const std::string one = "address 192.0.2.17\nprofile 7|Heavy|Coated1|W106_176|gsm|White|NoHole|A4|210000|297000\n";
  DeviceStandIn::Answer(one);
  ASSERT_EQ(RefreshPaperProfilesFromDevice(nullptr, sheet.context(), FALSE), 1);
  // The sheet and the registry both begin with the one profile. The device is given a second one
  // afterwards, which makes the two states easy to tell apart by their count.
  ASSERT_EQ(SavePaperProfileList(sheet.context()), 1);
  DeviceStandIn::Answer(one + "profile 8|Custom|Plain|W64_74|gsm|White|NoHole|CustomSize|100000|148000\n");
  struct Case {
    int button;
    int cached;
  } cases[] = {{IDCANCEL, 1}, {IDOK, 2}};
  // The order of the cases matters: the check for one item at the start of the second round holds
  // because Cancel has brought the sheet back to one profile.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    {
      PaperDialog d(sheet.context(), UpdatePaperProfileDlgProc);
      ASSERT_NE(d.dialog, nullptr);
      // The template is shared with the dialog that selects entry papers; this dialog procedure
      // hides the control 1016 of it.
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(d.dialog, 1016)));
      EXPECT_EQ(d.Items(), 1);
      d.Click(3146);
      ASSERT_EQ(d.Items(), 2);
      EXPECT_EQ(d.Cell(1, 1), u"Custom");
      EXPECT_EQ(d.Cell(1, 4), u"Name of Plain");
      d.Click(c.button);
    }
    EXPECT_EQ(sheet.ui().paperProfiles.nCount, c.cached);
    auto cache = std::make_unique<PaperProfileTable>();
    // The cache is read into a table of its own. The sheet's count alone would not show whether
    // Cancel had left the registry untouched.
    EXPECT_EQ(LoadPaperProfileListFor(printer, cache.get()), 1);
    EXPECT_EQ(cache->nCount, c.cached);
  }
}

// Writes text number n straight into the driver's message table, where the texts stand at a fixed
// distance from each other. A longer text is cut to stay out of the next one.
void SetMessage(int n, const std::u16string& text) {
  // The tables may not exist yet when a test runs alone, so they are allocated on the first use.
  if (!GetMessageStrTable()) AllocateMessageTables();
  auto* base = static_cast<LPWSTR>(GlobalLock(GetMessageStrTable()));
  ASSERT_NE(base, nullptr);
  lstrcpynW(base + n * MESSAGE_TABLE_STRIDE, text.c_str(), MESSAGE_TABLE_STRIDE);
  GlobalUnlock(GetMessageStrTable());
}

// Builds a row without margins, its printable area being the full sheet in 0.001 mm. A name longer
// than 67 characters would be cut by the copy.
CustomPaperEntry Paper(const char16_t* name, LONG width, LONG length, WORD id) {
  CustomPaperEntry e{};
  lstrcpynW(e.name, name, 68);
  e.width = e.areaRight = width;
  e.length = e.areaBottom = length;
  e.paperId = id;
  return e;
}

TEST_F(PaperLists, CustomSizeProfilesBecomeDevicePapers) {
  Model model(2);
  // The margins are in 0.1 mm and the papers in 0.001 mm, a factor of 100: the left margin of 40
  // turns into 4000 below.
  model.record.UserPaperMarginLeft = 40;
  model.record.UserPaperMarginTop = 30;
  model.record.UserPaperMarginRight = 20;
  model.record.UserPaperMarginBottom = 10;
  Sheet sheet(printer);
  // The list is worked on in the sheet's state, the same bytes the dialog reads and changes. User
  // papers come first, device papers directly behind them.
  auto* list = reinterpret_cast<CustomPaperData*>(sheet.ui().customPaperData);
  list->userCount = 1;
  list->deviceCount = 2;
  list->entries[0] = Paper(u"Office", 100000, 100000, 512);
  list->entries[1] = Paper(u"[9] Old", 120000, 180000, 521);
  // The device papers hold 521 and 523, which leaves 522 as the lowest free id for the paper to be
  // added.
  list->entries[2] = Paper(u"[2] Registered", 150000, 200000, 523);
  DeviceStandIn::Answer(
      "address 192.0.2.17\n"
      "profile 9|Old|Plain|W64_74|gsm|White|NoHole|CustomSize|125000|185000\n"
      "profile 4|A4 Plain|Plain|W64_74|gsm|White|NoHole|A4|210000|297000\n"
      "profile 2|Registered|Plain|W64_74|gsm|White|NoHole|CustomSize|150000|200000\n"
      "profile 5|A very long profile name beyond the limit|Plain|W64_74|gsm|White|NoHole|CustomSize|90000|140000\n");
  ASSERT_EQ(RefreshPaperProfilesFromDevice(nullptr, sheet.context(), FALSE), 1);
  // The dialog takes its texts from the message table. Text 449 needs its placeholder so that the
  // box names the paper and the script can recognise it by [9] Old.
  SetMessage(8, u"Paper");
  SetMessage(449, u"%s is registered already. Replace it?");

  struct Case {
    int answer;  // to "the name is listed already"
    LONG oldWidth;
  } cases[] = {{IDNO, 120000}, {IDYES, 125000}};
  // The dialog changes the list in place, so each round starts again from this copy.
  const CustomPaperData before = *list;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    *list = before;
    qxvui::Script script;
    // The profile Old is listed already but with 120 x 180 mm against the device's 125 x 185 mm,
    // so the dialog asks. With No the width stays 120000, with Yes it becomes 125000.
    script.AnswerMessageBox(c.answer, u"[9] Old");
    qxvui::ScopedScript running(script);
    PaperDialog d(sheet.context(), DeviceCustomPaperDlgProc);
    ASSERT_NE(d.dialog, nullptr);
    // Only custom sizes are offered; one already registered with its size starts unselected.
    ASSERT_EQ(d.Items(), 3);
    // The second of the four profiles has the size A4 and is left out, so the items 0, 1 and 2 are
    // the profiles 9, 2 and 5.
    EXPECT_EQ(d.Cell(0, 1), u"Old");
    EXPECT_EQ(SendMessageW(d.List(), LVM_GETITEMSTATE, 0, LVIS_SELECTED), LVIS_SELECTED);
    EXPECT_EQ(SendMessageW(d.List(), LVM_GETITEMSTATE, 1, LVIS_SELECTED), 0);
    EXPECT_EQ(SendMessageW(d.List(), LVM_GETITEMSTATE, 2, LVIS_SELECTED), LVIS_SELECTED);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d.dialog, IDOK)));
    d.Click(IDOK);
    // Proves that the question was really put; without this check the IDNO round would also pass
    // if the dialog silently kept the old size.
    EXPECT_TRUE(script.Finished());

    // The user paper stays first; device papers follow by their bracketed numbers; the new one
    // takes the lowest free id, the model's margins and a name cut to 31 characters.
    ASSERT_EQ(list->userCount, 1);
    ASSERT_EQ(list->deviceCount, 3);
    EXPECT_EQ(std::u16string(list->entries[0].name), u"Office");
    EXPECT_EQ(std::u16string(list->entries[1].name), u"[2] Registered");
    // The limit of 31 characters covers the whole stored name: 4 for the bracketed number and its
    // space, and 27 of the profile's own name.
    EXPECT_EQ(std::u16string(list->entries[2].name), u"[5] A very long profile name be");
    EXPECT_EQ(std::u16string(list->entries[3].name), u"[9] Old");
    EXPECT_EQ(list->entries[3].width, c.oldWidth);
    const CustomPaperEntry& added = list->entries[2];
    EXPECT_EQ(added.paperId, 522);
    EXPECT_EQ(added.width, 90000);
    EXPECT_EQ(added.areaLeft, 4000);
    EXPECT_EQ(added.areaTop, 3000);
    // Right and bottom are positions measured from the left and top edges, not margins: 90000 - 20
    // x 100 = 88000 and 140000 - 10 x 100 = 139000.
    EXPECT_EQ(added.areaRight, 88000);
    EXPECT_EQ(added.areaBottom, 139000);
  }
  // OK stored the refreshed profiles.
  auto cache = std::make_unique<PaperProfileTable>();
  EXPECT_EQ(LoadPaperProfileListFor(printer, cache.get()), 1);
  EXPECT_EQ(cache->nCount, 4);
}

// New device papers take the lowest free id of 521..1021 until the list holds its 500 device
// papers; the papers after that get none and the list keeps what it had. No paper ever gets an
// id the list would count as a user paper.
TEST_F(PaperLists, DevicePapersFillTheirIdsAndThenGetNone) {
  Model model(2);
  Sheet sheet(printer);
  auto* list = reinterpret_cast<CustomPaperData*>(sheet.ui().customPaperData);
  DeviceStandIn::Answer(
      "address 192.0.2.17\n"
      "profile 2001|New A|Plain|W64_74|gsm|White|NoHole|CustomSize|100000|150000\n"
      "profile 2002|New B|Plain|W64_74|gsm|White|NoHole|CustomSize|110000|160000\n"
      "profile 2003|New C|Plain|W64_74|gsm|White|NoHole|CustomSize|120000|170000\n");
  // The three profiles stay in the sheet for the four rounds; what changes from round to round is
  // the list they are added to.
  ASSERT_EQ(RefreshPaperProfilesFromDevice(nullptr, sheet.context(), FALSE), 1);

  struct Case {
    const char* what;
    WORD first, last, hole;          // the ids the list's device papers hold (all but the hole)
    std::vector<WORD> given;         // the ids "[2001] New A", "[2002] New B"... get, in order
  } cases[] = {
      {"498 taken: two fit", 521, 1018, 0, {1019, 1020}},
      {"499 taken, one hole", 521, 1020, 600, {600}},
      {"500 taken: the list is full", 521, 1020, 0, {}},
      {"the lowest ids free", 523, 1021, 0, {521}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(list, 0, sizeof *list);
    list->userCount = 1;
    list->entries[0] = Paper(u"Office", 100000, 100000, 512);
    int devices = 0;
    // The range 521 to 1021 has 501 ids but the list takes 500 device papers, so places can run
    // out before ids do. In the last case 523 to 1021 fill 499 places: 521 and 522 are both free,
    // yet there is room for one paper.
    for (WORD id = c.first; id <= c.last; ++id) {
      if (id == c.hole) continue;
      const std::u16string name = u"[" + Utf8ToUtf16(std::to_string(id)) + u"] Device";
      // Entry 0 is the user paper, so the device papers are written from entry 1 on without gaps,
      // even where an id is left out.
      list->entries[1 + devices++] = Paper(name.c_str(), 100000 + id, 150000, id);
    }
    list->deviceCount = static_cast<SHORT>(devices);
    const CustomPaperData before = *list;
    {
      // The script has no answer prepared, because new names raise no question. A message box that
      // did appear would be listed among its problems.
      qxvui::Script script;
      qxvui::ScopedScript running(script);
      PaperDialog d(sheet.context(), DeviceCustomPaperDlgProc);
      ASSERT_NE(d.dialog, nullptr);
      ASSERT_EQ(d.Items(), 3);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(SendMessageW(d.List(), LVM_GETITEMSTATE, i, LVIS_SELECTED), LVIS_SELECTED);
      d.Click(IDOK);
      // The text behind the check is evaluated just when the check fails, so the first problem is
      // not read from an empty list.
      EXPECT_TRUE(script.Problems().empty()) << script.Problems()[0];
    }
    ASSERT_EQ(list->userCount, 1);
    // The count may grow by the papers that got an id and no more. In the full case it stays at
    // 500, and the three selected profiles are passed over.
    ASSERT_EQ(list->deviceCount, devices + static_cast<int>(c.given.size()));
    ASSERT_LE(list->deviceCount, 500);
    // What was there stays, in its order; the new papers follow by their numbers.
    for (int i = 0; i < 1 + devices; ++i) {
      EXPECT_EQ(std::u16string(list->entries[i].name), std::u16string(before.entries[i].name)) << i;
      EXPECT_EQ(list->entries[i].paperId, before.entries[i].paperId) << i;
    }
    const char16_t* names[] = {u"[2001] New A", u"[2002] New B", u"[2003] New C"};
    for (size_t k = 0; k < c.given.size(); ++k) {
      // The added papers stand behind the user paper and the old device papers. They sort last
      // because their numbers from 2001 on are greater than the numbers in the old names.
      const CustomPaperEntry& e = list->entries[1 + devices + k];
      EXPECT_EQ(std::u16string(e.name), std::u16string(names[k]));
      EXPECT_EQ(e.paperId, c.given[k]) << "new paper " << k;
    }
    for (int i = 1; i < 1 + list->deviceCount; ++i) {
      // An id outside 521 to 1021 would make IsUserCustomPaper count the row as a user paper, and
      // the two parts of the list would no longer agree with their counts.
      EXPECT_GE(list->entries[i].paperId, 521) << i;
      EXPECT_LE(list->entries[i].paperId, 1021) << i;
    }
    // Nothing beyond the device papers was written.
    for (int i = 1 + list->deviceCount; i < CUSTOM_PAPER_ENTRIES; ++i) EXPECT_EQ(list->entries[i].paperId, 0) << i;
  }
}

// The first page of a document sheet: an empty cache asks the device and keeps its answer; the
// sheet's document gets the ids of the papers it may choose.
TEST_F(PaperLists, TheFirstPageFillsAnEmptyCacheFromTheDevice) {
  Model model(1);
  Sheet sheet(printer);
  DeviceStandIn::Answer(kThreeEntries);
  // SetUp has deleted the cache, so this call finds nothing stored and has to ask the device.
  RefreshSheetEntryPaperNames(nullptr, sheet.context());
  EXPECT_EQ(sheet.ui().entryPapers.nCount, 3);
  EXPECT_EQ(sheet.ui().pageStart.nEntryPaperNames, 3);
  EXPECT_EQ(sheet.block->EntryPaperAvailability[0], 0xE0);
  EXPECT_EQ(Value(kEntryPaperNameListValue).size(), 94580u);

  // A cached list is used as it is: the device is not asked again.
  Sheet next(printer);
  // The device can no longer be reached, so the three papers that follow can come from the cache
  // alone.
  DeviceStandIn::Answer("address 192.0.2.17\nunreachable\n");
  RefreshSheetEntryPaperNames(nullptr, next.context());
  EXPECT_EQ(next.ui().entryPapers.nCount, 3);

  // Profiles: an unreachable device leaves an empty list, which is stored.
  Model profiles(2);
  Sheet third(printer);
  RefreshSheetPaperProfiles(nullptr, third.context());
  EXPECT_EQ(third.ui().paperProfiles.nCount, 0);
  // An empty list is stored at its full size, like a filled one; how many profiles it holds is
  // told by the separate count.
  EXPECT_EQ(Value(kPaperProfileListValue).size(), 100204u);
  DeviceStandIn::Answer("address 192.0.2.17\nprofile 7|Heavy|Coated1|W106_176|gsm|White|NoHole|A4|210000|297000\n");
  // The stored list is empty, and that does not count as an answer to keep: the device, now
  // reachable, is asked again and its profile is taken.
  Sheet fourth(printer);
  RefreshSheetPaperProfiles(nullptr, fourth.context());
  EXPECT_EQ(fourth.ui().paperProfiles.nCount, 1);
}

// Each row breaks one condition of a working network connection, and the result names the
// condition that failed. The rows differ in the device's answer, the library, the printer's name
// and the presence of the device options.
TEST_F(PaperLists, HowThePrinterIsReached) {
  auto dev = std::make_unique<DevOption>();
  std::memset(dev.get(), 0, sizeof *dev);
  // The template library is a real module without the device functions, which makes it different
  // from the case with no module at all.
  HMODULE withoutExport = LoadLibraryW(Utf8ToUtf16(std::string(std::getenv("QXV_BIN_DIR")) + "/QXVLIBWS.so").c_str());
  ASSERT_NE(withoutExport, nullptr);
  struct Case {
    const char* answers;
    HMODULE module;
    const char16_t* printer;
    bool withDev;
    int result;
    const char* address;
  } cases[] = {
      {"address 192.0.2.17\n", GetDDProcInst(), kPrinter, true, kConnectionFound, "192.0.2.17"},
      {"address 192.0.2.17\n", nullptr, kPrinter, true, kConnectionMissingArgument, ""},
      {"address 192.0.2.17\n", GetDDProcInst(), kPrinter, false, kConnectionMissingArgument, ""},
      {"address 192.0.2.17\n", withoutExport, kPrinter, true, kConnectionNoAddressExport, ""},
      {"address 192.0.2.17\n", GetDDProcInst(), u"No Such Printer", true, kConnectionCannotOpen, ""},
      {"", GetDDProcInst(), kPrinter, true, kConnectionNone, ""},
      {"address 2001:db8::1234:5678:9abc:def0:1234:5678:9abc:def0:1234:5678:9abc:def0:ffff\n", GetDDProcInst(),
       kPrinter, true, kConnectionNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.answers << " " << c.result);
    DeviceStandIn::Answer(c.answers);
    // A value that is neither of the two answers, so that the 0 checked below for a network
    // printer is known to have been written by the call.
    int usb = 7;
    CHAR address[64] = {};
    EXPECT_EQ(QueryPrinterConnection(FALSE, c.module, c.printer, c.withDev ? dev.get() : nullptr, &usb, address, 64),
              c.result);
    EXPECT_STREQ(address, c.address);
    if (c.result == kConnectionFound) {
      EXPECT_EQ(usb, 0);
    }
  }
  // The address is cut to the caller's room.
  DeviceStandIn::Answer("address 192.0.2.17\n");
  // Room for 8 characters holds 7 and the terminator. The call still reports success, so a caller
  // has to give enough room itself.
  CHAR small[8] = {};
  int usb = 0;
  EXPECT_EQ(QueryPrinterConnection(FALSE, GetDDProcInst(), kPrinter, dev.get(), &usb, small, 8), kConnectionFound);
  EXPECT_STREQ(small, "192.0.2");
  FreeLibrary(withoutExport);
}

// A printer on a USB port: the device has no address, so the queue's state decides whether the
// USB path may be used. The port belongs to a USB printer by the device tree's "PortName".
TEST_F(PaperLists, AUsbPrinterIsReachedOnlyThroughAnIdleBidirectionalQueue) {
  const std::u16string usbPrinter = u"Usb Paper Printer";
  InstallTestPrinter(usbPrinter, u"Paper List Driver", u"USB004");
  HKEY device = nullptr;
  // The port's name is kept in the subkey Device Parameters, while the class that marks the device
  // as a printer is kept one level above it. Both keys are needed before the port counts as a USB
  // printer's.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                            u"SYSTEM\\CurrentControlSet\\Enum\\USBPRINT\\QXV_Paper\\7&1A&0&USB004\\Device Parameters",
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &device, nullptr),
            ERROR_SUCCESS);
  const std::u16string port = u"USB004";
  // The size of a registry string is given in bytes and includes the terminator, with two bytes
  // for each UTF-16 character.
  RegSetValueExW(device, u"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(port.c_str()),
                 static_cast<DWORD>((port.size() + 1) * 2));
  RegCloseKey(device);
  HKEY parent = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Enum\\USBPRINT\\QXV_Paper\\7&1A&0&USB004", 0,
                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &parent, nullptr);
  // This is the device setup class of printers in Windows.
  const std::u16string printerClass = u"{4D36E979-E325-11CE-BFC1-08002BE10318}";
  RegSetValueExW(parent, u"ClassGUID", 0, REG_SZ, reinterpret_cast<const BYTE*>(printerClass.c_str()),
                 static_cast<DWORD>((printerClass.size() + 1) * 2));
  RegCloseKey(parent);

  HANDLE queue = OpenTestPrinter(usbPrinter);
  ASSERT_NE(queue, nullptr);
  // Puts the queue into a wanted state in two steps: the attributes through the spooler, and the
  // status straight into the registry.
  auto setState = [&](DWORD attributes, DWORD status) {
    DWORD needed = 0;
    // The first call gives the needed size. The structure and the strings it points to share the
    // buffer, so the changed structure can be handed back as it is.
    GetPrinterW(queue, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterW(queue, 2, buffer.data(), needed, &needed));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    info->Attributes = attributes;
    info->pDevMode = nullptr;
    ASSERT_TRUE(SetPrinterW(queue, 2, buffer.data(), 0));
    // SetPrinterW ignores the status in a level 2 structure, so the value is written to the
    // queue's key, where the spooler of the test system finds it.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            (u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + usbPrinter).c_str(), 0,
                            KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"Status", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&status), sizeof status);
    RegCloseKey(key);
  };
  auto dev = std::make_unique<DevOption>();
  std::memset(dev.get(), 0, sizeof *dev);
  // Without a network address the query goes on to the USB path, which is the part tested here.
  DeviceStandIn::Answer("");
  struct Case {
    const char* state;
    DWORD attributes, status;
    BOOL askUsb;
    int result, usb;
  } cases[] = {
      {"idle, bidirectional", PRINTER_ATTRIBUTE_ENABLE_BIDI, 0, TRUE, kConnectionFound, 1},
      {"not asked for USB", PRINTER_ATTRIBUTE_ENABLE_BIDI, 0, FALSE, kConnectionNone, 9},
      {"one-way", 0, 0, TRUE, kConnectionUsbNoBidi, 9},
      {"working offline", PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_WORK_OFFLINE, 0, TRUE,
       kConnectionUsbOffline, 9},
      {"offline", PRINTER_ATTRIBUTE_ENABLE_BIDI, PRINTER_STATUS_OFFLINE, TRUE, kConnectionUsbOffline, 9},
      {"paused", PRINTER_ATTRIBUTE_ENABLE_BIDI, PRINTER_STATUS_PAUSED, TRUE, kConnectionUsbPaused, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    setState(c.attributes, c.status);
    // Both outputs start with values that the call would not produce. The usb flag must still be 9
    // after a refusal, and the old address must be gone once the USB path is found.
    int usb = 9;
    CHAR address[16] = "stale";
    EXPECT_EQ(QueryPrinterConnection(c.askUsb, GetDDProcInst(), usbPrinter.c_str(), dev.get(), &usb, address, 16),
              c.result);
    EXPECT_EQ(usb, c.usb);
    if (c.result == kConnectionFound) {
      EXPECT_STREQ(address, "");
    }
  }
  // A job waiting in the queue keeps the path closed.
  setState(PRINTER_ATTRIBUTE_ENABLE_BIDI, 0);
  DOC_INFO_1W doc{};
  std::u16string docName = u"waiting";
  doc.pDocName = docName.data();
  // The document is started and not ended, which keeps a job in the queue while the connection is
  // queried. The queue is otherwise idle and bidirectional, so the job is the one reason for the
  // refusal.
  ASSERT_NE(StartDocPrinterW(queue, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  int usb = 9;
  CHAR address[16] = {};
  EXPECT_EQ(QueryPrinterConnection(TRUE, GetDDProcInst(), usbPrinter.c_str(), dev.get(), &usb, address, 16),
            kConnectionUsbJobsQueued);
  EndDocPrinter(queue);
  ClosePrinter(queue);
  // A printer on a port no USB printer names is not reached that way.
  EXPECT_EQ(QueryPrinterConnection(TRUE, GetDDProcInst(), kPrinter, dev.get(), &usb, address, 16), kConnectionNone);
}

// The device's options and tray media asked over the network path of the stand-in: what reaches
// the printer settings, and what each failure leaves of them.
TEST_F(PaperLists, DeviceInformationReachesThePrinterSettingsOnlyOnSuccess) {
  Model model(1);
  List<OptionRowS144> finisher{{"None", 0}, {"Staple", 1}, {"Booklet", 2}};
  // One row for the option Finisher and one that stays empty apart from its size, which closes the
  // table.
  DeviceOptionRow table[2] = {};
  for (DeviceOptionRow& r : table) r.rowSize = sizeof r;
  lstrcpynA(table[0].key, "Finisher", 32);
  table[0].values = finisher.data();
  // Each list has one option with a code of its own, so a value that lands in the wrong field of
  // the tray record is noticed.
  List<OptionRowS144> sizes{{"A4", 9}}, orients{{"LEF", 2}}, types{{"Coated1", 300}}, weights{{"W106_176", 259}},
      colours{{"Yellow", 260}}, holes{{"PrePunched", 1}};
  // The lists stand in the order in which the device names a tray's media: size, direction, type,
  // weight, colour, punching.
  MediaTypeLists lists{{sizes.data(), orients.data(), types.data(), weights.data(), colours.data(), holes.data()}};
  const char kAnswers[] =
      "option Finisher|booklet\n"
      "media InTray2|A4|LEF|Coated1|W106_176|Yellow|PrePunched\n";
  struct Case {
    const char* what;
    std::string answers;
    const char* address;
    int result;
  } cases[] = {
      {"answered", kAnswers, "192.0.2.17", kDeviceInfoDone},
      {"no address", kAnswers, "", kDeviceInfoUnreachable},
      {"unreachable", std::string(kAnswers) + "unreachable\n", "192.0.2.17", kDeviceInfoUnreachable},
      {"no bidirectional library", std::string(kAnswers) + "no-bidi\n", "192.0.2.17", kDeviceInfoNoBidiLibrary},
      {"the device refused", std::string(kAnswers) + "information 0\n", "192.0.2.17", kDeviceInfoNotSupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceStandIn::Answer(c.answers);
    auto dev = std::make_unique<DevOption>();
    std::memset(dev.get(), 0, sizeof *dev);
    BOOL optionsChanged = 7, traysChanged = 7;
    EXPECT_EQ(CollectDeviceInformation(kDeviceInfoGroups, 0, FALSE, c.address, GetDDProcInst(), kPrinter, TRUE, TRUE,
                                       &model.record, table, &lists, dev.get(), &optionsChanged, &traysChanged, FALSE),
              c.result);
    // The failing rows carry the same good answers as the first one, so there is something that
    // could have been written. The settings must still be equal to a zeroed block, byte for byte.
    if (c.result != kDeviceInfoDone) {
      // Nothing of a failed run reaches the caller.
      auto untouched = std::make_unique<DevOption>();
      std::memset(untouched.get(), 0, sizeof *untouched);
      EXPECT_EQ(std::memcmp(dev.get(), untouched.get(), sizeof *dev), 0);
      continue;
    }
    EXPECT_TRUE(optionsChanged);
    EXPECT_TRUE(traysChanged);
    // The device answers booklet in small letters; it is found as Booklet in the option's list,
    // which has the code 2.
    EXPECT_EQ(dev->nDeviceOptionValue[0], 2);
    // The trays but the automatic one, in list order, keyed in the tray records.
    EXPECT_STREQ(dev->Tray[0].szTrayKey, "InTray1");
    // The model's list begins with the automatic tray. As that one is skipped, record 0 belongs to
    // InTray1 with the code 257.
    EXPECT_EQ(dev->Tray[0].nTrayValue, 257);
    EXPECT_STREQ(dev->Tray[1].szTrayKey, "InTray2");
    EXPECT_STREQ(dev->Tray[2].szTrayKey, "InTrayManual");
    // The device reported media for InTray2 alone, so this tray has its key and code but keeps a
    // type of 0.
    EXPECT_EQ(dev->Tray[0].PaperType, 0);
    const TrayRecord& t = dev->Tray[1];
    EXPECT_EQ(t.PaperSize, 9);
    EXPECT_EQ(t.PaperDir, 2);
    EXPECT_EQ(t.PaperType, 300);
    EXPECT_EQ(t.PaperWeight, 259);
    EXPECT_EQ(t.PaperColor, 260);
    EXPECT_EQ(t.PaperPrePunched, 1);
  }
  // A device library without the services, and a printer that is not there.
  HMODULE withoutServices = LoadLibraryW(Utf8ToUtf16(std::string(std::getenv("QXV_BIN_DIR")) + "/QXVLIBWS.so").c_str());
  auto dev = std::make_unique<DevOption>();
  std::memset(dev.get(), 0, sizeof *dev);
  EXPECT_EQ(CollectDeviceInformation(kDeviceInfoGroups, 0, FALSE, "192.0.2.17", withoutServices, kPrinter, TRUE, TRUE,
                                     &model.record, table, &lists, dev.get(), nullptr, nullptr, FALSE),
            kDeviceInfoMissingExport);
  FreeLibrary(withoutServices);
  EXPECT_EQ(CollectDeviceInformation(kDeviceInfoGroups, 0, FALSE, "192.0.2.17", GetDDProcInst(), u"No Such Printer", TRUE,
                                     TRUE, &model.record, table, &lists, dev.get(), nullptr, nullptr, FALSE),
            kDeviceInfoCannotOpen);
  // The option table is missing although options are asked for, which is refused as a missing
  // argument.
  EXPECT_EQ(CollectDeviceInformation(kDeviceInfoGroups, 0, FALSE, "192.0.2.17", GetDDProcInst(), kPrinter, TRUE, TRUE,
                                     &model.record, nullptr, &lists, dev.get(), nullptr, nullptr, FALSE),
            kDeviceInfoMissingArgument);
  // Over USB the stand-in has no status block for the printer.
  EXPECT_EQ(CollectDeviceInformation(kDeviceInfoGroups, 0, TRUE, "", GetDDProcInst(), kPrinter, TRUE, TRUE,
                                     &model.record, table, &lists, dev.get(), nullptr, nullptr, FALSE),
            kDeviceInfoUnreachable);
}

// The offset dialog run as the Basic page runs it, over a document whose collation chooses
// the active group; the script works it as a user would.
INT_PTR RunTemplate(PageContext* context, int templateId, DLGPROC proc) {
  // The library with the templates is loaded once and kept, and the record in use is passed along
  // again when the templates are set.
  static HMODULE templates = [] {
    const char* bin = std::getenv("QXV_BIN_DIR");
    return LoadLibraryW(Utf8ToUtf16(std::string(bin ? bin : ".") + "/QXVLIBWS.so").c_str());
  }();
  UseDialogModel(DialogRecord(), nullptr, templates);
  // The call is modal and returns when the dialog has ended. A script therefore has to be running
  // before it is made, for nothing else would close the dialog.
  return DialogBoxParamW(templates, MAKEINTRESOURCEW(templateId), nullptr, proc, reinterpret_cast<LPARAM>(context));
}
INT_PTR RunOffsetDialog(PageContext* context) { return RunTemplate(context, 217, OffsetSettingDlgProc); }

std::u16string TextOf(HWND dialog, int id) {
  WCHAR t[64] = {};
  GetDlgItemTextW(dialog, id, t, 64);
  return t;
}

// The per-page custom size dialog over the element the per-page settings dialog publishes: it
// edits that buffer alone, with the per-page unit byte (2 for inches), and Cancel gives it back.
TEST_F(PaperLists, ThePerPageCustomSizeEditsThePublishedElement) {
  Model model(1);
  model.record.UserPaper_Width = {1000, 3300};
  model.record.UserPaper_Length = {1480, 4318};
  model.record.UserPaperMinWidth = model.record.UserPaperMinLength = 0;
  model.record.UserPaperMaxWidth = model.record.UserPaperMaxLength = 99999;
  Sheet sheet(printer);
  // The element stores both units side by side, millimetres in tenths and inches in hundredths:
  // 2100 is 210 mm and 827 is 8.27 inches.
  auto element = std::make_unique<PerPageEntry>();
  std::memset(element.get(), 0, sizeof *element);
  element->nTabOutPaperSize = 256;
  element->nTabUserPaperWidthMM = 2100;
  element->nTabUserPaperHeightMM = 2970;
  element->nTabUserPaperWidthInch = 827;
  element->nTabUserPaperHeightInch = 1169;
  const PerPageEntry before = *element;
  // The dialog finds the element through this global pointer and not through the sheet, so the
  // pointer has to be set before the dialog runs.
  SetPerPageEditBuffer(element.get());
  struct Case {
    const char* what;
    std::function<void(qxvui::DialogSteps&)> steps;
    INT_PTR result;
    int unit;
    LONG width, length, widthInch, lengthInch;
  } cases[] = {
      {"typed in millimetres",
       [](qxvui::DialogSteps& d) { d.Type(3314, u"150").Type(3318, u"250").Ok(); }, IDOK, 0, 1500, 2500, 591, 984},
      {"a switch to inches alone", [](qxvui::DialogSteps& d) { d.Click(3323).Ok(); }, IDOK, 2, 2100, 2970, 827, 1169},
      {"cancelled", [](qxvui::DialogSteps& d) { d.Type(3314, u"150").Click(3323).Cancel(); }, IDCANCEL, 0, 2100, 2970,
       827, 1169},
  };
  // Typed millimetres also renew the inch fields: 150 mm are 5.906 inches, stored as 591, and 250
  // mm are 9.843 inches, stored as 984. Switching the unit changes the unit byte and leaves the
  // four sizes as they were.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    *element = before;
    qxvui::Script script;
    c.steps(script.WhenDialog(IDD_PPS_USER_PAPER));
    qxvui::ScopedScript running(script);
    EXPECT_EQ(RunTemplate(sheet.context(), IDD_PPS_USER_PAPER, PPSUserPaperDlgProc), c.result);
    EXPECT_EQ(element->byTabUserPaperSizeUnit, c.unit);
    EXPECT_EQ(element->nTabUserPaperWidthMM, c.width);
    EXPECT_EQ(element->nTabUserPaperHeightMM, c.length);
    EXPECT_EQ(element->nTabUserPaperWidthInch, c.widthInch);
    EXPECT_EQ(element->nTabUserPaperHeightInch, c.lengthInch);
    EXPECT_EQ(element->nTabOutPaperSize, 256);
    // The cancelled steps changed both a size and the unit, so the comparison shows that the
    // element went back as a whole.
    if (c.result == IDCANCEL) {
      EXPECT_EQ(std::memcmp(element.get(), &before, sizeof before), 0);
    }
  }
  // The pointer is withdrawn before the element is freed at the end of the test, or a later dialog
  // could write to freed memory.
  SetPerPageEditBuffer(nullptr);
  // The document's own custom size is not the one edited.
  EXPECT_EQ(sheet.block->sizInUserDefPaperMM_cx, 0);
  EXPECT_EQ(sheet.block->sizOutUserDefPaperMM_cx, 0);
}

// The document starts with 3 copies and with figures of 1, so a value that a test changes stands
// out. Collation and bOffset_SortOn together decide which edit is in use, and the tests vary these
// two.
class OffsetSetting : public testing::Test {
 protected:
  void SetUp() override {
    DocDMode& doc = *sheet.block;
    doc.nCopies = 3;
    doc.bCollate = 1;
    doc.bOffset_SortOn = 1;
    doc.Offset_SortOnCopies = 1;
    doc.Offset_SortOnSheets = 1;
    doc.Offset_SortOffSheets = 1;
    doc.bOffset_SortOffCopiesRelay = 0;
    SetMessage(1, u"Printer settings");
    SetMessage(2, u"The value is out of range.");
    // The script recognises a box by the limits in its text, so the messages 51 and 52 need both
    // placeholders.
    SetMessage(51, u"Enter a number of copies from %d to %d.");
    SetMessage(52, u"Enter a number of sheets from %d to %d.");
  }
  // The model is declared before the sheet and so outlives it. The sheet gets no printer handle,
  // which this dialog does not need.
  Model model{1};
  Sheet sheet{nullptr};
};

TEST_F(OffsetSetting, TypedFiguresAreCutAtTheFirstOtherCharacter) {
  qxvui::Script script;
  std::u16string shown;
  int storedWhileOpen = 0;
  // Pasted text: the edit takes it whole, the dialog cuts it.
  script.WhenDialog(217).Do([](HWND d) { SetDlgItemTextW(d, 3234, u"12a5"); }).Do([&](HWND d) {
    shown = TextOf(d, 3234);
    // The figure is in the document while the dialog is still open. Changes are stored as they are
    // made, which is why Cancel has to put the document back.
    storedWhileOpen = sheet.block->Offset_SortOnCopies;
  }).Ok();
  qxvui::ScopedScript running(script);
  EXPECT_EQ(RunOffsetDialog(sheet.context()), IDOK);
  EXPECT_EQ(shown, u"12");
  EXPECT_EQ(storedWhileOpen, 12);
  EXPECT_EQ(sheet.block->Offset_SortOnCopies, 12);
}

// With collation on, the choice 1 uses the edit 3234 and the choice 2 the edit 3237; with
// collation off it is 3240 whatever the choice. An empty edit that is not in use must not keep the
// dialog open.
TEST_F(OffsetSetting, OkChecksOnlyTheActiveEdit) {
  struct Case {
    uint8_t collate, sortOn;
    int emptied;
    const char16_t* limits;  // named by the message, or null when OK closes at once
  } cases[] = {
      {1, 1, 3234, u"from 1 to 9999"},
      {1, 1, 3237, nullptr},
      {1, 2, 3237, u"from 1 to 65535"},
      {0, 1, 3240, u"from 1 to 65535"},
      {0, 2, 3234, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.collate) << " " << int(c.sortOn) << " " << c.emptied);
    sheet.block->bCollate = c.collate;
    sheet.block->bOffset_SortOn = c.sortOn;
    qxvui::Script script;
    // The expected box is told to the script by its limits, 1 to 9999 for copies and 1 to 65535
    // for sheets. A box for the wrong edit would not match.
    if (c.limits) script.AnswerMessageBox(IDOK, c.limits);
    // A dialog that stays open after the first OK is closed by Cancel.
    const int emptied = c.emptied;
    auto& steps = script.WhenDialog(217).Do([emptied](HWND d) { SetDlgItemTextW(d, emptied, u""); }).Ok();
    if (c.limits) steps.Cancel();
    qxvui::ScopedScript running(script);
    EXPECT_EQ(RunOffsetDialog(sheet.context()), c.limits ? IDCANCEL : IDOK);
    // The dialog's result alone could not show that the message appeared, so the script is asked
    // whether its steps and answers were used up.
    EXPECT_TRUE(script.Finished());
  }
}

TEST_F(OffsetSetting, TheRelayTakesTheCopiesAndTheGroupsFollowCollation) {
  sheet.block->bCollate = 0;
  sheet.block->bOffset_SortOn = 2;
  qxvui::Script script;
  std::vector<std::string> seen;
  // Makes a step that records the state of the dialog when it runs. The label is captured by value
  // because the parameter is gone by then, whereas the list of lines lives in the test and is
  // captured by reference.
  auto look = [&](const char* when) {
    return [&, when](HWND d) {
      std::string line = when;
      // A plus stands for an enabled control and a minus for a disabled one, so one line shows the
      // state of the whole dialog.
      for (int id : {3233, 3234, 3236, 3237, 3239, 3240, 3242})
        line += " " + std::to_string(id) + (IsWindowEnabled(GetDlgItem(d, id)) ? "+" : "-");
      line += " sheets=" + Utf16ToUtf8(TextOf(d, 3240));
      seen.push_back(line);
    };
  };
  script.WhenDialog(217).Do(look("open")).Check(3242, BST_CHECKED).Do(look("relay")).Check(3242, BST_UNCHECKED)
      .Do(look("no relay")).Cancel();
  qxvui::ScopedScript running(script);
  EXPECT_EQ(RunOffsetDialog(sheet.context()), IDCANCEL);
  ASSERT_EQ(seen.size(), 3u);
  // With collation off the whole collation group is disabled, whatever the choice there.
  EXPECT_EQ(seen[0], "open 3233- 3234- 3236- 3237- 3239- 3240+ 3242+ sheets=1");
  // The relay takes the number of sheets from the document's 3 copies and closes the edit to the
  // user.
  EXPECT_EQ(seen[1], "relay 3233- 3234- 3236- 3237- 3239- 3240- 3242+ sheets=3");
  // Switching the relay off opens the edit again but leaves the 3 in it; the earlier 1 comes back
  // just through Cancel.
  EXPECT_EQ(seen[2], "no relay 3233- 3234- 3236- 3237- 3239- 3240+ 3242+ sheets=3");
  // Cancel puts the document back as it was when the dialog opened.
  EXPECT_EQ(sheet.block->bOffset_SortOffCopiesRelay, 0);
  EXPECT_EQ(sheet.block->Offset_SortOffSheets, 1);
}

// The offset dialog of a printer of the shipped model, opened through its launcher as the Basic
// page opens it: what it stores is read back from the document, and its picture is written.
TEST(OffsetSettingShipped, TheDialogStoresWhatTheUserSets) {
  RunTool("qxvadmin", "remove-printer 'Offset Demo'");  // left by an earlier run of the suite
  InstallUiPrinter("Offset Demo");
  struct Case {
    const char* steps;
    std::vector<std::string> says;
  } cases[] = {
      // The model's documents print uncollated: the sheets edit is the one in use.
      {"  type 3240 25\n  ok\n", {"dialog 217 \"Offset\"\n", "result IDOK\n", "Offset_SortOffSheets: 1 -> 25\n"}},
      {"  check 3242 1\n  ok\n", {"result IDOK\n", "bOffset_SortOffCopiesRelay: 0 -> 1\n"}},
      // The collation group stays closed to the user.
      {"  click 3236\n  cancel\n", {"click on a disabled control 3236", "result IDCANCEL\n"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    // The directory is named before the counter moves on in the next statement, so picture and
    // script of a case have the same number.
    const std::string dir = QxvRootDir() + "/offset-png-" + std::to_string(n);
    const std::string script = WriteRootFile("offset-" + std::to_string(n++) + ".txt", std::string("dialog 217\n") + c.steps);
    ToolRun r = RunTool("qxvui", "dialog --printer 'Offset Demo' --id 217 --script '" + script + "' --png '" + dir + "'");
    EXPECT_EQ(r.code, 0) << r.out;
    for (const std::string& line : c.says) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // file_size throws when the file does not exist, so a picture that was not written fails the
    // test just as an almost empty one does.
    EXPECT_GT(fs::file_size(dir + "/dialog-217.png"), 1000u);
  }
}

TEST(EntryPaperAvailability, BitsByIdMostSignificantFirst) {
  auto doc = std::make_unique<DocDMode>();
  std::memset(doc.get(), 0, sizeof *doc);
  // Id n is bit (n - 1) % 8, counted from the highest, of byte (n - 1) / 8. Id 9 gives byte 1 and
  // 0x80, id 256 gives byte 31 and 0x01. Ids outside 1 to 256 have no bit and are refused.
  struct Case {
    int id;
    BOOL set;
    int byte;
    BYTE bits;
  } cases[] = {{1, TRUE, 0, 0x80}, {8, TRUE, 0, 0x01}, {9, TRUE, 1, 0x80}, {256, TRUE, 31, 0x01},
               {0, FALSE, 0, 0}, {257, FALSE, 0, 0}, {-1, FALSE, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The 32 bytes are cleared for each case, so the byte compared below holds the bit of this id
    // and no other.
    std::memset(doc->EntryPaperAvailability, 0, 32);
    EXPECT_EQ(SetEntryPaperAvailable(doc.get(), c.id), c.set);
    if (c.set) {
      EXPECT_EQ(doc->EntryPaperAvailability[c.byte], c.bits);
      EXPECT_EQ(TestEntryPaperAvailable(doc.get(), c.id), 1);
      EXPECT_TRUE(ClearEntryPaperAvailable(doc.get(), c.id));
      EXPECT_EQ(TestEntryPaperAvailable(doc.get(), c.id), 0);
    }
  }
  // The bits are clear here, yet id 0 answers 1: it stands for no paper, a choice that needs no
  // bit. An id beyond the table gives -1, which as a bare condition would count as true.
  EXPECT_EQ(TestEntryPaperAvailable(doc.get(), 0), 1);
  EXPECT_EQ(TestEntryPaperAvailable(doc.get(), 257), -1);
  // Ten papers fill the first byte and the two highest bits of the second: 0x80 + 0x40 = 0xC0.
  MarkEntryPapersAvailable(doc.get(), 10, TRUE);
  EXPECT_EQ(doc->EntryPaperAvailability[0], 0xFF);
  EXPECT_EQ(doc->EntryPaperAvailability[1], 0xC0);
}

TEST(PaperProfileFit, UserSizesRoundToTenthsOfAMillimetre) {
  Model model(2);
  auto doc = std::make_unique<DocDMode>();
  std::memset(doc.get(), 0, sizeof *doc);
  // The document keeps its size in 0.1 mm while a profile has 0.001 mm, so the two have to be
  // brought to one unit before they are compared.
  doc->sizOutUserDefPaperMM_cx = 2100;
  doc->sizOutUserDefPaperMM_cy = 2970;
  struct Case {
    int16_t out;
    int16_t paper;
    int32_t width;
    bool fits;
    bool conflicts;
  } cases[] = {
      {256, 256, 210000, true, false},  {256, 256, 210049, true, false}, {256, 256, 210050, false, true},
      {9, 9, 999999, true, false},      {9, 8, 210000, false, true},     {357, 8, 1, false, false},
      {358, 8, 1, false, false},        {2359, 8, 1, false, false},
  };
  for (const Case& c : cases) {
    // 210049 rounds to 2100 and fits, 210050 rounds to 2101 and conflicts. For a standard size the
    // codes alone decide, as the width 999999 shows. The last three rows neither fit nor conflict,
    // so one result is not simply the reverse of the other.
    SCOPED_TRACE(testing::Message() << c.out << " " << c.width);
    doc->nOutPaperSize = c.out;
    PPFValue p{};
    // The number must not be 0, because a profile with the number 0 counts as no selection and
    // would not conflict.
    p.nPPFIndex = 4;
    p.nPPFPaper = c.paper;
    p.szPPFPaperSize_cx = c.width;
    p.szPPFPaperSize_cy = 297000;
    EXPECT_EQ(PaperProfileFitsOutputPaper(doc.get(), &p), c.fits);
    EXPECT_EQ(PaperProfileConflictsWithOutputPaper(&model.record, doc.get(), &p), c.conflicts);
    // The marks follow the conflicts in the input tray's combo only.
    auto table = std::make_unique<PaperProfileTable>();
    std::memset(table.get(), 0, sizeof *table);
    table->rows[1].profile = p;
    // A mark is set on a row without a profile, to see whether the call clears old marks as well
    // as setting new ones.
    table->rows[2].dwMarks = kPaperProfileUnfit;
    MarkConflictingPaperProfiles(&model.record, doc.get(), table.get(), kPaperProfileComboInTray);
    EXPECT_EQ(table->rows[1].dwMarks, c.conflicts ? kPaperProfileUnfit : 0u);
    EXPECT_EQ(table->rows[2].dwMarks, 0u);  // an empty row never conflicts
    table->rows[2].dwMarks = kPaperProfileUnfit;
    MarkConflictingPaperProfiles(&model.record, doc.get(), table.get(), kPaperProfileComboFrontCover);
    EXPECT_EQ(table->rows[2].dwMarks, kPaperProfileUnfit);
  }
  // An empty selection never conflicts; nor does anything outside paper-profile mode.
  doc->nOutPaperSize = 9;
  PPFValue empty{};
  empty.nPPFPaper = 8;
  EXPECT_FALSE(PaperProfileConflictsWithOutputPaper(&model.record, doc.get(), &empty));
  // Type 1 is the mode of entry papers. The same mismatch of codes that is a conflict with type 2
  // is none here.
  model.record.EntryPaperType = 1;
  PPFValue other{};
  other.nPPFIndex = 3;
  other.nPPFPaper = 8;
  EXPECT_FALSE(PaperProfileConflictsWithOutputPaper(&model.record, doc.get(), &other));
}

// The format comes from the driver's data table, so it is tried with good, harmful and empty
// texts. Each case writes its format over the table's row and then asks for the finished line.
TEST(PaperProfileText, CustomSizesInTheUsersUnitThroughTheCheckedFormat) {
  const OptionDisplayTable* t = FindOptionDisplayTable("PaperProFile_UserPaper");
  ASSERT_NE(t, nullptr);
  struct Case {
    const char* locale;
    const char16_t* format;
    int32_t width, length;
    const char16_t* text;
  } cases[] = {
      {"en-GB", u"%s x %s mm", 210000, 297000, u"210 x 297 mm"},
      {"en-GB", u"%s x %s mm", 210049, 297051, u"210 x 297.1 mm"},
      {"en-GB", u"%s x %s mm", 182550, 257000, u"182.6 x 257 mm"},
      {"en-US", u"%s x %s in", 210000, 297000, u"8.268 x 11.693 in"},
      {"en-US", u"%s x %s in", 254000, 127000, u"10 x 5 in"},
      // A format that asks for more than two texts, or writes through a pointer, is not used
      // as a format: it shows as it stands, and nothing reads past the two sizes.
      {"en-GB", u"%s x %s %s mm", 210000, 297000, u"%s x %s %s mm"},
      {"en-GB", u"%n%s", 210000, 297000, u"%n%s"},
      // Without a format in the data file the two sizes show plainly.
      {"en-GB", u"", 210000, 297000, u"210 x 297"},
  };
  // Millimetres are rounded to one decimal and inches to three, and zeros at the end are dropped:
  // 297051 gives 297.1, 210049 gives 210, and 254000 / 25400 gives 10.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.locale << " " << Utf16ToUtf8(c.format));
    setenv("QXV_LOCALE", c.locale, 1);
    // Row 1 of the table holds the format for inches and row 0 the one for millimetres, so the row
    // has to agree with the locale set above.
    lstrcpynW(OptionRowName(OptionTableRow(*t, std::strcmp(c.locale, "en-US") == 0 ? 1 : 0)), c.format,
              OPTION_NAME_CHARS);
    WCHAR text[48];
    FormatPaperProfileSize(c.width, c.length, text, 48);
    EXPECT_EQ(std::u16string(text), c.text);
  }
  // The locale variable and the table belong to the whole process. Both are put back so that later
  // tests see the original formats.
  unsetenv("QXV_LOCALE");
  RestoreOptionTable("PaperProFile_UserPaper");
}

}  // namespace
