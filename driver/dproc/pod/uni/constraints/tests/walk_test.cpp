// The walk on the test page: each result code from a scripted change, with the page's undo
// contract; forced values, locks, icons, hints and fixed settings as the controls show them;
// a run that is asked for during another answers 0.
#include <gtest/gtest.h>

#include <cstring>

#include <functional>
#include <thread>
#include <vector>

#include "environmentchecks.h"
#include "messagetables.h"
#include "perpageslots.h"
#include "qxvlibws_ids.h"
#include "qxvui.h"
#include "walkfixture.h"
#include "walkitems.h"
#include "walkrun.h"
#include "winmodule.h"
#include "winuser.h"

namespace {

constexpr LONG kOn = 1;

// Icons whose end-of-run hook a test can use to call the engine from inside a run.
class HookedIcons : public TestIcons {
 public:
  // Empty unless a test fills it. What a test puts here is called in the middle of a run, on the
  // thread of that run.
  std::function<void(HWND)> duringRun;
  // The emptiness check is needed because calling an empty std::function throws.
  void UpdateInfoIcons(HWND dialog, HWND, UINT, BOOL) override {
    if (duringRun) duringRun(dialog);
  }
};

// Holds what a run needs: items, rules, sheet, icons and the host that ties them together. A test
// first changes the sheet, then calls Open, whose full pass sees those settings, and then works
// the controls and reads the log. Settings changed after Open are seen only by the next run.
struct WalkTest : ::testing::Test {
  // The message tables belong to the suite, not to one test, so a text that a single test adds
  // stays in place until TearDownTestSuite. PerPageWalkTest inherits both functions and gets
  // tables of its own.
  static void SetUpTestSuite() {
    templates = LoadLibraryW(u"QXVLIBWS.DLL");
    AllocateMessageTables();
    SetMessage(GetChgMessageStrTable(), 0, u"Conflict");
    // The text ends in a backslash and the letter n, not in a line break. The conflict box turns
    // the pair into a space and a line feed, and the tab group box turns it into a carriage return
    // and a line feed, as the expected texts below show.
    SetMessage(GetChgMessageStrTable(), 1, u"The settings conflict:\\n");
    SetMessage(GetChgMessageStrTable(), 20, u"Booklet prints one page per side.");
    SetMessage(GetChgMessageStrTable(), 147, u"The per-page list changes.");
    SetMessage(GetChgMessageStrTable(), 148, u"Entry 1 loses its staple.");
    SetMessage(GetCstMessageStrTable(), 0, u"Warning");
    SetMessage(GetCstMessageStrTable(), 1, u"Not available:\\n");
    SetMessage(GetCstMessageStrTable(), 30, u"Centre staple needs A4.");
  }
  static void TearDownTestSuite() { FreeMessageTables(); }

