// The core's option items of a sheet: lookups, changes announced to the core and hidden again,
// item 419, the layout adjusters and the plug-in's callback.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "commonuipush.h"
#include "coreoptitems.h"
#include "prcomoem.h"
#include "testsupport.h"
#include "winversion.h"

namespace {

// The core's driver-UI helper as the dialog services see it: it records the updates.
class RecordingDriverUI : public IPrintOemDriverUI {
 public:
  // One entry for each announcement. The item is kept as a pointer, so later changes show through
  // it, while flagsAtCall is a copy: it keeps the flags as they stood during the call, before the
  // caller puts them back.
  struct Update {
    void* item;
    DWORD flagsAtCall;
    DWORD mode;
  };
  std::vector<Update> updates;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The fixture owns the helper as a plain member, so the count is a constant 1 and Release must
  // not delete it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE, PCSTR, PCSTR) override { return E_NOTIMPL; }
  // The item pointer is read at once and without a null check, so a caller has to pass a real
  // CoreOptItem.
  HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID, PVOID item, DWORD, DWORD mode) override {
    updates.push_back({item, static_cast<CoreOptItem*>(item)->Flags, mode});
    return S_OK;
  }
};

// A sheet whose core parameter block points at three items. The first two share one option type,
// so position 0 is "None", 1 is "Long" and 2 is the resource 9017 for both.
struct CoreItems : ::testing::Test {
  ModelFixture model;
  DocumentSheet sheet;
  RecordingDriverUI driverUi;
  sheetcore::CUIPParam common{};
  DEVMODEW publicDm{};
  sheetcore::OptParam params[3]{};
  sheetcore::OptType type{};
  CoreOptItem items[3]{};
  void SetUp() override {
    params[0].pData = u"None";
    params[1].pData = u"Long";
    // A resource id in pointer form stands beside two real texts, so a lookup by name has to tell
    // the two kinds apart.
    params[2].pData = MAKEINTRESOURCEW(9017);
    type.Count = 3;
    type.pOptParam = params;
    items[0].DMPubID = 7;
    items[0].pName = MAKEINTRESOURCEW(419);
    items[0].pOptType = &type;
    items[1].DMPubID = 12;
    items[1].pName = u"Duplex";
    items[1].pOptType = &type;
    // This item starts hidden, which lets a test see the bit cleared for an announcement and set
    // again after it.
    items[1].Flags = 0x2;
    items[2].pName = MAKEINTRESOURCEW(400);
    common.pDrvOptItems = items;
    common.cDrvOptItems = 3;
    common.pPublicDM = &publicDm;
    sheet.doc->pOemCUIPParam = reinterpret_cast<_OEMCUIPPARAM*>(&common);
    sheet.doc->pOemDriverUI = &driverUi;
  }
  // The version set through QxvSetOsVersion is not part of the fixture, so it is dropped here even
  // when a test leaves early.
  void TearDown() override { QxvSetOsVersion(nullptr); }
};

// After a run the core's items and the public device mode follow the private settings.
TEST_F(CoreItems, PaperSettingsArePushedToTheCoreAndThePublicDevMode) {
  sheetcore::OptParam orientations[2]{}, forms[3]{}, duplexes[3]{};
  orientations[0].pData = u"Portrait";
  orientations[1].pData = u"Landscape";
  forms[0].pData = u"A4";
  forms[1].pData = u"A3";
  forms[2].pData = u"Custom Size";
  duplexes[0].pData = MAKEINTRESOURCEW(9015);
  duplexes[1].pData = MAKEINTRESOURCEW(9016);
  duplexes[2].pData = MAKEINTRESOURCEW(9017);
  sheetcore::OptType orientationType{}, formType{}, duplexType{};
  orientationType.Count = 2, orientationType.pOptParam = orientations;
  formType.Count = 3, formType.pOptParam = forms;
  duplexType.Count = 3, duplexType.pOptParam = duplexes;
  CoreOptItem core[4]{};
  core[0].DMPubID = 1, core[0].pOptType = &orientationType;   // orientation
  core[1].DMPubID = 9, core[1].pOptType = &formType;          // form
  core[2].DMPubID = 7, core[2].pOptType = &duplexType;        // duplex
  core[3].DMPubID = 3;                                        // copies and collation
  // The local items replace those of the fixture. They live on this test's stack, so the block
  // must not be used after the test body ends.
  common.pDrvOptItems = core;
  common.cDrvOptItems = 4;
  // Orientation and duplex count from 1 in the private settings, but Sel is a position from 0:
  // orientation 2 becomes Sel 1, and duplex 1 becomes Sel 0.
  sheet.block->nOrientation = 2;
  sheet.block->nPaperSize = 256;
  sheet.block->nDuplex = 1;
  sheet.block->nCopies = 3;
  sheet.block->bCollate = 1;
  sheet.block->nDefaultSource = 257;
  PushPaperSettingsToCommonUi(nullptr, sheet.context());
  EXPECT_EQ(core[0].Sel, 1) << "landscape";
  EXPECT_EQ(core[1].Sel, 2) << "the custom size is the last form";
  EXPECT_EQ(core[2].Sel, 0) << "one-sided";
  // Here Sel holds the number of copies itself, not a position in a list, as this item has no
  // option type.
  EXPECT_EQ(core[3].Sel, 3);
  EXPECT_EQ(core[3].Flags & 0x40, 0x40u) << "collated";
  EXPECT_EQ(publicDm.dmOrientation, 2);
  EXPECT_EQ(publicDm.dmPaperSize, 256);
  EXPECT_EQ(publicDm.dmDefaultSource, 257);
  EXPECT_FALSE(driverUi.updates.empty()) << "the core is told";
  // A missing sheet must be accepted; the call passes if it simply returns.
  PushPaperSettingsToCommonUi(nullptr, nullptr);  // no sheet: nothing
}

