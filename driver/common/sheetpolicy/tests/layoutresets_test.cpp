// Poster and booklet layouts over the shipped model: the model has no posters ("Poster"
// "Disable") and leaves booklets to the printer ("BookletPrint" "Printer", so the driver never
// resets them); with the driver making booklets, a raw-only printer or the core's item 419 at 1
// keeps a booklet from being printed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "layoutresets.h"
#include "qxvtestprinter.h"
#include "sheetcorerecords.h"
#include "shippedmodel.h"
#include "winversion.h"

namespace {

void SetRawOnly(HANDLE printer, bool rawOnly) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(printer, 2, info.data(), needed, &needed));
  auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
  if (rawOnly)
    pi->Attributes |= PRINTER_ATTRIBUTE_RAW_ONLY;
  else
    pi->Attributes &= ~PRINTER_ATTRIBUTE_RAW_ONLY;
  pi->pDevMode = nullptr;
  ASSERT_TRUE(SetPrinterW(printer, 2, info.data(), 0));
}

// A document sheet as the plug-in builds it: the sheet parameter with the printer and the private
// block, the common-UI parameter with the core's items and the public DEVMODE.
struct Sheet {
  std::unique_ptr<SheetDataDocument> doc = std::make_unique<SheetDataDocument>();
  std::unique_ptr<DocDMode> block = std::make_unique<DocDMode>(DefaultDocDMode());
  sheetcore::UIPSParam sheetParam{};
  sheetcore::CUIPParam common{};
  sheetcore::OptItem items[2]{};
  DEVMODEW publicDm{};
  explicit Sheet(HANDLE printer) {
    std::memset(doc.get(), 0, sizeof *doc);
    sheetParam.hPrinter = printer;
    sheetParam.pOEMDM = block.get();
    items[0].pName = u"Halftone";
    items[1].pName = MAKEINTRESOURCEW(419);
    common.pDrvOptItems = items;
    common.cDrvOptItems = 2;
    common.pPublicDM = &publicDm;
    doc->pOemUIPSParam = reinterpret_cast<_OEMUIPSPARAM*>(&sheetParam);
    doc->pOemCUIPParam = reinterpret_cast<_OEMCUIPPARAM*>(&common);
  }
};

class LayoutResets : public testing::Test {
 protected:
  static void SetUpTestSuite() { InstallTestPrinter(u"Layout Printer", u"Layout Test Driver", u"LayoutPort"); }
  void SetUp() override {
    printer = OpenTestPrinter(u"Layout Printer");
    ASSERT_NE(printer, nullptr);
    ASSERT_NE(ShippedRecord(), nullptr);
  }
  void TearDown() override {
    SetRawOnly(printer, false);
    ClosePrinter(printer);
  }
  HANDLE printer = nullptr;
};

