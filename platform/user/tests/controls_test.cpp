// Controls driven through their messages and by user actions, with the notifications they
// send checked in order.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qxvui.h"
#include "windows.h"
#include "wingdi.h"

namespace {

// One message as the host window saw it. HostProc fills the fields differently for each message,
// and a WM_COMMAND leaves item at 0. Equality covers the four fields, so a test can compare a
// whole sequence of notes in one check.
struct Note {
  UINT msg;
  int id;
  int code;
  int item = 0;
  bool operator==(const Note& o) const { return msg == o.msg && id == o.id && code == o.code && item == o.item; }
};

// HostProc writes these records and the tests read them. SetUp empties them, and a test clears
// them again just before the action whose messages it wants to see alone.
std::vector<Note> g_notes;
LRESULT g_vetoCode = 0;   // WM_NOTIFY code that the parent refuses
int g_vetoItem = -1;      // list-view item whose change is refused (-1: any)
std::vector<UINT> g_drawStages;
std::vector<MEASUREITEMSTRUCT> g_measured;
std::vector<DRAWITEMSTRUCT> g_drawn;
std::vector<HGDIOBJ> g_drawnFonts;  // the font each WM_DRAWITEM found selected into its DC

// Window procedure of the parent of the controls under test. It records what they send and also
// answers them: the return value can refuse a change, ask for further custom-draw stages or
// confirm an item height.
LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_COMMAND:
      g_notes.push_back({m, LOWORD(wp), HIWORD(wp)});
      return 0;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      // Custom draw returns before a note is made, so a repaint in the middle of a test does not
      // add entries to the notification sequence.
      if (nm->code == NM_CUSTOMDRAW) {
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lp);
        g_drawStages.push_back(cd->nmcd.dwDrawStage);
        // Each answer asks for the next level of stages. Without CDRF_NOTIFYITEMDRAW here the
        // control would report no items, and without the flags on the next line no subitems and no
        // item post-paint.
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) return CDRF_NOTIFYSUBITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        return CDRF_DODEFAULT;
      }
      int item = 0;
      // Only these codes are read as NMLISTVIEW. Other notifications carry different structures
      // behind the same header, so their item stays 0.
      if (nm->code == LVN_ITEMCHANGING || nm->code == LVN_ITEMCHANGED || nm->code == LVN_DELETEITEM ||
          nm->code == LVN_INSERTITEM)
        item = reinterpret_cast<NMLISTVIEW*>(lp)->iItem;
      // For a spinner the note's item holds the requested step, so a veto can also be limited to
      // one step size through g_vetoItem.
      if (nm->code == UDN_DELTAPOS) item = reinterpret_cast<NMUPDOWN*>(lp)->iDelta;
      g_notes.push_back({m, (int)nm->idFrom, (int)nm->code, item});
      // The note is already stored at this point, so a refused notification still shows up in
      // g_notes. A g_vetoCode of 0 refuses nothing.
      if (g_vetoCode && nm->code == (UINT)g_vetoCode && (g_vetoItem < 0 || item == g_vetoItem)) return TRUE;
      return 0;
    }
    case WM_VSCROLL:
      // The position travels in the high word; the SHORT cast keeps its sign, so -1 is not
      // recorded as 65535.
      g_notes.push_back({m, GetDlgCtrlID((HWND)lp), LOWORD(wp), (SHORT)HIWORD(wp)});
      return 0;
    case WM_MEASUREITEM: {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      // Copied before the height is filled in, so the test sees the request as the control sent
      // it. The 24 set next is the height the control should report afterwards.
      g_measured.push_back(*mi);
      mi->itemHeight = 24;
      return TRUE;
    }
    case WM_DELETEITEM: {
      auto* di = reinterpret_cast<DELETEITEMSTRUCT*>(lp);
      g_notes.push_back({m, (int)di->CtlID, (int)di->itemID, (int)di->itemData});
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      g_drawn.push_back(*di);
      // The font is read while the message is being handled, because the DC and what is selected
      // into it need not last beyond this call. A null DC is recorded as a null font.
      g_drawnFonts.push_back(di->hDC ? GetCurrentObject(di->hDC, OBJ_FONT) : nullptr);
      return TRUE;
    }
  }
  return DefWindowProcW(h, m, wp, lp);
}

