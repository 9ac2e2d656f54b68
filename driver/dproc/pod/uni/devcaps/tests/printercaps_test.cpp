// Device capabilities of a printer installed with qxvadmin, answered by QXVUIPRC loaded by file
// name over the shipped model: the data-file papers, the printer's custom papers, the device's
// papers and the spooler's forms, with ids, names and sizes agreeing position by position.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "custompaper.h"
#include "devicecaps.h"
#include "devicecustompaper.h"
#include "devmode.h"
#include "privatedevmode.h"
#include "qxvroot.h"
#include "winreg.h"
#include "qxvstore.h"
#include "qxvtesttool.h"
#include "winbase.h"
#include "winmodule.h"
#include "winspool.h"
#include "wstr.h"
#include "qxvtestroot.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kPrinter[] = u"Caps Printer";

typedef LONG (*CapsProc)(const DEVMODEW*, const DocDMode*, const DevDMode*, LPVOID, DWORD, LPVOID, HANDLE);
typedef LONG (*ResetProc)(DEVMODEW*, DocDMode*, LPVOID, LPCWSTR);
typedef LONG (*MergeProc)(DEVMODEW*, DocDMode*, LPVOID, const DEVMODEW*, LPCWSTR, const DevOption*);

struct Paper {
  WORD id;
  std::u16string name;
  LONG width, length;
};

class PrinterCaps : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    QxvStoreClose();
    EmptyTestRoot();
    std::string drv = QxvRootDir() + "/caps-driver";
    fs::create_directories(drv);
    for (const char* f : {"QXVDDPRC.QDT", "QXVPSUIP.QDT"})
      fs::copy_file(std::string(getenv("QXV_BIN_DIR")) + "/" + f, drv + "/" + f);
    // A driver of data files only: the model's data file stands as its configuration file.
    ToolRun r = RunTool("qxvadmin", "add-printer 'Caps Printer' --driver-dir '" + drv +
                                        "' --config-file QXVDDPRC.QDT --tcp 192.0.2.15:9100");
    ASSERT_EQ(r.code, 0) << r.out;
    r = RunTool("qxvadmin", "add-printer 'Caps Mono' --driver 'QX-C9500 Mono' --driver-dir '" + drv +
                             "' --config-file QXVDDPRC.QDT --file '" + QxvRootDir() + "/mono.prn'");
    ASSERT_EQ(r.code, 0) << r.out;
    uiprc = LoadLibraryW(u"QXVUIPRC.DLL");
    ASSERT_TRUE(uiprc);
    caps = reinterpret_cast<CapsProc>(GetProcAddress(uiprc, "Prc_DeviceCapabilities"));
    reset = reinterpret_cast<ResetProc>(GetProcAddress(uiprc, "Prc_ResetDocDMode"));
    merge = reinterpret_cast<MergeProc>(GetProcAddress(uiprc, "Prc_MergeDMode"));
    ASSERT_TRUE(caps && reset && merge);
  }
  static void TearDownTestSuite() {
    if (uiprc) FreeLibrary(uiprc);
  }
  void SetUp() override {
    std::u16string name = kPrinter;
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &admin)) << GetLastError();
    for (const char16_t* v : {u"CustomPaperData", u"M-CustomPaperData"})
      DeletePrinterDataW(printer, const_cast<LPWSTR>(v));
    DeleteFormW(printer, const_cast<LPWSTR>(u"Caps Form"));
    DeleteFormW(printer, const_cast<LPWSTR>(u"Caps Wide"));
    std::memset(&dm, 0, sizeof(dm));
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmSpecVersion = DM_SPECVERSION;
    reset(&dm, &doc, nullptr, kPrinter);
    ResetDevDMode(&dev);
  }
  void TearDown() override {
    if (printer) ClosePrinter(printer);
  }

  // The three paper answers, checked to agree in their counts.
  std::vector<Paper> Papers(const DevDMode* device, HANDLE handle) {
    LONG n = caps(&dm, &doc, device, nullptr, DC_PAPERS, nullptr, handle);
    EXPECT_EQ(caps(&dm, &doc, device, nullptr, DC_PAPERNAMES, nullptr, handle), n);
    EXPECT_EQ(caps(&dm, &doc, device, nullptr, DC_PAPERSIZE, nullptr, handle), n);
    EXPECT_EQ(caps(&dm, &doc, device, nullptr, DC_MEDIAREADY, nullptr, handle), n);
    std::vector<WORD> ids(n);
    std::vector<WCHAR> names(n * 64 + 1);
    std::vector<LONG> sizes(2 * n);
    EXPECT_EQ(caps(&dm, &doc, device, nullptr, DC_PAPERS, ids.data(), handle), n);
    caps(&dm, &doc, device, nullptr, DC_PAPERNAMES, names.data(), handle);
    caps(&dm, &doc, device, nullptr, DC_PAPERSIZE, sizes.data(), handle);
    std::vector<Paper> papers;
    for (LONG i = 0; i < n; ++i)
      papers.push_back({ids[i], std::u16string(names.data() + 64 * i, wcsnlen(names.data() + 64 * i, 64)),
                        sizes[2 * i], sizes[2 * i + 1]});
    return papers;
  }
  static const Paper* Find(const std::vector<Paper>& papers, WORD id) {
    for (const Paper& p : papers)
      if (p.id == id) return &p;
    return nullptr;
  }
  void PutCustomPapers(const CustomPaperData& list) {
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"CustomPaperData"), REG_BINARY,
                              reinterpret_cast<LPBYTE>(const_cast<CustomPaperData*>(&list)), sizeof(list)),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  void AddForm(const char16_t* name, LONG w, LONG l) {
    FORM_INFO_1W f{FORM_USER, const_cast<LPWSTR>(name), {w, l}, {0, 0, w, l}};
    ASSERT_TRUE(AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&f))) << GetLastError();
  }

  static HMODULE uiprc;
  static CapsProc caps;
  static ResetProc reset;
  static MergeProc merge;
  HANDLE printer = nullptr;
  DEVMODEW dm;
  DocDMode doc;
  DevDMode dev;
};
HMODULE PrinterCaps::uiprc = nullptr;
CapsProc PrinterCaps::caps = nullptr;
ResetProc PrinterCaps::reset = nullptr;
MergeProc PrinterCaps::merge = nullptr;