TEST_F(CoreItems, LookupsByIdNameAndParameter) {
  EXPECT_EQ(FindOptItemByDMPubID(items, 3, 12), &items[1]);
  EXPECT_EQ(FindOptItemByDMPubID(items, 3, 99), nullptr);
  EXPECT_EQ(FindOptItemByName(items, 3, MAKEINTRESOURCEW(419)), &items[0]);
  EXPECT_EQ(FindOptItemByName(items, 3, u"Duplex"), &items[1]);
  EXPECT_EQ(FindOptItemByName(items, 3, u"duplex"), nullptr);  // texts compare exactly
  // Starting from 2 makes the move to 1 visible. Each later call likewise starts from a position
  // other than the one it should select.
  items[1].Sel = 2;
  SelectOptParamByName(&items[1], u"Long");
  EXPECT_EQ(items[1].Sel, 1);
  SelectOptParamByName(&items[1], MAKEINTRESOURCEW(9017));
  EXPECT_EQ(items[1].Sel, 2);
  // A name that matches no parameter selects position 0; it does not leave the earlier 2 in place.
  SelectOptParamByName(&items[1], u"Nothing");
  EXPECT_EQ(items[1].Sel, 0);
}

TEST_F(CoreItems, ChangesAreAnnouncedVisibleAndHiddenAgain) {
  // The item goes in with flags 0x2. During the call to the helper 0x2 is off and 0x8 is on, and
  // afterwards 0x2 is back, so the item stays hidden from the user.
  SetCoreOptItemSel(sheet.context(), 12, 1);
  ASSERT_EQ(driverUi.updates.size(), 1u);
  EXPECT_EQ(driverUi.updates[0].item, &items[1]);
  EXPECT_EQ(driverUi.updates[0].mode, 1u);
  EXPECT_EQ(driverUi.updates[0].flagsAtCall & 0x2, 0u);  // not hidden while announced
  EXPECT_EQ(driverUi.updates[0].flagsAtCall & 0x8, 0x8u);
  EXPECT_EQ(items[1].Flags & 0x2, 0x2u);
  EXPECT_EQ(items[1].Sel, 1);
  // The shared type has three parameters, so the last one is position 2.
  SelectCoreOptItemLastParam(sheet.context(), 12);
  EXPECT_EQ(items[1].Sel, 2);
  SetCoreOptItemExtChecked(sheet.context(), 12, TRUE);
  EXPECT_EQ(items[1].Flags & 0x40, 0x40u);
  SetCoreOptItemSelByName(sheet.context(), u"Duplex", 0);
  EXPECT_EQ(items[1].Sel, 0);
  SetCoreOptItemSel(sheet.context(), 99, 1);  // no such item
  SetCoreOptItemSel(nullptr, 12, 1);
  // Four calls reached a real item: by id, last parameter, check mark and by name. The unknown id
  // and the missing sheet announced nothing.
  EXPECT_EQ(driverUi.updates.size(), 4u);
}

