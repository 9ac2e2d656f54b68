// Availability checks written in code, one table row per check: the warning text collected
// from "CstMessageStr" at a change and the options marked unavailable; the end-of-run call that
// only marks. Restriction warnings and rule conflicts that two rules share are collected once.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "constraintchecks.h"
#include "messagetables.h"
#include "perpagerecheck.h"
#include "perpageslots.h"
#include "walkfixture.h"
#include "walkitems.h"
#include "walkrun.h"
#include "winmodule.h"
#include "winuser.h"
#include "wstr.h"

namespace {

std::u16string C(int n) {
  const std::string digits = std::to_string(n);
  return u"C" + std::u16string(digits.begin(), digits.end());
}

using Marks = std::set<std::pair<std::u16string, std::string>>;

// The message tables live for the whole suite, while the sheet, record, items and rules belong to
// one test. A case goes in a fixed order: Reset, the settings of sheet and record, BeginRun, then
// the call under test.
struct AvailabilityTest : ::testing::Test {
  static void SetUpTestSuite() {
    AllocateMessageTables();
    // Backslash and n are two characters here. CheckOptionAvailability hands the heading on as it
    // stands, whereas CollectRuleConflicts and PrecheckMediaPaperChange turn the pair into a blank
    // and a line feed, so the expected headings differ between the tests.
    SetMessage(GetCstMessageStrTable(), 1, u"Heading:\\n");
    SetMessage(GetCstMessageStrTable(), 2, u"Shared:\\n");
    SetMessage(GetCstMessageStrTable(), 3, u"Screen %s ");
    SetMessage(GetCstMessageStrTable(), 155, u"is not on the printer.");
    for (int n : {30, 31, 70, 71, 72, 140, 141, 145, 146, 147, 148, 149, 150, 153, 157, 161, 412})
      SetMessage(GetCstMessageStrTable(), n, C(n));
    // Has to follow the loop, which has just stored "C161" under the same number.
    SetMessage(GetCstMessageStrTable(), 161, u"Output %s does not fit.");
    SetMessage(GetChgMessageStrTable(), 1, u"Conflict:\\n");
    SetMessage(GetChgMessageStrTable(), 20, u"R20");
  }
  static void TearDownTestSuite() { FreeMessageTables(); }