TEST_F(PrinterCaps, DataFilePapersOfTheShippedModel) {
  std::vector<Paper> papers = Papers(&dev, printer);
  ASSERT_GE(papers.size(), 30u);
  const Paper* a4 = Find(papers, 9);
  ASSERT_TRUE(a4);
  EXPECT_EQ(a4->name, u"A4");
  EXPECT_EQ(a4->width, 2100);
  EXPECT_EQ(a4->length, 2970);
  const Paper* user = Find(papers, 256);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->width, doc.sizInUserDefPaperMM_cx);
  // The paper-size query of the public DEVMODE names the same papers.
  EXPECT_EQ(dm.dmPaperSize, doc.nPaperSize);
  EXPECT_TRUE(Find(papers, static_cast<WORD>(doc.nPaperSize)));

  EXPECT_EQ(caps(&dm, &doc, &dev, nullptr, DC_COPIES, nullptr, printer), 9999);
  EXPECT_EQ(caps(&dm, &doc, &dev, nullptr, DC_PRINTRATE, nullptr, printer), 65);
  // The device library answers the bins: the shipped model's nine trays, trays 2 to 4 installed
  // by the device options' defaults.
  EXPECT_EQ(caps(&dm, &doc, &dev, nullptr, DC_BINS, nullptr, printer), 9);
  LONG packed = caps(&dm, &doc, &dev, nullptr, DC_MINEXTENT, nullptr, printer);
  EXPECT_EQ(LOWORD(packed), 1000);
  EXPECT_EQ(HIWORD(packed), 1480);
  EXPECT_EQ(caps(nullptr, &doc, &dev, nullptr, DC_PAPERS, nullptr, printer), -1);
  EXPECT_EQ(caps(&dm, nullptr, &dev, nullptr, DC_PAPERS, nullptr, printer), -1);
  // Only the low 16 bits of the index count.
  EXPECT_EQ(caps(&dm, &doc, &dev, nullptr, 0x50000 | DC_COPIES, nullptr, printer), 9999);
}

