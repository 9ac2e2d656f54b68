// The sheet user data over a test printer: stores laid out by the tests' own byte writer, the
// sheet's 30/20/50 limits, the load-once rule, the overlay switched off when the sheet has no
// forms, and the lists replaced from a preset as its flags say.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogmodel.h"
#include "dlgutils.h"
#include "driverdatafile.h"
#include "featurerecord.h"
#include "formstore.h"
#include "pagecontext.h"
#include "perpage.h"
#include "qxvtestprinter.h"
#include "sheetcorerecords.h"
#include "sheetuserdata.h"
#include "storebytes.h"
#include "storesheet.h"

namespace {

// These three names go into both the installed test printer and the registry path of UserKey(), so
// the values the tests write lie where the load looks for them.
constexpr char16_t kCompany[] = u"TERVANE";
constexpr char16_t kDriver[] = u"Sheet Data Driver";
constexpr char16_t kPrinter[] = u"Sheet Data Printer";

std::u16string UserKey() { return std::u16string(u"Software\\") + kCompany + u"\\" + kDriver + u"\\" + kPrinter; }
std::u16string Number(int n) { return Utf8ToUtf16(std::to_string(n)); }

// RegDeleteKeyW refuses a key that still has subkeys, so the known subkeys go before the printer's
// own key. Results are ignored, since after a clean run none of them need exist.
void DeleteTree(const std::u16string& path) {
  for (const char16_t* sub : {u"\\WMOrder", u"\\InterSheetList1", u"\\InterSheetList2", u"\\InterSheetList3"})
    RegDeleteKeyW(HKEY_CURRENT_USER, (path + sub).c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
}

// Copies sizeof r bytes out of the vector, which must therefore be at least that long;
// WatermarkBytes() supplies the full 449. The copy gives tests that pass structures the same byte
// layout as tests that go through the store.
WatermarkRecord Record(const Bytes& bytes) {
  WatermarkRecord r;
  std::memcpy(&r, bytes.data(), sizeof r);
  return r;
}

WatermarkOrderEntry Order(const Bytes& bytes) {
  WatermarkOrderEntry e;
  std::memcpy(&e, bytes.data(), sizeof e);
  return e;
}

// Flattens the order to one string per entry so that a single comparison checks both sequence and
// list: a printer watermark "Shared 1" gives "p:Shared 1", a user's "Mine" gives "u:Mine".
std::vector<std::u16string> OrderNames(const SheetUiState& ui) {
  std::vector<std::u16string> names;
  for (int i = 0; i < ui.nWatermarkOrder; ++i)
    names.push_back((ui.pWatermarkOrder[i].bPublic ? u"p:" : u"u:") + std::u16string(ui.pWatermarkOrder[i].szName));
  return names;
}

// The data file and its feature record are loaded once for the suite, while each test works on its
// own copy in model_. A test can thus change a field such as Overlay_DlgType without affecting the
// next one.
class SheetUserData : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallTestPrinter(kPrinter, kDriver);
    SetCompanyNameText(kCompany);
    // QXV_BIN_DIR has to be set in the environment and name the directory holding the data file,
    // because getenv's result goes straight into a std::string.
    file_ = OpenDriverDataFileW(Utf8ToUtf16(std::string(getenv("QXV_BIN_DIR")) + "/QXVDDPRC.QDT").c_str());
    // A failed open leaves shipped_ null; SetUp then fails every test at its first assertion
    // instead of copying from a null record.
    shipped_ = file_ ? LoadFeatureRecord(file_) : nullptr;
  }
  static void TearDownTestSuite() {
    UseDialogModel(nullptr, nullptr, nullptr);
    if (shipped_) FreeFeatureRecord(shipped_);
    if (file_) CloseDriverDataFile(file_);
  }
  void SetUp() override {
    ASSERT_NE(shipped_, nullptr);
    model_ = *shipped_;
    // The dialog code is given the address of model_, a member of this fixture, so TearDown has to
    // withdraw it before the fixture object goes away.
    UseDialogModel(&model_, nullptr, nullptr);
    printer_ = OpenTestPrinter(kPrinter);
    ASSERT_NE(printer_, nullptr);
    // Printer data outlives a single test. Forty covers the largest list written here, 35, so no
    // leftover can pass for a value that a save should have removed.
    for (int i = 1; i <= 40; ++i) {
      // DeletePrinterDataW takes a writable string pointer, hence the named local instead of a
      // temporary or a literal.
      std::u16string n = u"WaterMark" + Number(i);
      DeletePrinterDataW(printer_, n.data());
    }
    std::u16string count = u"WMInfoCnt";
    DeletePrinterDataW(printer_, count.data());
    DeleteTree(UserKey());
  }
  void TearDown() override {
    UseDialogModel(nullptr, nullptr, nullptr);
    ClosePrinter(printer_);
  }
  // Values are numbered from 1 and the count is stored separately. Nothing above the count is
  // deleted, so a second call with a larger number simply extends the list.
  void PutPrinterWatermarks(int count) {
    for (int i = 1; i <= count; ++i) {
      const Bytes b = WatermarkBytes("", u"Shared " + Number(i));
      PutPrinterValue(printer_, u"WaterMark" + Number(i), REG_BINARY, b.data(), static_cast<DWORD>(b.size()));
    }
    PutDword(printer_, u"WMInfoCnt", static_cast<DWORD>(count));
  }
  void PutUserWatermarks(const std::vector<Bytes>& records) {
    for (size_t i = 0; i < records.size(); ++i)
      PutUserValue(UserKey(), u"WaterMark" + Number(static_cast<int>(i + 1)), REG_BINARY, records[i].data(),
                   static_cast<DWORD>(records[i].size()));
    DWORD n = static_cast<DWORD>(records.size());
    PutUserValue(UserKey(), u"WMInfoCnt", REG_DWORD, &n, 4);
  }
  // A missing value and one that is not four bytes long both read as 0, so a result of 0 does not
  // prove that a zero was stored.
  DWORD StoredPrinterCount() {
    Bytes b;
    return GetPrinterValue(printer_, u"WMInfoCnt", &b) && b.size() == 4 ? GetU32(b, 0) : 0;
  }

