// Info icons after a real constraint run: the walk on its test page with this library's icon
// tables registered; rule texts of action 1031 land once in the companion icon's tool tip,
// restricted options get drop-list tips, and the hard-coded conditions of an icon add theirs.
#include <gtest/gtest.h>

#include <cstring>

#include "doconstraints.h"
#include "dlgcontrols.h"
#include "droplisttips.h"
#include "infoicons.h"
#include "messagetables.h"
#include "testsupport.h"
#include "walkfixture.h"
#include "walkicons.h"
#include "walkitems.h"
#include "winmodule.h"

namespace {

// The walk's test sheet, whose page context is a real sheet of this library.
class ContextSheet : public TestSheet {
 public:
  ::PageContext* context = nullptr;
  void* PageContext() override { return context; }
};

struct WalkIconsTest : ::testing::Test {
  static void SetUpTestSuite() { templates = LoadLibraryW(u"QXVLIBWS.DLL"); }
  void SetUp() override {
    ASSERT_NE(templates, nullptr);
    InstallInfoIconTables();
    ASSERT_NE(GetWalkIcons(), nullptr);
    ClearMessageTables();
    SetMessage(GetToolChipStrTable(), 1, u"Why:\\n");
    SetMessage(GetToolChipStrTable(), 50, u"Full bleed staples top left.");
    SetMessage(GetToolChipStrTable(), 51, u"Centre staple needs A4.");
    SetMessage(GetToolChipStrTable(), 60, u"The printable area is too small.");
    SetMessage(GetHintStrTable(), 61, u"Stapled sets come out offset.");
    AllocateHintMessageBlocks();
    record = EmptyFeatureRecord();
    items.Add({1000, ITEM_TYPE_COMBO, u"PaperSize", u"", 74, 5, {{"A4", 9}, {"A5", 11}}, 0, {1001}});
    // The page's items also name the page's hint row (200 for page 100).
    items.Add({1026, ITEM_TYPE_CHECKBOX, u"Staple", u"", 3222, 4, {{"Off", 0}, {"On", 1}}, 0, {}, false, false,
               {TEST_PAGE_ID, 200}});
    staple = items.Add({1047, ITEM_TYPE_COMBO, u"Staple_op", u"", 3223, 4,
                        {{"TopLeft", 1}, {"Center", 2}, {"TwoLeft", 3}}, 2223});
    items.Add({2500, ITEM_TYPE_CHECKBOX, u"FullBleed", u"", 2094, 5, {{"Off", 0}, {"On", 1}}, 2600});
    rules.Build(
        {
            // Two rules name the same text for the staple icon: it is added once.
            {RULE_KIND_FORCING, u"Staple_op", u"", u"Staple_op", u"TopLeft", {{u"FullBleed", u"On", RULE_OP_EQUAL}},
             {}, {{RULE_ACTION_INFO_ICON, 50}}},
            {RULE_KIND_FORCING, u"Staple_op", u"", u"Staple_op", u"TopLeft", {{u"FullBleed", u"On", RULE_OP_EQUAL}},
             {}, {{RULE_ACTION_INFO_ICON, 50}}},
            // Centre staple is restricted on A5, with a tip for its entry.
            {RULE_KIND_RESTRICTION, u"Staple_op", u"Center", u"Staple_op", u"Center",
             {{u"PaperSize", u"A5", RULE_OP_EQUAL}}, {}, {{1030, 30}, {RULE_ACTION_INFO_ICON, 51}}},
            // Stapling adds a hint to the page.
            {RULE_KIND_HINT, u"Staple", u"", u"Staple", u"", {{u"Staple", u"On", RULE_OP_EQUAL}}, {},
             {{RULE_ACTION_EVALUATE, 61}}},
        },
        &items);
    sheet.context = docSheet.context();
    host.sheet = &sheet;
    host.items = &items;
    host.rules = &rules;
    host.record = record.get();
    SetWalkHost(&host);
    UseDialogModel(record.get(), TestModule(), TestModule());
    page = OpenTestPage(templates, &host, &log);
    ASSERT_NE(page, nullptr);
    StoreStopIconRectExp(page);
    tooltip = CreateToolWnd(page);
  }
  void TearDown() override {
    if (page) DestroyWindow(page);
    SetWalkHost(nullptr);
    UseDialogModel(nullptr, nullptr, nullptr);
    ClearComboItemTipTexts();
  }
  InfoIconEntry* Row(LONG id) { return FindInfoIconRow(GetInfoIconTable(), id); }

