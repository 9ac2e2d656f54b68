// The text-fit trace as a translator runs it: the keys and the printer data that switch it on,
// the lines it writes to the debug output for controls and list entries, and the fit test of the
// drop-list tips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "droplisttips.h"
#include "qxvtestprinter.h"
#include "qxvui.h"
#include "testsupport.h"
#include "textfit.h"
#include "winprocess.h"
#include "wstr.h"


namespace {

// Collects the debug output while it lives.
struct Trace {
  std::vector<std::u16string> lines;
  Trace() {
    // The sink holds this object's address, so a Trace must not be moved, and the destructor has
    // to take the sink out before the lines go.
    QxvSetDebugTraceSink([this](const std::u16string& s) { lines.push_back(s); });
  }
  ~Trace() { QxvSetDebugTraceSink(nullptr); }
};

// Opens template 600 for each test with two entries in combo 1290. The model member is built
// before SetUp runs, so the record is in place when the dialog opens.
struct TextFitDialog : ::testing::Test {
  ModelFixture model;
  HWND dialog = nullptr;
  void SetUp() override {
    dialog = OpenTestDialog(600);
    ASSERT_NE(dialog, nullptr);
    for (const char16_t* text : {u"Plain", u"Glossy"})
      SendDlgItemMessageW(dialog, 1290, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  void TearDown() override { DestroyWindow(dialog); }
  // The new control is a child of the dialog, so destroying the dialog in TearDown destroys it
  // too.
  HWND Child(const char16_t* cls, const char16_t* text, int id, int width, DWORD style = 0) {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 120, width, 14, dialog,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
};

// A 100-wide control with margins 23 and 10 is expected to report a display width of 63, four less
// than the plain difference of 67. A text 30 wide fits, so level 1 writes an Ok line and level 2
// leaves the buffer empty. A text 90 wide does not fit, and level 4 adds the measures to its
// Check!! line.
TEST(TextFit, EntriesAreReportedWithTheirLabel) {
  struct Case {
    DWORD level;
    int textWidth;
    const char16_t* line;
  } cases[] = {
      {1, 30, u"Ok        Paper -- \"Glossy\"\n"},
      {2, 30, u""},
      {4, 90, u"Check!!   Paper -- \"Glossy\"        #[DisplayWidth: 63, CharWidth: 90, Ctrl: 100, Mrgn: 23, MrgnAdd: 10]#\n"},
  };
  for (const Case& c : cases) {
    WCHAR line[300];
    ClipTestReportLine(u"Glossy", ClipTestDisplayWidth(100, 23, 10), c.textWidth, 100, 23, 10, c.level, line, 300,
                       u"Paper");
    EXPECT_EQ(std::u16string(line), std::u16string(c.line)) << c.level;
  }
  EXPECT_EQ(ClipTestMargin(kClipComboItem), 23);
  EXPECT_EQ(ClipTestMargin(kClipListItem), 23);
  EXPECT_EQ(ClipTestMargin(kClipRadio), 18);
  // A kind the margin table does not know gives 0.
  EXPECT_EQ(ClipTestMargin(99), 0);
}

TEST_F(TextFitDialog, TraceLinesGoToTheDebugOutput) {
  Child(u"BUTTON", u"&&Save &Print", 1800, 200);
  Child(u"BUTTON", u"A caption far too long for its button", 1801, 40);
  // The trace starts after the controls exist, so it holds just what the calls below write.
  Trace trace;
  ClipTestTraceBanner("Test dialog", TRUE);
  ClipTestCheckControlText(dialog, 1800, kClipButton, 0, 1);  // the mnemonics go before measuring
  ClipTestCheckControlText(dialog, 1801, kClipButton, 0, 1);
  ClipTestCheckControlText(dialog, 1701, kClipText, 0, 1);  // hidden: not reported
  ClipTestCheckComboItems(dialog, 1290, "MediaType", 0, 1);
  ClipTestTraceBanner("Test dialog", FALSE);
  // Compared as a whole, so order, spacing and line ends all count. In the first caption the
  // doubled ampersand comes out as one and the single one before Print disappears. The hidden
  // control 1701 adds no line between the buttons and the combo entries.
  const std::vector<std::u16string> want = {
      u"********** Test dialog Start  ********************\n",
      u"Ok      \"&Save Print\"\n",
      u"Check!! \"A caption far too long for its button\"\n",
      u"Ok        MediaType -- \"Plain\"\n",
      u"Ok        MediaType -- \"Glossy\"\n",
      u"********** Test dialog Finish ********************\n",
  };
  EXPECT_EQ(trace.lines, want);
}

// Level 2 is silent about texts that fit. With one button and one list entry that both fit, the
// two banner lines are all that remain.
TEST_F(TextFitDialog, LevelTwoWithEveryTextFittingWritesOnlyTheBanners) {
  HWND list = Child(u"LISTBOX", u"", 1802, 200);
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Tray 1"));
  Child(u"BUTTON", u"OK", 1803, 80);
  Trace trace;
  ClipTestTraceBanner("Fits", TRUE);
  ClipTestCheckControlText(dialog, 1803, kClipButton, 0, 2);
  ClipTestCheckListBoxItems(dialog, 1802, "Trays", 0, 2);
  ClipTestTraceBanner("Fits", FALSE);
  EXPECT_EQ(trace.lines.size(), 2u);
  // Level 3 reports the same texts with their measures.
  trace.lines.clear();
  // The 5 is the extra margin, which comes back as MrgnAdd in the line. The widths depend on the
  // font, so the checks below look at the start and the end of the line and leave the measured
  // numbers out.
  ClipTestCheckListBoxItems(dialog, 1802, "Trays", 5, 3);
  ASSERT_EQ(trace.lines.size(), 1u);
  EXPECT_EQ(trace.lines[0].rfind(u"Ok        Trays -- \"Tray 1\"        #[DisplayWidth: ", 0), 0u) << Utf16ToUtf8(trace.lines[0]);
  EXPECT_NE(trace.lines[0].find(u", Mrgn: 23, MrgnAdd: 5]#\n"), std::u16string::npos);
}

TEST(TextFit, TheTraceNeedsTheThreeKeysAndThePrinterData) {
  InstallTestPrinter(u"Clip Printer", u"Clip Driver");
  HANDLE printer = OpenTestPrinter(u"Clip Printer");
  ASSERT_NE(printer, nullptr);
  // Sets left Shift, left Ctrl and left Alt together. This key state is not tied to the printer or
  // to a fixture, so the test has to release the keys itself before it ends.
  auto hold = [](bool down) {
    for (int vk : {VK_LSHIFT, VK_LCONTROL, VK_LMENU}) qxvui::SetKeyDown(vk, down);
  };
  hold(true);
  EXPECT_EQ(IsClipTestEnabled(nullptr, printer), 0u);  // no "ClipTest"
  DWORD level = 3;
  ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"ClipTest"), REG_DWORD, reinterpret_cast<BYTE*>(&level), 4),
            ERROR_SUCCESS);
  // With the keys down and a four-byte value stored, the answer is the stored level itself, here
  // 3, not just a yes.
  EXPECT_EQ(IsClipTestEnabled(nullptr, printer), 3u);
  qxvui::SetKeyDown(VK_LMENU, false);  // two keys are not enough
  EXPECT_EQ(IsClipTestEnabled(nullptr, printer), 0u);
  // All three keys go down again, so the zero expected below can come only from the stored value
  // and not from the released Alt key.
  hold(true);
  WORD shortValue = 2;  // a value of another size does not count
  SetPrinterDataW(printer, const_cast<LPWSTR>(u"ClipTest"), REG_BINARY, reinterpret_cast<BYTE*>(&shortValue), 2);
  EXPECT_EQ(IsClipTestEnabled(nullptr, printer), 0u);
  hold(false);
  ClosePrinter(printer);
}

// The answer "fits" also covers the cases where nothing is measured: a combo outside the covered
// set, a null text, a null combo and a hidden combo. The same wide text is used for these, except
// with the null text, so each true answer comes from the changed condition and not from the width.
TEST_F(TextFitDialog, DropListEntriesAreMeasuredOnlyForTheWideEntryCombos) {
  HWND covered = GetDlgItem(dialog, 1286), other = GetDlgItem(dialog, 1290);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(covered, &info));
  const char16_t* wide = u"A media type name much wider than any dropped list of this dialog";
  EXPECT_TRUE(DropListItemFits(covered, info.hwndList, u"A4"));
  EXPECT_FALSE(DropListItemFits(covered, info.hwndList, wide));
  EXPECT_TRUE(DropListItemFits(other, info.hwndList, wide));  // not a combo the test covers
  EXPECT_TRUE(DropListItemFits(covered, info.hwndList, nullptr));
  EXPECT_TRUE(DropListItemFits(nullptr, info.hwndList, wide));
  ShowWindow(covered, SW_HIDE);
  EXPECT_TRUE(DropListItemFits(covered, info.hwndList, wide));
}

