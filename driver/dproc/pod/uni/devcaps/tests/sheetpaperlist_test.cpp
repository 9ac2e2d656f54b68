// The sheets' "PaperSize" and "OutPaperSize" lists over the shipped model and a printer with
// custom papers registered as forms, further forms and device papers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "custompaper.h"
#include "featureitems.h"
#include "devicecustompaper.h"
#include "pagecontext.h"
#include "qxvroot.h"
#include "sheetpaperlist.h"
#include "testprinter.h"
#include "winreg.h"
#include "winspool.h"
#include "wstr.h"

namespace {

constexpr char16_t kPrinter[] = u"Sheet List Printer";

class SheetPaperLists : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ResetSystemRoot();
    std::string bin = getenv("QXV_BIN_DIR");
    file = OpenDriverDataFileW(Utf8ToUtf16(bin + "/QXVDDPRC.QDT").c_str());
    ASSERT_TRUE(file);
    record = LoadFeatureRecord(file);
    ASSERT_TRUE(record);
    InstallTestDriver(u"Sheet Driver");
    AddTestPrinter(kPrinter, u"SheetPort", u"Sheet Driver");
    std::u16string printer = kPrinter;
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(printer.data(), &h, &admin));
    // Two user papers registered as forms, a third without a form; a form of the size of a
    // listed paper; a form longer than the model's custom sizes reach.
    for (auto [n, w, l] : {std::tuple{u"Flyer", 200000, 300000}, std::tuple{u"Banner", 300000, 900000},
                           std::tuple{u"Long Sheet", 320000, 2000000}, std::tuple{u"Like Postcard", 100000, 148000}}) {
      FORM_INFO_1W f{FORM_USER, const_cast<LPWSTR>(n), {w, l}, {0, 0, w, l}};
      ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&f))) << GetLastError();
    }
    ClosePrinter(h);
  }
  static void TearDownTestSuite() {
    FreeFeatureRecord(record);
    CloseDriverDataFile(file);
  }
  void SetUp() override {
    list = std::make_unique<CustomPaperData>();
    std::memset(list.get(), 0, sizeof(CustomPaperData));
    list->userCount = 3;
    std::memcpy(list->entries[0].name, u"Flyer", 12);
    std::memcpy(list->entries[1].name, u"Banner", 14);
    std::memcpy(list->entries[2].name, u"No Form", 16);
    DeviceCustomPaperData* device = GetDeviceCustomPaperData();
    std::memset(device, 0, sizeof(*device));
    device->count = 1;
    std::strcpy(device->entries[0].name, "Device Card");
    device->entries[0].width = 1000, device->entries[0].length = 1480, device->entries[0].paperId = 521;
  }
  static std::vector<SheetPaperEntry> Entries(const SheetPaperList* l, LONG n) {
    return std::vector<SheetPaperEntry>(l->entries, l->entries + n);
  }
  static LONG FormIndex(const char16_t* name) {
    std::u16string p = kPrinter;
    HANDLE h = nullptr;
    OpenPrinterW(p.data(), &h, nullptr);
    DWORD needed = 0, count = 0;
    EnumFormsW(h, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> b(needed);
    EnumFormsW(h, 1, b.data(), needed, &needed, &count);
    ClosePrinter(h);
    for (DWORD i = 0; i < count; ++i)
      if (std::u16string(reinterpret_cast<FORM_INFO_1W*>(b.data())[i].pName) == name) return static_cast<LONG>(i);
    return -1;
  }
  static DriverDataFile* file;
  static FeatureRecord* record;
  std::unique_ptr<CustomPaperData> list;
};
DriverDataFile* SheetPaperLists::file = nullptr;
FeatureRecord* SheetPaperLists::record = nullptr;