  void SetUp() override {
    ASSERT_NE(templates, nullptr);
    record = EmptyFeatureRecord();
    // Add returns the item's index in the table. Tests that need the item itself keep that index,
    // the others go by control id.
    paper = items.Add({1000, ITEM_TYPE_COMBO, u"PaperSize", u"", 74, 5, {{"A4", 9}, {"A5", 11}, {"Letter", 1}}, 0, {1001}});
    items.Add({1040, ITEM_TYPE_COMBO, u"OutPaperSize", u"", 104, 5, {{"UsePaperSize", 357}, {"A4", 9}, {"A3", 8}}, 0, {1036}});
    // Each radio button is an item of its own, and both are bound to the field at offset 72. The
    // option name tells the buttons apart: Landscape stands for the value 2.
    items.Add({1020, ITEM_TYPE_RADIO, u"Orientation", u"Portrait", 72, 4, {{"Portrait", 1}, {"Landscape", 2}}, 0, {1063}});
    items.Add({1023, ITEM_TYPE_RADIO, u"Orientation", u"Landscape", 72, 4, {{"Portrait", 1}, {"Landscape", 2}}, 0, {1063}});
    nup = items.Add({1779, ITEM_TYPE_CHECKBOX, u"Nup", u"", 2097, 4, {{"Off", 0}, {"On", 1}}});
    items.Add({1025, ITEM_TYPE_COMBO, u"Nup_op", u"", 2098, 4, {{"1x1", 1}, {"2x1", 2}, {"2x2", 4}, {"Poster2x2", 7}}});
    items.Add({1026, ITEM_TYPE_CHECKBOX, u"Staple", u"", 3222, 4, {{"Off", 0}, {"On", 1}}});
    // 2223 is the control that the info icon test asks about.
    staple = items.Add({1047, ITEM_TYPE_COMBO, u"Staple_op", u"", 3223, 4,
                        {{"TopLeft", 1}, {"Center", 2}, {"TwoLeft", 3}, {"TwoTop", 4}}, 2223});
    items.Add({1286, ITEM_TYPE_COMBO, u"DoubleSides", u"", 3130, 4, {{"OneSided", 1}, {"Duplex", 2}, {"Booklet", 3}}});
    method = items.Add({1138, ITEM_TYPE_COMBO, u"OutputMethod", u"", 809, 4, {{"Print", 0}, {"Hold", 1}, {"Secure", 2}},
                        0, {1136}});
    collate = items.Add({1014, ITEM_TYPE_CHECKBOX, u"Collate", u"", 806, 4, {{"Off", 0}, {"On", 1}}});
    items.Add({2500, ITEM_TYPE_CHECKBOX, u"FullBleed", u"", 2094, 5, {{"Off", 0}, {"On", 1}}, 2600});
    // Tokens are in postfix order: {0, 1, OR, END} takes conditions 0 and 1 and joins them, so
    // either full bleed or stapling is enough. A rule with an empty token list gets its conditions
    // joined with AND by Build. The items must already be in the table, because Build indexes the
    // rules against them.
    rules.Build(
        {
            // Booklet takes N-up off, and says why.
            {RULE_KIND_FORCING, u"Nup", u"", u"Nup", u"Off", {{u"DoubleSides", u"Booklet", RULE_OP_EQUAL}}, {},
             {{RULE_ACTION_MESSAGE, 20}}},
            // A held job is collated, and the collate box is locked meanwhile.
            {RULE_KIND_FORCING, u"Collate", u"", u"Collate", u"On", {{u"OutputMethod", u"Hold", RULE_OP_EQUAL}}, {},
             {{RULE_ACTION_LOCK, 0}}},
            // Full bleed shows the staple position's info icon.
            {RULE_KIND_FORCING, u"Staple_op", u"", u"Staple_op", u"TopLeft",
             {{u"FullBleed", u"On", RULE_OP_EQUAL}, {u"Staple", u"On", RULE_OP_EQUAL}},
             {0, 1, RULE_TOKEN_OR, RULE_TOKEN_END}, {{RULE_ACTION_INFO_ICON, 50}}},
            // Centre staple is not available on A5.
            {RULE_KIND_RESTRICTION, u"Staple_op", u"", u"Staple_op", u"Center",
             {{u"PaperSize", u"A5", RULE_OP_EQUAL}}, {}, {{1030, 30}}},
            // Stapling adds a hint to the page.
            {RULE_KIND_HINT, u"Staple", u"", u"Staple", u"", {{u"Staple", u"On", RULE_OP_EQUAL}}, {},
             {{RULE_ACTION_EVALUATE, 61}}},
        },
        &items);
    // With 1 here conflicts are asked about in a box; with 0 the rules apply without asking.
    sheet.dev.nDisplayConstMsg = 1;
    // The host borrows all of these from the fixture, and the walk keeps a pointer to the host, so
    // TearDown has to withdraw it before the members go.
    host.sheet = &sheet;
    host.items = &items;
    host.rules = &rules;
    host.record = record.get();
    SetWalkHost(&host);
    SetWalkIcons(&icons);
  }
  // The window is destroyed while the host and the icons are still registered. The per-page state
  // is global and would carry over into the next test if it were not reset.
  void TearDown() override {
    if (page) DestroyWindow(page);
    SetWalkHost(nullptr);
    SetWalkIcons(nullptr);
    PerPageState() = PerPageDialogState{};
  }

  // Gives the paper list a custom size.
  void ItemsPaperWithCustomSize() {
    // Call this before Open: the page's combo boxes keep pointers to the option rows, and the
    // insert can move the rows.
    std::vector<OptionRowS144>& list = items.ListOf(paper);
    // Copying the first row brings along the row size and icon id; only key and value are
    // replaced. The new row goes in front of the end row, so after A4, A5 and Letter it has index
    // 3.
    OptionRowS144 custom = list[0];
    strcpy(custom.head.key, "CustomSize");
    custom.head.value = 256;
    list.insert(list.end() - 1, custom);
  }
  // The full pass has already run when this returns, and log.lastResult holds its answer. The
  // fixture tracks one page, so a test opens no more than one.
  HWND Open(int templateId = TEST_PAGE_TEMPLATE) {
    page = OpenTestPage(templates, &host, &log, templateId);
    return page;
  }
  // Gives the position in the list, not the option's value: A5 is 1 here although its value is 11.
  // Without a selection the answer is -1.
  int Selected(int control) { return static_cast<int>(SendDlgItemMessageW(page, control, CB_GETCURSEL, 0, 0)); }
  int MessageBoxes(const qxvui::Script& s) {
    int n = 0;
    for (const auto& e : s.Events()) n += e.kind == qxvui::Event::MessageBox;
    return n;
  }
  // Null when no box was shown, so tests assert on it before reading. The pointer leads into the
  // script's own events; read it before the next action that can add one.
  const qxvui::Event* LastBox(const qxvui::Script& s) {
    const qxvui::Event* last = nullptr;
    for (const auto& e : s.Events())
      if (e.kind == qxvui::Event::MessageBox) last = &e;
    return last;
  }

