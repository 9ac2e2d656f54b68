// Checks and adjusters over a sheet: the full-bleed post-card checks against a stand-in device
// library, the paper dimensions of the layout pages, adjusting a block for the sheet without
// touching the sheet's own, and the capabilities the device library answers first.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "ddprocbind.h"
#include "devicecaps.h"
#include "outpaper.h"
#include "pageadjusters.h"
#include "sheetpaperlist.h"
#include "winmodule.h"
#include "winuser.h"
#include "winspool.h"
#include "wstr.h"

// Stand-ins of the pages' connection query and the dialog services' printer name, as the
// library's other parts provide them.
int QueryPrinterConnection(BOOL, HMODULE, LPCWSTR, const DevOption*, int* usb, LPSTR address, int size) {
  *usb = 0;
  // The buffer is cleared first, so the USB and failure returns both leave an empty address
  // string.
  std::memset(address, 0, size);
  extern HANDLE g_connectionPrinter;
  // No handle is passed in, so the one saved by the name query below chooses the answer: 1 to 4
  // are USB printers, 0x101 to 0x104 network printers, and 0x105 a failed query.
  uintptr_t h = reinterpret_cast<uintptr_t>(g_connectionPrinter);
  if (h >= 1 && h <= 4) {
    *usb = 1;
    return 0;
  }
  if (h == 0x105) return 3;
  std::snprintf(address, size, "198.51.100.%u", static_cast<unsigned>(h - 0x100));
  return 0;
}
HANDLE g_connectionPrinter = nullptr;
int GetPrinterNameOfHandle(HANDLE printer, LPWSTR buffer, DWORD length) {
  // This is the only place the handle is saved, so a caller must ask for the name before the
  // connection; otherwise the connection query answers for the previous printer.
  g_connectionPrinter = printer;
  DWORD needed = 0;
  // The first call only asks for the size. If no size comes back, as for a test's made-up handle,
  // the fixed name below is used.
  if (!GetPrinterW(printer, 1, nullptr, 0, &needed) && needed) {
    std::vector<BYTE> info(needed);
    if (GetPrinterW(printer, 1, info.data(), needed, &needed)) {
      const WCHAR* n = reinterpret_cast<PRINTER_INFO_1W*>(info.data())->pName;
      size_t i = 0;
      // The bound keeps one place for the ending zero: a length of 8 takes at most 7 characters.
      for (; n[i] && i + 1 < length; ++i) buffer[i] = n[i];
      buffer[i] = 0;
      return 1;
    }
  }
  const char16_t fake[] = u"Fake Printer";
  std::memcpy(buffer, fake, sizeof(fake));
  return 1;
}

namespace {

namespace fs = std::filesystem;

// Binds the stand-in device library from a folder of its own.
struct StandinDevice {
  HMODULE anchor = nullptr;
  StandinDevice() {
    fs::path dir = fs::path(std::getenv("QXV_ROOT")) / "ddproc-standin";
    // copy_file throws when its target exists, and more than one test builds this struct, so the
    // folder must be emptied each time.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path bin = std::getenv("QXV_BIN_DIR");
    fs::copy_file(bin / "devcaps_standin_ddproc.so", dir / "QXVDDPRC.so");
    fs::copy_file(bin / "devcaps_standin_ddproc.so", dir / "anchor.so");
    anchor = LoadLibraryW(Utf8ToUtf16((dir / "anchor.dll").string()).c_str());
    // Only the anchor module is handed to the binding; the same library lies beside it under the
    // device library's name. A failed load leaves anchor null, which the tests assert on before
    // they go on.
    if (anchor) BindDDProcLibrary(anchor);
  }
  ~StandinDevice() {
    // The binding was made through the anchor, so it is undone before the anchor is unloaded.
    UnbindDDProcLibrary();
    if (anchor) FreeLibrary(anchor);
  }
};

// Fixture for the checks over one sheet. The data file and its feature record are read once and
// shared by the suite, while each test gets a fresh sheet that the checks reach through the page's
// lParam. A test that changes the record would therefore affect the later ones.
class SheetChecks : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string bin = getenv("QXV_BIN_DIR");
    file = OpenDriverDataFileW(Utf8ToUtf16(bin + "/QXVDDPRC.QDT").c_str());
    record = LoadFeatureRecord(file);
    ASSERT_TRUE(record);
  }
  static void TearDownTestSuite() {
    FreeFeatureRecord(record);
    CloseDriverDataFile(file);
  }
  void SetUp() override {
    sheet = std::make_unique<SheetDataPrinter>();
    // Zeroing gives a status of 0 and a null output list, so TearDown can pass the list to
    // LocalFree even when a test added none.
    std::memset(sheet.get(), 0, sizeof(SheetDataPrinter));
    sheet->bBuilt = 1;
    sheet->bKind = kSheetKindPrinter;
    std::memcpy(&sheet->docDMode, &BuiltinDocDMode(), sizeof(DocDMode));
    page.lParam = reinterpret_cast<LPARAM>(sheet.get());
    // A post card printed full bleed: a 110 x 156 mm page on a 100 x 148 mm card.
    DocDMode& d = sheet->docDMode;
    // Sizes are in tenths of a millimetre, so 1100 is 110 mm, and paper 256 means that the
    // user-defined size fields apply.
    d.bFullBleed_PostCard = 1;
    d.nPaperSize = 256, d.sizInUserDefPaperMM_cx = 1100, d.sizInUserDefPaperMM_cy = 1560;
    d.nOutPaperSize = 256, d.sizOutUserDefPaperMM_cx = 1000, d.sizOutUserDefPaperMM_cy = 1480;
  }
  void TearDown() override { LocalFree(sheet->uiState.state.pOutPaperSizeList); }
  DocDMode& doc() { return sheet->docDMode; }
  LONG Status() const { return sheet->uiState.state.nPostCardStatusEntry; }
  // One custom paper in the sheet's "OutPaperSize" list.
  void AddOutPaper(LONG code, LONG width, LONG length) {
    // LPTR zeroes the entry, so its micrometre sizes stay 0 until a test sets them. The block
    // holds exactly one entry, and TearDown frees only the list last stored, so call this once per
    // test.
    auto* list = static_cast<SheetPaperList*>(LocalAlloc(LPTR, sizeof(SheetPaperEntry)));
    list->entries[0].code = code, list->entries[0].width = width, list->entries[0].length = length;
    sheet->uiState.state.pOutPaperSizeList = list;
    sheet->uiState.state.nOutPaperSizeCount = 1;
  }
  static DriverDataFile* file;
  static FeatureRecord* record;
  std::unique_ptr<SheetDataPrinter> sheet;
  PROPSHEETPAGEW page{};
};
DriverDataFile* SheetChecks::file = nullptr;
FeatureRecord* SheetChecks::record = nullptr;

