// The pages' combo fillers over the option tables and a document block, and their wrappers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "combofillers.h"
#include "commctrl.h"
#include "optiondisplay.h"
#include "optionrows.h"
#include "pagecontext.h"
#include "sheetcorerecords.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

// Exercises the page helpers against real windows and drawing surfaces, checking what the
// controls, the document block and the pixels show afterwards. A test that needs controls builds a
// Page, whose dialog carries the page context that the fillers, selectors and stores take along
// with the window. The drawing tests need no dialog: they hand a DRAWITEMSTRUCT over a memory
// bitmap straight to the drawing function and read the pixels back. Option tables are shared by
// the tests, so those that depend on them reset them first; a failed ASSERT can leave a test
// before its closing reset.
INT_PTR CALLBACK KeepContext(HWND d, UINT m, WPARAM, LPARAM l) {
  if (m == WM_INITDIALOG) SetWindowLongPtrW(d, DWLP_USER, l);
  return m == WM_INITDIALOG;
}

// The sheet, the dialog and the context hold addresses of this object's own members, so a Page has
// to stay where it was built. Its unique_ptr members and declared destructor leave it neither
// copyable nor movable.
struct Page {
  std::unique_ptr<SheetDataDocument> sheet = std::make_unique<SheetDataDocument>();
  std::unique_ptr<DocDMode> block = std::make_unique<DocDMode>();
  sheetcore::UIPSParam param{};
  PROPSHEETPAGEW context{};
  HWND window = nullptr;
  Page() {
    std::memset(sheet.get(), 0, sizeof *sheet);
    std::memset(block.get(), 0, sizeof *block);
    sheet->bBuilt = 1;
    sheet->bKind = kSheetKindDocument;
    // Completes the chain that leads from a page to its settings: context.lParam is the sheet, the
    // sheet's pOemUIPSParam is param, and param.pOEMDM is the block. Tests write to the block
    // directly and expect the helpers to reach the same one.
    param.pOEMDM = block.get();
    sheet->pOemUIPSParam = reinterpret_cast<_OEMUIPSPARAM*>(&param);
    context.lParam = reinterpret_cast<LPARAM>(sheet.get());
    // The three zero words behind the header stand for no menu, the standard dialog class and an
    // empty title. The item count stays 0 as well, so the controls are created by hand below.
    std::vector<WORD> t(sizeof(DLGTEMPLATE) / 2 + 3, 0);
    auto* head = reinterpret_cast<DLGTEMPLATE*>(t.data());
    head->style = WS_POPUP | WS_VISIBLE;
    head->cx = 200;
    head->cy = 120;
    // WM_INITDIALOG arrives before this call returns, so the context is already in DWLP_USER when
    // the first child control is created.
    window = CreateDialogIndirectParamW(nullptr, head, nullptr, KeepContext, reinterpret_cast<LPARAM>(&context));
    // 3000 is handed to the copy-guard helpers as an argument, while the print-black,
    // colour-pattern and stamp helpers get no id and find 2356, 1307 and 2129 themselves.
    for (int id : {2129, 2155, 2356, 1307, 3000})
      CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, 0, 100, 80,
                      window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 80, window, reinterpret_cast<HMENU>(3001),
                    nullptr, nullptr);
    CreateWindowExW(0, UPDOWN_CLASSW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 16, 20, window, reinterpret_cast<HMENU>(3002),
                    nullptr, nullptr);
  }
  // The destructor body runs before the members are released, so the window goes while the sheet
  // and context it points to still exist.
  ~Page() { DestroyWindow(window); }
  std::vector<std::u16string> Entries(int id) {
    std::vector<std::u16string> out;
    const LRESULT n = SendDlgItemMessageW(window, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      // CB_GETLBTEXT takes no buffer size, so an entry must fit in 63 characters and its
      // terminator.
      WCHAR text[64] = {};
      SendDlgItemMessageW(window, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  // Gives -1 when nothing is selected. An id without a control gives 0, which looks like the first
  // entry.
  LRESULT Selection(int id) { return SendDlgItemMessageW(window, id, CB_GETCURSEL, 0, 0); }
};

// Names the rows of a table as the data file would, and marks machine stamps as registered.
void Name(const char* tableName, std::initializer_list<std::pair<const char*, const char16_t*>> names) {
  const OptionDisplayTable* table = FindOptionDisplayTable(tableName);
  // A fatal assertion leaves only this helper, not the calling test, and it needs the helper to
  // return void.
  ASSERT_NE(table, nullptr) << tableName;
  for (const auto& n : names) {
    OptionEntry* row = FindOptionTableRow(*table, n.first);
    ASSERT_NE(row, nullptr) << n.first;
    // Cuts a longer name to OPTION_NAME_CHARS, terminator included.
    lstrcpynW(OptionRowName(row), n.second, OPTION_NAME_CHARS);
  }
}
void Register(const char* tableName, const char* key) {
  // The table name must be a known one, because the lookup result is dereferenced at once.
  OptionEntry* row = FindOptionTableRow(*FindOptionDisplayTable(tableName), key);
  ASSERT_NE(row, nullptr);
  reinterpret_cast<BYTE*>(row)[OPTION_FLAG_OFFSET + 1] = 1;
}

TEST(ComboFillers, CopyProtectStampsSkipUnnamedMachineStampsAndStoreTheirKind) {
  ResetOptionDisplayTables();
  Name("CPE_String", {{"CPE_InvalidCopy", u"Invalid Copy"}, {"CPE_COPY", u"COPY"}, {"CPE_MachineSetting1", u""},
                      {"CPE_MachineSetting2", u"Stamp B"}, {"CPE_MachineSetting3", u"Stamp C"}});
  Register("CPE_String", "CPE_MachineSetting1");
  Register("CPE_String", "CPE_MachineSetting2");
  Page page;
  ASSERT_NE(page.window, nullptr);
  FillInvalidCopyCombo(page.window, &page.context);
  const auto entries = page.Entries(2129);
  // Registered without a name: missing; registered with one: marked; the rest as they are.
  ASSERT_EQ(entries.size(), 15u);
  EXPECT_EQ(entries[0], u"Invalid Copy");
  // Stamp 2 is both registered and named, so it gets the asterisk; stamp 3 is named but not
  // registered and appears without one.
  EXPECT_EQ(entries[8], u"*Stamp B");
  EXPECT_EQ(entries[9], u"Stamp C");

  struct Case {
    // stampType decides which number counts. With 0 the fixed stamp 2 selects position 1 and the
    // record value 5 is ignored; with 1 the record stamp 2 selects position 8 and the fixed one is
    // ignored.
    BYTE stampType, fixed, record;
    LRESULT selected;
  } cases[] = {{0, 2, 5, 1}, {1, 2, 2, 8}, {1, 2, 3, 9}, {1, 2, 1, -1} /* the missing machine stamp */};
  for (const Case& c : cases) {
    page.block->nStampType = c.stampType;
    page.block->nFixedStamp = c.fixed;
    page.block->nRecordStamp = c.record;
    SelectInvalidCopyComboEntry(page.window, &page.context);
    EXPECT_EQ(page.Selection(2129), c.selected) << int(c.stampType) << "/" << int(c.record);
  }
  // Machine stamp 3: the machine kind and its number; the driver's stamp is kept.
  page.block->nFixedStamp = 6;
  // CB_SETCURSEL sends the parent no change notification, so the store function is called by hand
  // after each selection.
  SendDlgItemMessageW(page.window, 2129, CB_SETCURSEL, 9, 0);
  EXPECT_EQ(StoreInvalidCopyComboSelection(page.window, &page.context), 1);
  EXPECT_EQ(page.block->nStampType, 1);
  EXPECT_EQ(page.block->nRecordStamp, 3);
  EXPECT_EQ(page.block->nFixedStamp, 6);
  // Position 1 is a driver stamp: the kind returns to 0 and the 6 kept so far is replaced by 2.
  SendDlgItemMessageW(page.window, 2129, CB_SETCURSEL, 1, 0);
  StoreInvalidCopyComboSelection(page.window, &page.context);
  EXPECT_EQ(page.block->nStampType, 0);
  EXPECT_EQ(page.block->nFixedStamp, 2);
  // An index of -1 clears the selection, and the store then answers 0 instead of 1.
  SendDlgItemMessageW(page.window, 2129, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(StoreInvalidCopyComboSelection(page.window, &page.context), 0);
  ResetOptionDisplayTables();
}

TEST(ComboFillers, PlainListsSelectAndStoreTheirCodes) {
  ResetOptionDisplayTables();
  Page page;
  FillPrintBlackCombo(page.window, &page.context);
  FillColorPatternCombo(page.window, &page.context);
  FillCopyGuardCombo(page.window, &page.context, 3000);
  // No option is given a name in this test, so the lists are checked by length and position, not
  // by text.
  EXPECT_EQ(page.Entries(2356).size(), 3u);
  EXPECT_EQ(page.Entries(1307).size(), 2u);
  EXPECT_EQ(page.Entries(3000).size(), 4u);
  // The print-with-black list is ordered Text (2), Text and Graphics (0), All (1).
  page.block->nPrintBlack = 1;
  SelectPrintBlackComboEntry(page.window, &page.context);
  EXPECT_EQ(page.Selection(2356), 2);
  SendDlgItemMessageW(page.window, 2356, CB_SETCURSEL, 0, 0);
  StorePrintBlackComboSelection(page.window, &page.context);
  EXPECT_EQ(page.block->nPrintBlack, 2);
  // Code and position differ here too: code 4 is the fourth entry, position 3.
  page.block->nCSE_CopyProtectOp = 4;
  SelectCopyGuardComboEntry(page.window, &page.context, 3000);
  EXPECT_EQ(page.Selection(3000), 3);
  page.block->nCSE_CopyProtectOp = 9;  // no such option: nothing selected
  SelectCopyGuardComboEntry(page.window, &page.context, 3000);
  EXPECT_EQ(page.Selection(3000), -1);
  // A control the page does not have: nothing happens, the store answers 1.
  EXPECT_EQ(StoreResolutionComboSelection(page.window, &page.context), 1);
  EXPECT_EQ(StoreTonerSaveCheck(page.window, &page.context), 1);
  // Copy-guard icons: by code, four further when restricted, the first for other codes.
  EXPECT_EQ(CopyGuardIconIndex(2, TRUE), 5);
  // Code 4 gives icon 3, so codes count from 1 and icons from 0. Restricted code 2 above is
  // therefore 1 + 4 = 5.
  EXPECT_EQ(CopyGuardIconIndex(4, FALSE), 3);
  EXPECT_EQ(CopyGuardIconIndex(7, FALSE), 0);
}

// A background-pattern entry drawn into a 200 x 32 surface: the pixels of its picture square
// (28 x 28, half a base unit in, centred) and of the place its text starts.
struct PatternDrawing {
  std::vector<COLORREF> picture, text;
};
PatternDrawing DrawPatternEntry(OptionEntry* row, HMODULE pictures) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen DC, because a new memory DC holds a one-pixel monochrome bitmap and a
  // bitmap compatible with it would have no colours.
  HBITMAP surface = CreateCompatibleBitmap(screen, 200, 32);
  HGDIOBJ old = SelectObject(dc, surface);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_COMBOBOX;
  item.CtlID = 2155;
  item.itemID = 0;
  item.itemAction = ODA_DRAWENTIRE;
  item.hDC = dc;
  item.rcItem = {0, 0, 200, 32};
  item.itemData = reinterpret_cast<ULONG_PTR>(row);
  DrawCopyProtectPatternItemFrom(&item, pictures);
  // With a base unit 8 pixels wide, left is 4: the picture covers columns 4 to 31 and the text
  // starts at 4 + 28 + 4 = 36. Rows 2 to 29 centre 28 pixels in 32.
  const int left = LOWORD(GetDialogBaseUnits()) / 2;
  PatternDrawing d;
  for (int y = 2; y < 30; ++y)
    for (int x = left; x < left + 28; ++x) d.picture.push_back(GetPixel(dc, x, y));
  for (int y = 0; y < 32; ++y)
    for (int x = left * 2 + 28; x < left * 2 + 60; ++x) d.text.push_back(GetPixel(dc, x, y));
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(surface);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return d;
}

// An empty list counts as uniform, since the loop never reaches front().
bool Uniform(const std::vector<COLORREF>& pixels) {
  for (COLORREF c : pixels)
    if (c != pixels.front()) return false;
  return true;
}

TEST(ComboFillers, PatternEntriesShowTheDeviceLibrarysPictureOfTheirValueBeforeTheName) {
  ResetOptionDisplayTables();
  // Patterns 1 and 3 share a name on purpose: their text must match while their pictures differ,
  // which shows that the picture follows the value and not the name.
  Name("CPE_CP_Pattern", {{"CPE_CP_Pattern1", u"Dots"}, {"CPE_CP_Pattern2", u"Rows"}, {"CPE_CP_Pattern3", u"Dots"}});
  const OptionDisplayTable* table = FindOptionDisplayTable("CPE_CP_Pattern");
  OptionEntry* first = FindOptionTableRow(*table, "CPE_CP_Pattern1");
  OptionEntry* second = FindOptionTableRow(*table, "CPE_CP_Pattern2");
  OptionEntry* third = FindOptionTableRow(*table, "CPE_CP_Pattern3");
  // A value outside 2..8 shows pattern 1.
  std::vector<BYTE> outside(table->rowSize);
  // Copies the full row by the table's own row size, so the changed value leaves the shared table
  // as it was.
  std::memcpy(outside.data(), first, outside.size());
  reinterpret_cast<OptionEntry*>(outside.data())->value = 9;
  HMODULE device = LoadLibraryW(u"QXVDDPRC.DLL");
  ASSERT_NE(device, nullptr);

  const PatternDrawing one = DrawPatternEntry(first, device), two = DrawPatternEntry(second, device),
                       three = DrawPatternEntry(third, device),
                       nine = DrawPatternEntry(reinterpret_cast<OptionEntry*>(outside.data()), device);
  EXPECT_FALSE(Uniform(one.picture)) << "pattern 1 is drawn";
  EXPECT_NE(one.picture, two.picture);
  EXPECT_NE(one.picture, three.picture);
  EXPECT_NE(two.picture, three.picture);
  EXPECT_EQ(nine.picture, one.picture);
  EXPECT_FALSE(Uniform(one.text)) << "the name follows the picture";
  EXPECT_EQ(one.text, three.text) << "same name, same text";

  // Without the device library's pictures only the text is drawn, in its place.
  const PatternDrawing bare = DrawPatternEntry(third, nullptr);
  EXPECT_TRUE(Uniform(bare.picture));
  EXPECT_EQ(bare.text, three.text);

  // A registered machine pattern is named with its mark.
  Register("CPE_CP_Pattern", "CPE_CP_Pattern3");
  // Register sets only the second flag byte; this sets the first. The name is still "Dots", so a
  // difference from pattern 1's text can only come from the mark.
  reinterpret_cast<BYTE*>(third)[OPTION_FLAG_OFFSET] = 1;
  EXPECT_NE(DrawPatternEntry(third, device).text, one.text);

  MEASUREITEMSTRUCT measure{};
  MeasureCopyProtectPatternItem(&measure);
  // The same height as the surface and item rectangle in DrawPatternEntry, so a change here means
  // changing the pixel ranges there.
  EXPECT_EQ(measure.itemHeight, 32u);
  // Released only after the last drawing, as the pictures are read from this module.
  FreeLibrary(device);
  ResetOptionDisplayTables();
}

TEST(ComboFillers, AStoredPasswordFillingItsBytesIsWidenedWhole) {
  Page page;
  const BYTE stored[8] = {'s', 'e', 'c', 'r', 'e', 't', '4', '2'};
  WCHAR out[10];
  // The filler shows which characters were written. Eight bytes give out[0] to out[7], and out[8]
  // must keep its '#', so no terminator is added and the caller has to know the length.
  for (WCHAR& c : out) c = u'#';
  DecryptStoredPasswordToWide(&page.context, stored, 0, 8, out);
  EXPECT_EQ(std::u16string(out, 8), u"secret42");
  EXPECT_EQ(out[8], u'#') << "nothing written past the n characters";
}

// An owner-drawn combo entry over an option row, drawn into a 120 x 16 canvas that starts in a
// colour no drawing uses: what of the background, icon column, text and focus frame came out.
struct DrawnEntry {
  bool filled, icon, text, frame;
};
DrawnEntry DrawEntry(void (*draw)(const DRAWITEMSTRUCT*), UINT itemId, UINT action, bool restricted) {
  constexpr COLORREF kUntouched = RGB(10, 20, 30);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 16);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 120, 16};
  HBRUSH start = CreateSolidBrush(kUntouched);
  // Painting the canvas first lets the checks tell an area that was never drawn from one filled
  // with the window colour.
  FillRect(dc, &all, start);
  DeleteObject(start);
  OptionRowS144 row{};
  row.head.rowSize = sizeof row;
  std::memcpy(row.head.key, "Ratio_5", 8);
  row.head.iconShown = restricted ? 1 : 0;
  // The icon is set in both cases, so iconShown alone decides whether it appears.
  row.head.iconId = OPTION_ICON_WARNING;
  lstrcpynW(row.name, u"Five percent", 48);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_COMBOBOX;
  item.itemID = itemId;
  // itemState stays 0, so the entry is neither selected nor focused by state, and any frame that
  // appears comes from the action bits.
  item.itemAction = action;
  item.hDC = dc;
  item.rcItem = all;
  item.itemData = reinterpret_cast<ULONG_PTR>(&row);
  draw(&item);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  DrawnEntry out{GetPixel(dc, 60, 8) != kUntouched, false, false, false};
  // Leaves out the outermost pixels, where the focus frame runs, so its dots are not taken for
  // icon or text. Column 15 still counts as icon, column 16 as text.
  for (int x = 1; x < 119; ++x)
    for (int y = 1; y < 15; ++y) {
      const COLORREF c = GetPixel(dc, x, y);
      if (c == window || c == kUntouched) continue;
      (x < 16 ? out.icon : out.text) = true;
    }
  // The frame's dots along the top edge, right of the icon and the text.
  for (int x = 100; x < 120; ++x) {
    const COLORREF c = GetPixel(dc, x, 0);
    // One differing pixel among the twenty is enough, since a dotted frame leaves gaps.
    out.frame = out.frame || (c != kUntouched && c != window);
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return out;
}

TEST(ComboFillers, IconEntriesDrawTheirWarningOnlyWhileRestrictedAndTheirFocusFrameByAction) {
  // Windows passes item id -1 when a combo box has no entry to draw. These cases still supply a
  // restricted row, so a drawer that ignored the id would show its icon and text.
  constexpr UINT kEmpty = static_cast<UINT>(-1);
  struct Case {
    const char* what;
    void (*draw)(const DRAWITEMSTRUCT*);
    UINT itemId, action;
    bool restricted;
    DrawnEntry want;
  } cases[] = {
      {"restricted", DrawOwnerDrawIconItem, 0, ODA_DRAWENTIRE, true, {true, true, true, false}},
      {"available", DrawOwnerDrawIconItem, 0, ODA_DRAWENTIRE, false, {true, false, true, false}},
      {"selection with focus", DrawOwnerDrawIconItem, 0, ODA_SELECT | ODA_FOCUS, false, {true, false, true, false}},
      {"focus alone", DrawOwnerDrawIconItem, 0, ODA_FOCUS, false, {false, false, false, true}},
      {"empty entry", DrawOwnerDrawIconItem, kEmpty, ODA_DRAWENTIRE, true, {false, false, false, false}},
      {"refresh restricted", RefreshOwnerDrawItemState, 0, ODA_DRAWENTIRE, true, {true, true, true, false}},
      {"refresh available", RefreshOwnerDrawItemState, 0, ODA_DRAWENTIRE, false, {true, false, true, false}},
      {"refresh selection with focus", RefreshOwnerDrawItemState, 0, ODA_SELECT | ODA_FOCUS, false, {true, false, true, true}},
      {"refresh empty entry", RefreshOwnerDrawItemState, kEmpty, ODA_DRAWENTIRE, true, {false, false, false, true}},
  };
  // The two drawers part in two places: for selection with focus, and for the empty entry, only
  // RefreshOwnerDrawItemState draws the frame.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DrawnEntry got = DrawEntry(c.draw, c.itemId, c.action, c.restricted);
    EXPECT_EQ(got.filled, c.want.filled);
    EXPECT_EQ(got.icon, c.want.icon);
    EXPECT_EQ(got.text, c.want.text);
    EXPECT_EQ(got.frame, c.want.frame);
  }
}

