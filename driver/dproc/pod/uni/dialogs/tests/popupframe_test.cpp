// The pop-up frame on a small dialog of its own: a copies edit with its spinner and a collate
// check box, driven by a script as a user works it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commctrl.h"
#include "messagetables.h"
#include "popupframe.h"
#include "qxvres.h"
#include "qxvui.h"
#include "sheetcorerecords.h"
#include "testsupport.h"
#include "textfit.h"
#include "winuser.h"

namespace {

// The same ids appear in the template, the descriptor's lists and the scripts.
constexpr int kEdit = 500, kSpin = 501, kCollate = 502;

// A dialog of the copies edit, its spinner, the collate check box, OK, Cancel, Default, Help.
std::vector<WORD> PopupTemplate() {
  std::vector<WORD> t;
  // Copies whole words, so the size must be even; both template structures are 18 bytes, that is 9
  // words.
  auto put = [&](const void* p, size_t n) {
    const WORD* w = static_cast<const WORD*>(p);
    t.insert(t.end(), w, w + n / 2);
  };
  // Each item of a dialog template must start on a DWORD boundary, so an odd word count gets one
  // word of padding. The header takes 9 + 3 = 12 words and needs none; an item with a class atom
  // takes 9 + 2 + 2 = 13, so the item after it is padded.
  auto align = [&] {
    if (t.size() % 2) t.push_back(0);
  };
  DLGTEMPLATE head{};
  head.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
  // Must match the number of entries in the items array, since the system reads exactly this many.
  head.cdit = 7;
  head.cx = 200;
  head.cy = 100;
  put(&head, sizeof head);
  // No menu, the default dialog class and an empty title, one zero word each.
  t.insert(t.end(), {0, 0, 0});
  struct Item {
    DWORD style;
    int id;
    WORD cls;
    short x, y, cx, cy;
  } items[] = {
      {WS_CHILD | WS_VISIBLE | ES_NUMBER, kEdit, 0x0081, 10, 10, 40, 12},
      {WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT, kSpin, 0, 50, 10, 10, 12},
      {WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, kCollate, 0x0080, 10, 30, 80, 12},
      {WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, IDOK, 0x0080, 10, 80, 40, 14},
      {WS_CHILD | WS_VISIBLE, IDCANCEL, 0x0080, 55, 80, 40, 14},
      {WS_CHILD | WS_VISIBLE, 1032, 0x0080, 100, 80, 40, 14},
      {WS_CHILD | WS_VISIBLE, IDHELP, 0x0080, 145, 80, 40, 14},
  };
  for (const Item& i : items) {
    align();
    DLGITEMTEMPLATE item{};
    item.style = i.style;
    item.x = i.x;
    item.y = i.y;
    item.cx = i.cx;
    item.cy = i.cy;
    item.id = static_cast<WORD>(i.id);
    put(&item, sizeof item);
    // 0xFFFF announces that the next word is a predefined class atom. The spinner has none, so its
    // cls is 0 and its class name is written out with a terminator.
    if (i.cls) {
      t.insert(t.end(), {0xFFFF, i.cls});
    } else {
      for (const char16_t* c = UPDOWN_CLASSW; *c; ++c) t.push_back(*c);
      t.push_back(0);
    }
    t.insert(t.end(), {0, 0});  // no title, no creation data
  }
  return t;
}

DocumentSheet* g_sheet = nullptr;
// Counts the calls of CrossCheck, which lets every sheet pass. A test reads it to learn whether OK
// got beyond the range check.
int g_crossChecks = 0;

// The limits 1 and 99 reappear in the range warning that the tests expect.
void Range(HWND, PageContext*, LONG* low, LONG* high) {
  *low = 1;
  *high = 99;
}
LONG ReadCopies(HWND, PageContext* c) { return GetDocDMode(c)->nCopies; }
void StoreCopies(HWND, PageContext* c, LONG v) { GetDocDMode(c)->nCopies = static_cast<uint16_t>(v); }
// Takes the state from the check box and ignores the value passed in; ShowCollate is the opposite
// direction, from the document to the box.
void StoreCollate(HWND w, PageContext* c, LONG) { GetDocDMode(c)->bCollate = IsDlgButtonChecked(w, kCollate) ? 1 : 0; }
void ShowCollate(HWND w, PageContext* c, LONG) { CheckDlgButton(w, kCollate, GetDocDMode(c)->bCollate); }
void Fill(HWND w, PageContext* c) { ShowCollate(w, c, 0); }
BOOL CrossCheck(HWND, PageContext*) {
  ++g_crossChecks;
  return TRUE;
}
void Defaults(HWND, PageContext* c, const DocDMode* d) {
  GetDocDMode(c)->nCopies = d->nCopies;
  GetDocDMode(c)->bCollate = d->bCollate;
}

// One number field: its edit and spinner, the limits, how to read and store the value, and message
// 40 for the warning when it is out of range.
const PopupNumber kNumbers[] = {{kEdit, kSpin, Range, ReadCopies, StoreCopies, 40}};
// Ends with 0. OK and Cancel are left out on purpose, as a locked pop-up must still be closable.
const int kLocked[] = {kEdit, kSpin, kCollate, 1032, 0};
const DWORD kHelp[] = {kEdit, 100, kCollate, 101, 0, 0};
const PopupTraceControl kTrace[] = {{kCollate, kClipCheck}, {IDOK, kClipButton}, {0, 0}};

PopupDescriptor g_popup;

// Handles only a click on the collate box and returns FALSE for everything else, so that the frame
// goes on with it. The change itself runs through RunPopupChange, which gets the field's address
// and the store and show functions.
BOOL Command(HWND w, PageContext* c, WPARAM wParam, LPARAM) {
  if (LOWORD(wParam) != kCollate || HIWORD(wParam) != BN_CLICKED) return FALSE;
  RunPopupChange(g_popup, w, c, kCollate, &GetDocDMode(c)->bCollate, 1, StoreCollate, ShowCollate);
  return TRUE;
}

// A dialog procedure has no argument for a descriptor, so the one in use has to be reachable as a
// global; SetUp fills it before a dialog starts.
INT_PTR CALLBACK PopupProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return RunPopupProcedure(g_popup, w, m, wp, lp); }