TEST_F(SheetChecks, PostCardDeviceChecks) {
  StandinDevice device;
  ASSERT_TRUE(device.anchor);
  auto deleted = reinterpret_cast<int (*)()>(GetProcAddress(GetDDProcInst(), "StandinDeletedStatusBlocks"));
  ASSERT_TRUE(deleted);
  struct Row {
    uintptr_t printer;
    LONG status;
  } rows[] = {
      {1, 0}, {2, 345}, {3, 345}, {4, 345},                   // USB: the status reply's unit entry
      {0x101, 0}, {0x102, 345}, {0x103, 345}, {0x104, 344},   // network: the device's answers
      {0x105, 344},                                           // the connection is not known
  };
  for (const Row& r : rows) {
    // A failed check clears the flag, so it is set again for each row.
    doc().bFullBleed_PostCard = 1;
    sheet->hPrinter = reinterpret_cast<HANDLE>(r.printer);
    EXPECT_EQ(CheckFBPostCardStatusWith(record, &page), r.status) << r.printer;
    // The status is not reset between rows: 0x101 must give 0 straight after a row that left 345,
    // so the device check has to store its success too.
    EXPECT_EQ(Status(), r.status);
    EXPECT_EQ(doc().bFullBleed_PostCard, r.status == 0 ? 1 : 0) << r.printer;
  }
  EXPECT_EQ(deleted(), 3);  // every status block read was given back
}

TEST_F(SheetChecks, PostCardChecksWithoutTheDeviceLibrary) {
  sheet->hPrinter = reinterpret_cast<HANDLE>(1);
  EXPECT_EQ(CheckFBPostCardStatusWith(record, &page), 345);
  sheet->hPrinter = reinterpret_cast<HANDLE>(0x101);
  EXPECT_EQ(CheckFBPostCardStatusWith(record, &page), 344);
  // A device status stands: the paper check does not overwrite it.
  EXPECT_EQ(CheckFBPostCardPaperWith(record, &page), 344);
}

