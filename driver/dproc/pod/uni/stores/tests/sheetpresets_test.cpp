// Presets applied to a sheet of a test printer over the shipped model: the kind and name the
// block keeps, the watermark lists a preset may replace, the positions brought into the
// sheet's lists, and the selection of the preset a block names when the sheet opens.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogmodel.h"
#include "dlgutils.h"
#include "driverdatafile.h"
#include "easysetstore.h"
#include "featurerecord.h"
#include "presets.h"
#include "qxvtestprinter.h"
#include "sheetpresets.h"
#include "storebytes.h"
#include "storesheet.h"

namespace {

constexpr char16_t kCompany[] = u"TERVANE";
constexpr char16_t kDriver[] = u"Preset Sheet Driver";
constexpr char16_t kPrinter[] = u"Preset Sheet Printer";

std::u16string UserKey() { return std::u16string(u"Software\\") + kCompany + u"\\" + kDriver + u"\\" + kPrinter; }

// The writer's bytes are copied over the whole record, so they must be at least as long as
// WatermarkRecord. The layout is thereby the stored one, not one set field by field.
WatermarkRecord Mark(const char16_t* title) {
  WatermarkRecord r;
  const Bytes b = WatermarkBytes("", title);
  std::memcpy(&r, b.data(), sizeof r);
  return r;
}

// The data file and the model are loaded once for the suite, while the printer handle and the
// sheet are new for every test. Tests change the sheet's block and lists, freeze them into a
// preset with Preset(), change the sheet again and then apply or select the preset to see what
// comes back.
class SheetPresets : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallTestPrinter(kPrinter, kDriver);
    SetCompanyNameText(kCompany);
    file_ = OpenDriverDataFileW(Utf8ToUtf16(std::string(getenv("QXV_BIN_DIR")) + "/QXVDDPRC.QDT").c_str());
    // A file that cannot be opened leaves the model null, and SetUp then fails each test before
    // anything uses it.
    model_ = file_ ? LoadFeatureRecord(file_) : nullptr;
  }
  static void TearDownTestSuite() {
    // The dialogs' model pointer is cleared before the model is freed, and the model is freed
    // before its file is closed.
    UseDialogModel(nullptr, nullptr, nullptr);
    if (model_) FreeFeatureRecord(model_);
    if (file_) CloseDriverDataFile(file_);
  }
  void SetUp() override {
    ASSERT_NE(model_, nullptr);
    UseDialogModel(model_, nullptr, nullptr);
    printer_ = OpenTestPrinter(kPrinter);
    ASSERT_NE(printer_, nullptr);
    // The WMOrder subkey goes first, because RegDeleteKeyW does not delete a key that still has
    // subkeys.
    for (const char16_t* sub : {u"\\WMOrder", u""}) RegDeleteKeyW(HKEY_CURRENT_USER, (UserKey() + sub).c_str());
    sheet_ = std::make_unique<Sheet>(printer_);
    // The block gets the built-in settings before the user data is loaded, so every test starts
    // from the same values.
    std::memcpy(sheet_->block.get(), &BuiltinDocDMode(), sizeof(DocDMode));
    LoadSheetUserData(sheet_->context());
  }
  void TearDown() override {
    // The sheet was made with the printer handle, so it has to go before the handle is closed.
    sheet_.reset();
    ClosePrinter(printer_);
  }
  // A preset made from the sheet's settings and lists as they are now.
  PresetNode* Preset(const char16_t* name, int isPrivate, std::initializer_list<size_t> flags = {}) {
    SheetUiState& ui = sheet_->ui();
    PresetSheetLists lists{};
    // The lists are lent by the sheet for this call. Tests replace them afterwards and still
    // expect the old marks from the preset, so the node has to keep its own copy.
    for (int i = 0; i < kSheetPerPageListCount; ++i) lists.interSheet[i] = ui.pPerPageLists[i];
    lists.sharedWatermarks = ui.pPrinterWatermarks;
    lists.sharedWatermarkCount = static_cast<DWORD>(ui.nPrinterWatermarks);
    lists.userWatermarks = ui.pUserWatermarks;
    lists.userWatermarkCount = static_cast<DWORD>(ui.nUserWatermarks);
    lists.order = ui.pWatermarkOrder;
    lists.orderCount = static_cast<DWORD>(ui.nWatermarkOrder);
    lists.formStore = ui.pFormList;
    PresetNode* node =
        CreatePresetFromSettings(name, u"", 0, 0, 0, 0, 0, printer_, sheet_->block.get(), &lists);
    if (node) {
      node->isPrivate = isPrivate;
      // The flags given are indexes of sections in the header; a section set here is one the
      // preset brings back when applied.
      for (size_t f : flags) node->header.flags[f] = 1;
    }
    // The fixture owns the node and the caller gets a plain pointer to it. A null node can be
    // stored too, since unique_ptr does not call its deleter for null.
    nodes_.emplace_back(node);
    return node;
  }
  std::u16string Name() const { return std::u16string(sheet_->block->CurrentEasySetName); }

  struct NodeFree {
    void operator()(PresetNode* n) const { FreePresetNode(n); }
  };
  static DriverDataFile* file_;
  static FeatureRecord* model_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<Sheet> sheet_;
  std::vector<std::unique_ptr<PresetNode, NodeFree>> nodes_;
};
DriverDataFile* SheetPresets::file_ = nullptr;
FeatureRecord* SheetPresets::model_ = nullptr;