  // Keeps a table row from inheriting the settings of the row before. The old record is destroyed
  // here while the run may still point at it, so BeginRun has to follow before a check is called.
  void Reset() {
    record = EmptyFeatureRecord();
    sheet = TestSheet();
    PerPageState() = PerPageDialogState{};
  }
  void SetUp() override {
    Reset();
    items.Add({1286, ITEM_TYPE_COMBO, u"DoubleSides", u"", 3130, 4, {{"OneSided", 1}, {"Booklet", 3}}});
    items.Add({1025, ITEM_TYPE_COMBO, u"Nup_op", u"", 2098, 4, {{"1x1", 1}, {"2x2", 7}, {"3x3", 8}, {"4x4", 9}}});
    items.Add({1779, ITEM_TYPE_CHECKBOX, u"Nup", u"", 2097, 4, {{"Off", 0}, {"On", 1}}});
    items.Add({3175, ITEM_TYPE_COMBO, u"CopyProtect_op", u"", 4251, 4, {{"CP_Normal", 1}, {"CP_PasswordCopy", 2}}});
    items.Add({3397, ITEM_TYPE_COMBO, u"ColAdj_ScrImage", u"", 4682, 5,
               {{"ColAdj_ScrImage_Normal", 0}, {"ColAdj_ScrImage_Dot2", 1}, {"ColAdj_ScrImage_Line1", 2},
                {"ColAdj_ScrImage_Line2", 3}, {"ColAdj_ScrImage_Stochastic", 4}}});
    items.Add({1040, ITEM_TYPE_COMBO, u"OutPaperSize", u"", 104, 5,
               {{"UsePaperSize", 357}, {"PaperSizeTwice", 358}, {"A4", 9}}});
    items.Add({1047, ITEM_TYPE_COMBO, u"Staple_op", u"", 3223, 4, {{"TopLeft", 1}, {"Center", 2}}});
    items.Add({1000, ITEM_TYPE_COMBO, u"PaperSize", u"", 74, 5, {{"A4", 9}, {"A5", 11}}});
    items.Add({1014, ITEM_TYPE_CHECKBOX, u"Collate", u"", 806, 4, {{"CollateOFF", 0}, {"CollateON", 1}}});
    // No table rules, so what a row collects comes from the checks written in code; the tests
    // about rules build their own table.
    rules.Build({}, &items);
  }
  // Starts a run as if the control had just been changed; 0 means a run without a change. The
  // sheet must be set up by now, because run.env copies sheet.env and a later edit would not reach
  // the run.
  void BeginRun(UINT changed) {
    items.Attach(&sheet.doc, &sheet.dev);
    WalkRun& run = CurrentRun();
    run = WalkRun{};
    run.sheet = &sheet;
    run.items = &items;
    run.record = record.get();
    run.env = sheet.env;
    run.pageId = TEST_PAGE_ID;
    run.changedControl = changed;
    run.change = changed != 0;
    run.rules = &rules.table;
    run.index = &rules.index;
    items.BindToSheet(nullptr, changed, -1);
    // The items outlive a table row and their marks with them, so marks of an earlier row could
    // otherwise still count in Marked().
    for (LONG i = 0; i < items.ItemCount(); ++i)
      for (LONG p = 0, n = ItemOptionCount(items, i); p < n; ++p) ItemOptionRow(items, i, p)->iconShown = 0;
  }
  // Reads the marks back as a set: an extra mark fails a row as much as a missing one, but the
  // order of marking does not matter.
  Marks Marked() {
    Marks marks;
    for (LONG i = 0; i < items.ItemCount(); ++i)
      for (LONG p = 0, n = ItemOptionCount(items, i); p < n; ++p)
        if (ItemOptionRow(items, i, p)->iconShown)
          marks.insert({items.ItemFeature(i), ItemOptionRow(items, i, p)->key});
    return marks;
  }
  // The run outlives the fixture and holds raw pointers into it, so it is emptied before the
  // members are destroyed.
  void TearDown() override {
    CurrentRun() = WalkRun{};
    PerPageState() = PerPageDialogState{};
  }