// Gives each test a fresh host window, whose procedure is HostProc, and empty records. Tests
// create controls with Make, act on them, then compare what HostProc recorded, often through
// Codes.
struct Controls : ::testing::Test {
  void SetUp() override {
    // The static initializer runs once per process, on the first SetUp. Registering the same class
    // name again for each test would fail.
    static bool registered = [] {
      WNDCLASSEXW wc{sizeof wc};
      wc.lpfnWndProc = HostProc;
      wc.lpszClassName = u"QxvControlHost";
      return RegisterClassExW(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    host = CreateWindowExW(0, u"QxvControlHost", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr,
                           nullptr, nullptr);
    // Cleared after the host exists, so nothing from its own creation is left in the records. The
    // veto is reset too, since a test that stops at a failed ASSERT may leave one set.
    g_notes.clear();
    g_vetoCode = 0;
    g_vetoItem = -1;
    g_drawStages.clear();
    g_measured.clear();
    g_drawn.clear();
    g_drawnFonts.clear();
  }
  void TearDown() override {
    // Destroying the host destroys its child windows with it, so a control from Make needs no
    // cleanup of its own.
    DestroyWindow(host);
    qxvui::RunUntilIdle();
  }
  // For a WS_CHILD window the menu argument is the control id, which is the id HostProc later
  // records. Controls share the position 10,10, so a test that needs another place calls
  // CreateWindowExW itself.
  HWND Make(const char16_t* cls, DWORD style, int id, int w = 120, int h = 100) {
    return CreateWindowExW(0, cls, nullptr, WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, host,
                           (HMENU)(UINT_PTR)id, nullptr, nullptr);
  }
  // Keeps the order of arrival but drops the item. Codes are stored as int, which is why
  // expectations cast unsigned values such as LVN_DELETEITEM.
  std::vector<int> Codes(UINT msg, int id) {
    std::vector<int> out;
    for (auto& n : g_notes)
      if (n.msg == msg && n.id == id) out.push_back(n.code);
    return out;
  }
  HWND host = nullptr;
};

TEST_F(Controls, ComboChoiceSendsNotificationsInWindowsOrder) {
  HWND c = Make(u"ComboBox", CBS_DROPDOWNLIST | WS_TABSTOP, 1000);
  for (const char16_t* s : {u"A4", u"A3", u"Letter", u"Legal"}) SendMessageW(c, CB_ADDSTRING, 0, (LPARAM)s);
  SendMessageW(c, CB_SETITEMDATA, 2, 0x1234);
  EXPECT_EQ(SendMessageW(c, CB_SETCURSEL, 1, 0), 1);
  EXPECT_TRUE(Codes(WM_COMMAND, 1000).empty());  // a program's selection sends nothing
  // Acts as the user would, unlike CB_SETCURSEL above. CBN_SETFOCUS comes first because the combo
  // box did not have the focus yet.
  qxvui::Choose(c, 2);
  EXPECT_EQ(Codes(WM_COMMAND, 1000),
            (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
  EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageW(c, CB_GETITEMDATA, 2, 0), 0x1234);
  EXPECT_EQ(qxvui::TextOf(c), u"Letter");
  EXPECT_FALSE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
  // The exact search ignores case, so "legal" finds "Legal" at index 3. A start of -1 searches
  // from the first item.
  EXPECT_EQ(SendMessageW(c, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)u"legal"), 3);
  EXPECT_EQ(SendMessageW(c, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)u"A"), 0);  // prefix match, from the start
}

TEST_F(Controls, ExtendedUiDropsWithDownArrowAndEscapeCancels) {
  HWND c = Make(u"ComboBox", CBS_DROPDOWNLIST | WS_TABSTOP, 1001);
  for (const char16_t* s : {u"One", u"Two", u"Three"}) SendMessageW(c, CB_ADDSTRING, 0, (LPARAM)s);
  SendMessageW(c, CB_SETCURSEL, 0, 0);
  // With the extended interface the down arrow opens a closed list. In the standard one it would
  // move the selection while the list stays closed.
  SendMessageW(c, CB_SETEXTENDEDUI, TRUE, 0);
  EXPECT_TRUE(SendMessageW(c, CB_GETEXTENDEDUI, 0, 0));
  SetFocus(c);
  // Drops the CBN_SETFOCUS caused by SetFocus, so the sequence checked at the end starts with
  // CBN_DROPDOWN.
  g_notes.clear();
  qxvui::Key(c, VK_DOWN);  // drops the list
  EXPECT_TRUE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
  qxvui::Key(c, VK_DOWN);  // moves the list's selection; the list stays open
  EXPECT_TRUE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
  // The selection started at 0 and two keys were pressed, but only the second one moved it: the
  // first just opened the list.
  EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), 1);
  qxvui::Key(c, VK_ESCAPE);
  EXPECT_FALSE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(Codes(WM_COMMAND, 1001), (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST_F(Controls, OwnerDrawComboMeasuresAndDrawsItsSelectionField) {
  HWND c = Make(u"ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 1286);
  // The control asks for its heights while it is being created, so both requests are already
  // recorded when Make returns. ASSERT is used because the next lines index into the vector.
  ASSERT_GE(g_measured.size(), 2u);
  EXPECT_EQ(g_measured[0].CtlType, (UINT)ODT_COMBOBOX);
  EXPECT_EQ(g_measured[0].itemID, (UINT)-1);  // the selection field
  EXPECT_EQ(g_measured[1].itemID, 0u);        // the list items
  // Index -1 means the selection field and 0 the list items. Both report the 24 that HostProc
  // answered.
  EXPECT_EQ(SendMessageW(c, CB_GETITEMHEIGHT, (WPARAM)-1, 0), 24);
  EXPECT_EQ(SendMessageW(c, CB_GETITEMHEIGHT, 0, 0), 24);
  SendMessageW(c, CB_ADDSTRING, 0, 77);  // without CBS_HASSTRINGS an item is its data
  SendMessageW(c, CB_SETCURSEL, 0, 0);
  // Clears earlier drawing so that what UpdateWindow paints synchronously is what back() finds.
  g_drawn.clear();
  UpdateWindow(c);
  ASSERT_FALSE(g_drawn.empty());
  EXPECT_EQ(g_drawn.back().CtlID, 1286u);
  EXPECT_EQ(g_drawn.back().itemData, 77u);
  EXPECT_TRUE(g_drawn.back().itemState & ODS_COMBOBOXEDIT);
  EXPECT_NE(g_drawn.back().hDC, nullptr);  // items are drawn on the window's surface
  // Removing an owner-drawn item tells the owner.
  g_notes.clear();
  // The result is the number of items left, not the index removed. The whole of g_notes is
  // compared next, so the deletion may send nothing besides WM_DELETEITEM with the item's data,
  // 77.
  EXPECT_EQ(SendMessageW(c, CB_DELETESTRING, 0, 0), 0);
  EXPECT_EQ(g_notes, (std::vector<Note>{{WM_DELETEITEM, 1286, 0, 77}}));
}

// A changed selection of an owner-drawn list box is drawn at once with ODA_SELECT: the item that
// lost it unselected, then the one that has it selected; a selection that stays sends nothing.
TEST_F(Controls, OwnerDrawnListBoxDrawsASelectionChangeItemByItem) {
  HWND list = Make(u"ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY, 1287);
  for (const char16_t* s : {u"One", u"Two", u"Three"}) SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)s);
  // Keeps only the ODA_SELECT drawings as pairs of item and selected flag; whole-item repaints are
  // ignored because they may happen for other reasons.
  auto selects = [] {
    std::vector<std::pair<UINT, bool>> out;
    for (const DRAWITEMSTRUCT& d : g_drawn)
      if (d.itemAction == ODA_SELECT) out.push_back({d.itemID, (d.itemState & ODS_SELECTED) != 0});
    return out;
  };
  struct Case {
    const char* how;
    int to;
    std::vector<std::pair<UINT, bool>> drawn;
  };
  // The cases build on each other in one list box: the selection goes from none to 1, to 2, stays
  // at 2, then moves to 0. Reordering them changes what each should draw.
  const Case cases[] = {
      {"program", 1, {{1, true}}},
      {"program", 2, {{1, false}, {2, true}}},
      {"program", 2, {}},
      {"user", 0, {{2, false}, {0, true}}},
  };
  for (const Case& c : cases) {
    g_drawn.clear();
    // A selection by the user and one by LB_SETCURSEL must produce the same drawing, so both paths
    // share the check below.
    if (std::string(c.how) == "user") qxvui::SelectListItem(list, c.to);
    else SendMessageW(list, LB_SETCURSEL, c.to, 0);
    EXPECT_EQ(selects(), c.drawn) << c.how << " " << c.to;
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), c.to);
  }
}