TEST_F(SheetPresets, ApplyingAPresetBringsItsSettingsAndNamesItInTheBlock) {
  DocDMode* block = sheet_->block.get();
  block->nCopies = 7;
  // Copies travel with a preset that recalls its copies group.
  PresetNode* shared = Preset(u"Seven copies", 0, {kSectionCopies});
  block->nCopies = 3;
  PresetNode* privat = Preset(u"Three copies", 1, {kSectionCopies});
  ASSERT_TRUE(shared && privat);
  // A count that neither preset holds, so the 7 and the 3 below can only come from applying them.
  block->nCopies = 1;

  ApplyEasySetToSheet(shared, sheet_->context());
  EXPECT_EQ(block->nCopies, 7);
  EXPECT_EQ(block->CurrentEasySetKind, EASYSET_SHARED);
  EXPECT_EQ(Name(), u"Seven copies");

  ApplyEasySetToSheet(privat, sheet_->context());
  EXPECT_EQ(block->nCopies, 3);
  EXPECT_EQ(block->CurrentEasySetKind, EASYSET_PRIVATE);
  EXPECT_EQ(Name(), u"Three copies");

  PresetNode* entry = Preset(u"Default", 0);
  ASSERT_NE(entry, nullptr);
  // With isPrivate at 0 this preset would be named as a shared one; the default mark takes
  // precedence over that.
  entry->isDefaultEntry = 1;
  ApplyEasySetToSheet(entry, sheet_->context());
  EXPECT_EQ(block->CurrentEasySetKind, EASYSET_DEFAULT_ENTRY);
  EXPECT_EQ(Name(), u"") << "the default entry is named by its kind alone";
}

TEST_F(SheetPresets, APresetReplacesThePrintersWatermarksOnlyWithItsSharedFlagForAnAdministrator) {
  SheetUiState& ui = sheet_->ui();
  const WatermarkRecord printer[] = {Mark(u"Preset printer")};
  const WatermarkRecord user[] = {Mark(u"Preset user A"), Mark(u"Preset user B")};
  ReplaceSheetPrinterWatermarks(sheet_->context(), printer, 1);
  ReplaceSheetUserWatermarks(sheet_->context(), user, 2);
  ReplaceSheetWatermarkOrder(sheet_->context(), nullptr, 0);
  // Both presets are made from the same lists and differ only in the shared flag, so any
  // difference in the result comes from that flag.
  PresetNode* userOnly = Preset(u"User marks", 1, {kSectionWatermarks});
  PresetNode* both = Preset(u"All marks", 1, {kSectionWatermarks, kSectionSharedWatermarks});
  ASSERT_TRUE(userOnly && both);

  const WatermarkRecord other[] = {Mark(u"Sheet's own")};
  // Puts one foreign mark in each list and empties the order, so the title found after applying
  // tells whether a list was replaced.
  auto reset = [&] {
    ReplaceSheetPrinterWatermarks(sheet_->context(), other, 1);
    ReplaceSheetUserWatermarks(sheet_->context(), other, 1);
    ReplaceSheetWatermarkOrder(sheet_->context(), nullptr, 0);
  };
  reset();
  ApplyEasySetToSheet(userOnly, sheet_->context());
  ASSERT_EQ(ui.nUserWatermarks, 2);
  EXPECT_EQ(std::u16string(ui.pUserWatermarks[1].szWmkTitle), u"Preset user B");
  ASSERT_EQ(ui.nPrinterWatermarks, 1);
  EXPECT_EQ(std::u16string(ui.pPrinterWatermarks[0].szWmkTitle), u"Sheet's own") << "flag 6 clear: the printer's stay";
  // The reset left the order empty, so applying has to rebuild it: one printer mark plus two user
  // marks.
  EXPECT_EQ(ui.nWatermarkOrder, 3) << "the order names every watermark the sheet now has";

  ASSERT_TRUE(HasAdministerAccess(sheet_->context())) << "the tests run as the printer's administrator";
  reset();
  ApplyEasySetToSheet(both, sheet_->context());
  EXPECT_EQ(std::u16string(ui.pPrinterWatermarks[0].szWmkTitle), u"Preset printer");
}