  static HMODULE templates;
  std::unique_ptr<FeatureRecord> record;
  TestItems items;
  TestRules rules;
  TestSheet sheet;
  HookedIcons icons;
  TestHost host;
  PageLog log;
  // Stays null until Open, which is how TearDown knows whether there is a window to destroy.
  HWND page = nullptr;
  // Indexes into items, not control ids: staple is 7, the eighth item added, while its control is
  // 1047.
  LONG paper = 0, nup = 0, staple = 0, method = 0, collate = 0;
};
HMODULE WalkTest::templates = nullptr;

TEST_F(WalkTest, FullPassAppliesForcedValuesWithoutAnyBox) {
  // Booklet (3) together with N-up on already breaks the first rule when the page opens. A full
  // pass settles this by itself, so the script has no answer ready.
  sheet.doc.nDuplex = 3;
  sheet.doc.bNup = 1;
  qxvui::Script script;
  qxvui::ScopedScript running(script);
  Open();
  EXPECT_EQ(log.lastResult, CONSTRAINT_NOTHING_REFUSED);
  EXPECT_EQ(sheet.doc.bNup, 0);
  EXPECT_EQ(IsDlgButtonChecked(page, IDC_Nup), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(MessageBoxes(script), 0);
  // Opening calls DoConstraints twice, first to bind and then to run. A count of 1 shows that the
  // binding call pushes nothing.
  EXPECT_EQ(sheet.pushes, 1) << "a document sheet passes its paper settings on after the run";
}

TEST_F(WalkTest, ConflictAnsweredYesKeepsTheChangeAndAppliesTheRule) {
  sheet.doc.bNup = 1;
  Open();
  // The answer has to be queued before Choose, because the box opens and closes inside that call.
  qxvui::Script script;
  script.AnswerMessageBox(IDYES);
  qxvui::ScopedScript running(script);
  // Index 2 is Booklet with value 3. The page writes 3 to the sheet before the run, so Yes has
  // nothing left to do for the changed field and the run only adds the rule's Off for N-up.
  qxvui::Choose(GetDlgItem(page, IDC_DoubleSides), 2);  // Booklet
  EXPECT_EQ(log.lastResult, CONSTRAINT_NOTHING_REFUSED);
  EXPECT_EQ(sheet.doc.nDuplex, 3);
  EXPECT_EQ(sheet.doc.bNup, 0);
  EXPECT_EQ(IsDlgButtonChecked(page, IDC_Nup), static_cast<UINT>(BST_UNCHECKED));
  const qxvui::Event* box = LastBox(script);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->caption, u"Conflict");
  EXPECT_EQ(box->text, u"The settings conflict: \nBooklet prints one page per side.");
  // Compares the bits of MB_YESNO alone, so icon or default button flags in the type do not
  // matter.
  EXPECT_EQ(box->type & MB_YESNO, static_cast<UINT>(MB_YESNO));
}

TEST_F(WalkTest, ConflictAnsweredNoAnswers100AndThePageRestoresItsBlock) {
  sheet.doc.bNup = 1;
  Open();
  qxvui::Script script;
  script.AnswerMessageBox(IDNO);
  qxvui::ScopedScript running(script);
  // On the answer 100 the page puts back the whole document block that it copied before writing
  // the 3, and then shows the old values again.
  qxvui::Choose(GetDlgItem(page, IDC_DoubleSides), 2);
  EXPECT_EQ(log.lastResult, CONSTRAINT_REFUSED);
  EXPECT_EQ(log.restored, 1);
  EXPECT_EQ(sheet.doc.nDuplex, 1) << "the saved block is back";
  EXPECT_EQ(sheet.doc.bNup, 1) << "the rule's value was never written";
  EXPECT_EQ(Selected(1286), 0);
  // The 0 is the Off that the rule asked for. It is still pending in the item after No, although
  // the sheet kept its 1.
  EXPECT_EQ(items.PendingValue(nup), 0) << "only the staple, punch and output-paper items are cleared";
}

TEST_F(WalkTest, WithoutConstraintMessagesTheRuleAppliesSilently) {
  // The same change as in the two tests above, but with messages off: the outcome is that of Yes,
  // with no box.
  sheet.dev.nDisplayConstMsg = 0;
  sheet.doc.bNup = 1;
  Open();
  qxvui::Script script;
  qxvui::ScopedScript running(script);
  qxvui::Choose(GetDlgItem(page, IDC_DoubleSides), 2);
  EXPECT_EQ(log.lastResult, CONSTRAINT_NOTHING_REFUSED);
  EXPECT_EQ(sheet.doc.bNup, 0);
  EXPECT_EQ(MessageBoxes(script), 0);
}

TEST_F(WalkTest, ChoosingARestrictedOptionWarnsAnswers101AndThePageUndoesTheField) {
  // The paper is set before Open so that the opening pass already marks the option. Row 1 is
  // Center; row 0, TopLeft, is named by no restriction and stays unmarked.
  sheet.doc.nPaperSize = 11;  // A5: the full pass greys "Center"
  Open();
  EXPECT_NE(ItemOptionRow(items, staple, 1)->iconShown, 0);
  EXPECT_EQ(ItemOptionRow(items, staple, 0)->iconShown, 0);
  qxvui::Script script;
  script.AnswerMessageBox(IDOK);
  qxvui::ScopedScript running(script);
  qxvui::Choose(GetDlgItem(page, IDC_Staple_op), 1);
  EXPECT_EQ(log.lastResult, CONSTRAINT_WARNED);
  EXPECT_EQ(log.undone, 1);
  // The page wrote 2 for Center and, on the answer 101, put the old 1 back. Unlike 100, this
  // undoes the one field and leaves the rest of the block as the run left it.
  EXPECT_EQ(sheet.doc.nStapleMode, 1);
  EXPECT_EQ(Selected(1047), 0);
  const qxvui::Event* box = LastBox(script);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->caption, u"Warning");
  EXPECT_EQ(box->text, u"Not available: \nCentre staple needs A4.");
  EXPECT_EQ(box->type & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
}

TEST_F(WalkTest, AnAvailabilityCheckThatFailsWarnsAnswers101AndThePageUndoesTheField) {
  SetMessage(GetCstMessageStrTable(), 71, u"Poster printing needs the printer's spooling.");
  // Set before the change, since the check looks at the printer environment and not at a rule: the
  // rules from SetUp name no N-up option besides Off.
  sheet.env.rawOnly = TRUE;
  sheet.doc.bNup = 1;
  Open();
  qxvui::Script script;
  script.AnswerMessageBox(IDOK);
  qxvui::ScopedScript running(script);
  // Index 3 is Poster2x2 with value 7. The undo brings back 1, which is 1x1 at index 0.
  qxvui::Choose(GetDlgItem(page, IDC_Nup_op), 3);
  EXPECT_EQ(log.lastResult, CONSTRAINT_WARNED);
  EXPECT_EQ(log.undone, 1);
  EXPECT_EQ(sheet.doc.nNup, 1);
  EXPECT_EQ(Selected(1025), 0);
  const qxvui::Event* box = LastBox(script);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->caption, u"Warning");
  EXPECT_EQ(box->text, u"Not available: \n\r\nPoster printing needs the printer's spooling.")
      << "the plain heading is a line of its own";
}