TEST_F(Controls, OwnerDrawnItemsAreDrawnWithTheControlsOwnFont) {
  LOGFONTW lf{};
  lf.lfHeight = -11;
  lf.lfWeight = FW_NORMAL;
  std::u16string face = u"MS Shell Dlg";
  // The copy adds no terminator. The name still ends properly because lf was zeroed and the 12
  // characters leave room in the 32-character field.
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  ASSERT_NE(font, nullptr);
  struct Case {
    const char16_t* cls;
    DWORD style;
    bool setFont;
  } cases[] = {
      {u"Button", BS_OWNERDRAW, true},
      {u"Static", SS_OWNERDRAW, true},
      {u"ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, true},
      {u"ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, true},
      {WC_LISTVIEWW, LVS_REPORT | LVS_OWNERDRAWFIXED, true},
      {u"Button", BS_OWNERDRAW, false},  // no font of its own: the dialog font, not the bold system font
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.cls) + (c.setFont ? " with its font" : " without a font"));
    HWND h = Make(c.cls, c.style, 1300);
    if (c.setFont) SendMessageW(h, WM_SETFONT, (WPARAM)font, FALSE);
    // These controls draw nothing through the owner until they hold an item, and the report list
    // view also needs a column. Comparing with a std::u16string compares the characters, not the
    // pointers.
    if (c.cls == std::u16string(u"ComboBox")) {
      SendMessageW(h, CB_ADDSTRING, 0, (LPARAM)u"A4");
      SendMessageW(h, CB_SETCURSEL, 0, 0);
    } else if (c.cls == std::u16string(u"ListBox")) {
      SendMessageW(h, LB_ADDSTRING, 0, (LPARAM)u"A4");
    } else if (c.cls == std::u16string(WC_LISTVIEWW)) {
      LVCOLUMNW col{LVCF_WIDTH};
      col.cx = 100;
      SendMessageW(h, LVM_INSERTCOLUMNW, 0, (LPARAM)&col);
      LVITEMW it{LVIF_TEXT};
      it.pszText = const_cast<LPWSTR>(u"A4");
      SendMessageW(h, LVM_INSERTITEMW, 0, (LPARAM)&it);
    }
    // Forgets drawings made during setup, some of which may have happened before WM_SETFONT.
    g_drawnFonts.clear();
    InvalidateRect(h, nullptr, TRUE);
    UpdateWindow(h);
    if (c.cls == std::u16string(u"ComboBox")) qxvui::Choose(h, 0);  // the dropped list's items too
    ASSERT_FALSE(g_drawnFonts.empty());
    for (HGDIOBJ f : g_drawnFonts) EXPECT_EQ(f, c.setFont ? (HGDIOBJ)font : GetStockObject(DEFAULT_GUI_FONT));
    // Destroyed before the next case reuses id 1300, and before the font is deleted: WM_SETFONT
    // does not pass ownership, so the font must outlive the controls using it.
    DestroyWindow(h);
  }
  DeleteObject(font);
}