TEST(ComboFillers, ListBoxAndUpDownWrappersAnswerTheControl) {
  Page page;
  EXPECT_EQ(SendListBoxAddString(page.window, 3001, u"b"), 0);
  // The list box has no sort style, so inserting "a" at 0 moves "b" to position 1, where the text
  // is read back with its length, 1.
  EXPECT_EQ(SendListBoxInsertString(page.window, 3001, 0, u"a"), 0);
  EXPECT_EQ(SendListBoxGetCount(page.window, 3001), 2);
  WCHAR text[8] = {};
  EXPECT_EQ(SendListBoxGetText(page.window, 3001, 1, text), 1);
  EXPECT_EQ(std::u16string(text), u"b");
  SendListBoxSetItemData(page.window, 3001, 1, 77);
  EXPECT_EQ(SendDlgItemMessageW(page.window, 3001, LB_GETITEMDATA, 1, 0), 77);
  SendListBoxSetCurSel(page.window, 3001, 1);
  EXPECT_EQ(SendDlgItemMessageW(page.window, 3001, LB_GETCURSEL, 0, 0), 1);
  SendListBoxResetContent(page.window, 3001);
  EXPECT_EQ(SendListBoxGetCount(page.window, 3001), 0);
  // The range has to come first, because the position is limited when it is set: 70 becomes 50 in
  // a range of 5 to 50.
  SetUpDownRange32(page.window, 3002, 5, 50);
  SetUpDownPos32(page.window, 3002, 70);
  EXPECT_EQ(SendDlgItemMessageW(page.window, 3002, UDM_GETPOS32, 0, 0), 50) << "held to the range";
}

}  // namespace