// The tips over a subclassed combo's dropped list show an entry's own text only where the list
// cuts it.
TEST(TextFit, SubclassedComboTipsShowOnlyTheEntriesTheListCuts) {
  ModelFixture model;
  DocumentSheet sheet;
  HWND dialog = OpenTestDialog(600, sheet.context());
  ASSERT_NE(dialog, nullptr);
  HWND combo = GetDlgItem(dialog, 1286);
  const char16_t* wide = u"A media type name much wider than any dropped list of this dialog";
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A4"));
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide));
  // The subclass list has to be set up before a combo is entered in it.
  InitSheetComboSubclassList(sheet.context(), dialog, 4);
  SubclassSheetCombo(sheet.context(), dialog, 1286);
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  // Selects an entry and then sends the list's colour message by hand, so the tip is brought up to
  // date without waiting for a real paint. A missing or hidden tip window reads as an empty
  // string.
  auto paint = [&](int selection) {
    SendMessageW(combo, CB_SETCURSEL, selection, 0);
    SendMessageW(combo, WM_CTLCOLORLISTBOX, 0, reinterpret_cast<LPARAM>(info.hwndList));
    HWND tip = GetSheetUiState(sheet.context())->comboSubclass.hDropListTip;
    return tip && IsWindowVisible(tip) ? qxvui::ShownTip(tip) : std::u16string();
  };
  // The wide entry comes first on purpose: the second check then also shows that a tip already on
  // screen is taken away when the selection moves to an entry that fits.
  EXPECT_EQ(paint(1), std::u16string(wide));
  EXPECT_EQ(paint(0), u"");
  // The combos are restored while the dialog and the subclass list both still exist; the list is
  // cleared next and the dialog destroyed last.
  RestoreSheetComboSubclasses(sheet.context(), dialog);
  ClearSheetComboSubclassList(sheet.context());
  DestroyWindow(dialog);
}

}  // namespace