  static DriverDataFile* file_;
  static FeatureRecord* shipped_;
  FeatureRecord model_{};
  HANDLE printer_ = nullptr;
};
DriverDataFile* SheetUserData::file_ = nullptr;
FeatureRecord* SheetUserData::shipped_ = nullptr;

TEST_F(SheetUserData, TheSheetHoldsAtMostThirtyPrinterWatermarksAndSavesThoseBack) {
  // Five more than the sheet takes, so both the cut at load time and the removal at save time have
  // something to act on.
  PutPrinterWatermarks(35);
  PutUserWatermarks({WatermarkBytes("", u"Mine")});
  Sheet sheet(printer_);
  LoadSheetUserData(sheet.context());
  SheetUiState& ui = sheet.ui();
  ASSERT_NE(ui.pPrinterWatermarks, nullptr);
  EXPECT_EQ(ui.nPrinterWatermarks, 30);
  // Index 29 is the value WaterMark30: the cut keeps the first thirty in stored order and leaves
  // out "Shared 31" to "Shared 35".
  EXPECT_EQ(std::u16string(ui.pPrinterWatermarks[29].szWmkTitle), u"Shared 30");
  EXPECT_EQ(ui.nUserWatermarks, 1);
  // The order merged from nothing stored: the 30 shown printer watermarks, then the user's.
  ASSERT_EQ(ui.nWatermarkOrder, 31);
  EXPECT_EQ(OrderNames(ui).back(), u"u:Mine");

  // The save writes the sheet's list, not the store's, so the five watermarks the sheet never
  // showed disappear from the printer.
  SaveSheetUserData(sheet.context());
  EXPECT_EQ(StoredPrinterCount(), 30u);
  Bytes beyond;
  EXPECT_FALSE(GetPrinterValue(printer_, u"WaterMark31", &beyond)) << "the save removes what lies beyond its count";
}