TEST_F(WalkTest, AnOptionStaysRestrictedOnlyWhileItsRuleHolds) {
  sheet.doc.nPaperSize = 11;
  Open();
  EXPECT_NE(ItemOptionRow(items, staple, 1)->iconShown, 0);
  qxvui::Script script;
  qxvui::ScopedScript running(script);
  // The change of paper runs the rules again, and with A4 the A5 condition no longer holds, so the
  // mark on Center goes. The same choice that is refused on A5 is then accepted and leaves 2 in
  // the sheet.
  qxvui::Choose(GetDlgItem(page, IDC_PaperSize), 0);  // A4
  EXPECT_EQ(log.lastResult, CONSTRAINT_NOTHING_REFUSED);
  EXPECT_EQ(ItemOptionRow(items, staple, 1)->iconShown, 0);
  qxvui::Choose(GetDlgItem(page, IDC_Staple_op), 1);
  EXPECT_EQ(log.lastResult, CONSTRAINT_NOTHING_REFUSED);
  EXPECT_EQ(sheet.doc.nStapleMode, 2);
  EXPECT_EQ(MessageBoxes(script), 0);
}

TEST_F(WalkTest, AUserPaperRestrictionGreysThePapersOfItsSizeClass) {
  // The row has to be there before Open fills the paper combo box.
  ItemsPaperWithCustomSize();
  record->UserPaperMinWidth = record->UserPaperMinLength = 100;
  record->UserPaperMaxWidth = record->UserPaperMaxLength = 20000;
  // The sheet's 2000 by 2500 lies between the two numbers of both pairs, which makes its custom
  // size a user paper.
  record->UserPaper_Width = {1000, 3000};
  record->UserPaper_Length = {1000, 3000};
  // Build replaces the rules from SetUp, so Booklet no longer touches N-up here. The rule names
  // UserPaper, which is no key in the paper list; the walk has to find the rows of that class
  // itself. The host points at the same rules object and needs no update.
  rules.Build({{RULE_KIND_RESTRICTION, u"PaperSize", u"", u"PaperSize", u"UserPaper",
                {{u"DoubleSides", u"Booklet", RULE_OP_EQUAL}}, {}, {}}},
              &items);
  sheet.doc.sizInUserDefPaperMM_cx = 2000;
  sheet.doc.sizInUserDefPaperMM_cy = 2500;
  sheet.doc.nDuplex = 3;
  Open();
  EXPECT_NE(ItemOptionRow(items, paper, 3)->iconShown, 0) << "the custom size is a user paper";
  EXPECT_EQ(ItemOptionRow(items, paper, 0)->iconShown, 0);
  qxvui::Script script;
  qxvui::ScopedScript running(script);
  // OneSided ends the Booklet condition, and the mark on the custom size must go with it.
  qxvui::Choose(GetDlgItem(page, IDC_DoubleSides), 0);
  EXPECT_EQ(ItemOptionRow(items, paper, 3)->iconShown, 0);
}