TEST_F(Controls, ListViewItemChangesCanBeVetoedAndSingleSelectionMoves) {
  HWND lv = Make(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL, 1848, 300, 200);
  LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH};
  col.cx = 100;
  col.pszText = const_cast<LPWSTR>(u"Tray");
  EXPECT_EQ(SendMessageW(lv, LVM_INSERTCOLUMNW, 0, (LPARAM)&col), 0);
  col.pszText = const_cast<LPWSTR>(u"Media");
  EXPECT_EQ(SendMessageW(lv, LVM_INSERTCOLUMNW, 1, (LPARAM)&col), 1);
  for (int i = 0; i < 3; ++i) {
    std::u16string t = u"Tray " + Utf8ToUtf16(std::to_string(i + 1));
    LVITEMW it{LVIF_TEXT | LVIF_PARAM};
    it.iItem = i;
    it.pszText = t.data();
    it.lParam = 100 + i;
    // Each insertion returns the index given to the item. lParam is set to 100 plus that index, so
    // the later search for 101 must find item 1.
    EXPECT_EQ(SendMessageW(lv, LVM_INSERTITEMW, 0, (LPARAM)&it), i);
    LVITEMW sub{LVIF_TEXT};
    sub.iSubItem = 1;
    sub.pszText = const_cast<LPWSTR>(u"Plain");
    SendMessageW(lv, LVM_SETITEMTEXTW, i, (LPARAM)&sub);
  }
  WCHAR buf[32];
  LVITEMW get{LVIF_TEXT};
  get.iSubItem = 1;
  get.pszText = buf;
  // Limits how much the control may write into buf, terminator included.
  get.cchTextMax = 32;
  SendMessageW(lv, LVM_GETITEMTEXTW, 2, (LPARAM)&get);
  EXPECT_EQ(std::u16string(buf), u"Plain");

  qxvui::ClickListViewItem(lv, 0);
  EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 0);
  g_notes.clear();
  qxvui::ClickListViewItem(lv, 2);
  // Item 0 loses the selection, then item 2 gains selection and focus (focus leaves item 0).
  std::vector<Note> changes;
  // A click also sends notifications that are not about item state; they are left out here.
  for (auto& n : g_notes)
    if (n.code == (int)LVN_ITEMCHANGING || n.code == (int)LVN_ITEMCHANGED) changes.push_back(n);
  // Two for item 0 and two for item 2 are the minimum. The focus may move in separate changes, so
  // only the first two and the last are checked exactly.
  ASSERT_GE(changes.size(), 4u);
  EXPECT_EQ(changes[0], (Note{WM_NOTIFY, 1848, (int)LVN_ITEMCHANGING, 0}));
  EXPECT_EQ(changes[1], (Note{WM_NOTIFY, 1848, (int)LVN_ITEMCHANGED, 0}));
  EXPECT_EQ(changes.back(), (Note{WM_NOTIFY, 1848, (int)LVN_ITEMCHANGED, 2}));
  EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 1);

  // A parent that refuses LVN_ITEMCHANGING keeps the old state.
  g_vetoCode = LVN_ITEMCHANGING;
  g_vetoItem = 1;
  ListView_SetItemState(lv, 1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(ListView_GetItemState(lv, 1, LVIS_SELECTED), 0u);
  // In a single-selection list, selecting item 1 would take the selection from item 2. A refusal
  // must leave item 2 selected as well.
  EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 2);
  g_vetoCode = 0;

  LVFINDINFOW fi{LVFI_PARAM};
  fi.lParam = 101;
  EXPECT_EQ(SendMessageW(lv, LVM_FINDITEMW, (WPARAM)-1, (LPARAM)&fi), 1);
  g_notes.clear();
  // Items 1 and 2 move down to 0 and 1, yet the parent hears only of the deletion, not of a change
  // to the items that moved.
  EXPECT_TRUE(SendMessageW(lv, LVM_DELETEITEM, 0, 0));
  EXPECT_EQ(Codes(WM_NOTIFY, 1848), (std::vector<int>{(int)LVN_DELETEITEM}));
  EXPECT_EQ(ListView_GetItemCount(lv), 2);
}