TEST_F(PrinterCaps, CustomPapersOfThePrinterAndOfTheDevice) {
  auto list = std::make_unique<CustomPaperData>();
  std::memset(list.get(), 0, sizeof(CustomPaperData));
  list->userCount = 2;
  std::memcpy(list->entries[0].name, u"Flyer", 12);
  list->entries[0].width = 123456, list->entries[0].length = 234549, list->entries[0].paperId = 512;
  std::memcpy(list->entries[1].name, u"Banner", 14);
  list->entries[1].width = 300000, list->entries[1].length = 900000, list->entries[1].paperId = 514;
  PutCustomPapers(*list);
  auto device = std::make_unique<DeviceCustomPaperData>();
  std::memset(device.get(), 0, sizeof(DeviceCustomPaperData));
  device->count = 2;
  std::strcpy(device->entries[0].name, "Device Card");
  device->entries[0].width = 1000, device->entries[0].length = 1480, device->entries[0].paperId = 521;
  std::strcpy(device->entries[1].name, "Device Long");
  device->entries[1].width = 3000, device->entries[1].length = 9000, device->entries[1].paperId = 522;
  ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"M-CustomPaperData"), REG_BINARY,
                            reinterpret_cast<LPBYTE>(device.get()), sizeof(DeviceCustomPaperData)),
            static_cast<DWORD>(ERROR_SUCCESS));

  std::vector<Paper> papers = Papers(&dev, printer);
  const Paper* flyer = Find(papers, 512);
  ASSERT_TRUE(flyer);
  EXPECT_EQ(flyer->name, u"Flyer");
  EXPECT_EQ(flyer->width, 1235);  // micrometres rounded to tenths of a millimetre
  EXPECT_EQ(flyer->length, 2345);
  ASSERT_TRUE(Find(papers, 514));
  const Paper* card = Find(papers, 521);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->name, u"Device Card");
  EXPECT_EQ(card->length, 1480);
  ASSERT_TRUE(Find(papers, 522));
  // The custom papers follow the data-file papers, user papers first.
  EXPECT_LT(flyer - papers.data(), card - papers.data());
  EXPECT_EQ(papers[papers.size() - 4].id, 512);

  // Without a printer handle the printer's papers are left out.
  std::vector<Paper> bare = Papers(&dev, nullptr);
  EXPECT_EQ(bare.size(), papers.size() - 4);
  EXPECT_FALSE(Find(bare, 512));

  // The merge takes a custom paper by its id, with its size.
  DEVMODEW in{};
  in.dmSize = sizeof(in);
  in.dmFields = DM_PAPERSIZE;
  in.dmPaperSize = 512;
  merge(&dm, &doc, nullptr, &in, kPrinter, &dev.Option);
  EXPECT_EQ(doc.nPaperSize, 512);
  EXPECT_EQ(doc.sizPaper_cx, 1235);
  EXPECT_EQ(dm.dmPaperSize, 512);
}