TEST_F(WalkTest, ALockingRuleForcesAndDisablesItsControlWhileItHolds) {
  Open();
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_Collate)));
  qxvui::Script script;
  qxvui::ScopedScript running(script);
  // Index 1 is Hold. The rule writes the collate value and also locks the control, and the test
  // looks at both places where the lock shows: the window's enabled state and the item's flag.
  qxvui::Choose(GetDlgItem(page, IDC_OutputMethod), 1);  // Hold
  EXPECT_EQ(log.lastResult, CONSTRAINT_NOTHING_REFUSED);
  EXPECT_EQ(sheet.doc.bCollate, 1);
  EXPECT_EQ(IsDlgButtonChecked(page, IDC_Collate), static_cast<UINT>(BST_CHECKED));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_Collate)));
  EXPECT_TRUE(items.LockFlag(collate));
  // With Print the condition fails, so the run has to take back a lock that an earlier run set.
  qxvui::Choose(GetDlgItem(page, IDC_OutputMethod), 0);  // Print
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_Collate)));
  EXPECT_FALSE(items.LockFlag(collate));
}

TEST_F(WalkTest, DisablingTheControlJustChangedMovesTheFocusToTheDialog) {
  // The condition is the very value that the rule forces, so ticking the box makes the rule hold
  // and locks the box that was just clicked and has the focus.
  rules.Build({{RULE_KIND_FORCING, u"Collate", u"", u"Collate", u"On", {{u"Collate", u"On", RULE_OP_EQUAL}}, {},
                {{RULE_ACTION_LOCK, 0}}}},
              &items);
  Open();
  qxvui::Script script;
  qxvui::ScopedScript running(script);
  qxvui::Click(GetDlgItem(page, IDC_Collate));
  EXPECT_EQ(log.lastResult, CONSTRAINT_NOTHING_REFUSED);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_Collate)));
  HWND focus = GetFocus();
  EXPECT_NE(focus, GetDlgItem(page, IDC_Collate));
  // Either the page or one of its controls may have the focus. A disabled control must not keep
  // it, because keyboard input would then reach nothing in the dialog.
  EXPECT_TRUE(focus == page || IsChild(page, focus)) << "the dialog took the keyboard";
}

TEST_F(WalkTest, InfoIconFollowsItsRuleAndHintsCollectTheHintRulesMessages) {
  Open();
  EXPECT_FALSE(icons.IconShown(2223));
  qxvui::Script script;
  script.AnswerMessageBox(IDYES);
  qxvui::ScopedScript running(script);
  // Full bleed alone meets the rule's OR. Staple is still off, so the hint rule does not hold and
  // the hint list stays empty.
  qxvui::Click(GetDlgItem(page, IDC_FullBleed));
  EXPECT_TRUE(icons.IconShown(2223));
  EXPECT_TRUE(icons.hints.empty());
  // The second click unticks the box again, and the icon must go with it.
  qxvui::Click(GetDlgItem(page, IDC_FullBleed));
  EXPECT_FALSE(icons.IconShown(2223));
  qxvui::Click(GetDlgItem(page, IDC_Staple));
  ASSERT_EQ(icons.hints.size(), 1u);
  // A hint is a pair of page id and message number. TestIcons stores an equal pair once, so
  // further runs would not make the list longer.
  EXPECT_EQ(icons.hints[0], (std::pair<LONG, LONG>{TEST_PAGE_ID, 61}));
}