TEST_F(Controls, ListViewCheckBoxesAndCustomDrawStages) {
  HWND lv = Make(WC_LISTVIEWW, LVS_REPORT, 1716, 300, 200);
  (void)ListView_SetExtendedListViewStyle(lv, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  LVCOLUMNW col{LVCF_WIDTH};
  col.cx = 80;
  SendMessageW(lv, LVM_INSERTCOLUMNW, 0, (LPARAM)&col);
  SendMessageW(lv, LVM_INSERTCOLUMNW, 1, (LPARAM)&col);
  LVITEMW it{LVIF_TEXT};
  it.pszText = const_cast<LPWSTR>(u"x");
  SendMessageW(lv, LVM_INSERTITEMW, 0, (LPARAM)&it);
  EXPECT_EQ(ListView_GetCheckState(lv, 0), 0u);
  qxvui::ToggleListViewCheck(lv, 0);
  EXPECT_EQ(ListView_GetCheckState(lv, 0), 1u);
  g_drawStages.clear();
  InvalidateRect(lv, nullptr, FALSE);
  UpdateWindow(lv);
  // One item with two columns gives one item stage, two subitem stages and the item's post-paint.
  // No CDDS_POSTPAINT follows for the whole control because HostProc did not ask for it at
  // CDDS_PREPAINT.
  EXPECT_EQ(g_drawStages, (std::vector<UINT>{CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT | CDDS_SUBITEM,
                                             CDDS_ITEMPREPAINT | CDDS_SUBITEM, CDDS_ITEMPOSTPAINT}));
}

TEST_F(Controls, UpDownRangesBuddyAndVetoedDelta) {
  // Must be created before the spinner: UDS_AUTOBUDDY takes the window just before it in Z order
  // as the buddy.
  HWND edit = Make(u"Edit", 0, 1714, 60, 20);
  HWND ud = CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_AUTOBUDDY, 70, 10,
                            16, 20, host, (HMENU)1715, nullptr, nullptr);
  EXPECT_EQ((HWND)SendMessageW(ud, UDM_GETBUDDY, 0, 0), edit);
  // The low word is the upper limit and the high word the lower one, so this reads upper 0, lower
  // 100.
  EXPECT_EQ(SendMessageW(ud, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));  // the initial range runs 100 to 0
  SendMessageW(ud, UDM_SETRANGE32, 0, 99999);
  int lo = 0, hi = 0;
  SendMessageW(ud, UDM_GETRANGE32, (WPARAM)&lo, (LPARAM)&hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 99999);
  SendMessageW(ud, UDM_SETPOS32, 0, 12345);
  EXPECT_EQ(qxvui::TextOf(edit), u"12,345");
  // Groups of three from the right; the sign stands before the first group.
  SendMessageW(ud, UDM_SETRANGE32, (WPARAM)-9999999, 9999999);
  const std::pair<int, std::u16string> grouped[] = {
      {0, u"0"}, {999, u"999"}, {1000, u"1,000"}, {-100, u"-100"}, {-1234, u"-1,234"}, {1234567, u"1,234,567"}};
  for (const auto& [pos, text] : grouped) {
    SendMessageW(ud, UDM_SETPOS32, 0, pos);
    EXPECT_EQ(qxvui::TextOf(edit), text) << pos;
  }
  SendMessageW(ud, UDM_SETRANGE32, 0, 99999);
  SendMessageW(ud, UDM_SETPOS32, 0, 200000);  // beyond the range it is clamped
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 99999);
  // The result is the previous base, or 0 when the new one is refused. The refused 7 leaves base
  // 16 in force, so 10 is set again before the decimal checks that follow.
  EXPECT_EQ(SendMessageW(ud, UDM_SETBASE, 16, 0), 10);
  EXPECT_EQ(SendMessageW(ud, UDM_SETBASE, 7, 0), 0);  // only 10 and 16
  SendMessageW(ud, UDM_SETBASE, 10, 0);

  // A position the buddy already shows leaves its text and caret alone, as when the page moves
  // the spinner to the number being typed; another position rewrites it.
  SetWindowTextW(edit, u"2");
  // Puts the caret after the "2". If the next message rewrote the text or moved the caret to the
  // start, the typed "5" would give "52" instead of "25".
  SendMessageW(edit, EM_SETSEL, 1, 1);
  SendMessageW(ud, UDM_SETPOS32, 0, 2);
  DWORD start = 9, end = 9;
  SendMessageW(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(end, 1u);
  SendMessageW(edit, WM_CHAR, u'5', 1);
  EXPECT_EQ(qxvui::TextOf(edit), u"25");
  SendMessageW(ud, UDM_SETPOS32, 0, 7);
  EXPECT_EQ(qxvui::TextOf(edit), u"7");

  // The spinner's own position is still 7. Stepping from the text gives 41 + 1 = 42, while
  // stepping from the stored position would give 8.
  SetWindowTextW(edit, u"41");
  g_notes.clear();
  qxvui::Spin(ud, 1);
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 42);  // the buddy's text is read first
  EXPECT_EQ(qxvui::TextOf(edit), u"42");
  std::vector<Note> seq;
  // The edit control reports its changed text through WM_COMMAND; only what the spinner itself
  // sends is of interest here.
  for (auto& n : g_notes)
    if (n.msg != WM_COMMAND) seq.push_back(n);
  ASSERT_EQ(seq.size(), 3u);
  EXPECT_EQ(seq[0], (Note{WM_NOTIFY, 1715, (int)UDN_DELTAPOS, 1}));
  EXPECT_EQ(seq[1], (Note{WM_VSCROLL, 1715, SB_THUMBPOSITION, 42}));
  EXPECT_EQ(seq[2], (Note{WM_VSCROLL, 1715, SB_ENDSCROLL, 42}));

  // g_vetoItem is still -1, so a step of any size is refused.
  g_vetoCode = UDN_DELTAPOS;
  qxvui::Spin(ud, -3);
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 42);  // every step refused
  g_vetoCode = 0;

  // A bad buddy text reports an error with the last good position.
  SetWindowTextW(edit, u"abc");
  BOOL err = FALSE;
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, (LPARAM)&err), 42);
  EXPECT_TRUE(err);
  // The 16-bit message has no error pointer and reports the failure in the high word of its
  // result.
  EXPECT_EQ(HIWORD(SendMessageW(ud, UDM_GETPOS, 0, 0)), 1);

  // A reversed 16-bit range: "up" moves toward the upper value.
  SendMessageW(ud, UDM_SETRANGE, 0, MAKELPARAM(0, 10));
  SendMessageW(ud, UDM_SETPOS, 0, 5);
  qxvui::Spin(ud, 1);
  EXPECT_EQ((SHORT)LOWORD(SendMessageW(ud, UDM_GETPOS, 0, 0)), 4);
}