// Rebuilds the descriptor and starts the sheet at 3 copies for each test. Message 1 is the
// warning's caption, 2 its first line and 40 the range text with two integer conversions.
struct PopupFrame : ::testing::Test {
  ModelFixture model;
  DocumentSheet sheet;
  std::vector<WORD> dialog = PopupTemplate();
  void SetUp() override {
    g_sheet = &sheet;
    g_crossChecks = 0;
    g_popup = PopupDescriptor{151, nullptr, kHelp, 9999, kLocked, nullptr, FALSE, "Dlg_Test", kTrace, kNumbers, 1,
                              nullptr, Fill, nullptr, Command, CrossCheck, Defaults};
    sheet.block->nCopies = 3;
    SetMessageEntry(GetMessageStrTable, 1, u"Printer settings");
    SetMessageEntry(GetMessageStrTable, 2, u"The value is out of range.");
    SetMessageEntry(GetMessageStrTable, 40, u"Enter copies from %d to %d.");
  }
  void TearDown() override { ClearMessageTables(); }
  INT_PTR Run() {
    return DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(dialog.data()), nullptr, PopupProc,
                                   reinterpret_cast<LPARAM>(sheet.context()));
  }
};

// Starting from 3, one step up gives 4 in both the edit and the spinner. The spinner's write
// raises a change in the edit, and the echo bit marks it as the spinner's own. Typing 42 goes the
// other way and moves the spinner.
TEST_F(PopupFrame, TheSpinnerWritesItsBuddyOnceAndTypingMovesTheSpinner) {
  qxvui::Script script;
  LONG afterSpin = 0, spinPos = 0, typedPos = 0;
  // Starts at 1, so the check below also fails if the script never got as far as reading the flag.
  DWORD echo = 1;
  script.WhenDialog(0)
      .Spin(kSpin, 1)
      .Do([&](HWND d) {
        afterSpin = GetDlgItemInt(d, kEdit, nullptr, TRUE);
        spinPos = static_cast<LONG>(SendDlgItemMessageW(d, kSpin, UDM_GETPOS32, 0, 0));
        echo = sheet.doc->uiState.state.dwPopupEditFlags & kPopupSpinnerEcho;
      })
      .Type(kEdit, u"42")
      .Do([&](HWND d) { typedPos = static_cast<LONG>(SendDlgItemMessageW(d, kSpin, UDM_GETPOS32, 0, 0)); })
      .Ok();
  qxvui::ScopedScript scoped(script);
  EXPECT_EQ(Run(), IDOK);
  EXPECT_EQ(afterSpin, 4);
  EXPECT_EQ(spinPos, 4);
  EXPECT_EQ(echo, 0u) << "the edit's change handler took the echo bit back";
  EXPECT_EQ(typedPos, 42);
  EXPECT_EQ(sheet.block->nCopies, 42);
  // One OK, one cross check; neither spinning nor typing runs it.
  EXPECT_EQ(g_crossChecks, 1);
}