TEST_F(SheetUserData, AMemberPresentIsNotLoadedAgainAndFreeingKeepsTheOncePerSheetFlags) {
  PutPrinterWatermarks(2);
  Sheet sheet(printer_);
  LoadSheetUserData(sheet.context());
  SheetUiState& ui = sheet.ui();
  ASSERT_EQ(ui.nPrinterWatermarks, 2);
  EXPECT_EQ(ui.bPersonalInfoLoaded, 1);
  EXPECT_EQ(ui.bMiddleServerLoaded, 1);
  // No inter-sheet list is stored at this point, yet the load still has to supply a list object in
  // every slot.
  for (PerPageEntryList* list : ui.pPerPageLists) ASSERT_NE(list, nullptr);
  // The name is UTF-16 but compared as bytes, so this checks just that its first byte is not zero,
  // which is enough to tell it from an empty name.
  EXPECT_STRNE(reinterpret_cast<const char*>(ui.pPerPageLists[2]->szListName), "") << "an unnamed list gets its name";

  // The sheet's working copy wins over the store until the sheet frees it.
  ui.pPrinterWatermarks[0].szWmkTitle[0] = u'X';
  PerPageEntryList* list3 = ui.pPerPageLists[2];
  // The store now holds five watermarks and an unaltered first title. A second load that read it
  // again would show 5 instead of 2 and lose the 'X'.
  PutPrinterWatermarks(5);
  LoadSheetUserData(sheet.context());
  EXPECT_EQ(ui.nPrinterWatermarks, 2);
  EXPECT_EQ(ui.pPrinterWatermarks[0].szWmkTitle[0], u'X');
  EXPECT_EQ(ui.pPerPageLists[2], list3);

  // The Sheet destructor frees the user data once more at the end of the test, so freeing has to
  // leave null pointers and zero counts behind for that second call.
  FreeSheetUserData(sheet.context());
  EXPECT_EQ(ui.pPrinterWatermarks, nullptr);
  EXPECT_EQ(ui.pUserWatermarks, nullptr);
  EXPECT_EQ(ui.pWatermarkOrder, nullptr);
  EXPECT_EQ(ui.nPrinterWatermarks + ui.nUserWatermarks + ui.nWatermarkOrder, 0);
  EXPECT_EQ(ui.pFormList, nullptr);
  for (PerPageEntryList* list : ui.pPerPageLists) EXPECT_EQ(list, nullptr);
  for (const SheetProfileList& list : ui.residentProfiles) EXPECT_EQ(list.pEntries, nullptr);
  // Freeing drops the lists but not these two flags, so they still read as loaded for the life of
  // the sheet.
  EXPECT_EQ(ui.bPersonalInfoLoaded, 1);
  EXPECT_EQ(ui.bMiddleServerLoaded, 1);
  // Absent lists: every operation passes them by.
  SaveSheetUserData(sheet.context());
  ReplaceSheetPrinterWatermarks(sheet.context(), nullptr, 3);
  ReplaceSheetWatermarkOrder(sheet.context(), nullptr, 0);
  // Five is what the test itself stored. A save that took the absent list for an empty one would
  // have left 0 here.
  EXPECT_EQ(StoredPrinterCount(), 5u);
}

