// The info-icon and hint tables, placing and drawing icons, their tool tips and the hints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "dlgcontrols.h"
#include "infoicons.h"
#include "messagetables.h"
#include "testsupport.h"
#include "wstr.h"

namespace {

// The table ends at a row whose controlId is 0, so the walk needs no length. The four pair totals
// add up to 156 + 77 + 2 + 4 = 239, and index 238 is the 239th row, so a row added, dropped or
// given another bitmap pair shows up in at least one of these checks.
TEST(InfoIconTable, RowsAndBitmapPairs) {
  InfoIconEntry* t = GetInfoIconTable();
  int rows = 0;
  std::map<int, int> pairs;
  // The two ids are packed into one map key, the image in the thousands: 198 and 199 give 198199.
  // This stays unambiguous as long as mask ids are below 1000.
  for (; t[rows].controlId; ++rows) pairs[t[rows].imageId * 1000 + t[rows].maskId]++;
  EXPECT_EQ(rows, INFO_ICON_ROWS);
  EXPECT_EQ(t[0].controlId, 1115);
  EXPECT_EQ(t[238].controlId, 3446);
  EXPECT_EQ(pairs[198199], 156);
  EXPECT_EQ(pairs[202203], 77);
  EXPECT_EQ(pairs[403404], 2);
  EXPECT_EQ(pairs[405406], 4);
  EXPECT_EQ(FindInfoIconRow(t, 2546)->imageId, 403);
  EXPECT_EQ(FindInfoIconRow(t, 2231)->maskId, 406);
  // Control 3159 has two rows (the 79th and the 85th); a lookup finds the first.
  EXPECT_EQ(t[78].controlId, 3159);
  EXPECT_EQ(t[84].controlId, 3159);
  // Both rows carry the same controlId, so only the address tells which of them was found.
  EXPECT_EQ(FindInfoIconRow(t, 3159), &t[78]);
  // An id without a row gives null, not the terminating row, so callers have to check before they
  // use the result.
  EXPECT_EQ(FindInfoIconRow(t, 4242), nullptr);
}

// The loop offers 150 messages but only 120 different ones: i from 0 to 119 gives 1 to 120, and i
// from 120 to 149 gives 1 to 30 again. The row must end at exactly HINT_MESSAGES, whatever else is
// offered.
TEST(HintTable, MessagesAddedOnceAndNeverBeyondTheRow) {
  AllocateHintMessageBlocks();
  ResetHintMessages();
  for (int i = 0; i < 150; ++i) AddHintMessage(200, i % 120 + 1);
  AddHintMessage(4242, 5);  // no such row
  HintMessageEntry* row = nullptr;
  int rows = 0;
  for (HintMessageEntry* h = GetHintMessageTable(); h->id; ++h, ++rows)
    if (h->id == 200) row = h;
  EXPECT_EQ(rows, HINT_ROWS);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->active, 1);
  EXPECT_EQ(row->count, HINT_MESSAGES);
  // The row pointer stays usable across the reset, which clears the count and the active mark in
  // place.
  ResetHintMessages();
  EXPECT_EQ(row->count, 0);
  EXPECT_EQ(row->active, 0);
}

// Opens template 600 on a fresh sheet for each test. The icon, hint and message tables are shared
// by the whole process, so they are put into a known state here and not left to the previous test.
struct IconDialog : ::testing::Test {
  ModelFixture model;
  DocumentSheet sheet;
  HWND dialog = nullptr;
  void SetUp() override {
    AllocateHintMessageBlocks();
    ResetHintMessages();
    ClearMessageTables();
    dialog = OpenTestDialog(600, sheet.context());
    // A failed assertion here skips the test body, though TearDown still runs.
    ASSERT_NE(dialog, nullptr);
    ResetInfoIconFlags(dialog, GetInfoIconTable());
  }
  void TearDown() override {
    DestroyWindow(dialog);
    // The shown flags live in the shared table and outlast the dialog; a flag left at 1 would make
    // the next test's icon start out visible.
    for (InfoIconEntry* e = GetInfoIconTable(); e->controlId; ++e) e->shown = 0;
  }
  RECT Placement(int id) {
    // Starts as an empty rectangle, so a lookup that writes nothing yields zeros and not stack
    // contents.
    RECT r{};
    GetDlgItemClientRect(dialog, id, &r);
    return r;
  }
};