TEST_F(Controls, EditLimitPasswordAndReadOnly) {
  HWND e = Make(u"Edit", ES_PASSWORD | ES_AUTOHSCROLL, 1100);
  EXPECT_EQ(SendMessageW(e, EM_GETPASSWORDCHAR, 0, 0), u'*');
  SendMessageW(e, EM_LIMITTEXT, 4, 0);
  qxvui::Type(e, u"secret");
  EXPECT_EQ(qxvui::TextOf(e), u"secr");
  auto codes = Codes(WM_COMMAND, 1100);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_MAXTEXT), 2);  // "e" and "t" did not fit
  SendMessageW(e, EM_SETSEL, 0, -1);
  {
    // Password text never reaches the clipboard.
    HWND plain = Make(u"Edit", 0, 1101);
    SetWindowTextW(plain, u"clip");
    SendMessageW(plain, EM_SETSEL, 0, -1);
    SendMessageW(plain, WM_COPY, 0, 0);
    SendMessageW(e, WM_COPY, 0, 0);
    // Selects the text again so that the paste replaces it. Had the password edit overwritten the
    // clipboard, the check would see its text instead of "clip".
    SendMessageW(plain, EM_SETSEL, 0, -1);
    SendMessageW(plain, WM_PASTE, 0, 0);
    EXPECT_EQ(qxvui::TextOf(plain), u"clip");
  }
  DWORD a = 0, b = 0;
  SendMessageW(e, EM_SETSEL, 1, 3);
  SendMessageW(e, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 3u);
  // Replaces characters 1 and 2, "ec", so "secr" becomes "sXr". The TRUE makes the change
  // undoable, which the next checks rely on.
  SendMessageW(e, EM_REPLACESEL, TRUE, (LPARAM)u"X");
  EXPECT_EQ(qxvui::TextOf(e), u"sXr");
  EXPECT_TRUE(SendMessageW(e, EM_CANUNDO, 0, 0));
  SendMessageW(e, EM_UNDO, 0, 0);
  EXPECT_EQ(qxvui::TextOf(e), u"secr");

  SendMessageW(e, EM_SETREADONLY, TRUE, 0);
  qxvui::Type(e, u"zz");
  EXPECT_EQ(qxvui::TextOf(e), u"secr");

  HWND m = Make(u"Edit", ES_MULTILINE | ES_WANTRETURN, 1102);
  SetWindowTextW(m, u"one\r\ntwo\r\nthree");
  EXPECT_EQ(SendMessageW(m, EM_GETLINECOUNT, 0, 0), 3);
  // Line breaks count as two characters: "one" and "two" with theirs take 5 each, so the third
  // line starts at 10.
  EXPECT_EQ(SendMessageW(m, EM_LINEINDEX, 2, 0), 10);
  // Takes a character index, not a line number: position 10 lies in "three", whose length is 5.
  EXPECT_EQ(SendMessageW(m, EM_LINELENGTH, 10, 0), 5);
  WCHAR line[8];
  // EM_GETLINE reads the buffer's capacity from its first element. It adds no terminator, so the
  // string below is built from the returned length.
  line[0] = 8;
  EXPECT_EQ(SendMessageW(m, EM_GETLINE, 1, (LPARAM)line), 3);
  EXPECT_EQ(std::u16string(line, 3), u"two");
}