TEST_F(SheetPresets, ListPositionsAreBroughtIntoTheSheetsLists) {
  // Positions count from zero. With 3 forms, 5 and -1 both become 0; with none, the position
  // becomes -1, the overlay goes off and host print is cleared, while device print stays. Marks
  // are counted over both lists: 2 + 1 allow 0 to 2, so 3 becomes 0. The result reports only the
  // watermark: the first row moves the form and still gives FALSE, and with no marks even position
  // 0 counts as reset.
  struct Case {
    DWORD forms, shared, user;
    int16_t formBefore, formAfter;
    uint8_t overlayAfter, switchBefore, switchAfter;
    uint16_t markBefore, markAfter;
    BOOL reset;
  } cases[] = {
      {3, 2, 1, 5, 0, 1, OVERLAY_HOST_PRINT, OVERLAY_HOST_PRINT, 2, 2, FALSE},
      {3, 2, 1, -1, 0, 1, OVERLAY_HOST_PRINT, OVERLAY_HOST_PRINT, 3, 0, TRUE},
      {3, 2, 1, 2, 2, 1, OVERLAY_HOST_PRINT, OVERLAY_HOST_PRINT, 0, 0, FALSE},
      {0, 0, 0, 2, -1, 0, OVERLAY_HOST_PRINT, OVERLAY_NO_SETTING, 0, 0, TRUE},
      {0, 4, 0, 0, -1, 0, OVERLAY_DEVICE_PRINT, OVERLAY_DEVICE_PRINT, 9, 0, TRUE},
  };
  for (const Case& c : cases) {
    DocDMode block{};
    block.bOverlay = 1;
    block.nFormListPos = c.formBefore;
    block.nOverlay_Switch_op = c.switchBefore;
    block.wWmkListPos = c.markBefore;
    EXPECT_EQ(ClampSheetListPositions(c.forms, c.shared, c.user, &block), c.reset);
    EXPECT_EQ(block.nFormListPos, c.formAfter);
    EXPECT_EQ(block.bOverlay, c.overlayAfter);
    EXPECT_EQ(block.nOverlay_Switch_op, c.switchAfter);
    EXPECT_EQ(block.wWmkListPos, c.markAfter);
  }
}

TEST_F(SheetPresets, TheSheetOpensOnThePresetItsBlockNamesOnlyWhileItStillMatches) {
  DocDMode* block = sheet_->block.get();
  block->nCopies = 4;
  PresetNode* four = Preset(u"Four", 0, {kSectionCopies});
  ASSERT_NE(four, nullptr);
  EasySetStore* store = CreateEmptyEasySetStore();
  ASSERT_TRUE(AddEasySet(store, four, 0));
  // Without the release, the node would be freed both by the store and by the fixture. It comes
  // after the add has succeeded, since until then the fixture is the owner.
  nodes_.back().release();  // the store owns it now
  sheet_->ui().pEasySetStore = store;

  struct Case {
    const char* what;
    uint8_t kind;
    const char16_t* name;
    int16_t copies;
    bool selected;
  } cases[] = {
      {"names it, unchanged", EASYSET_SHARED, u"Four", 4, true},
      {"changed by another program", EASYSET_SHARED, u"Four", 5, false},
      {"kind 3 names nothing, whatever name it holds", EASYSET_CHANGED, u"Four", 4, false},
      {"a private preset of that name is another preset", EASYSET_PRIVATE, u"Four", 4, false},
      {"an empty name", EASYSET_SHARED, u"", 4, false},
  };
  for (const Case& c : cases) {
    block->CurrentEasySetKind = c.kind;
    // copy() writes no closing null, so the name must be cleared first. Otherwise the empty name
    // would leave "Four" from the case before.
    std::memset(block->CurrentEasySetName, 0, sizeof block->CurrentEasySetName);
    std::u16string(c.name).copy(block->CurrentEasySetName, 31);
    block->nCopies = c.copies;
    SelectCurrentEasySet(store, sheet_->context(), TRUE);
    EXPECT_EQ(GetSelectedEasySet(store) != nullptr, c.selected) << c.what;
    // Selecting never rewrites the kind, not even when nothing matches. Turning the block into
    // kind 3 is left to SyncCurrentEasySet below.
    EXPECT_EQ(block->CurrentEasySetKind, c.kind) << c.what << ": the block keeps its kind";
  }

  // Sync: a selection names itself in the block; none turns the block into kind 3 once.
  SelectEasySet(store, four);
  block->CurrentEasySetKind = EASYSET_CHANGED;
  SyncCurrentEasySet(block, nullptr, store);
  EXPECT_EQ(block->CurrentEasySetKind, EASYSET_SHARED);
  EXPECT_EQ(Name(), u"Four");
  // Index -1 clears the selection, and the sync then empties the name as well as changing the
  // kind.
  SelectEasySetByIndex(store, -1);
  SyncCurrentEasySet(block, nullptr, store);
  EXPECT_EQ(block->CurrentEasySetKind, EASYSET_CHANGED);
  EXPECT_EQ(Name(), u"");
  // The sheet outlives this test body, so its pointer is cleared before the store is freed, and
  // the store takes the preset with it.
  sheet_->ui().pEasySetStore = nullptr;
  FreeEasySetStore(store);
}

}  // namespace
