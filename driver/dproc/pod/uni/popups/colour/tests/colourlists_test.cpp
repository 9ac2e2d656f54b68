// The printer's colour resources: answers of the printer written by a Python struct writer
// (colour_status.py) converted into the sheet's record, counts beyond the blocks cut, the fixed
// first entries and copied lists, the check of the document's selections, and the registry
// cache as `qxvadmin export` shows it, read back whole and damaged in turn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "busywindow_ids.h"
#include "colorconfinfo.h"
#include "commctrl.h"
#include "colorresourcelists.h"
#include "ddprocbind.h"
#include "messagetables.h"
#include "modules.h"
#include "dialogmodel.h"
#include "featurerecord.h"
#include "qxvroot.h"
#include "qxvtestprinter.h"
#include "qxvtesttool.h"
#include "qxvui.h"
#include "sheetcorerecords.h"
#include "sheetdata.h"
#include "userregistry.h"
#include "winreg.h"
#include "winmem.h"
#include "wstr.h"

namespace {

constexpr char16_t kPrinter[] = u"Colour List Printer";

std::u16string Name(const WCHAR* text) { return std::u16string(text); }

// The counts are part of the name, so answers for different counts lie side by side, and a test
// can find a file again from the counts alone: 9, 60 and 60 give status-9-60-60.bin.
std::string AnswerFile(int configs, int others, int tones) {
  return QxvRootDir() + "/status-" + std::to_string(configs) + "-" + std::to_string(others) + "-" +
         std::to_string(tones) + ".bin";
}

// The answer the writer builds for those counts (left in AnswerFile).
std::unique_ptr<ColorConfigStatusRecord> Answer(int configs, int others, int tones) {
  const std::string file = AnswerFile(configs, others, tones);
  // The script takes the output path and then the three counts. Its error stream is joined to its
  // output, so a Python failure shows up in the message of the check below.
  ToolRun r = RunCommandLine("python3 '" + std::string(QXV_TEST_SOURCE_DIR) + "/colour_status.py' '" + file + "' " +
                             std::to_string(configs) + " " + std::to_string(others) + " " + std::to_string(tones) +
                             " 2>&1");
  EXPECT_EQ(r.code, 0) << r.out;
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto answer = std::make_unique<ColorConfigStatusRecord>();
  // The script and the C++ record must agree on the layout, and the size is the first sign that
  // they do not. This check lets the test go on, so the copy after it has to cope with a wrong
  // size.
  EXPECT_EQ(bytes.size(), sizeof *answer);
  // Copies the smaller of the two sizes: a short file is not read past its end and a long one
  // cannot overrun the record.
  std::memcpy(answer.get(), bytes.data(), bytes.size() < sizeof *answer ? bytes.size() : sizeof *answer);
  return answer;
}

// The device stand-in bound once as the library's QXVDDPRC; each test writes its answers.
void BindDeviceStandIn() {
  // Set only after every check has passed, so a call that fails half way leaves it false and the
  // next call tries again.
  static bool bound = false;
  if (bound) return;
  namespace fs = std::filesystem;
  const char* bin = std::getenv("QXV_BIN_DIR");
  // The libraries get a folder of their own below the test root, apart from the bin folder that
  // UseBinCompanions uses.
  const fs::path dir = fs::path(QxvRootDir()) / "colour-device";
  fs::create_directories(dir);
  // One built library is copied under two names: the anchor is loaded here by its path and handed
  // to BindDDProcLibrary, and the other copy lies beside it under the driver library's name.
  // Overwriting keeps a copy left by an earlier run from being used.
  for (const char* as : {"QXVDDPRC.so", "anchor.so"})
    fs::copy_file(fs::path(bin ? bin : ".") / "colour_standin_ddproc.so", dir / as, fs::copy_options::overwrite_existing);
  HMODULE anchor = LoadLibraryW(Utf8ToUtf16((dir / "anchor.so").string()).c_str());
  ASSERT_NE(anchor, nullptr);
  BindDDProcLibrary(anchor);
  // Binding returns nothing that is checked here, so the resolved entry point is the proof that it
  // worked.
  ASSERT_NE(DDProc().DDProc_ColorConfigStatus, nullptr);
  bound = true;
}

// The table is one block of equal slots, so message n starts n * MESSAGE_TABLE_STRIDE characters
// in. lstrcpynW ends the text inside its slot, which keeps a long text from running into message n
// + 1.
void SetMessage(int n, const std::u16string& text) {
  // The table is allocated on first use and kept, so several messages can be set one after
  // another.
  if (!GetMessageStrTable()) AllocateMessageTables();
  auto* base = static_cast<LPWSTR>(GlobalLock(GetMessageStrTable()));
  ASSERT_NE(base, nullptr);
  lstrcpynW(base + n * MESSAGE_TABLE_STRIDE, text.c_str(), MESSAGE_TABLE_STRIDE);
  GlobalUnlock(GetMessageStrTable());
}

// The library's folder becomes the build's bin folder, whose QXVLIBWS holds the templates
// (until the test puts SetOwnModuleInst(nullptr) back).
void UseBinCompanions() {
  // Without the variable the current folder serves as the bin folder.
  const char* bin = std::getenv("QXV_BIN_DIR");
  HMODULE anchor = LoadLibraryW(Utf8ToUtf16(std::string(bin ? bin : ".") + "/colour_standin_ddproc.so").c_str());
  ASSERT_NE(anchor, nullptr);
  // This has to come before LoadResourceCompanions, which looks for the companions in the folder
  // of the module set here.
  SetOwnModuleInst(anchor);
  LoadResourceCompanions();
}

// Each call rewrites the same file, so only the latest answers count. The temporary stream is
// closed at the end of its statement, so the file is complete before the variable names it.
void DeviceAnswers(const std::string& lines) {
  const std::string path = QxvRootDir() + "/colour-answers.txt";
  std::ofstream(path) << lines;
  setenv("QXV_COLOUR_ANSWERS", path.c_str(), 1);
}

// A model with three data-file colour configurations and both printer-list switches on.
struct Model {
  FeatureRecord record{};
  // Three configurations and a closing row. The vector must not grow or be replaced later, because
  // the record keeps a plain pointer to its data.
  std::vector<OptionRowS144> configs = std::vector<OptionRowS144>(4);
  Model() {
    std::memset(&record, 0, sizeof record);
    std::memset(configs.data(), 0, configs.size() * sizeof(OptionRowS144));
    const struct {
      const char* key;
      LONG value;
      const char16_t* name;
    } rows[] = {{"ColAdj_ColConf_NoSet", 101, u"Printer Default"},
                {"ColAdj_ColConf_Device", 102, u"Device Settings"},
                {"ColAdj_ColConf_Manual", 103, u"Manual"}};
    for (size_t i = 0; i < std::size(rows); ++i) {
      // Every row states its own size, the closing one included.
      configs[i].head.rowSize = sizeof(OptionRowS144);
      lstrcpynA(configs[i].head.key, rows[i].key, sizeof configs[i].head.key);
      configs[i].head.value = rows[i].value;
      lstrcpynW(configs[i].name, rows[i].name, 48);
    }
    // The closing row has a size but keeps its zeroed key and value. It does not count as a
    // configuration: the lists below end at index 2 when only the data file's rows are shown.
    configs.back().head.rowSize = sizeof(OptionRowS144);
    record.ColAdj_ColConfList = configs.data();
    record.EntryColorConf = 1;
    record.CCD_RGBDevLink = 1;
    // The dialog model is given the address of the record, so a Model has to outlive every call
    // that reads it, and a test may still change the switches after construction.
    UseDialogModel(&record, nullptr, nullptr);
  }
  // Takes the pointer back before the record goes away, so the next test does not start with a
  // dangling model.
  ~Model() { UseDialogModel(nullptr, nullptr, nullptr); }
};

// A property page with just enough behind it for the list functions: page.lParam leads to the
// document, the document to the parameter block, and that to the printer and the settings. These
// are raw pointers into this object and its blocks, so a Sheet must stay where it was built.
struct Sheet {
  std::unique_ptr<SheetDataDocument> doc = std::make_unique<SheetDataDocument>();
  std::unique_ptr<DocDMode> block = std::make_unique<DocDMode>();
  sheetcore::UIPSParam param{};
  PROPSHEETPAGEW page{};
  explicit Sheet(HANDLE printer) {
    // Zeroed memory is the starting state the tests count on: bListsPresent is 0 and every list
    // has nLast 0 and empty entries.
    std::memset(doc.get(), 0, sizeof *doc);
    std::memset(block.get(), 0, sizeof *block);
    doc->bBuilt = 1;
    doc->bKind = kSheetKindDocument;
    // The handle is borrowed: the fixture opens and closes it, and Sheet never does.
    param.hPrinter = printer;
    param.pOEMDM = block.get();
    doc->pOemUIPSParam = reinterpret_cast<_OEMUIPSPARAM*>(&param);
    page.lParam = reinterpret_cast<LPARAM>(doc.get());
  }
  PageContext* context() { return &page; }
  ColorResourceLists& lists() { return doc->uiState.state.colorLists; }
  DocDMode& settings() { return *block; }
};

// The first round fills the blocks exactly, with 8 configurations and 50 of the rest, and the
// second sends 9 and 60. Both rounds share one set of expectations, so the surplus must vanish
// without disturbing anything next to it.
TEST(ColorConfigStatus, ThePrintersEntriesFollowTheFixedOnesAndCountsBeyondTheBlocksAreCut) {
  Model model;
  for (const auto& [configs, others] : {std::pair{8, 50}, std::pair{9, 60}}) {
    SCOPED_TRACE(std::to_string(configs) + " configurations, " + std::to_string(others) + " of the rest");
    auto answer = Answer(configs, others, others);
    auto lists = std::make_unique<ColorResourceLists>();
    // AddFixedColorListEntries is not called in this test, so whatever is in the record afterwards
    // was put there by the conversion alone.
    std::memset(lists.get(), 0, sizeof *lists);
    ConvertColorConfigStatus(answer.get(), lists.get());
    EXPECT_EQ(lists->bListsPresent, 1);
    // The eight screen values arrive in the answer's order with -2 kept as it is. The second one
    // is what the cache test later finds as fffffffe under ESAvlImgLine1.
    EXPECT_EQ(std::vector<int16_t>(lists->screens, lists->screens + 8), (std::vector<int16_t>{1, -2, 3, -2, 5, 6, -2, 8}));
    // Three data-file configurations, then the printer's eight: the last index is 10.
    EXPECT_EQ(lists->colorConfigs.nLast, 10);
    // The data file's rows take positions 0 to 2, so the printer's eighth configuration, counted 7
    // from zero, stands at 3 + 7 = 10.
    const ColorListEntry& config = lists->colorConfigs.entries[3 + 7];
    // Configurations keep the number the printer gave them. The answer counts from 10, so the one
    // counted 7 is 17.
    EXPECT_EQ(config.nNumber, 17);
    EXPECT_EQ(config.nIcon, kColorListIcon);
    EXPECT_EQ(Name(config.szName), u"Configuration 07 with a long n");  // 30 characters
    EXPECT_EQ(Name(lists->colorConfigs.entries[11].szName), u"");      // nothing past the eight
    // The default's name is cut at the same 30 characters as the entries, so it still equals the
    // name in the list.
    EXPECT_EQ(Name(lists->szDefaultColorConfig), u"Configuration 01 with a long n");
    for (const ColorResourceList* list : {&lists->toneCurves, &lists->rgbSourceProfiles, &lists->destProfiles,
                                  &lists->devLinkImage})
      EXPECT_EQ(list->nLast, 50);
    // Tone curves keep the printer's own numbers too: position 0 is left for the fixed entry, so
    // position 50 holds curve 49, numbered 249.
    EXPECT_EQ(lists->toneCurves.entries[50].nNumber, 249);
    EXPECT_EQ(Name(lists->toneCurves.entries[50].szName), u"Tone curve 49");
    // Profiles are numbered by their place among the printer's.
    EXPECT_EQ(lists->rgbSourceProfiles.entries[4].nNumber, 3);
    EXPECT_EQ(Name(lists->rgbSourceProfiles.entries[4].szName), u"RGB source 03");
    EXPECT_EQ(Name(lists->destProfiles.entries[50].szName), u"Destination 49");
    EXPECT_EQ(Name(lists->devLinkImage.entries[1].szName), u"Device link 00");
    EXPECT_EQ(Name(lists->szDefaultToneCurve), u"Tone curve 01");
    EXPECT_EQ(Name(lists->szDefaultRgbSourceProfile), u"RGB source 03");
    EXPECT_EQ(Name(lists->szDefaultDestProfile), u"Destination 02");
    // The answer holds images, text, graphics; the record images, graphics, text.
    EXPECT_EQ(lists->nDefaultRenderImage, 3);
    // The answer's values run 3, 4, 5, so graphics takes the third and text the second. Copying
    // them straight across would give 4 here and 5 for text.
    EXPECT_EQ(lists->nDefaultRenderGraphics, 5);
    EXPECT_EQ(lists->nDefaultRenderText, 4);
    EXPECT_EQ(lists->nDefaultRgbConversion, 2);
    EXPECT_EQ(lists->nDefaultDestProfileMethod, 2);
    EXPECT_EQ(lists->nDefaultReplaceColorMode, 2);
    EXPECT_EQ(Name(lists->szDefaultDevLinkImage), u"Link for images");
    EXPECT_EQ(Name(lists->szDefaultDevLinkGraphics), u"Link for graphics");
    EXPECT_EQ(Name(lists->szDefaultDevLinkText), u"Link for text");
  }
}

// The switches stop the copying but not the counting: nLast still covers the printer's entries
// while their places stay empty. The RGB source profiles depend on neither switch and are copied
// as usual.
TEST(ColorConfigStatus, WithoutTheSwitchesThePrintersConfigurationsAndLinksAreNotCopied) {
  Model model;
  model.record.EntryColorConf = 0;
  model.record.CCD_RGBDevLink = 0;
  auto answer = Answer(2, 3, 0);
  auto lists = std::make_unique<ColorResourceLists>();
  // The zeroing matters here, since the test reads places the conversion is expected to leave
  // untouched.
  std::memset(lists.get(), 0, sizeof *lists);
  ConvertColorConfigStatus(answer.get(), lists.get());
  // Three data-file rows and two from the printer, 3 + 2 - 1 = 4, although places 3 and 4 are not
  // filled.
  EXPECT_EQ(lists->colorConfigs.nLast, 4);
  EXPECT_EQ(lists->colorConfigs.entries[3].nNumber, 0);
  EXPECT_EQ(lists->devLinkImage.nLast, 3);
  EXPECT_EQ(Name(lists->devLinkImage.entries[1].szName), u"");
  EXPECT_EQ(lists->toneCurves.nLast, 0);
  EXPECT_EQ(Name(lists->rgbSourceProfiles.entries[3].szName), u"RGB source 02");
}

class ColourLists : public testing::Test {
 public:
  // The printer is installed once for the whole suite, so its registry cache lives on from one
  // test to the next. Tests that depend on the cache call DeleteTree first.
  static void SetUpTestSuite() { InstallTestPrinter(kPrinter, u"Colour List Driver", u"ColourPort"); }
  void SetUp() override {
    printer = OpenTestPrinter(kPrinter);
    ASSERT_NE(printer, nullptr);
  }
  void TearDown() override {
    if (printer) ClosePrinter(printer);
  }
  // Builds the per-user key of this printer's cache, or of one of its sub-keys. A null sub gives
  // the cache's root key, where the default names are kept.
  std::u16string Path(LPCWSTR sub) {
    WCHAR path[1024] = {};
    std::u16string whole = u"Printer Resident";
    if (sub) whole += std::u16string(u"\\") + sub;
    EXPECT_EQ(BuildPrinterUserKeyPath(printer, whole.c_str(), path, 1024), 1);
    return path;
  }
  // Writes one value straight into the cache, past the driver's own saving code, and creates the
  // key if needed. This is how the tests plant wrong types, sizes and counts.
  void Put(LPCWSTR sub, LPCWSTR name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Path(sub).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
  }
  // Asks for neither type nor data, so a value of any kind counts as present. A key that cannot be
  // opened gives false as well.
  bool Exists(LPCWSTR sub, LPCWSTR name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Path(sub).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    const bool found = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
  }
  // The cache's keys, the sub-keys first.
  void DeleteTree() {
    // RegDeleteKeyW refuses a key that still has sub-keys, hence the order. Its results are
    // ignored because on a first run there is nothing to delete.
    for (LPCWSTR sub : {u"Color Configurations", u"RGB Source Profiles", u"Destination Profiles",
                        u"RGB DeviceLink Profiles", u"ToneCurves", u"Engine Screen"})
      RegDeleteKeyW(HKEY_CURRENT_USER, Path(sub).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, Path(nullptr).c_str());
  }
  // A record filled from the writer's answer with its fixed entries, saved.
  void SaveFromAnswer(Sheet& sheet) {
    // Two configurations, four entries in each profile list and three tone curves; the expected
    // counts in the cache tests follow from these.
    auto answer = Answer(2, 4, 3);
    std::memset(&sheet.lists(), 0, sizeof sheet.lists());
    ConvertColorConfigStatus(answer.get(), &sheet.lists());
    // The fixed entries go in before saving, because the cache stores each list whole, position 0
    // included.
    AddFixedColorListEntries(sheet.context());
    ASSERT_EQ(SavePrinterResidentLists(sheet.context()), 1);
  }
  HANDLE printer = nullptr;
};

TEST_F(ColourLists, TheFixedEntriesLeadEveryListAndTheLinkListsShareThePrintersEntries) {
  Model model;
  Sheet sheet(printer);
  auto answer = Answer(2, 4, 0);
  ConvertColorConfigStatus(answer.get(), &sheet.lists());
  AddFixedColorListEntries(sheet.context());
  const ColorResourceLists& l = sheet.lists();
  for (int i = 0; i < 3; ++i) {
    // The data file's values 101 to 103 become the entry numbers, in the order of its rows.
    EXPECT_EQ(l.colorConfigs.entries[i].nNumber, 101 + i);
    EXPECT_EQ(l.colorConfigs.entries[i].nIcon, kColorListIcon);
  }
  EXPECT_EQ(Name(l.colorConfigs.entries[2].szName), u"Manual");
  // Position 4 is the second printer configuration, 3 + 1, and carries the printer's number 11.
  EXPECT_EQ(l.colorConfigs.entries[4].nNumber, 11);
  // No tone curves: the list is its fixed entry alone, in both copies.
  EXPECT_EQ(l.toneCurves.nLast, 0);
  EXPECT_EQ(l.detailToneCurves.nLast, 0);
  for (const ColorResourceList* list : {&l.toneCurves, &l.detailToneCurves, &l.rgbSourceProfiles, &l.destProfiles,
                                &l.devLinkImage, &l.devLinkGraphics, &l.devLinkText}) {
    EXPECT_EQ(list->entries[0].nNumber, kColorListFixedNumber);
    EXPECT_EQ(list->entries[0].nIcon, kColorListIcon);
  }
  for (const ColorResourceList* list : {&l.devLinkGraphics, &l.devLinkText}) {
    // The conversion fills only the image list of device links; adding the fixed entries gives
    // graphics and text their copies.
    EXPECT_EQ(list->nLast, l.devLinkImage.nLast);
    // Compares positions 1 to 50, used or not. Position 0 was checked in the loop above.
    EXPECT_EQ(0, std::memcmp(&list->entries[1], &l.devLinkImage.entries[1], sizeof(ColorListEntry) * 50));
  }
  // An empty configuration list still shows the data file's three.
  Sheet bare(printer);
  // This sheet has seen no printer answer, so the three rows can only come from the model and the
  // last index is 2.
  AddFixedColorListEntries(bare.context());
  EXPECT_EQ(bare.lists().colorConfigs.nLast, 2);
}

TEST_F(ColourLists, ASelectionNamingAPrinterEntryIsKeptOnlyWhileNumberAndNameStillMatch) {
  Model model;
  Sheet sheet(printer);
  auto answer = Answer(2, 4, 3);
  ConvertColorConfigStatus(answer.get(), &sheet.lists());
  AddFixedColorListEntries(sheet.context());
  const DocDMode* defaults = ReloadSheetDefaultDMode(sheet.context());
  ASSERT_NE(defaults, nullptr);
  // A copy, so that the expected value does not hang on the buffer behind the pointer while the
  // cases run.
  const NamedIndex fallback = defaults->CCD_RGBSrcProfInfo;
  struct Case {
    const char* what;
    int16_t number;
    const char16_t* name;
    bool kept;
  };
  // Below the fixed number 101 a selection must match an entry by number and name together.
  // Profiles are numbered from 0, so number 1 is "RGB source 01": pairing it with the name of
  // number 3 fails although both exist. From 101 up the lists are not consulted, which is why even
  // an odd name or number 150 stays.
  const Case cases[] = {
      {"the printer's second profile, as listed", 1, u"RGB source 01", true},
      {"number 3 now named at 1", 1, u"RGB source 03", false},
      {"a name the printer lost", 2, u"RGB source 09", false},
      {"the fixed entry, whatever the lists hold", 101, u"Anything", true},
      {"a number above the fixed one", 150, u"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NamedIndex& selection = sheet.settings().CCD_RGBSrcProfInfo;
    // Clears what the previous case left behind, including the rest of a longer name.
    std::memset(&selection, 0, sizeof selection);
    selection.nIndex = c.number;
    lstrcpynW(selection.szName, c.name, 48);
    // Taken before the check runs, because the check replaces a refused selection in place.
    const NamedIndex before = selection;
    ValidateColorListSelections(sheet.context());
    const NamedIndex& expected = c.kept ? before : fallback;
    EXPECT_EQ(selection.nIndex, expected.nIndex);
    EXPECT_EQ(Name(selection.szName), Name(expected.szName));
  }
  // The device-link selections check against their own copies of the list.
  NamedIndex& link = sheet.settings().CCD_RGBDevLink_Text;
  // Number 3 is the last of the four links, found at position 4 of the text list's own copy.
  link.nIndex = 3;
  lstrcpynW(link.szName, u"Device link 03", 48);
  ValidateColorListSelections(sheet.context());
  EXPECT_EQ(link.nIndex, 3);
}

TEST_F(ColourLists, TheCacheHoldsTheRecordAsAReaderSeesItAndLoadsBackWhole) {
  Model model;
  DeleteTree();
  Sheet sheet(printer);
  SaveFromAnswer(sheet);
  const std::string file = QxvRootDir() + "/colourlists-export.reg";
  // The export runs as a separate process, so it shows what really reached the registry and not a
  // state held by this one.
  ASSERT_EQ(RunTool("qxvadmin", "export '" + file + "'").code, 0);
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Two printer configurations after the data file's three: the last index 4; the data-file
  // positions hold what AddFixedColorListEntries wrote there.
  for (const char* line : {"\"ColorConfigNum\"=dword:00000004", "\"ToneCurvesNum\"=dword:00000003",
                           "\"RGBSrcProfileNum\"=dword:00000004", "\"CMYKProfileNum\"=dword:00000004",
                           "\"ESAvlImgDot2\"=dword:00000001", "\"ESAvlImgLine1\"=dword:fffffffe",
                           "\"CPRGBDefaultProfileGraphics\"=dword:00000005", "\"ToneCurvesDefaultFileName\"=\"Tone curve 01\"",
                           "Printer Resident\\Engine Screen]", "Printer Resident\\RGB DeviceLink Profiles]"})
    EXPECT_NE(text.find(line), std::string::npos) << line;

  // A new sheet starts zeroed, so everything found in it below must have come from the cache.
  Sheet again(printer);
  ASSERT_EQ(LoadPrinterResidentLists(again.context()), 1);
  EXPECT_EQ(again.lists().bListsPresent, 1);
  EXPECT_EQ(again.lists().colorConfigs.nLast, 4);
  // The comparison covers the whole list: count, fixed entry, printer entries and unused places.
  EXPECT_EQ(0, std::memcmp(&again.lists().rgbSourceProfiles, &sheet.lists().rgbSourceProfiles, sizeof(ColorResourceList)));
  EXPECT_EQ(0, std::memcmp(again.lists().screens, sheet.lists().screens, sizeof sheet.lists().screens));
  EXPECT_EQ(Name(again.lists().szDefaultDevLinkText), u"Link for text");
  EXPECT_EQ(again.lists().nDefaultRenderGraphics, 5);
}

TEST_F(ColourLists, ADamagedCacheStopsTheLoadAtItsPartAndLeavesTheListsAbsent) {
  Model model;
  struct Case {
    const char* what;
    std::function<void(ColourLists&)> damage;
    std::function<void(ColourLists&, Sheet&)> check;
  };
  // One byte more than a full list image, the smallest size that is too large.
  const std::vector<BYTE> oversized(kColorListImageBytes + 1, 0x41);
  // With its terminator this takes 49 characters, one more than the 48 the names here are given.
  const std::u16string longName(48, u'x');
  const Case cases[] = {
      {"a missing key",
       [](ColourLists& t) { RegDeleteKeyW(HKEY_CURRENT_USER, t.Path(u"Destination Profiles").c_str()); },
       [](ColourLists&, Sheet& s) {
         // The parts before it were read.
         EXPECT_EQ(s.lists().rgbSourceProfiles.nLast, 4);
         // The load stops at the key it cannot open, so this list keeps the zero count of a new
         // sheet.
         EXPECT_EQ(s.lists().destProfiles.nLast, 0);
       }},
      {"a count of the wrong type",
       [](ColourLists& t) {
         // The text replaces the number under the same value name, so the value is found but has
         // the wrong type.
         const char16_t text[] = u"four";
         t.Put(u"ToneCurves", u"ToneCurvesNum", REG_SZ, text, sizeof text);
       },
       [](ColourLists&, Sheet& s) { EXPECT_EQ(s.lists().toneCurves.nLast, 0); }},
      {"a list one byte too long",
       [&oversized](ColourLists& t) {
         t.Put(u"RGB Source Profiles", u"RGBSrcProfileList", REG_BINARY, oversized.data(),
               static_cast<DWORD>(oversized.size()));
       },
       [](ColourLists& t, Sheet& s) {
         // Neither count nor entries reach the sheet, and the load also deletes both values of
         // that sub-key. The next list in the cache is left alone.
         EXPECT_EQ(s.lists().rgbSourceProfiles.nLast, 0);
         EXPECT_EQ(s.lists().rgbSourceProfiles.entries[1].nNumber, 0);
         EXPECT_FALSE(t.Exists(u"RGB Source Profiles", u"RGBSrcProfileList"));
         EXPECT_FALSE(t.Exists(u"RGB Source Profiles", u"RGBSrcProfileNum"));
         EXPECT_TRUE(t.Exists(u"Destination Profiles", u"CMProfileList"));
       }},
      {"a default name of 48 characters",
       [&longName](ColourLists& t) {
         t.Put(nullptr, u"CPDefaultDestProfileFileName", REG_SZ, longName.c_str(),
               static_cast<DWORD>((longName.size() + 1) * sizeof(char16_t)));
       },
       [](ColourLists&, Sheet& s) { EXPECT_EQ(s.lists().toneCurves.nLast, 3); }},
      {"a missing engine screen",
       [](ColourLists& t) {
         HKEY key = nullptr;
         RegOpenKeyExW(HKEY_CURRENT_USER, t.Path(u"Engine Screen").c_str(), 0, KEY_SET_VALUE, &key);
         // Removes a single value, so the key still opens. The screens read before this one stay
         // in the record, as the check of screens[0] shows.
         RegDeleteValueW(key, u"ESAvlTxtGraphLine2");
         RegCloseKey(key);
       },
       [](ColourLists&, Sheet& s) { EXPECT_EQ(s.lists().screens[0], 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a full cache written anew, otherwise the damage of the case before
    // would stop the load first.
    DeleteTree();
    Sheet saved(printer);
    SaveFromAnswer(saved);
    c.damage(*this);
    Sheet sheet(printer);
    EXPECT_EQ(LoadPrinterResidentLists(sheet.context()), 0);
    // Parts of the record may already be filled by now, so this flag and the result, not the
    // counts, tell whether the lists can be used.
    EXPECT_EQ(sheet.lists().bListsPresent, 0);
    c.check(*this, sheet);
  }
}

TEST_F(ColourLists, AStoredCountIsCutToTheList) {
  Model model;
  struct Case {
    DWORD stored;
    int16_t last;
  };
  // Only the low 16 bits count, read as a signed number, and the result is held between -1 and 50.
  // So 1000 becomes 50, FFFF0007 becomes 7, and FFF0, which is -16, becomes -1. As nLast is a last
  // index, -1 means an empty list.
  for (const Case& c : {Case{1000, 50}, Case{0xFFFF0007, 7}, Case{0xFFFFFFF0, -1}, Case{0xFFFFFFFF, -1}}) {
    SCOPED_TRACE(c.stored);
    DeleteTree();
    Sheet saved(printer);
    SaveFromAnswer(saved);
    Put(u"Color Configurations", u"ColorConfigNum", REG_DWORD, &c.stored, sizeof c.stored);
    Sheet sheet(printer);
    // An odd count is corrected and does not make the load fail, unlike a value of the wrong type.
    EXPECT_EQ(LoadPrinterResidentLists(sheet.context()), 1);
    EXPECT_EQ(sheet.lists().colorConfigs.nLast, c.last);
  }
}

TEST_F(ColourLists, ARefreshReplacesTheRecordOnlyWhenThePrinterAnswers) {
  Model model;
  BindDeviceStandIn();
  // Message 7 is the caption of the box; 153 and 154 are the two failures the cases tell apart.
  SetMessage(7, u"Printer Driver");
  SetMessage(153, u"The printer did not answer.");
  SetMessage(154, u"The printer cannot be asked.");
  UseBinCompanions();  // the busy window's template
  // Called only for the file it leaves behind; the record it returns is dropped.
  Answer(9, 60, 60);
  const std::string status = AnswerFile(9, 60, 60);
  struct Case {
    const char* what;
    std::string answers;
    int result;
    const char* message;  // the box a reported refresh shows, empty: none
  };
  // Each case takes something away from the answers. Without an address the refresh ends before
  // the busy window, a silent printer fails even though a status file is named, and an address
  // without a status makes the query itself fail.
  const Case cases[] = {
      {"the printer answers", "address 192.0.2.30\nstatus " + status + "\n", 1, ""},
      {"no address", "status " + status + "\n", 0, "The printer cannot be asked."},
      {"the printer is silent", "address 192.0.2.30\nsilent\nstatus " + status + "\n", 0,
       "The printer did not answer."},
      {"the status query fails", "address 192.0.2.30\n", 0, "The printer cannot be asked."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceAnswers(c.answers);
    Sheet sheet(printer);
    // The value 7 is a marker no answer here would produce: still there after a failure, replaced
    // by 50 after a success.
    sheet.lists().toneCurves.nLast = 7;  // what the sheet held before
    qxvui::Script script;
    std::string why;
    // The script answers one message box, so a refresh that reports its failure does not wait for
    // a user.
    ASSERT_TRUE(script.Parse("messagebox 1\n", &why)) << why;
    // The script is active while this object lives, and being declared later it ends before the
    // script it refers to.
    qxvui::ScopedScript running(script);
    EXPECT_EQ(RefreshColorListsFromDevice(nullptr, sheet.context(), TRUE), c.result);
    std::string shown;
    int busy = 0;
    for (const auto& e : script.Events()) {
      if (e.kind == qxvui::Event::MessageBox) shown = Utf16ToUtf8(e.caption) + ": " + Utf16ToUtf8(e.text);
      if (e.kind == qxvui::Event::DialogOpened && e.id == IDD_BUSY_WINDOW) ++busy;
    }
    // The busy window shows once the printer's address is known.
    EXPECT_EQ(busy, c.answers.rfind("address", 0) == 0 ? 1 : 0);
    if (c.message[0]) {
      EXPECT_EQ(shown, std::string("Printer Driver: ") + c.message);
    }
    if (c.result) {
      EXPECT_EQ(sheet.lists().bListsPresent, 1);
      EXPECT_EQ(sheet.lists().toneCurves.nLast, 50);  // 60 cut to the block
      // The printer sent nine configurations and eight are kept behind the data file's three, so
      // the last index is 10.
      EXPECT_EQ(sheet.lists().colorConfigs.nLast, 3 + 8 - 1);
      EXPECT_TRUE(shown.empty()) << shown;
    } else {
      // A failed refresh leaves both the old count and the flag as they were before the call.
      EXPECT_EQ(sheet.lists().toneCurves.nLast, 7);
      EXPECT_EQ(sheet.lists().bListsPresent, 0);
    }
  }
  // Puts back what UseBinCompanions changed, so later tests do not go on using the bin folder.
  SetOwnModuleInst(nullptr);
}

// A minimal dialog procedure that keeps the creation parameter in DWLP_USER, where the tip code
// looks for its page context. FALSE leaves all other handling to the dialog manager.
INT_PTR CALLBACK KeepPageContext(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(page, DWLP_USER, lParam);
  return FALSE;
}

// The tip reads the sheet through the page context of the window it is given (any dialog).
TEST_F(ColourLists, TheConfigurationTipNamesThePrintersDefaultForTheSecondEntryOnlyWhileItsListsArePresent) {
  UseBinCompanions();
  Sheet sheet(printer);
  lstrcpynW(sheet.lists().szDefaultColorConfig, u"Office colours", 48);
  HWND page = CreateDialogParamW(DialogTemplateModule(), MAKEINTRESOURCEW(228), nullptr, KeepPageContext,
                                 reinterpret_cast<LPARAM>(sheet.context()));
  ASSERT_NE(page, nullptr);
  // Only index 1 with the lists present gives a tip. The count includes the terminator, so 7
  // leaves room for the six letters of "Office"; the refused cases must leave the text empty.
  const struct {
    int present, index, count, answer;
    const char16_t* text;
  } cases[] = {
      {1, 1, 64, 1, u"Office colours"}, {1, 1, 7, 1, u"Office"}, {1, 0, 64, 0, u""}, {1, 2, 64, 0, u""},
      {0, 1, 64, 0, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.present) + " " + std::to_string(c.index) + " " + std::to_string(c.count));
    sheet.lists().bListsPresent = c.present;
    // Cleared for each case, so a refused call that writes nothing compares as the empty text.
    WCHAR text[64] = {};
    EXPECT_EQ(GetColorComboTipText(page, 3393, c.index, text, c.count), c.answer);
    EXPECT_EQ(Name(text), c.text);
  }
  DestroyWindow(page);
  SetOwnModuleInst(nullptr);
}

// A data file with the information section alone, compiled by qdtc; `damage` is Python run over
// its bytes `b` (a bytearray) with `at`, the offset of the section's header, before it is written.
std::string InfoFile(const std::string& tag, const std::string& damage) {
  const std::string root = QxvRootDir(), source = root + "/" + tag + ".txt", qdt = root + "/" + tag + ".QDT";
  // The middle key is written in lower case on purpose, for the lookups that differ from it in
  // case.
  std::ofstream(source) << "section CCD_Info_ListView keytext\n"
                           "CCD_Info_RGBConv \"RGB Conversion\"\n"
                           "ccd_info_tonecrv \"Tone Curve\"\n"
                           "CCD_Info_AltCol \"Alternate Colours\"\n";
  EXPECT_EQ(RunTool("qdtc", "compile '" + source + "' -o '" + qdt + "'").code, 0);
  if (!damage.empty()) {
    const std::string script = root + "/" + tag + ".py";
    // The search text ends with a zero byte, so a longer section name cannot match, and the
    // assertion stops the script if the section is not found. The damage runs between reading and
    // writing back, so it changes the compiled file in place.
    std::ofstream(script) << "import struct, sys\n"
                             "b = bytearray(open(sys.argv[1], 'rb').read())\n"
                             "at = b.find(b'CCD_Info_ListView\\x00')\n"
                             "assert at > 0\n"
                          << damage << "\nopen(sys.argv[1], 'wb').write(b)\n";
    ToolRun r = RunCommandLine("python3 '" + script + "' '" + qdt + "' 2>&1");
    EXPECT_EQ(r.code, 0) << r.out;
  }
  return qdt;
}

std::u16string InfoText(const char* key) {
  // The buffer starts empty, so a key that is not found comes back as an empty string.
  WCHAR text[260] = {};
  GetColorConfInfoText(key, text, 260);
  return text;
}

TEST(ColorConfInfoText, IsReadInOrderFoundWithoutRegardToCaseAndWalkedNoFurtherThanTheSectionDeclares) {
  // The section's node count stands right after its 52-byte header; a node's next link at +12.
  const struct {
    const char* tag;
    std::string damage;
    int rows;
    const char16_t* last;  // the text of "CCD_Info_AltCol"
  } cases[] = {
      {"info-whole", "", 3, u"Alternate Colours"},
      {"info-declares-two", "struct.pack_into('<I', b, at + 52, 2)", 2, u""},
      // The last node links back to the first: the walk still ends at the declared three.
      {"info-looped",
       "first = struct.unpack_from('<I', b, at + 32)[0]\n"
       "second = struct.unpack_from('<I', b, first + 12)[0]\n"
       "third = struct.unpack_from('<I', b, second + 12)[0]\n"
       "struct.pack_into('<I', b, third + 12, first)",
       3, u"Alternate Colours"},
  };
  // The first node's offset stands at +32 of the header and each node leads to the next. Declaring
  // two of the three nodes hides the last key, and linking the third back to the first would keep
  // a walk without the declared limit going round for ever.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const std::string qdt = InfoFile(c.tag, c.damage);
    EXPECT_EQ(LoadColorConfInfoText(Utf8ToUtf16(qdt).c_str()), c.rows);
    EXPECT_EQ(InfoText("CCD_Info_RGBConv"), u"RGB Conversion");
    // The file has this key in lower case and the lookup uses capitals, so the match cannot be an
    // exact comparison.
    EXPECT_EQ(InfoText("CCD_INFO_TONECRV"), u"Tone Curve");
    EXPECT_EQ(InfoText("CCD_Info_AltCol"), c.last);
    EXPECT_EQ(InfoText("CCD_Info_Missing"), u"");
  }
  // A missing file, or a file without the section, leaves the table empty.
  EXPECT_EQ(LoadColorConfInfoText(Utf8ToUtf16(QxvRootDir() + "/no-such.QDT").c_str()), 0);
  // The cases before this left three rows in the table, so an empty answer shows that a failed
  // load also clears the old ones.
  EXPECT_EQ(InfoText("CCD_Info_RGBConv"), u"");
  // The same key stands under a section whose name merely begins alike. It must not be found, so
  // the load goes by the full section name.
  const std::string other = QxvRootDir() + "/info-other.txt", otherQdt = QxvRootDir() + "/info-other.QDT";
  std::ofstream(other) << "section CCD_Info_Other keytext\nCCD_Info_RGBConv \"Elsewhere\"\n";
  ASSERT_EQ(RunTool("qdtc", "compile '" + other + "' -o '" + otherQdt + "'").code, 0);
  EXPECT_EQ(LoadColorConfInfoText(Utf8ToUtf16(otherQdt).c_str()), 0);
  EXPECT_EQ(InfoText("CCD_Info_RGBConv"), u"");
}

TEST(ColorConfInfoText, TheListViewColumnCountIsHowManyColumnsItGives) {
  UseBinCompanions();
  HWND dialog = CreateDialogParamW(DialogTemplateModule(), MAKEINTRESOURCEW(229), nullptr, KeepPageContext, 0);
  ASSERT_NE(dialog, nullptr);
  HWND list = GetDlgItem(dialog, 3400);
  // The template's list has no columns yet, so the count starts at zero.
  EXPECT_EQ(GetListViewColumnCount(list), 0);
  for (int i = 0; i < 2; ++i) {
    // A writable array, since pszText is not a pointer to constant text.
    WCHAR text[] = u"Column";
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = text;
    column.cx = 100;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  EXPECT_EQ(GetListViewColumnCount(list), 2);
  DestroyWindow(dialog);
  SetOwnModuleInst(nullptr);
}

}  // namespace
