// The stamp dialogs: the date/time preview, the tenths the crop mark edits accept, the marks the
// crop mark picture draws, and Cancel of the font and date/time dialogs opened from their
// templates over a hand-made document sheet.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "cropmark.h"
#include "datetimeformat.h"
#include "docsheet.h"
#include "fontsetting.h"
#include "pagecontext.h"
#include "qxvlibws_ids.h"
#include "winuser.h"

namespace {

// The result is read up to its terminator, so ComposeDateTimePreview has to end the text inside
// the 32 units it is given: 31 characters and the zero.
std::u16string Preview(const char16_t* date, const char16_t* time, BOOL shown) {
  WCHAR out[32];
  // Each unit starts as 0x5555, not zero, so a composer that writes nothing or leaves out the
  // terminator gives a wrong string instead of passing by luck.
  std::memset(out, 0x55, sizeof out);
  ComposeDateTimePreview(date, time, shown, out);
  return out;
}

TEST(DateTimePreview, TheDateLosesItsEnclosingCharactersAndTheTimeFollowsAfterABlank) {
  // With its quotes the text has 42 characters. Losing them leaves 40 nines, still more than the
  // buffer holds, so the date is cut to 31 and no blank or time follows.
  const std::u16string longDate = u"'" + std::u16string(40, u'9') + u"'";
  struct Case {
    const char16_t* date;
    const char16_t* time;
    BOOL shown;
    std::u16string expected;
  } cases[] = {
      {u"\"YYYY/MM/DD\"", u"\"HH:MM\"", FALSE, u"YYYY/MM/DD"},
      {u"\"YYYY/MM/DD\"", u"\"HH:MM\"", TRUE, u"YYYY/MM/DD HH:MM"},
      {u"[DD.MM.YY]", u"[H:MM]", TRUE, u"DD.MM.YY H:MM"},
      // Texts too short to lose two characters give an empty preview, never an underflow.
      {u"", u"\"HH:MM\"", TRUE, u""},
      {u"X", u"\"HH:MM\"", TRUE, u""},
      {u"XY", u"\"HH:MM\"", FALSE, u""},
      {u"'D'", u"", TRUE, u"D"},
      {longDate.c_str(), u"'HH'", TRUE, std::u16string(31, u'9')},  // at most 31 characters
  };
  // The failure message narrows the date character by character, which is enough because the texts
  // in the table are plain ASCII.
  for (const Case& c : cases)
    EXPECT_EQ(Preview(c.date, c.time, c.shown), c.expected)
        << std::string(c.date, c.date + std::char_traits<char16_t>::length(c.date));
}

// Leading blanks are passed over and one minus may stand before a digit. A point may open the
// number, as in ".5", but not follow a sign, as in "-.5", and it needs a digit after it.
TEST(CropMarkEdits, TenthsAreRefusedOnlyForASignOrAPointThatStandsAlone) {
  struct Case {
    const char16_t* text;
    BOOL ok;
  } cases[] = {
      {u"1.5", TRUE}, {u"-1.5", TRUE}, {u"  -3", TRUE}, {u".5", TRUE}, {u"12", TRUE},
      {u"-", FALSE},  {u"--1", FALSE}, {u"-.5", FALSE}, {u".", FALSE}, {u"..5", FALSE}, {u".-5", FALSE},
      {u" -", FALSE},
  };
  for (const Case& c : cases) {
    const std::u16string t = c.text;
    EXPECT_EQ(IsWellFormedTenths(c.text), c.ok) << std::string(t.begin(), t.end());
  }
  // A null text counts as malformed, so the check has to test the pointer before it reads the
  // first character.
  EXPECT_FALSE(IsWellFormedTenths(nullptr));
}

// Corners give 4 marks, centres 2 and both 6. A booklet spread doubles only the corners: 2 * 4 + 2
// = 10. The last case shows that booklet duplex without the spread imposition still gives 4.
TEST(CropMarkPicture, ThePositionChoosesCornersCentresOrBothAndASpreadDoublesTheCorners) {
  auto doc = std::make_unique<DocDMode>();
  struct Case {
    int16_t position;
    BYTE duplex;
    int16_t imposition;
    int count;
  } cases[] = {
      {CROP_MARKS_CORNERS, DUPLEX_ONE_SIDED, CROP_IMPOSITION_OFF, 4},
      {CROP_MARKS_CENTRES, DUPLEX_ONE_SIDED, CROP_IMPOSITION_OFF, 2},
      {CROP_MARKS_CORNERS_AND_CENTRES, DUPLEX_ONE_SIDED, CROP_IMPOSITION_OFF, 6},
      {CROP_MARKS_CORNERS_AND_CENTRES, DUPLEX_BOOKLET, CROP_IMPOSITION_SPREAD, 10},
      {CROP_MARKS_CORNERS, DUPLEX_BOOKLET, CROP_IMPOSITION_OFF, 4},
  };
  for (const Case& c : cases) {
    // One block serves all the cases, so it is cleared each time. Otherwise a duplex or imposition
    // setting of the case before would change the count.
    std::memset(doc.get(), 0, sizeof *doc);
    doc->nOrientation = SHEET_PORTRAIT;
    doc->nCM_CornerLength = 10;
    doc->nCM_Position = c.position;
    doc->nDuplex = c.duplex;
    doc->nCM_WithImposition = c.imposition;
    CropMarkPlacement marks[10] = {};
    EXPECT_EQ(PlanCropMarks(*doc, 0, 0, marks, 10), c.count)
        << "position " << int(c.position) << " duplex " << int(c.duplex) << " imposition " << int(c.imposition);
    // The table starts zeroed, so an image of 0 within the returned count means a mark that was
    // counted but not filled in.
    for (int i = 0; i < c.count; ++i) EXPECT_NE(marks[i].image, 0) << i;
  }
  // A full table of marks is never written past its room.
  doc->nCM_Position = CROP_MARKS_CORNERS_AND_CENTRES;
  // The block still holds the last case, a booklet without spread, and now asks for corners and
  // centres, which is more than three marks. The return value is therefore the number stored, not
  // the number wanted.
  CropMarkPlacement three[3] = {};
  EXPECT_EQ(PlanCropMarks(*doc, 0, 0, three, 3), 3);
}

// ---- Cancel ----

using Sheet = DocSheet;

// The template library is loaded at the first call and kept for later ones. The dialog is modeless
// and gets the sheet's context as its creation parameter, so the sheet must live until the test
// destroys the window.
HWND OpenDialog(int templateId, DLGPROC proc, Sheet& sheet) {
  static HMODULE templates = LoadLibraryW(u"QXVLIBWS.DLL");
  return CreateDialogParamW(templates, MAKEINTRESOURCEW(templateId), nullptr, proc,
                            reinterpret_cast<LPARAM>(sheet.context()));
}

// CB_SETCURSEL changes the selection without telling the parent, so the notification a user's
// choice would cause is sent by hand. Without it the dialog procedure would not learn of the new
// entry.
void ChooseEntry(HWND dialog, int combo, int index) {
  SendDlgItemMessageW(dialog, combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(combo, CBN_SELENDOK),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, combo)));
}