TEST_F(SheetPaperLists, PaperSizeList) {
  SheetPaperList* l = nullptr;
  LONG n = BuildPaperSizeList(record, kPrinter, list.get(), TRUE, &l, nullptr);
  ASSERT_TRUE(l);
  std::vector<SheetPaperEntry> e = Entries(l, n);
  DWORD rows = CountRows(record->PaperSizeList);
  EXPECT_EQ(std::string(e[0].head.key), record->PaperSizeList[0].head.key);
  EXPECT_EQ(e[0].head.rowSize, 228);
  EXPECT_EQ(e[0].width, record->PaperSizeList[0].width);
  // Then the device's paper, the user papers that have a form, and the admitted forms.
  const SheetPaperEntry& card = e[rows];
  EXPECT_STREQ(card.head.key, "CustomPaper");
  EXPECT_EQ(card.code, 521);
  EXPECT_EQ(std::u16string(card.name), u"Device Card");
  EXPECT_EQ(card.head.iconId, 32515);
  const SheetPaperEntry& flyer = e[rows + 1];
  EXPECT_STREQ(flyer.head.key, "CustomPaper");
  EXPECT_EQ(std::u16string(flyer.name), u"Flyer");
  EXPECT_EQ(flyer.code, (FormIndex(u"Flyer") + 1) | 0x1000);
  EXPECT_EQ(flyer.width, 2000);
  EXPECT_EQ(flyer.widthMicro, 200000);
  EXPECT_EQ(flyer.margins[0], record->UserPaperMarginLeft);
  EXPECT_EQ(std::u16string(e[rows + 2].name), u"Banner");
  bool sawLong = false, sawPostcard = false;
  for (LONG i = rows + 3; i < n; ++i) {
    EXPECT_STREQ(e[i].head.key, "OutServerPaper");
    std::u16string name = e[i].name;
    for (DWORD r = 0; r < rows; ++r) EXPECT_NE(name, record->PaperSizeList[r].name) << "named like a model paper";
    EXPECT_NE(name, u"Flyer");  // a user paper's name
    if (name == u"Long Sheet") {
      sawLong = true;
      EXPECT_EQ(e[i].fitsUserRange, 1);
    }
    if (name == u"Like Postcard") {
      sawPostcard = true;
      EXPECT_EQ(e[i].fitsUserRange, 1);
    }
  }
  EXPECT_FALSE(sawLong);  // two metres long: beyond the outer limits of the model's custom size
  EXPECT_TRUE(sawPostcard);
  LocalFree(l);

  // Without the add-forms flag, and without a printer, only the model and device papers.
  LONG noForms = BuildPaperSizeList(record, kPrinter, list.get(), FALSE, &l, nullptr);
  EXPECT_EQ(noForms, static_cast<LONG>(rows) + 3);
  LocalFree(l);
  LONG noPrinter = BuildPaperSizeList(record, u"Missing Printer", list.get(), TRUE, &l, nullptr);
  EXPECT_EQ(noPrinter, static_cast<LONG>(rows) + 1);
  LocalFree(l);
}

TEST_F(SheetPaperLists, FormEntries) {
  FORM_INFO_1W form{FORM_USER, const_cast<LPWSTR>(u"Any"), {100001, 148000}, {0, 0, 1, 1}};
  SheetPaperEntry e;
  FillSheetPaperEntryFromForm(record, &e, &form, 4, "OutServerPaper", 1);
  EXPECT_EQ(e.code, 0x1005);
  EXPECT_EQ(e.head.value, 0x1005);
  EXPECT_EQ(e.width, 1001);  // rounded up
  EXPECT_EQ(e.length, 1480);
  EXPECT_EQ(e.fitsUserRange, 1);
}

