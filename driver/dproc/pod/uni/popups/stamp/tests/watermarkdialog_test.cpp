// The watermark dialog over a hand-made document sheet whose printer the user may not
// administer: the list follows the sheet's order, a selection moves the current watermark, the
// list commands and the enabling rules, the fields' validation, Default by key, OK writing the
// sheet's lists back (an empty list empties them), Cancel putting the block back, and the fit
// check's floor.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dlgutils.h"
#include "docsheet.h"
#include "qxvlibws_ids.h"
#include "qxvui.h"
#include "stamplists.h"
#include "watermarkdialog.h"
#include "watermarkdrawinfo.h"
#include "watermarklists.h"
#include "watermarkstore.h"
#include "winuser.h"

namespace {

// Starting from the template gives the fields that are not set here values the dialog accepts. The
// title also serves as the watermark's text. The lengths passed to lstrcpynW count the terminator,
// so a title keeps at most 31 characters and a text 128.
WatermarkRecord Named(const char16_t* title, const char* key = "") {
  WatermarkRecord r{};
  NewWatermarkTemplate(&r);
  std::strncpy(r.szKey, key, sizeof r.szKey - 1);
  lstrcpynW(r.szWmkTitle, title, 32);
  lstrcpynW(r.szWmkStr, title, 129);
  return r;
}

// The field is copied into a larger zeroed buffer, so a title that fills it to the last unit still
// ends properly.
std::u16string Title(const WatermarkRecord& r) {
  WCHAR t[33] = {};
  std::memcpy(t, r.szWmkTitle, sizeof r.szWmkTitle);
  return t;
}

// A sheet with the lists the dialog edits: the printer's (kind 1) and the user's (kind 0), listed
// in the order given.
struct WatermarkSheet {
  DocSheet sheet;
  DialogModelRecord model;
  // The three vectors get their full capacity here and are not resized later, because the sheet
  // holds raw pointers to their storage. Growing one would leave the sheet with a dangling
  // pointer.
  std::vector<WatermarkRecord> printers = std::vector<WatermarkRecord>(kSheetPrinterWatermarks);
  std::vector<WatermarkRecord> users = std::vector<WatermarkRecord>(kSheetUserWatermarks);
  std::vector<WatermarkOrderEntry> order = std::vector<WatermarkOrderEntry>(kSheetWatermarkOrder);
  // The structure keeps its own pointer to the description and frees it itself, so a test may
  // clear the sheet's pointer without losing the memory.
  WatermarkDrawInfo* info = AllocWatermarkDrawInfo();