// Each row changes the passing first row in one respect. An output width of 1000 under a page of
// 1100 passes, while 1080 gives 347. Output 357 takes the input paper itself, so it gives 343 for
// a user size but 341 when the input is model paper 43.
TEST_F(SheetChecks, PostCardPaperChecks) {
  struct Row {
    const char* what;
    LONG paper, inW, inL, out, outW, outL;
    LONG status;
  } rows[] = {
      {"user sizes", 256, 1100, 1560, 256, 1000, 1480, 0},
      {"a model paper as output", 256, 1100, 1560, 43, 0, 0, 341},
      {"same as a model paper", 43, 0, 0, 357, 0, 0, 341},
      {"same as the input", 256, 1100, 1560, 357, 0, 0, 343},
      {"input too wide", 256, 1200, 1560, 256, 1000, 1480, 346},
      {"input too short", 256, 1100, 1470, 256, 1000, 1480, 346},
      {"output too wide", 256, 1100, 1560, 256, 1080, 1480, 347},
      {"output not smaller", 256, 1050, 1500, 256, 1050, 1500, 343},
      {"a listed custom output", 256, 1100, 1560, 0x1003, 0, 0, 0},
      {"an unlisted custom output", 256, 1100, 1560, 0x1004, 0, 0, 347},
  };
  // Only 0x1003 is listed, which is what separates the last two rows: 0x1004 has no entry to take
  // a size from and gives 347.
  AddOutPaper(0x1003, 1000, 1480);
  for (const Row& r : rows) {
    // The paper check keeps a status that is already set, so without this reset the first failure
    // would carry into the following rows.
    sheet->uiState.state.nPostCardStatusEntry = 0;
    doc().bFullBleed_PostCard = 1;
    doc().nPaperSize = static_cast<int16_t>(r.paper);
    doc().sizInUserDefPaperMM_cx = static_cast<int16_t>(r.inW), doc().sizInUserDefPaperMM_cy = static_cast<int16_t>(r.inL);
    doc().nOutPaperSize = static_cast<int16_t>(r.out);
    doc().sizOutUserDefPaperMM_cx = static_cast<int16_t>(r.outW), doc().sizOutUserDefPaperMM_cy = static_cast<int16_t>(r.outL);
    EXPECT_EQ(CheckFBPostCardPaperWith(record, &page), r.status) << r.what;
    EXPECT_EQ(doc().bFullBleed_PostCard, r.status == 0 ? 1 : 0) << r.what;
  }
}

TEST_F(SheetChecks, PostCardPaperProfiles) {
  AddOutPaper(0x1003, 1000, 1480);
  PPFValue& p = doc().InTrayPPFValue;
  // With this output value the output size comes from the tray's profile instead of the user size
  // fields. Profile sizes are in micrometres: 101000 x 149000 is 1010 x 1490 tenths, which fits
  // inside the 1100 x 1560 page, while 108000 is the 1080 that is too wide in the test above.
  doc().nOutPaperSize = 2359;
  struct Row {
    const char16_t* name;
    LONG paper, cx, cy, status;
  } rows[] = {
      {u"", 256, 1000000, 1480000, 342},        // no profile chosen
      {u"Cards", 11, 1000000, 1480000, 342},    // not of the user size
      {u"Cards", 256, 100000, 148000, 342},     // the size of a listed output paper
      {u"Cards", 256, 101000, 149000, 0},
      {u"Cards", 256, 108000, 149000, 347},
  };
  for (const Row& r : rows) {
    sheet->uiState.state.nPostCardStatusEntry = 0;
    // The copy below leaves out the ending zero, so the cleared array supplies it, and the row
    // with an empty name really has none.
    std::memset(p.szPPFName, 0, sizeof(p.szPPFName));
    std::memcpy(p.szPPFName, r.name, std::char_traits<char16_t>::length(r.name) * 2);
    p.nPPFPaper = static_cast<int16_t>(r.paper);
    p.szPPFPaperSize_cx = r.cx, p.szPPFPaperSize_cy = r.cy;
    EXPECT_EQ(CheckFBPostCardPaperWith(record, &page), r.status) << r.cx << " " << r.paper;
  }
}

TEST_F(SheetChecks, PaperDimensionsOfTheLayoutPages) {
  AddOutPaper(0x1003, 1000, 1480);
  LONG w = 0, l = 0;
  ASSERT_TRUE(GetPaperDimensionsWith(record, &page, &doc(), 0x1003, TRUE, &w, &l));
  EXPECT_EQ(w, 100000);  // tenths x 100 when the micrometre size is 0
  // A micrometre size that is not 0 wins over the tenths, which would still give 100000.
  sheet->uiState.state.pOutPaperSizeList->entries[0].widthMicro = 100123;
  ASSERT_TRUE(GetPaperDimensionsWith(record, &page, &doc(), 0x1003, TRUE, &w, &l));
  EXPECT_EQ(w, 100123);
  EXPECT_FALSE(GetPaperDimensionsWith(record, &page, &doc(), 0x1003, FALSE, &w, &l));  // not on the input side
  EXPECT_FALSE(GetPaperDimensionsWith(record, &page, &doc(), 0x1009, TRUE, &w, &l));
  // The user size: kept in inches unless the millimetre size was changed since.
  doc().sizInUserDefPaperIN_cx = 8268, doc().sizInUserDefPaperMM_cx = 2100;
  doc().sizInUserDefPaperIN_cy = 11693, doc().sizInUserDefPaperMM_cy = 2000;
  // The width of 8268 thousandths of an inch is 210.007 mm and agrees with 2100 tenths, so the
  // finer inch value is used. The length of 11693 is about 297 mm but the millimetre field says
  // 200 mm, so the millimetre value wins.
  ASSERT_TRUE(GetPaperDimensionsWith(record, &page, &doc(), 256, FALSE, &w, &l));
  EXPECT_EQ(w, 210007);
  EXPECT_EQ(l, 200000);
  ASSERT_TRUE(GetPaperDimensionsWith(record, &page, &doc(), 9, FALSE, &w, &l));
  EXPECT_EQ(w, 210000);
  EXPECT_FALSE(GetPaperDimensionsWith(record, &page, &doc(), 3000, FALSE, &w, &l));
}