TEST_F(IconDialog, ClearIconTakesNoSpaceAndShownIconReturnsToItsPlace) {
  RECT recorded = Placement(1110);
  // Has to come before the first DrawInfoIcon: that call shrinks a hidden icon's control to
  // nothing, and the recorded rectangle is then the only source for putting it back.
  StoreInfoIconRects(dialog, GetInfoIconTable());
  InfoIconEntry* row = FindInfoIconRow(GetInfoIconTable(), 1110);
  EXPECT_EQ(std::memcmp(&row->rect, &recorded, sizeof(RECT)), 0);

  DrawInfoIcon(dialog, 1110, nullptr, GetInfoIconTable());
  RECT hidden = Placement(1110);
  EXPECT_EQ(hidden.right - hidden.left, 0);
  EXPECT_EQ(hidden.bottom - hidden.top, 0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1110)));
  EXPECT_EQ(IsInfoIconOff(nullptr, 1110), 1);

  // The same draw call now has the opposite effect; the row's flag is the only thing that changed
  // between the two.
  row->shown = 1;
  DrawInfoIcon(dialog, 1110, nullptr, GetInfoIconTable());
  RECT back = Placement(1110);
  EXPECT_EQ(std::memcmp(&back, &recorded, sizeof(RECT)), 0);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1110)));
  EXPECT_EQ(IsInfoIconOff(nullptr, 1110), 0);
  // An id that is not in the table counts as off, like a hidden icon.
  EXPECT_EQ(IsInfoIconOff(nullptr, 4242), 1);
}