  WatermarkSheet() {
    SheetUiState& ui = sheet.ui();
    ui.pPrinterWatermarks = printers.data();
    ui.pUserWatermarks = users.data();
    ui.pWatermarkOrder = order.data();
    ui.pWatermarkDrawInfo = info;
    sheet.doc().nPaperSize = 256;
    sheet.doc().sizInUserDefPaperMM_cx = 2100;
    sheet.doc().sizInUserDefPaperMM_cy = 2970;
  }
  // The dialog makes the sheet's font list when it first fills its font combo; the sheet owns it.
  ~WatermarkSheet() {
    // The cast gives delete the real type, so the right destructor runs. If no dialog made a font
    // list the pointer is null, and deleting null does nothing.
    delete static_cast<CFontNameList*>(sheet.ui().pFontList);
    LocalFree(info);
  }
  // The record goes to the end of its own list, and an order entry is added that names it by key,
  // kind and title rather than by index. There is no check for room, so callers must stay within
  // the kSheet sizes.
  void Add(const WatermarkRecord& r, bool printer) {
    SheetUiState& ui = sheet.ui();
    if (printer) printers[static_cast<size_t>(ui.nPrinterWatermarks++)] = r;
    else users[static_cast<size_t>(ui.nUserWatermarks++)] = r;
    WatermarkOrderEntry& e = order[static_cast<size_t>(ui.nWatermarkOrder++)];
    std::memcpy(e.szKey, r.szKey, sizeof e.szKey);
    e.bPublic = printer ? 1 : 0;
    std::memcpy(e.szName, r.szWmkTitle, sizeof e.szName);
  }
  // Only the first nWatermarkOrder entries count. The array is longer, and what lies behind the
  // count must not be compared.
  std::vector<std::u16string> OrderNames() {
    std::vector<std::u16string> names;
    for (int i = 0; i < sheet.ui().nWatermarkOrder; ++i) {
      WCHAR n[33] = {};
      std::memcpy(n, order[static_cast<size_t>(i)].szName, sizeof order[0].szName);
      names.push_back(n);
    }
    return names;
  }
  // This is a reference into the document block. Assigning to it makes a record the current
  // watermark, and edits the dialog writes to the block can be read through it at once.
  WatermarkRecord& Current() { return *DocWatermark(&sheet.doc()); }
};

// The dialog works on the lists and the block behind this context, so the WatermarkSheet has to
// outlive the window. The tests declare it first and destroy the dialog before it goes out of
// scope.
HWND Open(WatermarkSheet& s) {
  static HMODULE templates = LoadLibraryW(u"QXVLIBWS.DLL");
  return CreateDialogParamW(templates, MAKEINTRESOURCEW(IDD_WATERMARK), nullptr, WatermarkDlgProc,
                            reinterpret_cast<LPARAM>(s.sheet.context()));
}

// SendMessageW returns before anything the dialog posted has been handled. Draining the queue lets
// the checks that follow see the settled state. Keys need no translation here, since the tests
// type by setting texts.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// The command goes straight to the dialog procedure, so it would arrive even if the button were
// disabled. That is why the enabling rules are checked separately through Enabled.
void Click(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  Pump();
}

// The whole text is replaced in one step. A single-line edit control reports that to its parent
// with EN_CHANGE, as it does for typing, so the dialog takes up the value without a notification
// sent by hand.
void Type(HWND dialog, int id, const char16_t* text) {
  SetDlgItemTextW(dialog, id, text);
  Pump();
}

// No notification is sent here. The dialog has to notice LB_SETCURSEL itself, either during the
// call or in what the pump then dispatches.
void Select(HWND dialog, int index) {
  SendDlgItemMessageW(dialog, IDC_Watermark_op_2, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  Pump();
}

// LB_GETTEXT takes no buffer size, so the 64 units must be more than the longest entry. Titles
// made by Named have at most 31 characters.
std::vector<std::u16string> Listed(HWND dialog) {
  std::vector<std::u16string> names;
  const int n = static_cast<int>(SendDlgItemMessageW(dialog, IDC_Watermark_op_2, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    WCHAR t[64] = {};
    SendDlgItemMessageW(dialog, IDC_Watermark_op_2, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
    names.push_back(t);
  }
  return names;
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

using Names = std::vector<std::u16string>;

TEST(WatermarkDialog, TheListFollowsTheOrderAndASelectionMovesTheCurrentWatermark) {
  WatermarkSheet s;
  s.Add(Named(u"Alpha"), false);
  s.Add(Named(u"Beta"), false);
  s.Add(Named(u"Gamma"), false);
  s.Current() = s.users[0];
  qxvui::Script script;
  // The script is declared before the object that puts it in force, so it is destroyed after it
  // and is still there for any message box the dialog raises until then.
  qxvui::ScopedScript running(script);
  HWND d = Open(s);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Listed(d), (Names{u"Alpha", u"Beta", u"Gamma"}));
  WCHAR name[64] = {};
  GetDlgItemTextW(d, IDC_WM_Name, name, 64);
  EXPECT_EQ(std::u16string(name), u"Alpha");

  // An edit of the current entry is kept in its item when the selection moves.
  Type(d, IDC_WM_Angle, u"45");
  // A valid value reaches the block as soon as it is typed, with no OK and no change of selection.
  EXPECT_EQ(s.Current().nAngle, 45);
  Select(d, 2);
  EXPECT_EQ(s.sheet.doc().wWmkListPos, 2);
  EXPECT_EQ(Title(s.Current()), u"Gamma");
  // Gamma has the template's angle. A 45 here would mean that Alpha's edit had been carried over
  // to the newly selected entry.
  EXPECT_EQ(s.Current().nAngle, 0);
  Select(d, 0);
  // The 45 comes back from the dialog's own item for Alpha, since the block held Gamma in between.
  EXPECT_EQ(s.Current().nAngle, 45);

  // A size the field refuses keeps the selection where it was, with the size message.
  Type(d, IDC_WM_Size, u"3");
  EXPECT_EQ(s.Current().wSize, 72);  // the refused value never reaches the block
  // The number of events so far is noted, so the loop below looks only at what the refused
  // selection caused and not at earlier events.
  const size_t boxes = script.Events().size();
  Select(d, 1);
  // A refused move must be undone in both places: the position in the block and the selection in
  // the list box, which LB_SETCURSEL had already moved to 1.
  EXPECT_EQ(s.sheet.doc().wWmkListPos, 0);
  EXPECT_EQ(SendDlgItemMessageW(d, IDC_Watermark_op_2, LB_GETCURSEL, 0, 0), 0);
  bool boxShown = false;
  for (size_t i = boxes; i < script.Events().size(); ++i) boxShown |= script.Events()[i].kind == qxvui::Event::MessageBox;
  EXPECT_TRUE(boxShown);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_WM_Size));
  DestroyWindow(d);
}

TEST(WatermarkDialog, AddUpDownAndRenameReachTheSheetOnlyAtOk) {
  WatermarkSheet s;
  s.Add(Named(u"Alpha"), false);
  s.Add(Named(u"Beta"), false);
  s.Current() = s.users[0];
  qxvui::Script script;
  qxvui::ScopedScript running(script);
  HWND d = Open(s);
  ASSERT_NE(d, nullptr);
  Select(d, 1);
  Click(d, IDC_WM_Up);
  EXPECT_EQ(Listed(d), (Names{u"Beta", u"Alpha"}));
  // The position follows the moved entry, not the slot: Beta was selected at 1 and is still
  // selected at 0. Being first, it can go down but not up.
  EXPECT_EQ(s.sheet.doc().wWmkListPos, 0);
  EXPECT_FALSE(Enabled(d, IDC_WM_Up));
  EXPECT_TRUE(Enabled(d, IDC_WM_Down));
  // Without the administrator right a new watermark is the user's own.
  Click(d, IDC_WM_Add);
  EXPECT_EQ(Listed(d).size(), 3u);
  // The new entry is added at the end, becomes the current one, and its name field gets the focus.
  EXPECT_EQ(s.sheet.doc().wWmkListPos, 2);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_WM_Name));
  EXPECT_EQ(IsDlgButtonChecked(d, IDC_WM_Sharing), BST_UNCHECKED);
  Type(d, IDC_WM_Name, u"Bar mark");
  Type(d, IDC_WM_String, u"Do not copy");
  Type(d, IDC_WM_Angle, u"30");
  EXPECT_EQ(Listed(d)[2], u"Bar mark");  // the entry's text follows the name at once
  EXPECT_EQ(s.sheet.ui().nWatermarkOrder, 2);  // the sheet is not touched before OK
  Click(d, IDOK);
  EXPECT_EQ(s.OrderNames(), (Names{u"Beta", u"Alpha", u"Bar mark"}));
  // OK rebuilds the sheet's lists from the dialog's entries. The added watermark joins the two of
  // the user, and the printer's list stays empty.
  EXPECT_EQ(s.sheet.ui().nUserWatermarks, 3);
  EXPECT_EQ(s.sheet.ui().nPrinterWatermarks, 0);
  EXPECT_EQ(Title(s.users[2]), u"Bar mark");
  EXPECT_EQ(s.users[2].nAngle, 30);
  EXPECT_EQ(Title(s.Current()), u"Bar mark");
  // Whether OK has already destroyed the window is left open here, so it is destroyed only if it
  // still exists.
  if (IsWindow(d)) DestroyWindow(d);
}