  std::unique_ptr<FeatureRecord> record;
  TestSheet sheet;
  TestItems items;
  TestRules rules;
};

// An empty text means the check must answer 0. The marks are compared either way, so a row can
// expect marks without a warning.
struct AvailabilityRow {
  const char* name;
  std::function<void(TestSheet&, FeatureRecord&)> setup;
  UINT changed;
  std::u16string text;
  Marks marks;
};

const std::u16string P = u"Heading:\\n";
const Marks kLayouts = {{u"Nup_op", "2x2"}, {u"Nup_op", "3x3"}, {u"Nup_op", "4x4"}};
Marks WithBooklet(Marks m) {
  m.insert({u"DoubleSides", "Booklet"});
  return m;
}

// Layout 8 is the 3x3 option of Nup_op, yet the rows expect the three layouts of kLayouts to be
// marked, not just the chosen one.
void PosterNup(TestSheet& s) {
  s.doc.bNup = 1;
  s.doc.nNup = 8;
}

std::vector<AvailabilityRow> AvailabilityRows() {
  return {
      {"raw-only spooling refuses poster printing", [](TestSheet& s, FeatureRecord&) {
         s.env.rawOnly = TRUE;
         PosterNup(s);
       }, 1025, P + u"\r\n" + C(71), kLayouts},
      {"raw-only spooling refuses the booklet", [](TestSheet& s, FeatureRecord& r) {
         s.env.rawOnly = TRUE;
         r.BookletPrint = 1;
         s.doc.nDuplex = 3;
       }, 1286, P + u"\r\n" + C(71), WithBooklet(kLayouts)},
      {"spooling refuses the booklet on a driver-core sheet", [](TestSheet& s, FeatureRecord& r) {
         // This row sets neither rawOnly nor standalone, and the answer is message 70 instead of
         // 71. The option marked is Booklet, value 3, although nDuplex holds 4, which the item
         // does not list.
         r.BookletPrint = 1;
         s.doc.nDuplex = 4;
       }, 1286, P + u"\r\n" + C(70), WithBooklet(kLayouts)},
      {"poster printing needs automatic scaling off", [](TestSheet& s, FeatureRecord& r) {
         // The rows from here on set standalone. The last one shows that this alone gives neither
         // text nor mark, so the other settings of a row are what make its check speak.
         s.env.standalone = TRUE;
         r.Poster = 1;
         s.doc.bScaleAuto = 0;
         PosterNup(s);
       }, 1025, P + u"\r\n" + C(72), kLayouts},
      {"a tab entry takes a single page", [](TestSheet& s, FeatureRecord&) {
         s.env.standalone = TRUE;
         PerPageState().listKind = 4;
         PerPageState().editedEntry.szPageRange[0] = u'2';
       }, 1610, P + u"\r\n" + C(140), {}},
      {"output paper code of the edited entry", [](TestSheet& s, FeatureRecord& r) {
         s.env.standalone = TRUE;
         r.PerPageSetting = 1;
         PerPageState().columnKind = 11;
         PerPageState().entryIndex = 0;
         // The expected text has two blanks in a row because the %s of message 161 comes out empty
         // for this code.
         PerPageState().selectedCode = 2500;
         PerPageState().editedEntry.nPrintType = 3;
         PerPageState().editedEntry.bEntrySet = 1;  // printed on a tab paper
       }, 1610, P + u"\r\nOutput  does not fit.", {}},
      {"password copy through metafile spooling", [](TestSheet& s, FeatureRecord& r) {
         s.env.standalone = TRUE;
         s.env.keyMissing = TRUE;
         s.env.newerPlatform = FALSE;
         r.EMFSpool = 1;
         s.dev.nEMFSpool = 1;
         r.CopyProtect = 2;
         s.doc.bCopyProtect = 1;
         s.doc.nCSE_CopyProtectOp = 2;
       }, 3175, P + u"\r\n" + C(141), {{u"CopyProtect_op", "CP_PasswordCopy"}}},
      {"screens the device never sent", [](TestSheet& s, FeatureRecord& r) {
         // The row leaves screenState alone, and the four screens other than Normal are marked.
         // The change is at 1000 and not at the screen item 3397, and no text is collected.
         s.env.standalone = TRUE;
         r.Dlg_ColorAdjust = 1;
         r.Dlg_ColorAdjust_Type = 3;
       }, 1000, u"",
       {{u"ColAdj_ScrImage", "ColAdj_ScrImage_Dot2"}, {u"ColAdj_ScrImage", "ColAdj_ScrImage_Line1"},
        {u"ColAdj_ScrImage", "ColAdj_ScrImage_Line2"}, {u"ColAdj_ScrImage", "ColAdj_ScrImage_Stochastic"}}},
      {"a screen the device lost", [](TestSheet& s, FeatureRecord& r) {
         s.env.standalone = TRUE;
         r.Dlg_ColorAdjust = 1;
         r.Dlg_ColorAdjust_Type = 3;
         s.screenState = 1;
         // Index 2 is the screen's option value: -2 there takes out Line1, whose value is 2, and
         // leaves the other screens unmarked. The text is made of messages 3 and 155, with no
         // heading in front.
         s.slotStates[2][0] = -2;
         s.doc.nColAdj_ScrImage = 2;
       }, 3397, P.substr(0, 0) + u"Screen  is not on the printer.", {{u"ColAdj_ScrImage", "ColAdj_ScrImage_Line1"}}},
      {"paper profile that does not fit the output", [](TestSheet& s, FeatureRecord&) {
         s.env.standalone = TRUE;
         s.profileConflict = TRUE;
       }, 3339, P + u"\r\n" + C(150), {}},
      {"profile paper forbids the staple position", [](TestSheet& s, FeatureRecord& r) {
         s.env.standalone = TRUE;
         r.FeedDirection = 1;
         s.doc.nOutPaperSize = 2359;
         s.doc.nOrientation = 1;
         s.doc.InTrayPPFValue.nPPFFeedDirection = 2;
         s.doc.bStaple = 1;
         s.doc.nStapleMode = 7;
         s.doc.nBinding = 17;
       }, 1047, P + u"\r\n" + C(153), {}},
      {"overlay on other pages needs both sides", [](TestSheet& s, FeatureRecord& r) {
         s.env.standalone = TRUE;
         r.SoftOverlay_DlgType = 2;
         s.doc.bEnable2p = 1;
         s.doc.nOverlay = 1;
       }, 1272, P + u"\r\n" + C(145), {}},
      {"large paper on its own size", [](TestSheet& s, FeatureRecord& r) {
         s.env.standalone = TRUE;
         r.UseLargeCustomPaper = 1;
         r.UserPaperMinWidth = r.UserPaperMinLength = 100;
         r.UserPaperMaxWidth = r.UserPaperMaxLength = 20000;
         r.UserLargePaper_Width = {3000, 9000};
         r.UserLargePaper_Length = {3000, 9000};
         s.doc.nPaperSize = 256;
         // 4000 by 4000 lies inside the large range of 3000 to 9000. Output 357 is the option
         // UsePaperSize; 358 is marked along with it, while A4 stays free.
         s.doc.sizInUserDefPaperMM_cx = 4000;
         s.doc.sizInUserDefPaperMM_cy = 4000;
         s.doc.nOutPaperSize = 357;
       }, 1040, u"Shared:\\n\r\n" + C(146), {{u"OutPaperSize", "UsePaperSize"}, {u"OutPaperSize", "PaperSizeTwice"}}},
      {"copy protection colour in black and white", [](TestSheet& s, FeatureRecord& r) {
         s.env.standalone = TRUE;
         r.CopyProtect = 256;
         s.doc.nColorMode = 1;
         s.doc.nCPE_CP_Color = 2;
       }, 2157, P + u"\r\n" + C(147), {}},
      {"host overlay with shared forms", [](TestSheet& s, FeatureRecord&) {
         s.env.standalone = TRUE;
         s.doc.nOverlay_Switch_op = 4;
         s.dev.nOverlayShared = 1;
         s.serverFormWritable = FALSE;
       }, 3104, u"Shared:\\n\r\n" + C(149), {}},
      {"nothing to say", [](TestSheet& s, FeatureRecord&) { s.env.standalone = TRUE; }, 1000, u"", {}},
  };
}

// The result has to agree with the text: 1 when a warning was collected, 0 when the buffer stayed
// empty.
TEST_F(AvailabilityTest, EachCheckCollectsItsWarningAndMarksItsOptions) {
  for (const AvailabilityRow& row : AvailabilityRows()) {
    SCOPED_TRACE(row.name);
    Reset();
    row.setup(sheet, *record);
    BeginRun(row.changed);
    WCHAR text[COLLECTED_TEXT_CHARS] = {};
    LONG result = CheckOptionAvailability(nullptr, row.changed, text, COLLECTED_TEXT_CHARS, TRUE);
    EXPECT_EQ(result, row.text.empty() ? 0 : 1);
    EXPECT_EQ(std::u16string(text), row.text);
    EXPECT_EQ(Marked(), row.marks);
  }
}

// Same sheet as the first table row, but without a buffer and with the collect flag off: the
// answer drops from 1 to 0 while the same layouts are marked.
TEST_F(AvailabilityTest, EndOfRunCallMarksWithoutCollecting) {
  sheet.env.rawOnly = TRUE;
  PosterNup(sheet);
  BeginRun(1025);
  EXPECT_EQ(CheckOptionAvailability(nullptr, 1025, nullptr, 0, FALSE), 0);
  EXPECT_EQ(Marked(), kLayouts);
}

// Rules 0 and 1 force Collate on while Nup is on; rules 2 and 3 forbid the Center staple on A5.
// The message a pair shares must appear once, and message 31, which rule 3 alone has, must still
// be added.
TEST_F(AvailabilityTest, TwoRulesWithOneMessageCollectItOnce) {
  rules.Build(
      {
          {RULE_KIND_FORCING, u"Collate", u"", u"Collate", u"CollateON", {{u"Nup", u"On", RULE_OP_EQUAL}}, {},
           {{RULE_ACTION_MESSAGE, 20}}},
          {RULE_KIND_FORCING, u"Collate", u"", u"Collate", u"CollateON", {{u"Nup", u"On", RULE_OP_EQUAL}}, {},
           {{RULE_ACTION_MESSAGE, 20}}},
          {RULE_KIND_RESTRICTION, u"Staple_op", u"", u"Staple_op", u"Center", {{u"PaperSize", u"A5", RULE_OP_EQUAL}},
           {}, {{1030, 30}}},
          {RULE_KIND_RESTRICTION, u"Staple_op", u"", u"Staple_op", u"Center", {{u"PaperSize", u"A5", RULE_OP_EQUAL}},
           {}, {{1030, 30}, {1030, 31}}},
      },
      &items);
  // Makes both pairs apply: Nup is on while Collate is still off, so there is something to force,
  // and paper 11 is A5 with staple mode 2, Center.
  sheet.doc.bNup = 1;
  sheet.doc.bCollate = 0;
  sheet.doc.nPaperSize = 11;
  sheet.doc.nStapleMode = 2;
  BeginRun(1779);
  // One flag per rule, in table order. Both forcing rules are flagged although their text appears
  // once; the restrictions stay 0 here and speak in the precheck below.
  std::vector<LONG> flags(4, 0);
  WCHAR conflict[COLLECTED_TEXT_CHARS] = {};
  EXPECT_EQ(CollectRuleConflicts(nullptr, 1779, FALSE, flags.data(), conflict, COLLECTED_TEXT_CHARS, TRUE, TRUE), 1);
  EXPECT_EQ(std::u16string(conflict), u"Conflict: \nR20");
  EXPECT_EQ(flags, (std::vector<LONG>{1, 1, 0, 0}));
  BeginRun(1047);
  WCHAR warning[COLLECTED_TEXT_CHARS] = {};
  EXPECT_EQ(PrecheckMediaPaperChange(nullptr, 1047, FALSE, warning, COLLECTED_TEXT_CHARS), 1);
  EXPECT_EQ(std::u16string(warning), u"Heading: \nC30\r\nC31");
  EXPECT_EQ(PrecheckMediaPaperChange(nullptr, 1539, FALSE, warning, COLLECTED_TEXT_CHARS), 0)
      << "a change of the per-page list itself is never warned about";
}

// The dependent rule asks for PPSStapleOff when Nup is on and an entry is stapled. The correction
// from 257 to 0 goes into the edit slot's copy, not into the sheet's list.
TEST_F(AvailabilityTest, PerPageRecheckCorrectsTheSlotCopyOfEveryEntryARuleConcerns) {
  TestItem column;
  column.control = 1610;
  column.type = ITEM_TYPE_PERPAGE_COLUMN;
  column.feature = u"PerPageListStaple";
  column.options = {{"PPSStapleOff", 0}, {"PPSStapleOn", 257}};
  column.pages = {137};
  items.Add(column);
  rules.Build({{RULE_KIND_DEPENDENT, u"PerPageListStaple", u"", u"PerPageListStaple", u"PPSStapleOff",
                {{u"Nup", u"On", RULE_OP_EQUAL}, {u"PerPageListStaple", u"PPSStapleOn", RULE_OP_EQUAL}}, {},
                {{RULE_ACTION_MESSAGE, 148}}}},
              &items);
  AllocPerPageEditSlots(4, 1);
  PerPageEntryList* list = CreatePerPageEntryList();
  PerPageEntry stapled{}, plain{};
  stapled.nStaple = 257;
  // The order gives the indexes used below: plain is entry 0 and stapled entry 1, so
  // PerPageSlot(2, 1) is the stapled entry of list 2.
  AppendPerPageEntry(list, &plain);
  AppendPerPageEntry(list, &stapled);
  sheet.perPage[2] = list;
  sheet.doc.bNup = 1;
  BeginRun(1779);
  EXPECT_EQ(RecheckPerPageLists(nullptr, 1779, TRUE), 1) << "the change is one of the rule's conditions";
  PerPageEditSlot* changed = PerPageSlot(2, 1);
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->state, 1);
  // The slot holds a global memory handle, so the copy may be read only between the lock and the
  // unlock.
  auto* copy = static_cast<PerPageEntry*>(GlobalLock(changed->entry));
  EXPECT_EQ(copy->nStaple, 0);
  GlobalUnlock(changed->entry);
  EXPECT_EQ(changed->spare, 1);
  // The mark is the message number of the rule that made the correction.
  EXPECT_EQ(changed->ruleMarks[0], 148);
  EXPECT_EQ(PerPageSlot(2, 0)->state, 0) << "the entry without staple is left alone";
  EXPECT_EQ(list->pEntries[1].nStaple, 257) << "the sheet's own list is not changed";
  EXPECT_TRUE(PerPageState().listChanged[2]);
  EXPECT_EQ(RecheckPerPageLists(nullptr, 1014, TRUE), 0) << "a control no dependent rule touches";
  FreePerPageEntryList(list);
  FreePerPageEditSlots();
}