TEST_F(PrinterCaps, DamagedCustomPaperValues) {
  // Counts beyond the list, and a value longer than the list: never read past the block.
  auto list = std::make_unique<CustomPaperData>();
  std::memset(list.get(), 0x41, sizeof(CustomPaperData));
  list->userCount = 30000;
  list->deviceCount = 30000;
  PutCustomPapers(*list);
  size_t plain = Papers(&dev, nullptr).size();
  EXPECT_EQ(Papers(&dev, printer).size(), plain + 509);  // 509 written entries: the list is full

  // Two papers written and a damaged count: only the written entries are papers, however many
  // the count claims, and the empty slots behind them never appear as nameless papers of id 0.
  std::memset(list.get(), 0, sizeof(CustomPaperData));
  std::memcpy(list->entries[0].name, u"Flyer", 12);
  list->entries[0].width = 123456, list->entries[0].length = 234549, list->entries[0].paperId = 512;
  std::memcpy(list->entries[1].name, u"Banner", 14);
  list->entries[1].width = 300000, list->entries[1].length = 900000, list->entries[1].paperId = 514;
  for (SHORT claimed : {SHORT(2), SHORT(40), SHORT(509), SHORT(30000)}) {
    list->userCount = claimed;
    list->deviceCount = claimed;
    PutCustomPapers(*list);
    std::vector<Paper> papers = Papers(&dev, printer);
    ASSERT_EQ(papers.size(), plain + 2) << claimed;
    for (const Paper& p : papers) EXPECT_NE(p.id, 0) << claimed;
    EXPECT_EQ(papers[plain].name, u"Flyer");
    EXPECT_EQ(papers[plain + 1].id, 514);
  }
  // A value that stops inside the second entry holds one whole paper.
  list->userCount = 30000;
  list->deviceCount = 0;
  ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"CustomPaperData"), REG_BINARY,
                            reinterpret_cast<LPBYTE>(list.get()), 4 + 164 + 100),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(Papers(&dev, printer).size(), plain + 1);
  std::vector<BYTE> tooLong(sizeof(CustomPaperData) + 10, 0);
  reinterpret_cast<CustomPaperData*>(tooLong.data())->userCount = 1;
  ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"CustomPaperData"), REG_BINARY, tooLong.data(),
                            static_cast<DWORD>(tooLong.size())),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(Papers(&dev, printer).size(), plain);
  auto device = std::make_unique<DeviceCustomPaperData>();
  std::memset(device.get(), 0, sizeof(DeviceCustomPaperData));
  device->count = 5000;
  ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"M-CustomPaperData"), REG_BINARY,
                            reinterpret_cast<LPBYTE>(device.get()), sizeof(DeviceCustomPaperData)),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(Papers(&dev, printer).size(), plain + DEVICE_CUSTOM_PAPER_COUNT);
}

TEST_F(PrinterCaps, ServerFormsWithTheDeviceOptionSwitch) {
  AddForm(u"Caps Form", 200000, 300000);
  AddForm(u"Caps Wide", 500000, 300000);  // outside every custom range and no listed size
  std::vector<Paper> without = Papers(&dev, printer);
  for (const Paper& p : without) EXPECT_FALSE(p.id & 0x1000) << Utf16ToUtf8(p.name);
  dev.Option.nUseServerForm = 1;
  std::vector<Paper> with = Papers(&dev, printer);
  EXPECT_GT(with.size(), without.size());
  // Forms come after every other paper, with the id of their enumeration index.
  DWORD needed = 0, count = 0;
  EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> block(needed);
  ASSERT_TRUE(EnumFormsW(printer, 1, block.data(), needed, &needed, &count));
  const FORM_INFO_1W* forms = reinterpret_cast<const FORM_INFO_1W*>(block.data());
  LONG capsForm = -1;
  for (DWORD i = 0; i < count; ++i) {
    if (std::u16string(forms[i].pName) == u"Caps Form") capsForm = static_cast<LONG>(i);
  }
  ASSERT_GE(capsForm, 0);
  const Paper* form = Find(with, static_cast<WORD>((capsForm + 1) | 0x1000));
  ASSERT_TRUE(form);
  EXPECT_EQ(form->name, u"Caps Form");
  EXPECT_EQ(form->width, 2000);
  for (const Paper& p : with) {
    EXPECT_NE(p.name, u"Caps Wide");
    if (!(p.id & 0x1000)) continue;
    for (const Paper& q : without) EXPECT_NE(p.name, q.name) << "a form named like a paper of the model";
  }
  // Without a device block no forms.
  EXPECT_EQ(Papers(nullptr, printer).size(), without.size());

  // The merge of a form id stores its size as the server paper size too.
  DEVMODEW in{};
  in.dmSize = sizeof(in);
  in.dmFields = DM_PAPERSIZE;
  in.dmPaperSize = static_cast<short>(form->id);
  merge(&dm, &doc, nullptr, &in, kPrinter, &dev.Option);
  EXPECT_EQ(static_cast<WORD>(doc.nPaperSize), form->id);
  EXPECT_EQ(doc.sizServerPaper_cy, 3000);
}