TEST_F(IconDialog, ToolTipsAreMadePerIconOnTheDialog) {
  HWND tip = CreateToolWnd(dialog);
  ASSERT_NE(tip, nullptr);
  EXPECT_NE(FindInfoIconRow(GetInfoIconTable(), 1115)->tooltip, nullptr);
  EXPECT_EQ(FindInfoIconRow(GetInfoIconTable(), 1108)->tooltip, nullptr);  // not on this dialog
  EXPECT_EQ(RecreateInfoIconToolTip(dialog, 1108, GetInfoIconTable()), nullptr);
  InfoIconEntry* row = FindInfoIconRow(GetInfoIconTable(), 1115);
  // The text holds a backslash and the letter n, as two characters, not a line break.
  // AddControlToolTip rewrites the pair in the row itself as a blank and a real line break, so the
  // length stays at 13 characters.
  lstrcpynW(row->text, u"First\\nSecond", INFO_ICON_TEXT_CHARS);
  AddControlToolTip(dialog, row->tooltip, row->text, GetInfoIconTable(), static_cast<int>(row - GetInfoIconTable()));
  EXPECT_EQ(std::u16string(row->text), u"First \nSecond");
  EXPECT_EQ(SendMessageW(row->tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);
  DestroyInfoIconTooltips();
  EXPECT_EQ(row->tooltip, nullptr);
}

// Page 100 shows hint row 200 and page 2288 shows row 203. The second call replaces the control's
// text, so nothing of row 200 remains.
TEST_F(IconDialog, PageHintRowsAfterRemapping) {
  SetMessageEntry(GetHintStrTable, 7, u"Row 200 text");
  SetMessageEntry(GetHintStrTable, 8, u"Row 203 text");
  AddHintMessage(200, 7);
  AddHintMessage(203, 8);
  DispHintControl(dialog, sheet.context(), 100);
  EXPECT_EQ(qxvui::TextOf(GetDlgItem(dialog, HINT_CONTROL)), u"Row 200 text");
  DispHintControl(dialog, sheet.context(), 2288);
  EXPECT_EQ(qxvui::TextOf(GetDlgItem(dialog, HINT_CONTROL)), u"Row 203 text");
}

TEST_F(IconDialog, ManagerHintRowDependsOnTheManagerType) {
  SetMessageEntry(GetHintStrTable, 11, u"manager 194");
  SetMessageEntry(GetHintStrTable, 12, u"manager 127");
  SetMessageEntry(GetHintStrTable, 200, u"no forms");
  SetMessageEntry(GetHintStrTable, 201, u"forms");
  AddHintMessage(194, 11);
  AddHintMessage(127, 12);
  // Row 194 is not in the table, so type 2 finds no active row: only the built text shows.
  model.record->PrinterOverlay_MgrType = 2;
  DispHintControl(dialog, sheet.context(), 2516);
  EXPECT_EQ(qxvui::TextOf(GetDlgItem(dialog, HINT_CONTROL)), u"no forms");
  model.record->PrinterOverlay_MgrType = 1;
  // With type 1 the page uses row 127, which is active. The built text comes first and the row's
  // message follows on a new line.
  DispHintControl(dialog, sheet.context(), 2516);
  EXPECT_EQ(qxvui::TextOf(GetDlgItem(dialog, HINT_CONTROL)), u"no forms\r\nmanager 127");
}

TEST_F(IconDialog, MyTabPageShowsNoHint) {
  SetMessageEntry(GetHintStrTable, 7, u"Row 200 text");
  AddHintMessage(200, 7);
  MyTabContext mytab{};
  std::memcpy(mytab.tag, kMyTabTag, 4);
  sheet.doc->uiState.state.pMyTab = &mytab;
  // A marker text: it tells a control that was left alone from one that was emptied.
  SetDlgItemTextW(dialog, HINT_CONTROL, u"before");
  DispHintControl(dialog, sheet.context(), 100);
  EXPECT_EQ(qxvui::TextOf(GetDlgItem(dialog, HINT_CONTROL)), u"before");
  // Spoiling the first byte is enough for the record to stop counting as a My Tab page, and the
  // hint appears again.
  mytab.tag[0] = 0;
  DispHintControl(dialog, sheet.context(), 100);
  EXPECT_EQ(qxvui::TextOf(GetDlgItem(dialog, HINT_CONTROL)), u"Row 200 text");
}

TEST_F(IconDialog, DynamicHintsByPage) {
  SetMessageEntry(GetHintStrTable, 56, u"kind 3");
  SetMessageEntry(GetHintStrTable, 57, u"kind 4");
  SetMessageEntry(GetHintStrTable, 58, u"kind none");
  SetMessageEntry(GetHintStrTable, 291, u"name needed");
  SetMessageEntry(GetHintStrTable, 130, u"covers with n-up");
  WCHAR text[HINT_TEXT_CHARS];
  SheetUiState& ui = sheet.doc->uiState.state;
  struct {
    DWORD flags;
    const char16_t* text;
  } kinds[] = {{0x8, u"kind 3"}, {0x18, u"kind 3"}, {0x10, u"kind 4"}, {0, u"kind none"}};
  for (auto& k : kinds) {
    ui.dwFlags = k.flags;
    // Emptied before each call, so that the text of the previous case cannot satisfy the
    // comparison.
    text[0] = 0;
    EXPECT_EQ(BuildDynamicHintText(dialog, sheet.context(), 132, text), 1);
    EXPECT_EQ(std::u16string(text), k.text);
  }
  // 210: the page has entries and the paper-name edit holds only blanks.
  ui.nPageCount = 1;
  SetDlgItemTextW(dialog, 1553, u"   ");
  text[0] = 0;
  EXPECT_EQ(BuildDynamicHintText(dialog, sheet.context(), 210, text), 1);
  EXPECT_EQ(std::u16string(text), u"name needed");
  // Blanks around a name do not matter: " a " counts as a name, while the three blanks before did
  // not.
  SetDlgItemTextW(dialog, 1553, u" a ");
  text[0] = 0;
  EXPECT_EQ(BuildDynamicHintText(dialog, sheet.context(), 210, text), 0);
  // 112: N-up with a cover.
  sheet.block->bNup = 1;
  text[0] = 0;
  EXPECT_EQ(BuildDynamicHintText(dialog, sheet.context(), 112, text), 0);
  // N-up alone gives no hint; only the cover added here does.
  sheet.block->bBackCover = 1;
  EXPECT_EQ(BuildDynamicHintText(dialog, sheet.context(), 112, text), 1);
  EXPECT_EQ(std::u16string(text), u"covers with n-up");
  text[0] = 0;
  EXPECT_EQ(BuildDynamicHintText(dialog, sheet.context(), 4242, text), 0);
  EXPECT_EQ(text[0], 0);
}

}  // namespace