TEST_F(LayoutResets, ShippedModelResetsWhatTheSheetCannotPrintAndKeepsTheRest) {
  const FeatureRecord* shipped = ShippedRecord();
  ASSERT_EQ(shipped->Poster, 0) << "the shipped model has no posters";
  ASSERT_EQ(shipped->BookletPrint, 0) << "the shipped model leaves booklets to the printer";
  // The shipped model with the driver making booklets ("BookletPrint" "Driver").
  FeatureRecord driverBooklets;
  std::memcpy(&driverBooklets, shipped, sizeof driverBooklets);
  driverBooklets.BookletPrint = 1;
  const DocDMode& defaults = DefaultDocDMode();
  ASSERT_FALSE(defaults.nNup >= 7 && defaults.nNup <= 9);
  ASSERT_FALSE(defaults.nDuplex == DUPLEX_BOOKLET || defaults.nDuplex == DUPLEX_BOOKLET_NO_REDUCTION);
  struct Case {
    const char* what;
    const FeatureRecord* model;
    BYTE nup, duplex;
    bool rawOnly;
    LONG_PTR item419;
    bool posterReset, bookletReset;
  } cases[] = {
      {"2 x 2 poster", shipped, 7, 1, false, 0, true, false},
      {"4 x 4 poster", shipped, 9, 1, false, 0, true, false},
      {"4-up is no poster", shipped, 2, 1, true, 1, false, false},
      {"the printer's booklet, raw-only printer", shipped, 0, 3, true, 1, false, false},
      {"driver booklet on an ordinary printer", &driverBooklets, 0, 3, false, 0, false, false},
      {"other booklet order", &driverBooklets, 0, 4, false, 0, false, false},
      {"driver booklet on a raw-only printer", &driverBooklets, 0, 3, true, 0, false, true},
      {"driver booklet while the core's item 419 is at 1", &driverBooklets, 0, 4, false, 1, false, true},
      {"long-edge duplex is no booklet", &driverBooklets, 0, 2, true, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetRawOnly(printer, c.rawOnly);
    ASSERT_EQ(IsPrinterRawOnly(printer), c.rawOnly ? 1 : 0);
    Sheet sheet(printer);
    sheet.items[1].Sel = c.item419;
    sheet.block->nNup = c.nup;
    sheet.block->nDuplex = c.duplex;
    sheet.publicDm.dmDuplex = DMDUP_VERTICAL;
    EXPECT_EQ(ResetPosterIfUnavailable(sheet.doc.get(), c.model), c.posterReset ? 1 : 0);
    EXPECT_EQ(sheet.block->nNup, c.posterReset ? defaults.nNup : c.nup);
    EXPECT_EQ(ResetBookletIfUnavailable(sheet.doc.get(), c.model), c.bookletReset ? 1 : 0);
    EXPECT_EQ(sheet.block->nDuplex, c.bookletReset ? defaults.nDuplex : c.duplex);
    const bool simplexDefault = defaults.nDuplex == DUPLEX_ONE_SIDED;
    EXPECT_EQ(sheet.publicDm.dmDuplex, c.bookletReset && simplexDefault ? DMDUP_SIMPLEX : DMDUP_VERTICAL);
  }
}

TEST_F(LayoutResets, PostersOfAModelThatHasThemAreKeptUnlessTheSheetCannotPrintThem) {
  // The shipped model with its "Poster" switch turned on.
  FeatureRecord withPosters;
  std::memcpy(&withPosters, ShippedRecord(), sizeof withPosters);
  withPosters.Poster = 1;
  Sheet sheet(printer);
  sheet.block->nNup = 8;
  EXPECT_EQ(ResetPosterIfUnavailable(sheet.doc.get(), &withPosters), 0);
  EXPECT_EQ(sheet.block->nNup, 8);
  sheet.items[1].Sel = 1;
  EXPECT_EQ(ResetPosterIfUnavailable(sheet.doc.get(), &withPosters), 1);
  EXPECT_EQ(sheet.block->nNup, DefaultDocDMode().nNup);

  // NT 4.0's core has no item 419 to ask: only a raw-only printer forbids them there.
  OSVERSIONINFOEXW nt4{};
  nt4.dwOSVersionInfoSize = sizeof nt4;
  nt4.dwPlatformId = VER_PLATFORM_WIN32_NT;
  nt4.dwMajorVersion = 4;
  QxvSetOsVersion(&nt4);
  sheet.block->nNup = 8;
  EXPECT_EQ(ResetPosterIfUnavailable(sheet.doc.get(), &withPosters), 0);
  SetRawOnly(printer, true);
  EXPECT_EQ(ResetPosterIfUnavailable(sheet.doc.get(), &withPosters), 1);
  QxvSetOsVersion(nullptr);
}

TEST_F(LayoutResets, MissingPiecesChangeNothingOrCountAsUnavailable) {
  // Without a sheet, its parameter or its block nothing changes.
  EXPECT_EQ(ResetPosterIfUnavailable(nullptr, ShippedRecord()), 0);
  EXPECT_EQ(ResetBookletIfUnavailable(nullptr, ShippedRecord()), 0);
  Sheet sheet(printer);
  sheet.sheetParam.pOEMDM = nullptr;
  EXPECT_EQ(ResetPosterIfUnavailable(sheet.doc.get(), ShippedRecord()), 0);
  // Without core items item 419 cannot forbid anything; a missing printer is not raw-only.
  Sheet bare(nullptr);
  bare.common.pDrvOptItems = nullptr;
  bare.block->nDuplex = 3;
  EXPECT_EQ(IsCoreOptItem419NotOne(bare.doc.get()), 1);
  EXPECT_EQ(IsPrinterRawOnly(nullptr), 0);
  EXPECT_EQ(ResetBookletIfUnavailable(bare.doc.get(), ShippedRecord()), 0);
  // Without a model the booklet switch is off (kept) and posters are not offered (reset).
  bare.block->nNup = 9;
  EXPECT_EQ(ResetBookletIfUnavailable(bare.doc.get(), nullptr), 0);
  EXPECT_EQ(ResetPosterIfUnavailable(bare.doc.get(), nullptr), 1);
  // A booklet reset without a public DEVMODE still resets the block.
  FeatureRecord driverBooklets;
  std::memcpy(&driverBooklets, ShippedRecord(), sizeof driverBooklets);
  driverBooklets.BookletPrint = 1;
  Sheet noPublic(printer);
  noPublic.common.pPublicDM = nullptr;
  noPublic.items[1].Sel = 1;
  noPublic.block->nDuplex = 4;
  EXPECT_EQ(ResetBookletIfUnavailable(noPublic.doc.get(), &driverBooklets), 1);
  EXPECT_EQ(noPublic.block->nDuplex, DefaultDocDMode().nDuplex);
}

}  // namespace