TEST_F(Controls, TabChoiceCanBeRefusedWhileLeaving) {
  HWND tab = Make(WC_TABCONTROLW, 0, 3020, 300, 100);
  for (const char16_t* t : {u"Basic", u"Layout", u"Finishing"}) {
    TCITEMW it{TCIF_TEXT | TCIF_PARAM};
    it.pszText = const_cast<LPWSTR>(t);
    it.lParam = 7;
    // An index past the end appends, so 99 keeps the tabs in the order of the list.
    SendMessageW(tab, TCM_INSERTITEMW, 99, (LPARAM)&it);
  }
  EXPECT_EQ(TabCtrl_GetItemCount(tab), 3);
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 0);
  g_vetoCode = TCN_SELCHANGING;
  qxvui::SelectTab(tab, 2);
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 0);
  g_vetoCode = 0;
  g_notes.clear();
  qxvui::SelectTab(tab, 2);
  EXPECT_EQ(TabCtrl_GetCurSel(tab), 2);
  EXPECT_EQ(Codes(WM_NOTIFY, 3020), (std::vector<int>{(int)TCN_SELCHANGING, (int)TCN_SELCHANGE}));
  WCHAR text[16];
  TCITEMW get{TCIF_TEXT | TCIF_PARAM};
  get.pszText = text;
  get.cchTextMax = 16;
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMW, 1, (LPARAM)&get));
  EXPECT_EQ(std::u16string(text), u"Layout");
  EXPECT_EQ(get.lParam, 7);
}

TEST_F(Controls, TrackingToolTipShowsItsTextAtThePosition) {
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, host,
                             nullptr, nullptr, nullptr);
  // TTF_TRACK leaves showing and hiding to the program, and TTF_ABSOLUTE puts the tip exactly at
  // the tracked point. The window and the id 1 identify the tool in the later messages, so the
  // same structure is reused.
  TOOLINFOW ti{sizeof ti, TTF_TRACK | TTF_ABSOLUTE, host, 1};
  ti.lpszText = const_cast<LPWSTR>(u"Plain paper");
  EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, (LPARAM)&ti));
  // Returns the previous width; -1 means none had been set.
  EXPECT_EQ(SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 1024), -1);
  EXPECT_EQ(qxvui::ShownTip(tip), u"");
  SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(120, 80));
  SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, (LPARAM)&ti);
  EXPECT_EQ(qxvui::ShownTip(tip), u"Plain paper");
  RECT r;
  GetWindowRect(tip, &r);
  EXPECT_EQ(r.left, 120);
  EXPECT_EQ(r.top, 80);
  ti.lpszText = const_cast<LPWSTR>(u"Thick paper");
  SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, (LPARAM)&ti);
  EXPECT_EQ(qxvui::ShownTip(tip), u"Thick paper");
  SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, (LPARAM)&ti);
  EXPECT_EQ(qxvui::ShownTip(tip), u"");
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
  EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 30000);
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  SendMessageW(tip, TTM_DELTOOLW, 0, (LPARAM)&ti);
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
}

// A tab control lets the pointer through to what lies over its display area (the pages of a
// sheet, made after it): a tool of a notifying icon there shows on hover.
TEST_F(Controls, PointerPassesATabControlAwayFromItsTabs) {
  HWND tab = Make(WC_TABCONTROLW, 0, 12320, 200, 150);
  TCITEMW item{TCIF_TEXT};
  item.pszText = const_cast<LPWSTR>(u"Basic");
  SendMessageW(tab, TCM_INSERTITEMW, 0, (LPARAM)&item);
  item.pszText = const_cast<LPWSTR>(u"Other");
  SendMessageW(tab, TCM_INSERTITEMW, 1, (LPARAM)&item);
  // The icon lies within the tab control's rectangle, 80 pixels below its top edge. SS_NOTIFY is
  // needed as well, since a static control without it lets the pointer through itself.
  HWND icon = CreateWindowExW(0, u"Static", nullptr, WS_CHILD | WS_VISIBLE | SS_OWNERDRAW | SS_NOTIFY, 60, 90, 16, 16,
                              host, (HMENU)(UINT_PTR)2264, nullptr, nullptr);
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, icon, nullptr,
                             nullptr, nullptr);
  // With TTF_SUBCLASS the tip watches the icon's mouse messages on its own. The rectangle is in
  // the icon's client coordinates and covers its 16 by 16 pixels.
  TOOLINFOW ti{sizeof ti, TTF_SUBCLASS, icon, 0, {0, 0, 16, 16}};
  ti.lpszText = const_cast<LPWSTR>(u"Spreadsheet job control");
  ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, (LPARAM)&ti));
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
  HWND shown = qxvui::Hover(icon);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(qxvui::ShownTip(shown), u"Spreadsheet job control");
  DestroyWindow(tip);
}