TEST_F(WalkTest, BindOnlyModeAndADialogWithoutSheetAnswer0) {
  Open();
  qxvui::Script script;
  qxvui::ScopedScript running(script);
  // Changes the sheet directly, with no control involved. A real run would now turn N-up off, so
  // the 1 found below proves that none took place.
  sheet.doc.nDuplex = 3;
  sheet.doc.bNup = 1;
  // The first argument 1 binds the items to the sheet and stops there; the page makes the same
  // kind of call first when it opens.
  EXPECT_EQ(DoConstraints(1, page, nullptr, 1286, -5, 0), CONSTRAINT_NO_RUN);
  EXPECT_EQ(sheet.doc.bNup, 1);
  EXPECT_NE(items.BoundField(nup), nullptr) << "the items are bound to the sheet";
  EXPECT_EQ(MessageBoxes(script), 0);
  // A bare window with no sheet behind it, so there is nothing to run on.
  HWND other = CreateWindowExW(0, u"STATIC", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(DoConstraints(0, other, nullptr, 0, -1, 0), CONSTRAINT_NO_RUN);
  DestroyWindow(other);
}

TEST_F(WalkTest, ARunAskedForDuringAnotherAnswers0WithoutRunning) {
  Open();
  // Both start at -1, which differs from the expected answer 0, so the checks also prove that the
  // hook was reached.
  LONG nested = -1, concurrent = -1;
  bool once = false;
  // Set after Open, so the opening run does not trigger it. It captures the test's locals by
  // reference and must not be called once the test body has ended.
  icons.duringRun = [&](HWND dialog) {
    // Keeps the last run of the test from asking again.
    if (once) return;
    once = true;
    nested = DoConstraints(0, dialog, nullptr, 0, -1, 0);
    std::thread other([&] { concurrent = DoConstraints(0, dialog, nullptr, 0, -1, 0); });
    // Waits inside the hook, so the other thread asks while the outer run is still in progress. If
    // that call waited for the run to end instead of answering at once, neither thread could go
    // on.
    other.join();
  };
  EXPECT_EQ(DoConstraints(0, page, nullptr, 0, -1, 0), CONSTRAINT_NOTHING_REFUSED);
  EXPECT_EQ(nested, CONSTRAINT_NO_RUN);
  EXPECT_EQ(concurrent, CONSTRAINT_NO_RUN);
  EXPECT_EQ(DoConstraints(0, page, nullptr, 0, -1, 0), CONSTRAINT_NOTHING_REFUSED) << "the guard is released";
}

TEST_F(WalkTest, FixedSettingIsWrittenShownAndLockedInAFullPass) {
  // Set before Open, because the items pick up the fixed settings when they are bound. Keys and
  // values are plain char strings, unlike the wide names in the item table.
  sheet.hasFixed = true;
  sheet.fixed.count = 1;
  strcpy(sheet.fixed.entries[0].key, "OutputMethod");
  strcpy(sheet.fixed.entries[0].value, "Secure");
  Open();
  EXPECT_EQ(sheet.doc.nOutputMethod, 2);
  EXPECT_EQ(Selected(1138), 2);
  EXPECT_TRUE(items.LockFlag(method));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_OutputMethod)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_OutputMethod_PARTNER))) << "partners follow the lock";
  // The lock covers the fixed setting and its partner and does not spread to other controls.
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_PaperSize)));
}

TEST_F(WalkTest, OnAPrinterSheetARuleOnADocumentSettingHasNoEffect) {
  // The settings are those of the first test, where the rule turns N-up off. On this kind of sheet
  // the value stays at 1 and the paper settings are not pushed.
  sheet.kind = SHEET_KIND_PRINTER;
  sheet.doc.nDuplex = 3;
  sheet.doc.bNup = 1;
  Open();
  EXPECT_EQ(log.lastResult, CONSTRAINT_NOTHING_REFUSED);
  EXPECT_EQ(sheet.doc.bNup, 1);
  EXPECT_EQ(sheet.pushes, 0);
}

// Adds a per-page list with one entry and arms its question, so that a run for a change in the
// list has something to ask about.
struct PerPageWalkTest : WalkTest {
  void SetUp() override {
    // The base goes first: it fills the item table that the new rule is indexed against and
    // registers the host.
    WalkTest::SetUp();
    // The tests do not touch N-up; they give the collate item its pending value by hand.
    rules.Build({{RULE_KIND_DEPENDENT, u"Collate", u"", u"Collate", u"On", {{u"Nup", u"On", RULE_OP_EQUAL}}, {}, {}}},
                &items);
    // The slots must exist before PerPageSlot is asked for one below.
    AllocPerPageEditSlots(4, 1);
    list = CreatePerPageEntryList();
    PerPageEntry entry{};
    entry.szPageRange[0] = u'1';
    AppendPerPageEntry(list, &entry);
    // The sheet borrows the list, and TearDown frees it.
    sheet.perPage[0] = list;
    PerPageDialogState& state = PerPageState();
    // The number is 1 while the list itself is at perPage[0] and its edit slot is PerPageSlot(0,
    // 0).
    state.currentList = 1;
    state.entryIndex = 0;
    state.entryFlagged = TRUE;
    state.questionArmed = TRUE;
    PerPageEditSlot* slot = PerPageSlot(0, 0);
    ASSERT_NE(slot, nullptr);
    // 148 is the number of the text about entry 1 in the change message table. It becomes the
    // second line of the question.
    slot->ruleMarks[0] = 148;
    slot->spare = 1;
  }
  // The base closes the page, withdraws the host and resets the per-page state first, so none of
  // them still refers to the list or the slots when these are freed.
  void TearDown() override {
    WalkTest::TearDown();
    FreePerPageEntryList(list);
    FreePerPageEditSlots();
  }
  PerPageEntryList* list = nullptr;
};