// Gives the window the id that BeginRun puts into run.pageId. Other messages answer 0, which
// leaves them to the dialog manager.
INT_PTR CALLBACK PlainPageProc(HWND page, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(page, GWLP_ID, TEST_PAGE_ID);
  return message == WM_INITDIALOG;
}

// The rule forces OneSided, value 1, on heavy paper 300, while the document has plain paper 257.
// The pending value therefore tells which paper the rule saw: the dialog's or the document's.
TEST_F(AvailabilityTest, TheDefaultMediaDialogsValuesStandInForTheDocumentsWhileItIsOpen) {
  items.Add({1003, ITEM_TYPE_COMBO, u"MediaType", u"", 130, 5, {{"Plain", 257}, {"Heavy", 300}}});
  LONG duplex = FindItemOfFeature(items, u"DoubleSides");
  rules.Build({{RULE_KIND_FORCING, u"DoubleSides", u"", u"DoubleSides", u"OneSided",
                {{u"MediaType", u"Heavy", RULE_OP_EQUAL}}, {}, {{RULE_ACTION_MESSAGE, 20}}}},
              &items);
  HMODULE templates = LoadLibraryW(u"QXVLIBWS.DLL");
  HWND dialog = CreateDialogParamW(templates, MAKEINTRESOURCEW(TEST_PAGE_TEMPLATE), nullptr, PlainPageProc, 0);
  ASSERT_NE(dialog, nullptr);
  struct Case {
    const char* name;
    BOOL open;
    UINT changed;
    LONG pending;
  };
  for (const Case& c : {Case{"closed dialog: the document's plain paper", FALSE, 0, ITEM_NO_PENDING},
                        Case{"open dialog: its heavy paper", TRUE, 0, 1},
                        Case{"a tray change sets nothing", TRUE, 1006, ITEM_NO_PENDING}}) {
    SCOPED_TRACE(c.name);
    sheet.doc.nMediaType = 257;
    sheet.doc.nDuplex = 2;
    sheet.doc.nDefaultSource = 7;
    sheet.mediaDialogOpen = c.open;
    MediaDialog() = MediaDialogState{7, 300, 0, 0};
    BeginRun(c.changed);
    // The items are shared by the cases, so the 1 pending from the open dialog must not pass for
    // the result of the tray change after it.
    items.SetPendingValue(duplex, ITEM_NO_PENDING);
    std::vector<LONG> flags(1, 0);
    WCHAR text[COLLECTED_TEXT_CHARS] = {};
    CollectRuleConflicts(dialog, c.changed, FALSE, flags.data(), text, COLLECTED_TEXT_CHARS, TRUE, c.changed != 0);
    EXPECT_EQ(items.PendingValue(duplex), c.pending);
    EXPECT_EQ(sheet.doc.nMediaType, 257) << "the document's value is put back";
  }
  DestroyWindow(dialog);
}

}  // namespace