TEST_F(SheetChecks, AdjustingABlockLeavesTheSheetsOwn) {
  auto before = std::make_unique<DocDMode>(sheet->docDMode);
  auto block = std::make_unique<DocDMode>(sheet->docDMode);
  // Layout 1 and booklet order 1 do not suit landscape, and the adjuster turns both into 3.
  block->nOrientation = 2, block->bNup = 1, block->nNup = 1, block->nPageLayout = 1;  // 2-up landscape
  block->nBookletOrder = 1, block->nBinding = 15;
  EXPECT_TRUE(AdjustDModeForSheetWith(record, &page, block.get()));
  EXPECT_EQ(block->nPageLayout, 3);
  EXPECT_EQ(block->nBookletOrder, 3);
  EXPECT_EQ(std::memcmp(before.get(), &sheet->docDMode, sizeof(DocDMode)), 0);
  // The result tells whether anything was changed, so a second pass over the corrected block
  // returns false.
  EXPECT_FALSE(AdjustDModeForSheetWith(record, &page, block.get()));  // already right
  EXPECT_FALSE(AdjustDModeForSheetWith(record, nullptr, block.get()));
  // The page forms work on the sheet's own block.
  sheet->docDMode.nOrientation = 1, sheet->docDMode.bNup = 1, sheet->docDMode.nNup = 1;
  sheet->docDMode.nPageLayout = 3;
  // This is the opposite case: portrait turns layout 3 back into 1, this time in the sheet's own
  // block.
  EXPECT_TRUE(ConvertPageNupLayout(&page));
  EXPECT_EQ(sheet->docDMode.nPageLayout, 1);
  EXPECT_FALSE(ConvertPageNupLayout(nullptr));
}

TEST_F(SheetChecks, TheDeviceLibraryAnswersFirst) {
  StandinDevice device;
  ASSERT_TRUE(device.anchor);
  DEVMODEW dm{};
  dm.dmSize = sizeof(dm);
  DevDMode dev{};
  ResetDevDMode(&dev);
  WORD bins[4] = {};
  EXPECT_EQ(Prc_DeviceCapabilities(&dm, &doc(), &dev, nullptr, DC_BINS, bins, nullptr), 2);
  EXPECT_EQ(bins[1], 257);
  EXPECT_EQ(Prc_DeviceCapabilities(&dm, &doc(), &dev, nullptr, DC_COPIES, nullptr, nullptr), 42);
  // What the device library leaves is answered from the model (none in this process).
  EXPECT_EQ(Prc_DeviceCapabilities(&dm, &doc(), &dev, nullptr, DC_DUPLEX, nullptr, nullptr), -1);
}

TEST(CustomPaperListSelection, TheSelectedEntryOfTheListBox) {
  // A class name can be registered only once per process, so the static keeps the result if the
  // test is run again in the same process.
  static bool registered = [] {
    WNDCLASSEXW wc{sizeof wc};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"DevcapsHost";
    return RegisterClassExW(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  HWND host = CreateWindowExW(0, u"DevcapsHost", u"Host", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(host);
  EXPECT_FALSE(GetCustomPaperListSelection(host));  // no list box
  // For a child window the menu argument carries the control id, by which the list box is found in
  // its host.
  HWND box = CreateWindowExW(0, u"ListBox", nullptr, WS_CHILD, 0, 0, 100, 100, host,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(CUSTOM_PAPER_LIST_BOX)), nullptr, nullptr);
  ASSERT_TRUE(box);
  SheetPaperEntry entries[2] = {};
  // Both rows show the same text, so only the entry pointer kept as item data can tell them apart.
  // The entries must outlive the list box, which goes with its host at the end.
  for (SheetPaperEntry& e : entries) {
    LRESULT i = SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"paper"));
    SendMessageW(box, LB_SETITEMDATA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&e));
  }
  EXPECT_FALSE(GetCustomPaperListSelection(host));  // nothing selected
  SendMessageW(box, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(GetCustomPaperListSelection(host), &entries[1]);
  DestroyWindow(host);
}

}  // namespace