TEST(WatermarkDialog, ValidationRefusesInOrderWithTheFocusOnTheFirstRefusedField) {
  // Each row is valid up to the field expected to get the focus. Some rows also hold a later bad
  // value, which proves the order: with an empty text and size 5 the text is reported, with size 5
  // and angle 999 the size. The edges are tried too: 600 and 7 pass as sizes and -180 as an angle,
  // while 601, -181 and X 101 are refused.
  struct Case {
    const char16_t* name;
    const char16_t* text;
    const char16_t* size;
    const char16_t* angle;
    const char16_t* x;
    int focus;
  } cases[] = {
      {u"", u"T", u"72", u"0", u"0", IDC_WM_Name},
      {u"Other", u"T", u"72", u"0", u"0", IDC_WM_Name},  // the other entry's name
      {u"Mine", u"", u"5", u"0", u"0", IDC_WM_String},
      {u"Mine", u"T", u"5", u"999", u"0", IDC_WM_Size},
      {u"Mine", u"T", u"601", u"0", u"0", IDC_WM_Size},
      {u"Mine", u"T", u"600", u"-181", u"0", IDC_WM_Angle},
      {u"Mine", u"T", u"7", u"-180", u"101", IDC_WM_Pos_X},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.focus);
    // Each case gets a fresh sheet and dialog, so a value refused in one row cannot affect the
    // next.
    WatermarkSheet s;
    s.Add(Named(u"Mine"), false);
    s.Add(Named(u"Other"), false);
    s.Current() = s.users[0];
    qxvui::Script script;
    qxvui::ScopedScript running(script);
    HWND d = Open(s);
    ASSERT_NE(d, nullptr);
    Type(d, IDC_WM_Name, c.name);
    Type(d, IDC_WM_String, c.text);
    Type(d, IDC_WM_Size, c.size);
    Type(d, IDC_WM_Angle, c.angle);
    Type(d, IDC_WM_Pos_X, c.x);
    Click(d, IDOK);
    // A refusal leaves the dialog open and the sheet's order as it was, even where the name had
    // already been changed in the dialog.
    EXPECT_TRUE(IsWindow(d));
    EXPECT_EQ(GetFocus(), GetDlgItem(d, c.focus));
    EXPECT_EQ(s.sheet.ui().nWatermarkOrder, 2);
    EXPECT_EQ(s.OrderNames(), (Names{u"Mine", u"Other"}));
    DestroyWindow(d);
  }
}