// The typed 0 lies below 1, so OK shows the warning and the dialog stays open for the Cancel that
// follows. By then the collate box has been clicked as well, and both fields must return to what
// they were at the start.
TEST_F(PopupFrame, OkWarnsOfAValueOutOfRangeAndCancelRestoresEverything) {
  qxvui::Script script;
  // Queued beforehand, because the warning comes up in the middle of the dialog's own script.
  script.AnswerMessageBox(IDOK);
  script.WhenDialog(0).Click(kCollate).Type(kEdit, u"0").Ok().Cancel();
  qxvui::ScopedScript scoped(script);
  EXPECT_EQ(Run(), IDCANCEL);
  bool warned = false;
  for (const qxvui::Event& e : script.Events())
    if (e.kind == qxvui::Event::MessageBox) {
      warned = true;
      EXPECT_EQ(e.caption, u"Printer settings");
      EXPECT_EQ(e.text, u"The value is out of range.\n\nEnter copies from 1 to 99.");
    }
  EXPECT_TRUE(warned);
  EXPECT_EQ(g_crossChecks, 0) << "the dialog stayed open at the range check";
  EXPECT_EQ(sheet.block->nCopies, 3);
  EXPECT_EQ(sheet.block->bCollate, 0);
}

// The format text comes from data, so its conversions are compared with the arguments before it is
// used. With two limits, "%d to %d" takes the integers and "%s to %s" the texts; a mixture, or one
// with too many conversions, is shown unfilled.
TEST_F(PopupFrame, AFormatFromTheDataFileIsFilledOnlyWhereItsConversionsMatch) {
  struct Case {
    const char16_t* message;
    const char16_t* shown;
  } cases[] = {
      {u"From %d to %d.", u"From 1 to 99."},
      {u"From %s to %s.", u"From 1 to 99."},  // the limits as texts
      {u"From %s to %d.", u"From %s to %d."},  // neither the integers nor the texts fit: as written
      {u"%d %d %d %n", u"%d %d %d %n"},
  };
  for (const Case& c : cases) {
    SetMessageEntry(GetMessageStrTable, 40, c.message);
    WCHAR text[600];
    BuildRangeWarning(40, 1, 99, text, 600);
    EXPECT_EQ(std::u16string(text), u"The value is out of range.\n\n" + std::u16string(c.shown));
  }
  // A decimal range: the integer parts for a "%d.%03d" text, the limit texts for a "%s" one.
  const LONG parts[] = {0, 500, 9, 842};
  // The limit texts carry a minus sign that the integer parts do not, so the shown line reveals
  // which set was used: 0, 500, 9 and 842 give 0.500 and 9.842.
  for (const Case& c : {Case{u"From %d.%03d to %d.%03d.", u"From 0.500 to 9.842."},
                        Case{u"From %s to %s.", u"From -0.500 to 9.842."}}) {
    SetMessageEntry(GetMessageStrTable, 40, c.message);
    WCHAR text[600];
    BuildRangeWarningWith(40, parts, 4, text, 600, u"-0.500", u"9.842");
    EXPECT_EQ(std::u16string(text), u"The value is out of range.\n\n" + std::u16string(c.shown));
  }
}