TEST_F(PerPageWalkTest, ConfirmedListChangeAnswers103AndWritesTheDependentValues) {
  Open(TEST_PERPAGE_TEMPLATE);
  // Set after Open, so it is the run below that has to write it to the sheet.
  items.SetPendingValue(collate, 1);
  qxvui::Script script;
  script.AnswerMessageBox(IDYES);
  qxvui::ScopedScript running(script);
  // Called directly, because no item has the control 1539 and the page would ignore a command from
  // it.
  EXPECT_EQ(DoConstraints(0, page, nullptr, 1539, -1, 0), CONSTRAINT_PERPAGE_CONFIRMED);
  EXPECT_EQ(sheet.doc.bCollate, 1);
  EXPECT_EQ(items.PendingValue(collate), ITEM_NO_PENDING);
  const qxvui::Event* box = LastBox(script);
  ASSERT_NE(box, nullptr);
  // The question is message 147 followed by the marked message 148, each ending in a line feed and
  // without the conflict heading.
  EXPECT_EQ(box->text, u"The per-page list changes.\nEntry 1 loses its staple.\n");
  EXPECT_FALSE(PerPageState().refused);
}

TEST_F(PerPageWalkTest, RefusedListChangeAnswers104AndLeavesTheSettings) {
  Open(TEST_PERPAGE_TEMPLATE);
  items.SetPendingValue(collate, 1);
  qxvui::Script script;
  script.AnswerMessageBox(IDNO);
  qxvui::ScopedScript running(script);
  // The run is the same as with Yes; the answer No alone decides that the pending 1 does not reach
  // the sheet. Both refusal flags are set for the code that edits the list.
  EXPECT_EQ(DoConstraints(0, page, nullptr, 1539, -1, 0), CONSTRAINT_PERPAGE_REFUSED);
  EXPECT_EQ(sheet.doc.bCollate, 0);
  EXPECT_TRUE(PerPageState().refused);
  EXPECT_TRUE(PerPageState().entryRefused);
}

TEST_F(PerPageWalkTest, UnarmedQuestionIsNotAsked) {
  Open(TEST_PERPAGE_TEMPLATE);
  // The slot still has its mark, so the missing box is due to the flag alone.
  PerPageState().questionArmed = FALSE;
  qxvui::Script script;
  qxvui::ScopedScript running(script);
  EXPECT_EQ(DoConstraints(0, page, nullptr, 1539, -1, 0), CONSTRAINT_NOTHING_REFUSED);
  EXPECT_EQ(MessageBoxes(script), 0);
}

// A tab group of the per-page list is fed from one tray: changing the edited entry's tray asks,
// and Yes gives the other entries of its group that tray and redraws their rows.
std::vector<LONG> g_refreshedRows;

TEST_F(PerPageWalkTest, TabGroupFollowsTheEditedEntrysTray) {
  SetMessage(GetChgMessageStrTable(), 180, u"The entries of the group are fed from %s.");
  // The third row stays zero and ends the list.
  OptionRowS256 trays[3]{};
  strcpy(trays[0].head.key, "InTray1");
  trays[0].head.value = 257;
  lstrcpynW(trays[0].name, u"Tray 1", 32);
  strcpy(trays[1].head.key, "InTray2");
  trays[1].head.value = 258;
  lstrcpynW(trays[1].name, u"Tray 2", 32);
  // The record now points at a local array, so the pointer is cleared at the end of the test,
  // before TearDown.
  record->InTrayList = trays;
  PerPageEntry entry{};
  entry.bEntrySet = 1;
  entry.nPaperSource = 257;
  // Overwrites the entry from SetUp. The list then has entries 0 and 1 in group 1 and entry 2 in
  // group 2, all on tray 257.
  list->pEntries[0] = entry;
  AppendPerPageEntry(list, &entry);  // the same group, the old tray
  entry.bEntrySet = 2;
  AppendPerPageEntry(list, &entry);  // another group
  // The callback captures nothing and therefore records the rows in a global.
  SetPerPageRowRefresher([](HWND, LONG row) { g_refreshedRows.push_back(row); });
  Open(TEST_PERPAGE_TEMPLATE);
  PerPageDialogState& state = PerPageState();
  // The edit is made in a copy: the list still has tray 257 for entry 0 until the change is
  // accepted.
  state.editedEntry = list->pEntries[0];
  state.editedEntry.nPaperSource = 258;
  state.columnKind = 2;
  // Switches off the question about the list, so the one box left is that of the tab group.
  state.questionArmed = FALSE;

  qxvui::Script script;
  // Answers are used in order: No for the first run, Yes for the second.
  script.AnswerMessageBox(IDNO);
  script.AnswerMessageBox(IDYES);
  qxvui::ScopedScript running(script);
  EXPECT_EQ(DoConstraints(0, page, nullptr, 1610, -1, 0), CONSTRAINT_REFUSED);
  EXPECT_EQ(list->pEntries[1].nPaperSource, 257);
  const qxvui::Event* box = LastBox(script);
  ASSERT_NE(box, nullptr);
  // The %s is filled with the name of the new tray: 258 is found in the tray list as Tray 2.
  EXPECT_EQ(box->text, u"The settings conflict:\r\nThe entries of the group are fed from Tray 2.");

  // The vector is global, so rows noted earlier would spoil the comparison below.
  g_refreshedRows.clear();
  // Set before each of the two runs, so the test does not depend on the value lasting through a
  // run.
  PerPageState().columnKind = 2;
  EXPECT_EQ(DoConstraints(0, page, nullptr, 1610, -1, 0), CONSTRAINT_NOTHING_REFUSED);
  // Entry 0 gets its tray from the edited copy and entry 1 from the group rule, which is why rows
  // 0 and 1 are redrawn.
  EXPECT_EQ(list->pEntries[0].nPaperSource, 258);
  EXPECT_EQ(list->pEntries[1].nPaperSource, 258);
  EXPECT_EQ(list->pEntries[2].nPaperSource, 257) << "another group keeps its tray";
  EXPECT_EQ(g_refreshedRows, (std::vector<LONG>{0, 1}));
  // The callback is global too and must not stay behind for other tests.
  SetPerPageRowRefresher(nullptr);
  record->InTrayList = nullptr;
}