TEST_F(CoreItems, Item419AndTheLayoutAdjusters) {
  // Item 419 is still at position 0, so the answer is 1. It turns to 0 at position 1, which is
  // also the answer without a sheet.
  EXPECT_EQ(IsCoreOptItem419NotOne(sheet.doc.get()), 1);
  items[0].Sel = 1;
  EXPECT_EQ(IsCoreOptItem419NotOne(sheet.doc.get()), 0);
  EXPECT_EQ(IsSheetCoreOptItem419NotOne(sheet.context()), 0);
  EXPECT_EQ(IsSheetCoreOptItem419NotOne(nullptr), 0);

  model.record->Poster = 1;
  sheet.block->nNup = 8;
  // The result 1 reports that nNup was put back to its default; 0 means that the 8 was left alone.
  EXPECT_EQ(ResetPosterIfUnavailable(sheet.doc.get(), model.record.get()), 1);  // item 419 at 1 forbids posters
  EXPECT_EQ(sheet.block->nNup, DefaultDocDMode().nNup);
  items[0].Sel = 0;
  sheet.block->nNup = 8;
  EXPECT_EQ(ResetPosterIfUnavailable(sheet.doc.get(), model.record.get()), 0);
  OSVERSIONINFOEXW nt4{};
  nt4.dwOSVersionInfoSize = sizeof nt4;
  nt4.dwPlatformId = VER_PLATFORM_WIN32_NT;
  nt4.dwMajorVersion = 4;
  QxvSetOsVersion(&nt4);
  EXPECT_EQ(GetOSVersionClass(), 0);
  items[0].Sel = 1;  // not consulted on NT 4.0
  EXPECT_EQ(ResetPosterIfUnavailable(sheet.doc.get(), model.record.get()), 0);
  // The model's own Poster switch still counts on NT 4.0: at 0 the layout is reset whatever item
  // 419 says.
  model.record->Poster = 0;
  EXPECT_EQ(ResetPosterIfUnavailable(sheet.doc.get(), model.record.get()), 1);
  // The version goes back before the booklet checks, so that they do not run as NT 4.0.
  QxvSetOsVersion(nullptr);

  sheet.block->nDuplex = 4;
  model.record->BookletPrint = 0;
  EXPECT_EQ(ResetBookletIfUnavailable(sheet.doc.get(), model.record.get()), 0);  // never reset without the switch
  model.record->BookletPrint = 1;
  items[0].Sel = 1;
  // The public duplex starts at 2, so that a reset reaching the public device mode shows as a
  // change to 1.
  publicDm.dmDuplex = 2;
  EXPECT_EQ(ResetBookletIfUnavailable(sheet.doc.get(), model.record.get()), 1);
  EXPECT_EQ(sheet.block->nDuplex, DefaultDocDMode().nDuplex);
  // The public value is compared only where the default is one-sided, as the expected 1 follows
  // from that default.
  if (DefaultDocDMode().nDuplex == DUPLEX_ONE_SIDED) {
    EXPECT_EQ(publicDm.dmDuplex, 1);
  }
}

TEST(CoreLayouts, NupClassesPosterFactorsAndTables) {
  DocDMode dm{};
  EXPECT_EQ(GetNupLayoutClass(&dm), -1);
  dm.bNup = 1;
  // Layout and poster are separate answers to one nNup. With 1, orientation decides between class
  // 0 and 1; 7 has no class (-1) but poster factor 2; 6 has neither, so it gives -1 and the
  // neutral factor 1.
  struct {
    int nup, orientation, layout, poster;
  } cases[] = {{1, 1, 0, 1}, {1, 2, 1, 1}, {3, 1, 2, 1}, {5, 2, 2, 1}, {7, 1, -1, 2}, {9, 1, -1, 4}, {6, 1, -1, 1}};
  for (auto& c : cases) {
    dm.nNup = static_cast<uint8_t>(c.nup);
    dm.nOrientation = static_cast<uint8_t>(c.orientation);
    EXPECT_EQ(GetNupLayoutClass(&dm), c.layout) << c.nup;
    EXPECT_EQ(GetPosterFactor(&dm), c.poster) << c.nup;
  }
  PROPSHEETPAGEW page{};
  const NupOptionRow* with = GetNupOptionTable(&page, FALSE);
  const NupOptionRow* without = GetNupOptionTable(&page, TRUE);
  // A row with an empty key closes each table. Passing TRUE leaves out three rows, 8 against 5.
  int a = 0, b = 0;
  while (with[a].key[0]) ++a;
  while (without[b].key[0]) ++b;
  EXPECT_EQ(a, 8);
  EXPECT_EQ(b, 5);
  // A row's code is not its position: row 5 carries code 7.
  EXPECT_EQ(with[5].code, 7);
  EXPECT_EQ(std::u16string(with[7].name), u"4 x 4");
  EXPECT_EQ(GetNupOptionTable(nullptr, FALSE), nullptr);
}

// The callback has no argument for test data, so what it saw is kept in a global.
LONG g_reason = 0;
LONG CALLBACK RecordingCallback(void* param, sheetcore::CUIPParam*) {
  // The reason is read as a WORD two bytes into the callback's parameter, so this depends on the
  // layout of that structure.
  g_reason = *reinterpret_cast<WORD*>(static_cast<BYTE*>(param) + 2);
  return 0;
}

TEST_F(CoreItems, PluginCallbackAndTheImageModeMark) {
  common.OEMCUIPCallback = RecordingCallback;
  // The callback does not touch the image mode, so the mark checked below is set by
  // InvokeOemUICallback itself.
  sheet.doc->dwHFImageMode = 3;
  InvokeOemUICallback(sheet.context(), 6);
  EXPECT_EQ(g_reason, 6);
  EXPECT_EQ(sheet.doc->bHFImageModeChanged, 1u);
  // Cleared so that the 6 from the first call cannot pass for a second one.
  g_reason = 0;
  InvokeOemUICallback(nullptr, 6);
  EXPECT_EQ(g_reason, 0);
}

}  // namespace