TEST_F(Controls, ListBoxSelectionSortingAndTabStops) {
  HWND lb = Make(u"ListBox", LBS_NOTIFY | LBS_SORT | LBS_USETABSTOPS, 2297, 120, 160);
  for (const char16_t* s : {u"pear", u"Apple", u"fig"}) SendMessageW(lb, LB_ADDSTRING, 0, (LPARAM)s);
  WCHAR buf[16];
  SendMessageW(lb, LB_GETTEXT, 0, (LPARAM)buf);
  EXPECT_EQ(std::u16string(buf), u"Apple");
  int stops[] = {40, 80};
  EXPECT_TRUE(SendMessageW(lb, LB_SETTABSTOPS, 2, (LPARAM)stops));
  qxvui::SelectListItem(lb, 2);
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Codes(WM_COMMAND, 2297), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE}));
  EXPECT_EQ(SendMessageW(lb, LB_SETCURSEL, 9, 0), LB_ERR);
  // Returns the number of items left, 3 - 1 = 2. No selection remains once the last item is gone.
  EXPECT_EQ(SendMessageW(lb, LB_DELETESTRING, 2, 0), 2);
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(Controls, ProgressTrackBarAndAnimation) {
  HWND p = Make(PROGRESS_CLASSW, 0, 1);
  SendMessageW(p, PBM_SETRANGE32, 0, 30);
  SendMessageW(p, PBM_SETSTEP, 10, 0);
  // The four steps give 10, 20, 30 and then 10 again: the bar wraps around instead of stopping at
  // its upper limit.
  for (int i = 0; i < 4; ++i) SendMessageW(p, PBM_STEPIT, 0, 0);
  EXPECT_EQ(SendMessageW(p, PBM_GETPOS, 0, 0), 10);  // 30 then past the end starts over

  HWND tb = Make(TRACKBAR_CLASSW, 0, 2, 220, 30);
  // The two words are read as signed 16-bit values, which is what makes a lower limit of -50
  // possible.
  SendMessageW(tb, TBM_SETRANGE, TRUE, MAKELPARAM(-50, 50));
  qxvui::SetTrackBar(tb, 20);
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 20);
  RECT thumb;
  SendMessageW(tb, TBM_GETTHUMBRECT, 0, (LPARAM)&thumb);
  SendMessageW(tb, TBM_SETPOS, TRUE, 0);
  RECT centred;
  SendMessageW(tb, TBM_GETTHUMBRECT, 0, (LPARAM)&centred);
  EXPECT_GT(thumb.left, centred.left);

  // The test program has no animation: opening one fails and nothing plays (the resource
  // library's animation is played by its own tests).
  HWND an = Make(ANIMATE_CLASSW, ACS_CENTER, 11141);
  g_notes.clear();
  EXPECT_FALSE(Animate_OpenEx(an, nullptr, MAKEINTRESOURCEW(11141)));
  EXPECT_FALSE(Animate_Play(an, 0, -1, -1));
  EXPECT_FALSE(Animate_IsPlaying(an));
  EXPECT_TRUE(Codes(WM_COMMAND, 11141).empty());
}

// A tab with an image is wide enough for the image and then its whole text; the tabs after it
// move along.
TEST_F(Controls, ATabsImageWidensItBeforeItsText) {
  HWND tab = Make(WC_TABCONTROLW, 0, 3021, 300, 100);
  for (const char16_t* t : {u"My Tab", u"Basic"}) {
    TCITEMW it{TCIF_TEXT};
    it.pszText = const_cast<LPWSTR>(t);
    SendMessageW(tab, TCM_INSERTITEMW, 99, (LPARAM)&it);
  }
  RECT plain{}, plainNext{};
  SendMessageW(tab, TCM_GETITEMRECT, 0, (LPARAM)&plain);
  SendMessageW(tab, TCM_GETITEMRECT, 1, (LPARAM)&plainNext);
  HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
  ImageList_AddIcon(il, LoadIconW(nullptr, IDI_WARNING));
  SendMessageW(tab, TCM_SETIMAGELIST, 0, (LPARAM)il);
  TCITEMW image{TCIF_IMAGE};
  image.iImage = 0;
  // The mask holds only TCIF_IMAGE, so the tab keeps its text and the width grows by the image
  // alone: 16 pixels plus a gap of 4.
  SendMessageW(tab, TCM_SETITEMW, 0, (LPARAM)&image);
  RECT withImage{}, next{};
  SendMessageW(tab, TCM_GETITEMRECT, 0, (LPARAM)&withImage);
  SendMessageW(tab, TCM_GETITEMRECT, 1, (LPARAM)&next);
  EXPECT_EQ(withImage.right - withImage.left, plain.right - plain.left + 16 + 4);
  EXPECT_EQ(next.left, withImage.right);
  EXPECT_EQ(next.right - next.left, plainNext.right - plainNext.left);
  // The tab control does not own the image list. It is detached first so that the control is not
  // left with a destroyed handle.
  SendMessageW(tab, TCM_SETIMAGELIST, 0, 0);
  ImageList_Destroy(il);
}

TEST(ImageLists, CountsAndSizes) {
  HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 4);
  ASSERT_NE(il, nullptr);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(il, &cx, &cy);
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(ImageList_GetImageCount(il), 0);
  EXPECT_EQ(ImageList_AddIcon(il, LoadIconW(nullptr, IDI_WARNING)), 0);
  // Setting the count can grow the list: one icon was added, and two more entries bring it to 3.
  EXPECT_TRUE(ImageList_SetImageCount(il, 3));
  EXPECT_EQ(ImageList_GetImageCount(il), 3);
  EXPECT_TRUE(ImageList_Remove(il, 1));
  EXPECT_EQ(ImageList_GetImageCount(il), 2);
  EXPECT_FALSE(ImageList_Remove(il, 5));
  EXPECT_TRUE(ImageList_Destroy(il));
  // A handle that was already destroyed must be reported as a failure.
  EXPECT_FALSE(ImageList_Destroy(il));
}

}  // namespace