// The value is an integer scaled by the number of decimals. Leading zeros are filled in, so 5 with
// 2 decimals is 0.05, and the sign survives a whole part of zero: -500 with 3 is -0.500. With 0
// decimals there is no point.
TEST(PopupLimitText, DecimalsAndSign) {
  const struct {
    LONG value;
    int decimals;
    const char16_t* text;
  } cases[] = {{9842, 3, u"9.842"}, {-500, 3, u"-0.500"}, {-25000, 4, u"-2.5000"}, {5, 2, u"0.05"},
               {0, 0, u"0"},        {-25, 0, u"-25"},     {2500, 1, u"250.0"}};
  for (const auto& c : cases) {
    WCHAR text[24] = {};
    FormatLimitText(c.value, c.decimals, text, 24);
    EXPECT_EQ(std::u16string(text), c.text) << c.value << "/" << c.decimals;
  }
  // Room for three characters and the terminator, so -12345 is cut to -12.
  WCHAR small[4] = {};
  FormatLimitText(-12345, 0, small, 4);
  EXPECT_EQ(std::u16string(small), u"-12");  // cut, terminated
}

// Click on 1032 changes 3 copies to 1 and clears the collate mark, and OK keeps both. The second
// run opens the same dialog on a locked sheet.
TEST_F(PopupFrame, DefaultTakesTheSheetDefaultsAndAReadOnlySheetLocksTheList) {
  // The sheet's defaults are the model's: one copy, not collated.
  sheet.block->bCollate = 1;
  qxvui::Script script;
  bool locked = false, okUsable = false;
  LONG shown = 0;
  script.WhenDialog(0)
      .Click(1032)
      .Do([&](HWND d) { shown = GetDlgItemInt(d, kEdit, nullptr, TRUE); })
      .Ok();
  {
    // Bound to the inner block, so the first script is gone before the one for the locked sheet
    // takes over.
    qxvui::ScopedScript scoped(script);
    EXPECT_EQ(Run(), IDOK);
  }
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(sheet.block->nCopies, 1);
  EXPECT_EQ(sheet.block->bCollate, 0);
  // A sheet that may not be changed: the listed controls are disabled, OK and Cancel are not.
  qxvui::Script readOnly;
  readOnly.WhenDialog(0)
      .Do([&](HWND d) {
        locked = !IsWindowEnabled(GetDlgItem(d, kEdit)) && !IsWindowEnabled(GetDlgItem(d, kCollate)) &&
                 !IsWindowEnabled(GetDlgItem(d, 1032));
        okUsable = IsWindowEnabled(GetDlgItem(d, IDOK)) && IsWindowEnabled(GetDlgItem(d, IDCANCEL));
      })
      .Cancel();
  auto* param = reinterpret_cast<sheetcore::UIPSParam*>(sheet.sheetParam);
  param->dwFlags |= 0x20;  // the sheet may not change the document's settings
  qxvui::ScopedScript scoped(readOnly);
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_TRUE(locked);
  EXPECT_TRUE(okUsable);
}

// A button 100 wide leaves 85 for its text, and the limit is inclusive: 85 fits, 86 does not. For
// plain text only the slack is taken off, so 40 leaves 36.
TEST(TextFit, TheRuleKeepsFourPixelsOfSlackAndTheLevelsChooseTheLines) {
  EXPECT_EQ(ClipTestDisplayWidth(100, ClipTestMargin(kClipButton), 0), 85);
  EXPECT_FALSE(TextFitsWidth(100, 86, ClipTestMargin(kClipButton), 0));
  EXPECT_TRUE(TextFitsWidth(100, 85, ClipTestMargin(kClipButton), 0));
  EXPECT_EQ(ClipTestDisplayWidth(40, ClipTestMargin(kClipText), 0), 36);
  // Level 1 reports every text, level 2 only one that does not fit, such as 90 against 85. Level 3
  // adds the measurements to the line, and level 4 again says nothing about a text that fits.
  struct Case {
    DWORD level;
    int textWidth;
    const char16_t* line;
  } cases[] = {
      {1, 30, u"Ok      \"Copies\"\n"},
      {2, 30, u""},
      {2, 90, u"Check!! \"Copies\"\n"},
      {3, 30, u"Ok      \"Copies\"        #[DisplayWidth: 85, CharWidth: 30, Ctrl: 100, Mrgn: 10, MrgnAdd: 0]#\n"},
      {4, 30, u""},
  };
  for (const Case& c : cases) {
    WCHAR line[300];
    ClipTestReportLine(u"Copies", 85, c.textWidth, 100, 10, 0, c.level, line, 300);
    EXPECT_EQ(std::u16string(line), std::u16string(c.line)) << c.level;
  }
}

}  // namespace