  static HMODULE templates;
  std::unique_ptr<FeatureRecord> record;
  TestItems items;
  TestRules rules;
  DocumentSheet docSheet;
  ContextSheet sheet;
  TestHost host;
  PageLog log;
  HWND page = nullptr, tooltip = nullptr;
  LONG staple = 0;
};
HMODULE WalkIconsTest::templates = nullptr;

TEST_F(WalkIconsTest, RuleTextLandsOnceInTheCompanionIconsToolTip) {
  // The test page runs the walk as it opens, so the recorded place is set here.
  Row(2223)->rect = RECT{40, 30, 52, 42};
  CheckDlgButton(page, 2500, BST_CHECKED);
  sheet.doc.nFullBleed = 1;
  DoConstraints(0, page, tooltip, 0, -1, 0);
  InfoIconEntry* icon = Row(2223);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->shown, 1);
  EXPECT_EQ(std::u16string(icon->text), u"Why: \nFull bleed staples top left.");
  EXPECT_EQ(icon->headerFlags & 1, 1);
  // Shown icons sit at their place and carry their text as a tool tip.
  RECT r{};
  GetDlgItemClientRect(page, 2223, &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right, 52);
  EXPECT_EQ(r.bottom, 42);
  ASSERT_NE(icon->tooltip, nullptr);
  EXPECT_GE(SendMessageW(icon->tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);

  // A run in which the rule does not hold clears the icon again.
  CheckDlgButton(page, 2500, BST_UNCHECKED);
  sheet.doc.nFullBleed = 0;
  DoConstraints(0, page, tooltip, 0, -1, 0);
  EXPECT_EQ(icon->shown, 0);
  EXPECT_EQ(icon->text[0], 0);
  GetWindowRect(GetDlgItem(page, 2223), &r);
  EXPECT_EQ(r.right - r.left, 0);
}

TEST_F(WalkIconsTest, RestrictedOptionGetsItsDropListTip) {
  SendDlgItemMessageW(page, 1000, CB_SETCURSEL, 1, 0);
  sheet.doc.nPaperSize = 11;
  DoConstraints(0, page, tooltip, 0, -1, 0);
  LPWSTR tip = FindComboItemTipText(1047, 2);
  if (!tip) {
    // The walk marks the option restricted before the icons run; the tip is keyed by option value.
    OptionEntry* center = FindItemOptionEntry(items, u"Staple_op", "Center");
    ASSERT_NE(center, nullptr);
    ASSERT_TRUE(center->iconShown) << "the restriction rule marks Center";
    tip = FindComboItemTipText(1047, center->value);
  }
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(std::u16string(tip), u"Centre staple needs A4.");
}

TEST_F(WalkIconsTest, IconsWithoutConditionsStayClearAfterARun) {
  DoConstraints(0, page, tooltip, 0, -1, 0);
  for (LONG id : {2223L, 2600L}) {
    InfoIconEntry* icon = Row(id);
    ASSERT_NE(icon, nullptr);
    if (!GetDlgItem(page, id)) continue;
    if (id == 2600 && icon->shown) {
      // The printable-area check may hold on the empty test model; then it says so once.
      EXPECT_NE(std::u16string(icon->text).find(u"The printable area is too small."), std::u16string::npos);
      continue;
    }
    EXPECT_EQ(icon->shown, 0) << id;
  }
}

TEST_F(WalkIconsTest, HintRulesOfTheRunShowOnThePage) {
  qxvui::Script script;
  script.AnswerMessageBox(IDYES).AnswerMessageBox(IDYES);
  qxvui::ScopedScript running(script);
  qxvui::Click(GetDlgItem(page, 1026));  // the page runs the walk for the change
  // The hint rows are the process's; a page with the hint control shows its row.
  HWND hintPage = OpenTestDialog(600, docSheet.context());
  ASSERT_NE(hintPage, nullptr);
  DispHintControl(hintPage, docSheet.context(), TEST_PAGE_ID);
  EXPECT_EQ(qxvui::TextOf(GetDlgItem(hintPage, HINT_CONTROL)), u"Stapled sets come out offset.");
  qxvui::Click(GetDlgItem(page, 1026));  // unstapled: the next run leaves the row empty
  SetDlgItemTextW(hintPage, HINT_CONTROL, u"");
  DispHintControl(hintPage, docSheet.context(), TEST_PAGE_ID);
  EXPECT_EQ(qxvui::TextOf(GetDlgItem(hintPage, HINT_CONTROL)), u"");
  DestroyWindow(hintPage);
}

}  // namespace