TEST_F(SheetUserData, ASheetWithoutFormsSwitchesTheOverlayOff) {
  // Host print falls back to no setting when there are no form files, while device print stays as
  // it was. With printer forms the switch is kept and the form name is cleared instead.
  struct Case {
    const char* what;
    LONG dialogType;  // 1: form files, 0: forms kept in the printer
    uint8_t switchBefore, switchAfter;
    bool nameCleared;
  } cases[] = {
      {"form files, host print", 1, OVERLAY_HOST_PRINT, OVERLAY_NO_SETTING, false},
      {"form files, device print", 1, OVERLAY_DEVICE_PRINT, OVERLAY_DEVICE_PRINT, false},
      {"printer forms", 0, OVERLAY_HOST_PRINT, OVERLAY_HOST_PRINT, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The dialog type has to be in the model before the load, which picks the kind of form list by
    // it.
    model_.Overlay_DlgType = c.dialogType;
    // A new sheet for each case, because the load-once rule would keep the form list of the
    // previous case.
    Sheet sheet(printer_);
    sheet.block->bOverlay = 1;
    sheet.block->nOverlay_Switch_op = c.switchBefore;
    sheet.block->szOvlFname_PS[0] = u'F';
    LoadSheetUserData(sheet.context());
    // Having no forms is not the same as having no list: the list object exists and is merely
    // empty.
    ASSERT_NE(sheet.ui().pFormList, nullptr);
    EXPECT_EQ(sheet.ui().bFormFileList, c.dialogType == 1 ? 1 : 0);
    EXPECT_EQ(sheet.block->bOverlay, 0);
    EXPECT_EQ(sheet.block->nOverlay_Switch_op, c.switchAfter);
    EXPECT_EQ(sheet.block->szOvlFname_PS[0], c.nameCleared ? 0 : u'F');
  }
}

TEST_F(SheetUserData, TheWatermarkOrderFromAPresetKeepsWhatTheSheetHasAndAppendsTheRest) {
  PutPrinterWatermarks(2);  // "Shared 1", "Shared 2"
  PutUserWatermarks({WatermarkBytes("", u"Mine"), WatermarkBytes("", u"Other")});
  Sheet sheet(printer_);
  LoadSheetUserData(sheet.context());
  // The second argument is the public flag, 1 for a printer watermark. All keys are empty here, so
  // entries are matched by name within the list that the flag picks.
  const WatermarkOrderEntry preset[] = {
      Order(OrderBytes("", 0, u"Other")),
      Order(OrderBytes("", 0, u"Gone")),      // the sheet no longer has it: dropped
      Order(OrderBytes("", 1, u"Shared 2")),
      Order(OrderBytes("", 1, u"Mine")),      // a user watermark named as a printer one: dropped
  };
  // "Other" and "Shared 2" survive in preset order. Of the watermarks not yet placed, the
  // printer's "Shared 1" is appended before the user's "Mine".
  ReplaceSheetWatermarkOrder(sheet.context(), preset, 4);
  EXPECT_EQ(OrderNames(sheet.ui()),
            (std::vector<std::u16string>{u"u:Other", u"p:Shared 2", u"p:Shared 1", u"u:Mine"}));

  // An order that names every watermark is taken as it stands.
  const WatermarkOrderEntry whole[] = {Order(OrderBytes("", 0, u"Mine")), Order(OrderBytes("", 1, u"Shared 1")),
                                       Order(OrderBytes("", 0, u"Other")), Order(OrderBytes("", 1, u"Shared 2"))};
  // All four are matched, so nothing is appended and the mix of user and printer entries stays
  // unsorted.
  ReplaceSheetWatermarkOrder(sheet.context(), whole, 4);
  EXPECT_EQ(OrderNames(sheet.ui()),
            (std::vector<std::u16string>{u"u:Mine", u"p:Shared 1", u"u:Other", u"p:Shared 2"}));
}

TEST_F(SheetUserData, WatermarksFromAPresetAreHeldToTheSheetsRoomAndGetAnInstalledFace) {
  Sheet sheet(printer_);
  LoadSheetUserData(sheet.context());
  std::vector<WatermarkRecord> records;
  for (int i = 0; i < 25; ++i) records.push_back(Record(WatermarkBytes("", u"P" + Number(i))));
  // The copy stops at 31 units and adds no terminator; the record's bytes were zero after "Arial",
  // so the longer name still ends properly.
  std::u16string(u"No Such Face Installed").copy(records[0].szFontName, 31);
  ReplaceSheetUserWatermarks(sheet.context(), records.data(), static_cast<DWORD>(records.size()));
  // Of P0 to P24 the first twenty are kept, so the last one is P19 at index 19.
  EXPECT_EQ(sheet.ui().nUserWatermarks, 20);
  // A face that is not installed is replaced while the record itself stays in the list.
  EXPECT_EQ(std::u16string(sheet.ui().pUserWatermarks[0].szFontName), u"Arial");
  EXPECT_EQ(std::u16string(sheet.ui().pUserWatermarks[19].szWmkTitle), u"P19");
  ReplaceSheetPrinterWatermarks(sheet.context(), records.data(), 3);
  EXPECT_EQ(sheet.ui().nPrinterWatermarks, 3);
  ReplaceSheetPrinterWatermarks(sheet.context(), nullptr, 3);  // a null array counts as none
  EXPECT_EQ(sheet.ui().nPrinterWatermarks, 0);
}

TEST_F(SheetUserData, APresetReplacesOnlyTheInterSheetListsItHolds) {
  Sheet sheet(printer_);
  LoadSheetUserData(sheet.context());
  // The addresses are kept to show later that untouched lists are the very same objects, not equal
  // ones built anew.
  PerPageEntryList* before[kSheetPerPageListCount];
  std::memcpy(before, sheet.ui().pPerPageLists, sizeof before);
  PerPageEntryList* preset = CreatePerPageEntryList();
  ASSERT_NE(preset, nullptr);
  std::u16string(u"Preset list").copy(preset->szListName, 16);
  PerPageEntry entry{};
  entry.nPrintType = 2;
  ASSERT_TRUE(AppendPerPageEntry(preset, &entry));
  // A null slot means the preset does not hold that list, so only the third one is to be replaced.
  PerPageEntryList* lists[kSheetPerPageListCount] = {};
  lists[2] = preset;
  ReplaceSheetInterSheetLists(sheet.context(), lists);
  for (int i = 0; i < kSheetPerPageListCount; ++i) {
    if (i == 2) continue;
    EXPECT_EQ(sheet.ui().pPerPageLists[i], before[i]) << "list " << i + 1;
  }
  PerPageEntryList* replaced = sheet.ui().pPerPageLists[2];
  ASSERT_NE(replaced, nullptr);
  EXPECT_NE(replaced, preset) << "the sheet keeps a copy of its own";
  EXPECT_EQ(std::u16string(replaced->szListName), u"Preset list");
  ASSERT_EQ(replaced->nCount, 1u);
  EXPECT_EQ(replaced->pEntries[0].nPrintType, 2);
  // The preset list still belongs to the test after the call. The sheet frees its own copy, so
  // sharing one object would free it twice.
  FreePerPageEntryList(preset);
}

TEST_F(SheetUserData, FormsFromAPresetReplaceThePrinterFormsWithoutDuplicates) {
  model_.Overlay_DlgType = 0;
  Sheet sheet(printer_);
  LoadSheetUserData(sheet.context());
  ASSERT_NE(sheet.ui().pFormList, nullptr);
  // Zeroed entries matter because strncpy in the helper below does not terminate a name that fills
  // its whole length.
  SettingsFormEntry forms[3]{};
  auto put = [](SettingsFormEntry& f, const char* file, const char* name, int32_t location) {
    std::strncpy(f.printer.szFname, file, 40);
    std::strncpy(f.printer.szFormName, name, 63);
    f.printer.dwSrcType = location;
  };
  put(forms[0], "LETTERHD", "Letter head", 0);
  // Same file name and location as the entry before, only the form name differs; that makes it the
  // duplicate to be dropped.
  put(forms[1], "LETTERHD", "Letter head again", 0);
  put(forms[2], "INVOICE", "Invoice", 1);
  ReplaceSheetFormList(sheet.context(), forms, 3);
  std::vector<std::string> shown;
  for (FormListEntry* e = GetFormListHead(static_cast<FormList*>(sheet.ui().pFormList)); e; e = e->next)
    shown.push_back(std::string(e->fileName) + "=" + e->formName + (e->registered ? "" : " (not in use)"));
  // The first of two duplicates wins, the order of the rest is kept, and the missing "(not in
  // use)" suffix shows that both forms are marked as registered.
  EXPECT_EQ(shown, (std::vector<std::string>{"LETTERHD=Letter head", "INVOICE=Invoice"}));
}

}  // namespace