// A tab group's tab paper fixes the output paper of its entries: an entry put in a group of
// tab paper 9 is asked about, and Yes gives it output paper 2500 and the sheet's paper profile.
TEST_F(PerPageWalkTest, TabGroupTabPaperFixesTheEntrysOutputPaper) {
  SetMessage(GetChgMessageStrTable(), 179, u"The entry prints on the output paper of its tab paper.");
  record->PPS_OutPaperSize = 1;
  // Tab paper 9 of group 1 goes with output paper 2500, and tab paper 1 of group 2 with 2499, as
  // the cases below show. The setting is a block of bytes, hence the copy.
  const int32_t tab1 = 9, tab2 = 1;
  memcpy(list->byTabSetting[0], &tab1, sizeof tab1);
  memcpy(list->byTabSetting[1], &tab2, sizeof tab2);
  sheet.hasProfile = true;
  const char16_t name[] = u"Coated 2";
  // The size includes the terminating zero, so the name ends properly in the block.
  memcpy(sheet.profile.block, name, sizeof name);
  sheet.profile.color = 3;
  sheet.profile.prePunched = 1;
  Open(TEST_PERPAGE_TEMPLATE);
  PerPageDialogState& state = PerPageState();
  state.questionArmed = FALSE;
  // Starts again from the list's entry each time, so nothing from the case before is left in the
  // edited copy.
  auto edit = [&](LONG group, int16_t code) {
    state.editedEntry = list->pEntries[0];
    state.editedEntry.bEntrySet = group;
    state.editedEntry.nTabOutPaperSize = code;
    state.editedEntry.nTabPaperProfile = 4;
    state.columnKind = 6;
  };

  // Output paper 0 is not the 2500 that group 1 asks for, so the run has to put the question.
  edit(1, 0);
  qxvui::Script script;
  script.AnswerMessageBox(IDNO);
  script.AnswerMessageBox(IDYES);
  qxvui::ScopedScript running(script);
  EXPECT_EQ(DoConstraints(0, page, nullptr, 1610, -1, 0), CONSTRAINT_REFUSED);
  const qxvui::Event* box = LastBox(script);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text, u"The settings conflict:\r\nThe entry prints on the output paper of its tab paper.");
  EXPECT_EQ(state.editedEntry.nTabOutPaperSize, 0) << "No leaves the entry";
  EXPECT_EQ(state.editedEntry.nTabPaperProfile, 4);

  // No left the edited copy as it was, so the same edit can be run again without building it anew.
  state.columnKind = 6;
  EXPECT_EQ(DoConstraints(0, page, nullptr, 1610, -1, 0), CONSTRAINT_NOTHING_REFUSED);
  // Besides the paper the entry takes over the sheet's profile: name, colour 3 and hole 1. Its own
  // profile number 4 gives way to 0.
  EXPECT_EQ(state.editedEntry.nTabOutPaperSize, 2500);
  EXPECT_EQ(state.editedEntry.nTabPaperProfile, 0);
  EXPECT_EQ(std::u16string(state.editedEntry.szPPFName), u"Coated 2");
  EXPECT_EQ(state.editedEntry.nPPFColor, 3);
  EXPECT_EQ(state.editedEntry.nPPFHole, 1);
  EXPECT_EQ(MessageBoxes(script), 2);

  // Entries that go with their group's tab paper, or that are in no group, are not asked about.
  struct Case {
    // Group 1 with 2500 and group 2 with 2499 already agree with their tab papers. Group 0 is no
    // group, so even 7 is left alone.
    LONG group;
    int16_t code;
  } quiet[] = {{1, 2500}, {2, 2499}, {0, 7}};
  for (const Case& c : quiet) {
    edit(c.group, c.code);
    EXPECT_EQ(DoConstraints(0, page, nullptr, 1610, -1, 0), CONSTRAINT_NOTHING_REFUSED);
    EXPECT_EQ(state.editedEntry.nTabOutPaperSize, c.code);
  }
  // Still the two boxes from before, so none of the three cases asked anything.
  EXPECT_EQ(MessageBoxes(script), 2);
}

}  // namespace