TEST_F(SheetPaperLists, OutPaperSizeList) {
  // A form of exactly a model paper's size but outside every custom range: admitted by its
  // listed size without the fits flag, so it stays out of the output list.
  record->UserPaper_Width.minimum = 1100;
  SheetPaperList* papers = nullptr;
  LONG n = BuildPaperSizeList(record, kPrinter, list.get(), TRUE, &papers, nullptr);
  bool postcardListed = false;
  for (LONG i = 0; i < n; ++i) {
    if (std::u16string(papers->entries[i].name) == u"Like Postcard") {
      postcardListed = true;
      EXPECT_EQ(papers->entries[i].fitsUserRange, 0);
    }
  }
  EXPECT_TRUE(postcardListed);
  SheetPaperList* out = nullptr;
  LONG m = BuildOutPaperSizeList(record, kPrinter, list.get(), TRUE, papers, n, &out);
  ASSERT_TRUE(out);
  DWORD outRows = CountRows(record->OutPaperSizeList);
  EXPECT_EQ(out->entries[0].code, record->OutPaperSizeList[0].head.value);
  EXPECT_STREQ(out->entries[outRows].head.key, "OutCustomPaper");
  EXPECT_EQ(std::u16string(out->entries[outRows + 1].name), u"Flyer");  // copied from the paper list
  EXPECT_EQ(std::u16string(out->entries[outRows + 2].name), u"Banner");
  for (LONG i = outRows + 3; i < m; ++i) {
    EXPECT_EQ(out->entries[i].fitsUserRange, 1);
    EXPECT_NE(std::u16string(out->entries[i].name), u"Like Postcard");
  }
  EXPECT_GT(m, static_cast<LONG>(outRows) + 3);
  LocalFree(papers);
  LocalFree(out);
  record->UserPaper_Width.minimum = 1000;
}

TEST_F(SheetPaperLists, BuiltOncePerSheetAndFreed) {
  auto sheet = std::make_unique<SheetDataPrinter>();
  std::memset(sheet.get(), 0, sizeof(SheetDataPrinter));
  sheet->bBuilt = 1;
  sheet->bKind = kSheetKindPrinter;
  std::u16string name = kPrinter;
  ASSERT_TRUE(OpenPrinterW(name.data(), &sheet->hPrinter, nullptr));
  sheet->devOption.nUseServerForm = 1;
  PROPSHEETPAGEW page{};
  page.lParam = reinterpret_cast<LPARAM>(sheet.get());
  // Feature items as the attach builds them: "PaperSize" with the model's list.
  FeatureItem g_items[3] = {};
  FeatureItemTable items{g_items, 1, {}};
  std::memcpy(g_items[0].feature, u"PaperSize", 20);
  OptionEntry modelList{};
  g_items[0].optionList = &modelList;
  BuildSheetPaperListsFor(record, &items, &page);
  SheetPaperList* first = GetSheetPaperSizeList(&page);
  ASSERT_TRUE(first);
  // The sheet's list is the item's option list while the sheet lives; the table has no
  // "OutPaperSize" item, and nothing is written past it.
  EXPECT_EQ(g_items[0].optionList, &first->entries[0].head);
  EXPECT_EQ(g_items[1].optionList, nullptr);
  EXPECT_GT(GetSheetPaperSizeCount(&page), static_cast<LONG>(CountRows(record->PaperSizeList)));
  EXPECT_TRUE(GetSheetOutPaperSizeList(&page));
  EXPECT_EQ(sheet->uiState.state.bSheetPaperListsBuilt, 1);
  BuildSheetPaperListsFor(record, &items, &page);  // a second page of the same sheet
  EXPECT_EQ(GetSheetPaperSizeList(&page), first);
  FreeSheetPaperListsFor(record, &items, &page);
  EXPECT_FALSE(GetSheetPaperSizeList(&page));
  EXPECT_EQ(g_items[0].optionList, FeatureOptionList(record, "PaperSize"));  // not the freed list
  EXPECT_EQ(GetSheetOutPaperSizeCount(&page), 0);
  EXPECT_EQ(sheet->uiState.state.bSheetPaperListsBuilt, 0);
  // With the sheet's header-footer image mode on, no server forms.
  sheet->dwHFImageMode = 1;
  BuildSheetPaperListsFor(record, nullptr, &page);
  for (LONG i = 0; i < GetSheetPaperSizeCount(&page); ++i)
    EXPECT_STRNE(GetSheetPaperSizeList(&page)->entries[i].head.key, "OutServerPaper");
  FreeSheetPaperLists(&page);
  ClosePrinter(sheet->hPrinter);
  EXPECT_FALSE(GetSheetPaperSizeList(nullptr));
  EXPECT_EQ(GetSheetPaperSizeCount(nullptr), 0);
}

}  // namespace
