// The dialog pre-handler: tips over a dropped list on the test clock, the selection kept when
// a drop-down is abandoned, the property tabs' tip texts and the font fallback.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "driverdatafile.h"
#include "packedfield.h"
#include "watermarkrecord.h"
#include "droplisttips.h"
#include "testsupport.h"
#include "prsht.h"
#include "wstr.h"

namespace {

// Calls the dialog pre-handler directly with hand-made messages and reads back the tip window and
// the combo's selection. The fixture opens a test dialog and fills combo 1290 with three entries
// whose item data 5, 6 and 7 serve as keys for the tip texts. Its tests move the selection by
// message, report list events through Command and advance the test clock, since the tip follows
// the selection on a timer. Tip texts outlive a single dialog and are cleared after each test. The
// remaining tests need no such fixture: they load tab tips from a data file, run a scripted
// property sheet, and replace missing font names in place.
struct DropList : ::testing::Test {
  ModelFixture model;
  HWND dialog = nullptr;
  HWND combo = nullptr;
  void SetUp() override {
    dialog = OpenTestDialog(600);
    ASSERT_NE(dialog, nullptr);
    combo = GetDlgItem(dialog, 1290);
    for (auto [text, data] : {std::pair{u"Plain", 5}, {u"Glossy", 6}, {u"Recycled", 7}}) {
      LRESULT i = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      SendMessageW(combo, CB_SETITEMDATA, i, data);
    }
    // Handed to the pre-handler by hand once the combo is filled; later notifications reach it the
    // same way through Command.
    PreprocessDialogMessage(dialog, WM_INITDIALOG, 0, 0);
  }
  void TearDown() override {
    // A test may end with its list still reported as dropped. The close-up ends the tip and its
    // timer while the combo still exists, so neither reaches into the next test.
    Command(CBN_CLOSEUP);
    ClearComboItemTipTexts();
    DestroyWindow(dialog);
  }
  // Packs the control id into the low word and the notification code into the high word, as
  // WM_COMMAND carries them. Only the pre-handler is told: the combo itself is neither opened nor
  // closed, so a test must set the selection separately.
  void Command(WORD code, int id = 1290) {
    PreprocessDialogMessage(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  int Selected() { return static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }
};

TEST_F(DropList, CombosGetTheExtendedInterface) {
  EXPECT_TRUE(SendMessageW(combo, CB_GETEXTENDEDUI, 0, 0));
  EXPECT_TRUE(SendDlgItemMessageW(dialog, 1286, CB_GETEXTENDEDUI, 0, 0));
}

TEST_F(DropList, TipFollowsTheHighlightedEntryOnTheTimer) {
  // The length excludes the terminator, while lstrcpynW counts it, hence 32 here and 33 in the
  // copy. The returned pointer is the stored buffer itself, which the lookup by control id and
  // item data then finds.
  LPWSTR text = AddComboItemTipText(1290, 6, 32);
  ASSERT_NE(text, nullptr);
  lstrcpynW(text, u"Thick paper\\nfor covers", 33);
  EXPECT_EQ(FindComboItemTipText(1290, 6), text);
  EXPECT_EQ(FindComboItemTipText(1290, 5), nullptr);

  // CB_SETCURSEL sends no notification to the parent, so after the drop-down only the timer can
  // notice which entry is current. Index 1 carries item data 6, the key of the text.
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  Command(CBN_DROPDOWN);
  EXPECT_EQ(GetDropListTipWindow(), nullptr);
  qxvui::AdvanceClock(100);
  ASSERT_NE(GetDropListTipWindow(), nullptr);
  // The stored text holds a backslash and an "n" as two characters; the tip shows them as a space
  // and a line feed.
  EXPECT_EQ(qxvui::ShownTip(GetDropListTipWindow()), u"Thick paper \nfor covers");
  // An entry without a text: the tip goes within one tick.
  SendMessageW(combo, CB_SETCURSEL, 2, 0);
  qxvui::AdvanceClock(100);
  EXPECT_EQ(GetDropListTipWindow(), nullptr);
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  qxvui::AdvanceClock(100);
  EXPECT_NE(GetDropListTipWindow(), nullptr);
  Command(CBN_CLOSEUP);
  EXPECT_EQ(GetDropListTipWindow(), nullptr);
  SendMessageW(combo, CB_SETCURSEL, 2, 0);
  qxvui::AdvanceClock(300);  // the timer is gone with the list
  EXPECT_EQ(GetDropListTipWindow(), nullptr);
  ClearComboItemTipTexts();
  EXPECT_EQ(FindComboItemTipText(1290, 6), nullptr);
}

TEST_F(DropList, PerPageComboShowsNoTipAtOtherOptions) {
  // Combo 1610 takes its text from the paper dialogs only at per-page options 10 and 12.
  HWND perPage = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 50, 80, dialog,
                                 reinterpret_cast<HMENU>(1610), nullptr, nullptr);
  SendMessageW(perPage, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A"));
  SendMessageW(perPage, CB_SETITEMDATA, 0, 5);
  // The selected entry has data 5 and a text is stored for exactly that key, so everything an
  // ordinary tip needs is present and only the per-page option can hold it back.
  lstrcpynW(AddComboItemTipText(1610, 5, 8), u"tip", 9);
  SendMessageW(perPage, CB_SETCURSEL, 0, 0);
  Command(CBN_DROPDOWN, 1610);
  qxvui::AdvanceClock(100);
  EXPECT_EQ(GetDropListTipWindow(), nullptr);
  Command(CBN_CLOSEUP, 1610);
}

TEST_F(DropList, AbandonedDropDownBringsBackTheSelection) {
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  Command(CBN_DROPDOWN);
  SendMessageW(combo, CB_SETCURSEL, 2, 0);  // moving through the list
  Command(CBN_SELENDCANCEL);
  // After a cancel the selection is checked only once the message queue has run, so the restoring
  // may be done by a posted message.
  qxvui::RunUntilIdle();
  EXPECT_EQ(Selected(), 0);
  Command(CBN_CLOSEUP);

  // Dropped, then another control is clicked: the list closes and its selection comes back.
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  Command(CBN_DROPDOWN);
  SendMessageW(combo, CB_SETCURSEL, 2, 0);
  // No queue is run before the check below, so the selection that was current at the drop, entry
  // 1, must be back by the time this call returns.
  PreprocessDialogMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  EXPECT_EQ(Selected(), 1);

  // A choice that is confirmed stays.
  Command(CBN_DROPDOWN);
  SendMessageW(combo, CB_SETCURSEL, 2, 0);
  // Entry 1 was selected when the list dropped. Confirming entry 2 must discard that remembered
  // value, or the cancel that follows would bring entry 1 back.
  Command(CBN_SELENDOK);
  Command(CBN_SELENDCANCEL);
  qxvui::RunUntilIdle();
  EXPECT_EQ(Selected(), 2);
}

TEST(PropertyTabTips, CaptionsAndJoinedTipTexts) {
  std::string path = std::string(std::getenv("QXV_BIN_DIR") ? std::getenv("QXV_BIN_DIR") : ".") +
                     "/uiprc_dialogs_edge.qdt";
  DriverDataFile* file = OpenDriverDataFileW(Utf8ToUtf16(path).c_str());
  ASSERT_NE(file, nullptr);
  LoadPropertyTabTips(file);
  CloseDriverDataFile(file);
  // The rows are read after the file is closed, so their texts must not depend on it staying open.
  const PropertyTabTipRow* rows = PropertyTabTips();
  EXPECT_EQ(std::u16string(rows[1].caption), u"Basic");
  EXPECT_EQ(std::u16string(rows[1].tip), u"Paper size, copies\r\nand orientation.\r\nThe second line.");
  EXPECT_EQ(std::u16string(rows[2].caption), u"Layout");
  // The long tip is bounded from both sides: joining its pieces must give more than 290 characters
  // and may not exceed 511.
  EXPECT_LE(lstrlenW(rows[2].tip), 511);
  EXPECT_GT(lstrlenW(rows[2].tip), 290);
  EXPECT_EQ(rows[0].caption[0], 0);  // no "Property_MT1" section
}

TEST(Fonts, MissingWatermarkFontBecomesArial) {
  WCHAR face[32];
  lstrcpynW(face, u"No Such Face QXV", 32);
  // The buffer is both input and output: an unknown face name is overwritten where it stands.
  EnsureFontAvailable(face);
  EXPECT_EQ(std::u16string(face), u"Arial");
  EXPECT_EQ(FindFontByFaceName(nullptr, nullptr, u"", FALSE, nullptr), 0);
}

// Records of 449 bytes in an array: the second record's face stands at an odd address, and a
// face that fills all 32 characters has no terminator inside the field.
TEST(Fonts, WatermarkFaceOfAnOddRecordIsReadInItsField) {
  alignas(8) unsigned char records[2 * sizeof(WatermarkRecord)] = {};
  WatermarkRecord& odd = *reinterpret_cast<WatermarkRecord*>(records + sizeof(WatermarkRecord));
  // The rest of the test has meaning only at an odd address, so a changed record layout stops it
  // here.
  ASSERT_EQ(reinterpret_cast<uintptr_t>(odd.szFontName) % 2, 1u);
  for (int i = 0; i < 32; ++i) StorePackedField<WCHAR>(&odd.szFontName[i], u'Q');
  odd.nAngle = 45;
  EnsureFontAvailable(odd.szFontName);
  const char16_t arial[] = u"Arial";
  // Six units are compared, the five letters and the terminator. The next unit must still be the
  // old Q, which shows that nothing behind the terminator was rewritten, and the angle catches a
  // write that runs on into it.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(LoadPackedField<WCHAR>(&odd.szFontName[i]), arial[i]);
  EXPECT_EQ(LoadPackedField<WCHAR>(&odd.szFontName[6]), u'Q');
  EXPECT_EQ(odd.nAngle, 45);
}

}  // namespace

namespace {

// Both pages share this procedure and pass it each message, so creating the second page runs the
// installer again on the same tab control.
INT_PTR CALLBACK TabTipPage(HWND page, UINT message, WPARAM w, LPARAM l) {
  InstallPropertyTabToolTips(page, message, w, l);
  return message == WM_INITDIALOG;
}

TEST(PropertyTabTips, OneToolPerTabWithATipAndAnInstalledTipControlIsKept) {
  std::string path = std::string(std::getenv("QXV_BIN_DIR") ? std::getenv("QXV_BIN_DIR") : ".") +
                     "/uiprc_dialogs_edge.qdt";
  DriverDataFile* file = OpenDriverDataFileW(Utf8ToUtf16(path).c_str());
  ASSERT_NE(file, nullptr);
  LoadPropertyTabTips(file);
  CloseDriverDataFile(file);
  PROPSHEETPAGEW pages[2]{};
  for (int i = 0; i < 2; ++i) {
    pages[i].dwSize = sizeof(PROPSHEETPAGEW);
    pages[i].hInstance = TestModule();
    pages[i].pszTemplate = MAKEINTRESOURCEW(630 + i);
    pages[i].pfnDlgProc = TabTipPage;
  }
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE;
  header.hInstance = TestModule();
  header.pszCaption = u"Sheet";
  header.nPages = 2;
  header.ppsp = pages;
  qxvui::Script script;
  HWND tips = nullptr;
  // The start value -1 means that no tip control was found, and -2 below means that it was missing
  // or replaced, so a failed count tells which case occurred.
  LRESULT tools = -1, toolsAfter = -1;
  std::u16string shown;
  script.WhenDialog(0)
      .Do([&](HWND sheet) {
        HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
        tips = reinterpret_cast<HWND>(SendMessageW(tab, TCM_GETTOOLTIPS, 0, 0));
        tools = tips ? SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0) : -1;
        WCHAR text[600] = {};
        TOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = tab;
        // Tools are identified by the tab control's handle and the tab's index, so 0 asks for the
        // first tab's tip. The buffer starts zeroed, which leaves the text empty if there is no
        // such tool.
        ti.uId = 0;
        ti.lpszText = text;
        if (tips) SendMessageW(tips, TTM_GETTEXTW, 600, reinterpret_cast<LPARAM>(&ti));
        shown = text;
      })
      .SelectTab(1)
      .Do([&](HWND sheet) {
        // A property sheet creates a page when it is first selected, so by now the second page has
        // been through the installer too.
        HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
        HWND again = reinterpret_cast<HWND>(SendMessageW(tab, TCM_GETTOOLTIPS, 0, 0));
        toolsAfter = again == tips && again ? SendMessageW(again, TTM_GETTOOLCOUNT, 0, 0) : -2;
      })
      .Ok();
  // PropertySheetW is modal and returns only after the script presses OK, so the script has to be
  // active before the call.
  qxvui::ScopedScript running(script);
  PropertySheetW(&header);
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(tools, 1);  // the "Unlisted" tab matches no row
  EXPECT_EQ(shown, u"Paper size, copies\r\nand orientation.\r\nThe second line.");
  EXPECT_EQ(toolsAfter, 1);  // the second page found the tip control and left it alone
}

}  // namespace