TEST(WatermarkDialog, WithoutTheRightAPrinterWatermarkCanBeChosenButNotEdited) {
  WatermarkSheet s;
  s.Add(Named(u"DO NOT COPY", "WM_004"), true);
  s.Add(Named(u"Mine"), false);
  s.Current() = s.printers[0];
  qxvui::Script script;
  qxvui::ScopedScript running(script);
  HWND d = Open(s);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(IsDlgButtonChecked(d, IDC_WM_Sharing), BST_CHECKED);
  // Reset, sharing, deletion and the fields are closed for the printer's entry, but Add and the
  // list must stay usable. Otherwise the user could not get away from an entry that cannot be
  // edited.
  for (int id : {IDC_WM_Name, IDC_WM_String, IDC_WM_Size, IDC_WM_Delete, IDC_WM_Sharing, IDC_DEFAULT})
    EXPECT_FALSE(Enabled(d, id)) << id;
  EXPECT_TRUE(Enabled(d, IDC_WM_Add));
  EXPECT_TRUE(Enabled(d, IDC_Watermark_op_2));
  Select(d, 1);
  EXPECT_EQ(Title(s.Current()), u"Mine");
  for (int id : {IDC_WM_Name, IDC_WM_String, IDC_WM_Size, IDC_WM_Delete}) EXPECT_TRUE(Enabled(d, id)) << id;
  EXPECT_FALSE(Enabled(d, IDC_WM_Sharing));  // sharing needs the right
  DestroyWindow(d);

  // Twenty of the user's own: nothing more can be added.
  WatermarkSheet full;
  // The letters make the names WA, WB and so on, all different, and the loop fills the user's list
  // to exactly its capacity.
  for (int i = 0; i < kSheetUserWatermarks; ++i) full.Add(Named((u"W" + std::u16string(1, u'A' + i)).c_str()), false);
  full.Current() = full.users[0];
  HWND f = Open(full);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(Enabled(f, IDC_WM_Add));
  DestroyWindow(f);
}