// Only the notification is sent to the dialog. The button itself sees no click, so it does not
// toggle a check mark, and a disabled button would not hold the command back.
void Click(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

TEST(StampDialogCancel, FontSettingsPutsTheDocumentBackAsItWasAtOpening) {
  Sheet sheet;
  sheet.block->nFontDownLoad = 0;
  sheet.block->nTTFont = 0;
  sheet.block->SubFontEntryNum = 3;
  // The copy is taken before the dialog opens, so anything the dialog settles in the block while
  // it starts has to be undone by Cancel as well.
  const DocDMode before = *sheet.block;
  HWND dialog = OpenDialog(IDD_FONT_SETTING, FontSettingDlgProc, sheet);
  ASSERT_NE(dialog, nullptr);
  ChooseEntry(dialog, IDC_FontDownload, 2);
  Click(dialog, IDC_FontSubstitute);
  // This write goes past the dialog's controls. Restoring only the fields the dialog edits would
  // leave the 9 behind, so Cancel has to put back the whole block.
  sheet.block->SubFontEntryNum = 9;  // whatever else changed while it was open goes back too
  Click(dialog, IDCANCEL);
  EXPECT_EQ(std::memcmp(&before, sheet.block.get(), sizeof before), 0);
  DestroyWindow(dialog);
}

TEST(StampDialogCancel, DateTimeFormatKeepsItsOwnCopySoTheOpeningDialogsCopyStays) {
  Sheet sheet;
  DocDMode* outer = GetDialogBackupDMode(sheet.context());
  ASSERT_NE(outer, nullptr);
  // The copy-protect dialog that opens the date/time dialog holds its own start in the sheet's
  // backup; the settings have changed since.
  sheet.block->CP_DateTime_wDateFormat = 1;
  *outer = *sheet.block;
  sheet.block->CP_DateTime_wDateFormat = 2;
  sheet.data->uiState.state.nDateTimeTarget = 1;
  // The block (format 2) and the outer backup (format 1) differ on purpose. If the date/time
  // dialog saved its start in the shared backup, the outer copy would turn into 2 and a later
  // Cancel of the opening dialog would go back to the wrong state.
  const DocDMode opening = *sheet.block;
  const DocDMode outerCopy = *outer;
  HWND dialog = OpenDialog(IDD_DATE_TIME_FORMAT, DateTimeFormatDlgProc, sheet);
  ASSERT_NE(dialog, nullptr);
  ChooseEntry(dialog, IDC_DateFormat, 4);
  Click(dialog, IDCANCEL);
  EXPECT_EQ(std::memcmp(&opening, sheet.block.get(), sizeof opening), 0) << "the date/time dialog's own start";
  EXPECT_EQ(std::memcmp(&outerCopy, outer, sizeof outerCopy), 0) << "the opening dialog's start";
  // A 1 here would mean that Cancel had restored from the outer backup instead of from the
  // dialog's own copy.
  EXPECT_EQ(sheet.block->CP_DateTime_wDateFormat, 2);
  DestroyWindow(dialog);
}

}  // namespace