TEST_F(PrinterCaps, ToolAnswersAsTheLibrary) {
  LONG n = caps(&dm, &doc, &dev, nullptr, DC_PAPERS, nullptr, printer);
  ToolRun r = RunTool("qxvcaps", "--printer 'Caps Printer' DC_PAPERS 18 DC_PAPERNAMES");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("DC_PAPERS (2): " + std::to_string(n) + "\n  8\n  9\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("DC_COPIES (18): 9999\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("DC_PAPERNAMES (16): " + std::to_string(n) + "\n  A3\n  A4\n"), std::string::npos) << r.out;
  // The extents are shown as width and length, not as the packed answer.
  for (auto [index, name] : {std::pair<DWORD, const char*>{DC_MINEXTENT, "DC_MINEXTENT"}, {DC_MAXEXTENT, "DC_MAXEXTENT"}}) {
    LONG packed = caps(&dm, &doc, &dev, nullptr, index, nullptr, printer);
    ASSERT_GT(packed, 0) << name;
    ToolRun e = RunTool("qxvcaps", std::string("--printer 'Caps Printer' ") + name);
    ASSERT_EQ(e.code, 0) << e.out;
    EXPECT_EQ(e.out, std::string(name) + " (" + std::to_string(index) + "): " + std::to_string(LOWORD(packed)) + " x " +
                         std::to_string(HIWORD(packed)) + "\n");
  }
  EXPECT_EQ(RunTool("qxvcaps", "--printer 'No Such Printer'").code, 1);
  EXPECT_EQ(RunTool("qxvcaps", "--printer 'Caps Printer' DC_NOTHING").code, 2);
}

TEST_F(PrinterCaps, ResetForTheMonochromeDriverAndTheStoredFirstSettings) {
  DocDMode mono;
  EXPECT_EQ(reset(nullptr, &mono, nullptr, u"Caps Mono"), 1);
  EXPECT_EQ(mono.nColorMode, 1);
  EXPECT_EQ(mono.DevOvlInfo_DevOvlSurface_nDevOvlColor, 2);
  EXPECT_EQ(mono.DateTimePageNo_nPN_PrintNumColor, 1);
  DocDMode colour;
  reset(nullptr, &colour, nullptr, kPrinter);
  EXPECT_EQ(colour.DevOvlInfo_DevOvlSurface_nDevOvlColor, doc.DevOvlInfo_DevOvlSurface_nDevOvlColor);

  // The printer's stored first settings replace the defaults when they are a block of the driver.
  auto stored = std::make_unique<DocDMode>(colour);
  stored->nCopies = 7;
  auto put = [&](const void* data, DWORD size) {
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"EasySetFirstOEMDev"), REG_BINARY,
                              static_cast<LPBYTE>(const_cast<void*>(data)), size),
              static_cast<DWORD>(ERROR_SUCCESS));
  };
  put(stored.get(), sizeof(DocDMode));
  DocDMode fresh;
  reset(&dm, &fresh, nullptr, kPrinter);
  EXPECT_EQ(fresh.nCopies, 7);
  EXPECT_EQ(dm.dmCopies, 7);  // and published
  put(stored.get(), sizeof(DocDMode) - 4);  // a value of another size
  reset(nullptr, &fresh, nullptr, kPrinter);
  EXPECT_EQ(fresh.nCopies, colour.nCopies);
  std::memcpy(stored->signature, "XXXX", 4);  // the right size but not the driver's block
  put(stored.get(), sizeof(DocDMode));
  reset(nullptr, &fresh, nullptr, kPrinter);
  EXPECT_EQ(fresh.nCopies, colour.nCopies);
  DeletePrinterDataW(printer, const_cast<LPWSTR>(u"EasySetFirstOEMDev"));
}

}  // namespace