TEST(WatermarkDialog, DefaultPutsABuiltInBackByItsKeyAndAnOwnWatermarkToTheTemplate) {
  WatermarkSheet s;
  WatermarkRecord edited = Named(u"Changed", "wm_004");  // keys compare without regard to case
  edited.nAngle = 12;
  s.Add(edited, true);
  s.Add(Named(u"Mine"), false);
  s.Current() = s.printers[0];
  qxvui::Script script;
  qxvui::ScopedScript running(script);
  HWND d = Open(s);
  ASSERT_NE(d, nullptr);
  // Unlike Click, this sends no control handle and pumps no messages, so the reset has to be
  // finished when the call returns.
  SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_DEFAULT, BN_CLICKED), 0);
  // The table of built-ins ends with an entry whose key is empty. The loop stops there if the key
  // is not found, and the assertion below tells the two endings apart.
  const WatermarkRecord* builtIn = BuiltInWatermarks();
  while (builtIn->szKey[0] && std::strcmp(builtIn->szKey, "WM_004") != 0) ++builtIn;
  ASSERT_TRUE(builtIn->szKey[0]);
  // The whole record is compared, so the title "Changed" and the angle 12 must be gone, and the
  // key must be back in the table's own spelling.
  EXPECT_EQ(std::memcmp(&s.Current(), builtIn, sizeof *builtIn), 0);
  // The user's own keeps the name and text of its edits, the rest is the template's.
  Select(d, 1);
  // The angle is written past its field, straight into the block. Default must still replace it,
  // so it cannot rely on having seen the edit.
  s.Current().nAngle = 33;
  Type(d, IDC_WM_String, u"Kept text");
  SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_DEFAULT, BN_CLICKED), 0);
  WatermarkRecord fresh{};
  NewWatermarkTemplate(&fresh);
  EXPECT_EQ(s.Current().nAngle, fresh.nAngle);
  EXPECT_EQ(Title(s.Current()), u"Mine");
  WCHAR text[130] = {};
  std::memcpy(text, s.Current().szWmkStr, sizeof s.Current().szWmkStr);
  EXPECT_EQ(std::u16string(text), u"Kept text");
  DestroyWindow(d);
}

TEST(WatermarkDialog, DeletingMovesToThePreviousEntryAndAnEmptyListEmptiesTheSheetsLists) {
  WatermarkSheet s;
  s.Add(Named(u"Alpha"), false);
  s.Add(Named(u"Beta"), false);
  s.Add(Named(u"DO NOT COPY", "WM_004"), true);
  // Add has counted three order entries. Cutting the count to two hides the built-in from the
  // dialog while its record stays in the printer's list.
  s.sheet.ui().nWatermarkOrder = 2;  // the built-in is not listed: it stays the printer's
  s.Current() = s.users[1];
  // The position has to match the current watermark, Beta at index 1, because the deletion below
  // starts from the selected entry.
  s.sheet.doc().wWmkListPos = 1;
  qxvui::Script script;
  // The answers are used in order, one for each press of Delete: the first removes Beta, the
  // second keeps Alpha, the third removes it.
  script.AnswerMessageBox(IDYES).AnswerMessageBox(IDNO).AnswerMessageBox(IDYES);
  qxvui::ScopedScript running(script);
  HWND d = Open(s);
  ASSERT_NE(d, nullptr);
  Click(d, IDC_WM_Delete);  // the last entry: the one before it becomes current
  EXPECT_EQ(Listed(d), (Names{u"Alpha"}));
  EXPECT_EQ(s.sheet.doc().wWmkListPos, 0);
  EXPECT_EQ(Title(s.Current()), u"Alpha");
  Click(d, IDC_WM_Delete);  // answered No
  EXPECT_EQ(Listed(d).size(), 1u);
  Click(d, IDC_WM_Delete);
  EXPECT_TRUE(Listed(d).empty());
  WatermarkRecord fresh{};
  NewWatermarkTemplate(&fresh);
  // With no entry left the current watermark does not keep the deleted Alpha but goes back to the
  // template's values.
  EXPECT_EQ(std::memcmp(&s.Current(), &fresh, sizeof fresh), 0);
  Click(d, IDOK);
  EXPECT_EQ(s.sheet.ui().nUserWatermarks, 0);
  EXPECT_EQ(s.sheet.ui().nWatermarkOrder, 0);
  // OK on an empty list clears the user's list and the order, but a built-in the dialog never
  // listed must survive. The count is asserted before the first record is read.
  ASSERT_EQ(s.sheet.ui().nPrinterWatermarks, 1);
  EXPECT_STREQ(s.printers[0].szKey, "WM_004");
  if (IsWindow(d)) DestroyWindow(d);
}

