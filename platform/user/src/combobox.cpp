// Combo box control: simple, drop-down and drop-down list combos over a list box of class
// "ComboLBox", with owner-drawn fixed or variable items, item data, the extended keyboard
// interface, and CBN_* notifications in the order Windows sends them.
#include "managerlock.h"
#include "dialog_internal.h"
#include "look.h"

#include <algorithm>

namespace qxvu {

// Runs the combo box over two helper windows: a ComboLBox that holds the items and the selection
// and, except for drop-down lists, an Edit that holds the text. Many CB_ messages are simply
// passed to the list as their LB_ counterparts. A choice made in the list returns as WM_COMMAND,
// is copied into the field by SyncField and is then reported to the parent. Drop and RollUp open
// and close the list and keep the dropped flag in step with it. WM_CREATE has to come first, since
// it makes both windows.
struct ListState;
ListState* ListOf(HWND h);

namespace {

// The ids are only given to the windows at creation; WM_COMMAND tells the two apart by their
// handles.
constexpr int kEditId = 1001;
constexpr int kListId = 1000;

// The edit handle stays null for a drop-down list, and the text messages use that to choose
// between the edit and the selected item.
struct ComboState : ControlState {
  HWND list = nullptr;
  HWND edit = nullptr;
  bool dropped = false;
  bool extendedUI = false;
  bool noRollUp = false;  // the list moves with the keys while dropped; it stays open
  bool focused = false;
  bool syncing = false;  // the combo itself is setting its edit text
  // Height of the selection field without its border. The closed combo adds 3 pixels above and 3
  // below, so 16 makes a window 22 high.
  UINT fieldHeight = 16;
  // Height of the field and the open list together, taken from the height the combo is created
  // with.
  int droppedHeight = 100;
  int droppedWidth = 0;
  LCID locale = 0x0409;
};

// The two lowest style bits hold the kind: 1 simple, 2 drop-down, 3 drop-down list.
DWORD Type(HWND h) { return Find(h)->style & 3; }
bool OwnerDraw(HWND h) { return (Find(h)->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }

void Notify(HWND h, WORD code) { NotifyParentCommand(h, code); }

LRESULT L(ComboState* s, UINT m, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageW(s->list, m, wp, lp); }

std::u16string ItemText(ComboState* s, int i) {
  LRESULT n = L(s, LB_GETTEXTLEN, i);
  if (n < 0) return std::u16string();
  // One character more than the reported length, for the terminator that LB_GETTEXT writes.
  std::u16string t((size_t)n + 1, u'\0');
  L(s, LB_GETTEXT, i, (LPARAM)t.data());
  // Cuts at the first terminator, which also covers a text shorter than the reported length.
  t.resize(wcslen(t.c_str()));
  return t;
}

// The selection field follows the list: the edit of a drop-down shows the selected text.
void SyncField(HWND h, ComboState* s) {
  int cur = (int)L(s, LB_GETCURSEL);
  if (s->edit) {
    std::u16string t = cur >= 0 ? ItemText(s, cur) : std::u16string();
    // While this is set, WM_COMMAND swallows the edit's EN_UPDATE and EN_CHANGE, so the parent
    // does not take a copied selection for typing.
    s->syncing = true;
    SendMessageW(s->edit, WM_SETTEXT, 0, (LPARAM)t.c_str());
    SendMessageW(s->edit, EM_SETSEL, 0, -1);
    s->syncing = false;
  }
  InvalidateRect(h, nullptr, FALSE);
}

RECT DroppedRect(HWND h, ComboState* s) {
  RECT r;
  GetWindowRect(h, &r);
  int width = std::max<int>(s->droppedWidth, WidthOf(r));
  // The stored height includes the field, so that part comes off: 100 with a field of 16 leaves 78
  // for the list. The lower bound, 18 in that case, keeps a small combo's list from vanishing.
  int height = std::max<int>(s->droppedHeight - (int)s->fieldHeight - 6, (int)s->fieldHeight + 2);
  return RECT{r.left, r.bottom, r.left + width, r.bottom + height};
}

void Drop(HWND h, ComboState* s) {
  if (s->dropped || Type(h) == CBS_SIMPLE) return;
  // Sent before the list opens, so the parent can still fill it or set its size; the rectangle is
  // computed only afterwards. The handler may also destroy the combo, hence the check that
  // follows.
  Notify(h, CBN_DROPDOWN);
  if (!Find(h)) return;
  s->dropped = true;
  RECT r = DroppedRect(h, s);
  int cur = (int)L(s, LB_GETCURSEL);
  // The caret starts on the selected item, so arrow keys go on from there.
  if (cur >= 0) L(s, LB_SETCARETINDEX, cur);
  // SWP_NOACTIVATE keeps the popup from taking the activation away from the window the combo
  // belongs to.
  SetWindowPos(s->list, HWND_TOPMOST, r.left, r.top, WidthOf(r), HeightOf(r), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // The keyboard belongs to the edit or the combo, never to the list, because the keys of an open
  // list are handled in ComboBoxProc.
  if (GetFocus() != h && GetFocus() != s->edit) SetFocus(s->edit ? s->edit : h);
  InvalidateRect(h, nullptr, FALSE);
}

// Tells the parent first whether the choice was accepted, even when no list is open. Only an open
// list is then hidden and followed by CBN_CLOSEUP, so the parent sees the verdict before the
// closing.
void RollUp(HWND h, ComboState* s, bool ok) {
  Notify(h, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if (!Find(h) || Type(h) == CBS_SIMPLE) return;
  if (s->dropped) {
    // Cleared before the window is hidden, so code that runs during the hiding already finds the
    // list closed.
    s->dropped = false;
    ShowWindow(s->list, SW_HIDE);
    InvalidateRect(h, nullptr, FALSE);
    Notify(h, CBN_CLOSEUP);
  }
}

// The closed field: a sunken frame, the drop button at the right, and for a drop-down list
// the current entry (drawn by the owner for owner-draw lists, with ODS_COMBOBOXEDIT).
void Paint(HWND h, ComboState* s, HDC dc) {
  Wnd* w = Find(h);
  bool disabled = (w->style & WS_DISABLED) != 0;
  bool list = Type(h) == CBS_DROPDOWNLIST;
  HBRUSH back = look::AskColours(h, ParentOf(h), list && !disabled ? WM_CTLCOLORLISTBOX : WM_CTLCOLOREDIT, dc,
                                 disabled ? COLOR_BTNFACE : COLOR_WINDOW, COLOR_WINDOWTEXT);
  // The colour question goes to the parent, whose handler may have destroyed the combo.
  if (!Find(h)) return;
  RECT all{0, 0, WidthOf(w->rc), (int)s->fieldHeight + 6};
  // The 20 pixels kept free at the right are the 16 of the button, 2 for the edge and a gap of 2.
  RECT field{3, 3, all.right - 20, 3 + (int)s->fieldHeight};
  if (dc && Type(h) != CBS_SIMPLE) {
    look::Fill(dc, all, back);
    RECT e = all;
    DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    RECT button{all.right - 2 - 16, 2, all.right - 2, all.bottom - 2};
    DrawFrameControl(dc, &button, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | (s->dropped ? DFCS_PUSHED : 0) | (disabled ? DFCS_INACTIVE : 0));
  }
  // The other kinds show their text in the edit window, which paints itself.
  if (!list) return;
  int cur = (int)L(s, LB_GETCURSEL);
  // While the list is open the highlight belongs to the list, so the field is drawn plain.
  bool highlighted = s->focused && !s->dropped;
  if (OwnerDraw(h)) {
    UINT state = ODS_COMBOBOXEDIT | (highlighted ? (ODS_SELECTED | ODS_FOCUS) : 0) | (disabled ? ODS_DISABLED : 0);
    // Without a selection the owner is asked to draw item (UINT)-1 with item data 0.
    SendDrawItem(ParentOf(h), h, ODT_COMBOBOX, (UINT)cur, ODA_DRAWENTIRE, state, field,
                 cur >= 0 ? (ULONG_PTR)L(s, LB_GETITEMDATA, cur) : 0, dc);
    return;
  }
  if (!dc) return;
  if (highlighted) {
    look::FillSys(dc, field, COLOR_HIGHLIGHT);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  RECT t = field;
  t.left += 2;
  // DT_NOPREFIX shows an ampersand in an item as it is instead of underlining the next letter.
  if (cur >= 0) look::Text(dc, h, t, ItemText(s, cur), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, disabled);
  if (highlighted) look::FocusFrame(dc, field);
}

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  ComboState* s = EnsureState<ComboState>(h);
  if (!s) return 0;
  switch (m) {
    case WM_CREATE: {
      Wnd* w = Find(h);
      DWORD st = w->style;
      // The list style is built from the combo's style bit by bit. LBS_NOTIFY is needed because
      // the selection handling in WM_COMMAND depends on the list's notifications.
      DWORD ls = LBS_NOTIFY | LBS_COMBOBOX | WS_BORDER;
      if (st & CBS_OWNERDRAWFIXED) ls |= LBS_OWNERDRAWFIXED;
      if (st & CBS_OWNERDRAWVARIABLE) ls |= LBS_OWNERDRAWVARIABLE;
      if (st & CBS_SORT) ls |= LBS_SORT;
      if (st & CBS_HASSTRINGS) ls |= LBS_HASSTRINGS;
      if (st & CBS_DISABLENOSCROLL) ls |= LBS_DISABLENOSCROLL;
      if (st & CBS_NOINTEGRALHEIGHT) ls |= LBS_NOINTEGRALHEIGHT;
      int height = HeightOf(w->rc);
      // Kept before the closed combo is shrunk to its field further down, after which the original
      // height would be lost.
      s->droppedHeight = height;
      if (OwnerDraw(h)) {
        // The selection field is measured as item -1, the list items as item 0 (fixed) or one by
        // one (variable).
        MEASUREITEMSTRUCT mi{ODT_COMBOBOX, (UINT)w->id, (UINT)-1, (UINT)WidthOf(w->rc), 16, 0};
        if (HWND p = ParentOf(h)) SendMessageW(p, WM_MEASUREITEM, w->id, (LPARAM)&mi);
        // The 16 set beforehand stands when the parent does not answer; an answer of 0 also falls
        // back to 16.
        s->fieldHeight = mi.itemHeight ? mi.itemHeight : 16;
      }
      if (Type(h) == CBS_SIMPLE) {
        // A simple combo's list is a visible child below the field. With a height of 100 and a
        // field of 16 it starts at 22 and is 78 high.
        s->list = CreateWindowExW(0, u"ComboLBox", nullptr, (ls & ~WS_BORDER) | WS_CHILD | WS_VISIBLE, 0,
                                  (int)s->fieldHeight + 6, WidthOf(w->rc), std::max(0, height - (int)s->fieldHeight - 6),
                                  h, (HMENU)(UINT_PTR)kListId, w->inst, h);
      } else {
        // A popup is not clipped to the combo's parent. It is created hidden with a provisional
        // place and size, which Drop replaces each time it opens.
        s->list = CreateWindowExW(WS_EX_TOOLWINDOW, u"ComboLBox", nullptr, ls | WS_POPUP, 0, 0, WidthOf(w->rc),
                                  height, h, (HMENU)(UINT_PTR)kListId, w->inst, h);
        // The closed combo is as tall as its selection field.
        if ((w = Find(h))) w->rc.bottom = w->rc.top + (int)s->fieldHeight + 6;
      }
      // Answering WM_CREATE with -1 makes the creation of the combo itself fail.
      if (!s->list) return -1;
      if (Type(h) != CBS_DROPDOWNLIST) {
        DWORD es = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_NOHIDESEL;
        if (Find(h)->style & CBS_UPPERCASE) es |= ES_UPPERCASE;
        if (Find(h)->style & CBS_LOWERCASE) es |= ES_LOWERCASE;
        s->edit = CreateWindowExW(0, u"Edit", nullptr, es, 0, 0, WidthOf(Find(h)->rc) - 18, (int)s->fieldHeight + 6, h,
                                  (HMENU)(UINT_PTR)kEditId, Find(h)->inst, nullptr);
      }
      return 0;
    }
    case WM_DESTROY:
      // Find guards against a list that is already gone, and clearing the handle afterwards keeps
      // it from being destroyed twice.
      if (s->list && Find(s->list)) DestroyWindow(s->list);
      s->list = nullptr;
      return 0;
    case CB_ADDSTRING: {
      LRESULT r = L(s, LB_ADDSTRING, 0, lp);
      return r;
    }
    case CB_INSERTSTRING:
      return L(s, LB_INSERTSTRING, wp, lp);
    case CB_DELETESTRING:
      return L(s, LB_DELETESTRING, wp);
    case CB_RESETCONTENT:
      L(s, LB_RESETCONTENT);
      if (s->edit) {
        // The edit is emptied under the same flag as in SyncField, so clearing the list is not
        // reported as an edit by the user.
        s->syncing = true;
        SendMessageW(s->edit, WM_SETTEXT, 0, (LPARAM)u"");
        s->syncing = false;
      }
      InvalidateRect(h, nullptr, FALSE);
      return CB_OKAY;
    case CB_GETCOUNT:
      return L(s, LB_GETCOUNT);
    case CB_GETCURSEL:
      return L(s, LB_GETCURSEL);
    case CB_SETCURSEL: {
      LRESULT r = L(s, LB_SETCURSEL, wp);
      // An index of -1 clears the selection and has no item to scroll to. SyncField still runs,
      // and then empties the field.
      if ((INT)wp >= 0 && r >= 0) L(s, LB_SETTOPINDEX, wp);
      SyncField(h, s);
      return r;
    }
    case CB_GETLBTEXT:
      return L(s, LB_GETTEXT, wp, lp);
    case CB_GETLBTEXTLEN:
      return L(s, LB_GETTEXTLEN, wp);
    case CB_GETITEMDATA:
      return L(s, LB_GETITEMDATA, wp);
    case CB_SETITEMDATA:
      return L(s, LB_SETITEMDATA, wp, lp);
    case CB_FINDSTRING:
      return L(s, LB_FINDSTRING, wp, lp);
    case CB_FINDSTRINGEXACT:
      return L(s, LB_FINDSTRINGEXACT, wp, lp);
    case CB_SELECTSTRING: {
      LRESULT i = L(s, LB_FINDSTRING, wp, lp);
      // When nothing matches, the selection and the field stay as they were.
      if (i != LB_ERR) {
        L(s, LB_SETCURSEL, i);
        SyncField(h, s);
      }
      return i;
    }
    case CB_SETITEMHEIGHT:
      // Index -1 means the selection field, not a list item. A height from 1 to 255 is accepted,
      // and the closed window follows it: 20 makes it 26 high.
      if ((INT)wp == -1) {
        if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return CB_ERR;
        s->fieldHeight = LOWORD(lp);
        if (Type(h) != CBS_SIMPLE) Find(h)->rc.bottom = Find(h)->rc.top + (int)s->fieldHeight + 6;
        return 0;
      }
      return L(s, LB_SETITEMHEIGHT, wp, lp);
    case CB_GETITEMHEIGHT:
      if ((INT)wp == -1) return s->fieldHeight;
      // A negative index other than -1 is answered with the height of item 0.
      return L(s, LB_GETITEMHEIGHT, wp < 0x80000000u ? wp : 0);
    case CB_SETEXTENDEDUI:
      s->extendedUI = wp != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI:
      return s->extendedUI;
    case CB_SHOWDROPDOWN:
      // Closing by message counts as a cancel, and a list that is already closed sends no
      // notifications.
      if (wp) Drop(h, s);
      else if (s->dropped) RollUp(h, s, false);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return s->dropped;
    case CB_GETDROPPEDCONTROLRECT:
      if (lp) *reinterpret_cast<RECT*>(lp) = [&] {
        RECT r;
        GetWindowRect(h, &r);
        // The rectangle starts at the top of the combo and not at the list, as droppedHeight
        // covers both.
        r.bottom = r.top + s->droppedHeight;
        return r;
      }();
      return CB_OKAY;
    case CB_SETDROPPEDWIDTH:
      // This is only a wish: the list is never narrower than the combo, and an open list keeps its
      // width until it is dropped again.
      s->droppedWidth = (int)wp;
      return std::max<LRESULT>((LRESULT)wp, WidthOf(Find(h)->rc));
    case CB_GETDROPPEDWIDTH:
      return std::max(s->droppedWidth, WidthOf(Find(h)->rc));
    case CB_GETTOPINDEX:
      return L(s, LB_GETTOPINDEX);
    case CB_SETTOPINDEX:
      return L(s, LB_SETTOPINDEX, wp);
    case CB_LIMITTEXT:
      if (!s->edit) return FALSE;
      SendMessageW(s->edit, EM_LIMITTEXT, wp, 0);
      return TRUE;
    case CB_GETEDITSEL:
      if (!s->edit) return CB_ERR;
      return SendMessageW(s->edit, EM_GETSEL, wp, lp);
    case CB_SETEDITSEL:
      if (!s->edit) return CB_ERR;
      // Both ends are signed 16-bit values. The casts extend the sign, so 0xFFFF arrives as -1 and
      // keeps its special meaning for EM_SETSEL.
      SendMessageW(s->edit, EM_SETSEL, (WPARAM)(INT)(SHORT)LOWORD(lp), (LPARAM)(INT)(SHORT)HIWORD(lp));
      return TRUE;
    case CB_INITSTORAGE:
      return L(s, LB_INITSTORAGE, wp, lp);
    case CB_SETLOCALE: {
      LCID old = s->locale;
      s->locale = (LCID)wp;
      L(s, LB_SETLOCALE, wp);
      return old;
    }
    case CB_GETLOCALE:
      return s->locale;
    case CB_GETCOMBOBOXINFO: {
      auto* ci = reinterpret_cast<COMBOBOXINFO*>(lp);
      if (!ci) return FALSE;
      Wnd* w = Find(h);
      // Both rectangles are relative to the combo. With a width of 100 the item spans 3 to 80 and
      // the button 80 to 97.
      ci->rcItem = {3, 3, WidthOf(w->rc) - 20, HeightOf(w->rc) - 3};
      ci->rcButton = {WidthOf(w->rc) - 20, 3, WidthOf(w->rc) - 3, HeightOf(w->rc) - 3};
      ci->stateButton = s->dropped ? 0x8 /*STATE_SYSTEM_PRESSED*/ : 0;
      ci->hwndCombo = h;
      ci->hwndItem = s->edit ? s->edit : h;
      ci->hwndList = s->list;
      return TRUE;
    }
    case WM_SETTEXT:
      if (s->edit) return SendMessageW(s->edit, WM_SETTEXT, wp, lp);
      {
        // Without an edit, setting the text means selecting the item with that text; starting at
        // -1 searches the whole list. An unknown text gives CB_ERR and changes nothing.
        LRESULT i = L(s, LB_FINDSTRINGEXACT, (WPARAM)-1, lp);
        if (i == LB_ERR) return CB_ERR;
        L(s, LB_SETCURSEL, i);
        SyncField(h, s);
        return TRUE;
      }
    case WM_GETTEXT:
      if (s->edit) return SendMessageW(s->edit, WM_GETTEXT, wp, lp);
      {
        // A drop-down list stores no text of its own, so the selected item's text is returned, or
        // an empty one without a selection.
        int cur = (int)L(s, LB_GETCURSEL);
        return CopyTextOut(cur >= 0 ? ItemText(s, cur) : std::u16string(), wp, lp);
      }
    case WM_GETTEXTLENGTH:
      if (s->edit) return SendMessageW(s->edit, WM_GETTEXTLENGTH, 0, 0);
      {
        int cur = (int)L(s, LB_GETCURSEL);
        return cur >= 0 ? L(s, LB_GETTEXTLEN, cur) : 0;
      }
    case WM_COMMAND: {
      HWND from = (HWND)lp;
      if (from == s->edit) {
        if (s->syncing && (HIWORD(wp) == EN_UPDATE || HIWORD(wp) == EN_CHANGE)) return 0;
        if (HIWORD(wp) == EN_UPDATE) Notify(h, CBN_EDITUPDATE);
        else if (HIWORD(wp) == EN_CHANGE) Notify(h, CBN_EDITCHANGE);
        else if (HIWORD(wp) == EN_SETFOCUS && !s->focused) {
          // The flag treats the combo and its edit as one control, so the parent gets one
          // CBN_SETFOCUS however the focus came in.
          s->focused = true;
          Notify(h, CBN_SETFOCUS);
        } else if (HIWORD(wp) == EN_KILLFOCUS && s->focused && GetFocus() != h) {
          s->focused = false;
          if (s->dropped) RollUp(h, s, false);
          // RollUp notifies the parent, which may have destroyed the combo.
          if (Find(h)) Notify(h, CBN_KILLFOCUS);
        }
        return 0;
      }
      if (from == s->list) {
        if (HIWORD(wp) == LBN_SELCHANGE) {
          // The field is updated first, so the parent already finds the new text. A mouse choice
          // then sends CBN_SELENDOK, CBN_CLOSEUP and CBN_SELCHANGE, in that order.
          SyncField(h, s);
          if (s->dropped && !s->noRollUp) RollUp(h, s, true);
          if (Find(h)) Notify(h, CBN_SELCHANGE);
        } else if (HIWORD(wp) == LBN_DBLCLK) {
          Notify(h, CBN_DBLCLK);
        }
      }
      return 0;
    }
    case WM_CTLCOLORLISTBOX:
      // The dropped list asks its combo box, which asks the combo's own parent.
      if (HWND p = ParentOf(h)) return SendMessageW(p, WM_CTLCOLORLISTBOX, wp, lp);
      return 0;
    case WM_KEYDOWN: {
      bool alt = GetKeyState(VK_MENU) < 0;
      // F4 and Alt with an arrow key open or close the list. Down alone opens it only with the
      // extended interface and only while it is closed; otherwise it moves the selection below.
      if (wp == VK_F4 || ((wp == VK_DOWN || wp == VK_UP) && alt) || (wp == VK_DOWN && s->extendedUI && !s->dropped)) {
        if (s->dropped) RollUp(h, s, true);
        else Drop(h, s);
        return 0;
      }
      // Only an open list uses these keys: Enter accepts and Escape cancels.
      if (s->dropped && (wp == VK_RETURN || wp == VK_ESCAPE)) {
        RollUp(h, s, wp == VK_RETURN);
        return 0;
      }
      if (wp == VK_UP || wp == VK_DOWN || wp == VK_HOME || wp == VK_END || wp == VK_PRIOR || wp == VK_NEXT) {
        // Keys move the list's selection; an open list stays open, a closed one takes the
        // choice at once.
        int before = (int)L(s, LB_GETCURSEL);
        // The list reports a selection change while it handles the key, and the flag keeps that
        // handler from closing it.
        s->noRollUp = true;
        SendMessageW(s->list, WM_KEYDOWN, wp, lp);
        s->noRollUp = false;
        // Only a real change in a closed combo is confirmed: Up on the first item leaves the
        // selection alone and sends nothing.
        if (Find(h) && !s->dropped && (int)L(s, LB_GETCURSEL) != before) Notify(h, CBN_SELENDOK);
        return 0;
      }
      return 0;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      // In a dialog, Enter and Escape would otherwise go to the default and cancel buttons instead
      // of closing the open list.
      if (s->dropped) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFOCUS:
      if (s->edit) {
        // The edit's own EN_SETFOCUS then sets the flag and notifies the parent, so neither is
        // done here.
        SetFocus(s->edit);
        return 0;
      }
      if (!s->focused) {
        s->focused = true;
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, CBN_SETFOCUS);
      }
      return 0;
    case WM_KILLFOCUS:
      // wp is the window that gains the focus; moving to the combo's own edit or list does not
      // count as leaving it.
      if ((HWND)wp == s->edit || (HWND)wp == s->list) return 0;
      if (s->focused) {
        s->focused = false;
        if (s->dropped) RollUp(h, s, false);
        InvalidateRect(h, nullptr, FALSE);
        if (Find(h)) Notify(h, CBN_KILLFOCUS);
      }
      return 0;
    case WM_LBUTTONDOWN:
      // With an edit present, the WM_SETFOCUS handler passes the focus on to it.
      if (GetFocus() != h && GetFocus() != s->edit) SetFocus(h);
      // A second click on the field closes the list and counts as accepting the current selection.
      if (s->dropped) RollUp(h, s, true);
      else Drop(h, s);
      return 0;
    case WM_ENABLE:
      if (s->edit) EnableWindow(s->edit, (BOOL)wp);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_SETFONT:
      if (s->edit) SendMessageW(s->edit, WM_SETFONT, wp, lp);
      if (s->list) SendMessageW(s->list, WM_SETFONT, wp, lp);
      return DefWindowProcW(h, m, wp, lp);
    case WM_PAINT:
      look::Painted(h, [&](HDC dc) { Paint(h, s, dc); });
      return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

}  // namespace qxvu

BOOL GetComboBoxInfo(HWND h, PCOMBOBOXINFO ci) { QXVU_LOCKED;
  // Checked before sending, because another window class could give this message number a
  // different meaning.
  if (!qxvu::ClassIs(h, u"ComboBox")) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return (BOOL)SendMessageW(h, CB_GETCOMBOBOXINFO, 0, (LPARAM)ci);
}