TEST(WatermarkDialog, AListEmptyFromTheStartIsAcceptedWithoutAQuestion) {
  WatermarkSheet s;
  // The record is stored directly instead of through Add, which would also make an order entry and
  // so list it.
  s.printers[0] = Named(u"DO NOT COPY", "WM_004");
  s.sheet.ui().nPrinterWatermarks = 1;  // a built-in the order does not list
  qxvui::Script script;
  qxvui::ScopedScript running(script);
  HWND d = Open(s);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(Listed(d).empty());
  Click(d, IDOK);
  // The script has no answers prepared, and OK must not ask for any: a list that was empty when
  // the dialog opened is not a deletion to confirm.
  int boxes = 0;
  for (const qxvui::Event& e : script.Events()) boxes += e.kind == qxvui::Event::MessageBox;
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(s.sheet.ui().nWatermarkOrder, 0);
  ASSERT_EQ(s.sheet.ui().nPrinterWatermarks, 1);
  EXPECT_STREQ(s.printers[0].szKey, "WM_004");
  if (IsWindow(d)) DestroyWindow(d);
}

TEST(WatermarkDialog, OverASheetWithoutAPictureDescriptionThePreviewStillShowsThePage) {
  WatermarkSheet s;
  s.Add(Named(u"Alpha"), false);
  s.Current() = s.users[0];
  // Only the sheet's pointer is cleared. The description made by the structure is still freed by
  // its destructor.
  s.sheet.ui().pWatermarkDrawInfo = nullptr;
  qxvui::Script script;
  qxvui::ScopedScript running(script);
  HWND d = Open(s);
  ASSERT_NE(d, nullptr);
  EXPECT_NE(s.sheet.ui().pWatermarkDrawInfo, nullptr);
  HWND preview = GetDlgItem(d, IDC_WM_PREVIEW);
  ASSERT_NE(preview, nullptr);
  // A hidden window is not painted, so the dialog is shown and its paint messages are worked off
  // before any pixel is read.
  ShowWindow(d, SW_SHOW);
  UpdateWindow(d);
  Pump();
  RECT client{};
  GetClientRect(preview, &client);
  HDC dc = GetDC(preview);
  int outline = 0;  // the page's black outline crosses the middle row
  // The page's left and right edges give at least two black pixels, and a thicker line gives more,
  // so the check is a lower bound. The mask drops the top byte, which also turns GetPixel's
  // failure value into white rather than black.
  for (int x = 0; x < client.right; ++x) outline += (GetPixel(dc, x, client.bottom / 2) & 0xFFFFFF) == RGB(0, 0, 0);
  ReleaseDC(preview, dc);
  EXPECT_GE(outline, 2);
  DestroyWindow(d);
  EXPECT_EQ(s.sheet.ui().pWatermarkDrawInfo, nullptr);  // the dialog's own description went with it
}

TEST(WatermarkDialog, CancelPutsTheBlockBackAndLeavesTheSheetsLists) {
  WatermarkSheet s;
  s.Add(Named(u"Alpha"), false);
  s.Add(Named(u"Beta"), false);
  s.Current() = s.users[0];
  s.sheet.doc().bWmk = 1;
  auto before = std::make_unique<DocDMode>();
  std::memcpy(before.get(), &s.sheet.doc(), sizeof(DocDMode));
  qxvui::Script script;
  qxvui::ScopedScript running(script);
  HWND d = Open(s);
  ASSERT_NE(d, nullptr);
  // Opening may itself adjust the block, so Cancel is measured against the state just after
  // opening.
  std::memcpy(before.get(), &s.sheet.doc(), sizeof(DocDMode));  // as the dialog settled it
  Type(d, IDC_WM_Angle, u"-90");
  Type(d, IDC_WM_Pos_Y, u"30");
  EXPECT_EQ(SendDlgItemMessageW(d, IDC_WM_Pos_Y_PARTNER4, TBM_GETPOS, 0, 0), -30);  // shown negated
  Click(d, IDC_WM_Repeat);
  // The added entry exists only in the dialog's own list. Cancel has to drop it and take back the
  // typed values and the repeat setting too.
  Click(d, IDC_WM_Add);
  Click(d, IDCANCEL);
  EXPECT_EQ(std::memcmp(before.get(), &s.sheet.doc(), sizeof(DocDMode)), 0);
  EXPECT_EQ(s.OrderNames(), (Names{u"Alpha", u"Beta"}));
  if (IsWindow(d)) DestroyWindow(d);
}

// The check's parameters leave no room for a counter, so both replacement checks count here, and
// each case resets it before the call.
int g_fitChecks = 0;
BOOL NeverFits(HDC, const WatermarkRecord&, const ResolutionRow&, int, const RECT&, SIZE) {
  ++g_fitChecks;
  return FALSE;
}
// Sizes up to and including 40 fit, so a search coming down from above must stop at exactly 40.
BOOL FitsFrom40(HDC, const WatermarkRecord&, const ResolutionRow&, int size, const RECT&, SIZE) {
  ++g_fitChecks;
  return size <= 40;
}

// The size goes down one point per check. From 72 to 40 that is 72 - 40 + 1 = 33 checks, and from
// 72 to the floor 72 - 7 + 1 = 66. A size that fits at once, or one already below 7, takes a
// single check and is kept.
TEST(WatermarkFitCheck, TheSizeIsLoweredToTheFittingSizeButNeverBelowSevenPoints) {
  WatermarkSheet s;
  WatermarkRecord w = Named(u"Fit");
  lstrcpynW(w.szFontName, u"Arial", 32);
  ResolutionRow row{};
  row.head.rowSize = sizeof row;
  std::strncpy(row.head.key, "Reso_600", 31);
  row.horizontal = row.vertical = 600;
  struct Case {
    WatermarkFitCheck check;
    int size, kept, checks;
  } cases[] = {
      {FitsFrom40, 72, 40, 33},
      {FitsFrom40, 30, 30, 1},
      {NeverFits, 72, 7, 66},  // a text that never fits stops at the floor
      {NeverFits, 5, 5, 1},    // a size already below it is tried once
  };
  HDC dc = GetDC(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    SetWatermarkFitCheck(c.check);
    g_fitChecks = 0;
    // The start value is no possible size, so a call that forgets to store its result fails the
    // comparison. The call must return TRUE even when the text never fits.
    int kept = -1;
    EXPECT_TRUE(FitWatermarkAtResolution(dc, s.sheet.context(), w, row, c.size, &kept));
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(g_fitChecks, c.checks);
  }
  ReleaseDC(nullptr, dc);
  // The check is set for the whole process, so it is taken out again. Otherwise later tests would
  // go on using a replacement from this one.
  SetWatermarkFitCheck(nullptr);
}

}  // namespace
