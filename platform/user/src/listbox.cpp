// List box control (and the dropped list of a combo box): items with text and data, single
// and multiple selection, sorting, tab stops, owner-drawn items and LBN_* notifications.
#include "dialog_internal.h"
#include "look.h"

#include <algorithm>

namespace qxvu {

// Runs the list box window. ListBoxProc fetches the window's ListState and reads or changes its
// items, selection, caret and top row, mostly leaving the drawing to a later Paint. New items go
// through Insert, and removed ones are reported by SendDelete while they are still in the list.
// Clicks and keys reach UserSelect, which sends LBN_SELCHANGE; a selection made by message sends
// none. With combo set, notifications go to the combo box and owner messages to its parent. Sent
// messages can run code that destroys the window, so the drawing code looks it up again before
// going on.
struct ListItem {
  std::u16string text;
  // In a list without strings this value is the item itself, and searches compare it directly.
  ULONG_PTR data = 0;
  // Used by multiple-selection lists; a single-selection list goes by ListState::cur.
  bool selected = false;
  // Filled in by Insert for LBS_OWNERDRAWVARIABLE; other lists use the common itemHeight.
  UINT height = 0;
};

struct ListState : ControlState {
  std::vector<ListItem> items;
  int cur = -1;  // selection of a single-selection list
  // The item with the focus frame. It moves apart from the selection in a multiple-selection list.
  int caret = 0;
  int anchor = -1;
  // The first item shown, from which ItemRect and ItemAt count their rows.
  int top = 0;
  UINT itemHeight = 16;
  std::vector<int> tabStops;
  int hextent = 0;
  int columnWidth = 0;
  LCID locale = 0x0409;
  HWND combo = nullptr;  // the combo box whose dropped list this is
  bool focused = false;
};

ListState* ListOf(HWND h) { return StateOf<ListState>(h); }

namespace {

// Needs a live window, since the result of Find is dereferenced at once.
DWORD StyleOf(HWND h) { return Find(h)->style; }
bool OwnerDraw(HWND h) { return (StyleOf(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// Owner-drawn lists keep text only with LBS_HASSTRINGS; the others always do.
bool HasStrings(HWND h) { return !OwnerDraw(h) || (StyleOf(h) & LBS_HASSTRINGS); }
bool MultiSel(HWND h) { return (StyleOf(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// Owner-draw messages go to the combo box of a dropped list, else to the parent.
UINT OwnerType(ListState* s) { return s->combo ? ODT_COMBOBOX : ODT_LISTBOX; }
UINT OwnerId(HWND h, ListState* s) { return s->combo ? (UINT)GetDlgCtrlID(s->combo) : (UINT)GetDlgCtrlID(h); }

// A dropped list always reports to its combo box; a list of its own reports to the parent only
// with LBS_NOTIFY.
void Notify(HWND h, ListState* s, WORD code) {
  if (s->combo) {
    SendMessageW(s->combo, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), (LPARAM)h);
  } else if (StyleOf(h) & LBS_NOTIFY) {
    NotifyParentCommand(h, code);
  }
}

UINT Measure(HWND h, ListState* s, UINT index, ULONG_PTR data) {
  // The current height is filled in beforehand, so an owner that does not answer leaves it as it
  // is.
  MEASUREITEMSTRUCT mi{OwnerType(s), OwnerId(h, s), index, (UINT)WidthOf(Find(h)->rc), s->itemHeight, data};
  if (HWND o = s->combo ? ParentOf(s->combo) : ParentOf(h)) SendMessageW(o, WM_MEASUREITEM, mi.CtlID, (LPARAM)&mi);
  // A height of 0 becomes 1, so that each measured row takes up space.
  return mi.itemHeight ? mi.itemHeight : 1;
}

int Compare(HWND h, ListState* s, const ListItem& a, const ListItem& b, int ia, int ib) {
  if (HasStrings(h)) return _wcsicmp(a.text.c_str(), b.text.c_str());
  // The new item has no index yet and is passed as -1. With no owner to ask, the items count as
  // equal.
  COMPAREITEMSTRUCT ci{OwnerType(s), OwnerId(h, s), h, (UINT)ia, a.data, (UINT)ib, b.data, s->locale};
  HWND o = s->combo ? ParentOf(s->combo) : ParentOf(h);
  return o ? (int)SendMessageW(o, WM_COMPAREITEM, ci.CtlID, (LPARAM)&ci) : 0;
}

int Insert(HWND h, ListState* s, int index, LPARAM lp, bool sorted) {
  ListItem it;
  if (HasStrings(h)) it.text = TextArg(lp);
  else it.data = (ULONG_PTR)lp;
  // An index of -1 or one past the end appends.
  if (index < 0 || index > (int)s->items.size()) index = (int)s->items.size();
  if (sorted) {
    // The scan passes items that compare equal, so a new "b" put into a, b, b, c lands at index 3,
    // after its equals.
    index = 0;
    while (index < (int)s->items.size() && Compare(h, s, s->items[index], it, index, -1) <= 0) ++index;
  }
  if (StyleOf(h) & LBS_OWNERDRAWVARIABLE) it.height = Measure(h, s, (UINT)index, it.data);
  s->items.insert(s->items.begin() + index, it);
  // The selection stays with its item: cur = 2 becomes 3 after an insertion at 1. With nothing
  // selected, -1 is below every index and stays.
  if (s->cur >= index) ++s->cur;
  // The size is tested after the insertion, so the first item of an empty list leaves the caret at
  // 0.
  if (s->caret >= index && s->items.size() > 1) ++s->caret;
  InvalidateRect(h, nullptr, TRUE);
  return index;
}

void SendDelete(HWND h, ListState* s, int i) {
  // A list that is not owner-drawn reports only items with nonzero data.
  if (!OwnerDraw(h) && !s->items[i].data) return;
  DELETEITEMSTRUCT di{OwnerType(s), OwnerId(h, s), (UINT)i, s->combo ? s->combo : h, s->items[i].data};
  HWND o = s->combo ? ParentOf(s->combo) : ParentOf(h);
  if (o) SendMessageW(o, WM_DELETEITEM, di.CtlID, (LPARAM)&di);
}

// The cast to INT makes a WPARAM of -1 fail as negative instead of passing as a huge index.
bool Valid(ListState* s, WPARAM i) { return (INT)i >= 0 && (size_t)(INT)i < s->items.size(); }

int FindString(HWND h, ListState* s, int start, LPARAM lp, bool exact) {
  int n = (int)s->items.size();
  if (!n) return LB_ERR;
  std::u16string key = HasStrings(h) ? TextArg(lp) : std::u16string();
  if (start < -1 || start >= n) start = -1;
  for (int k = 1; k <= n; ++k) {
    // The search begins after start and wraps around: with 4 items and start = 2 it visits 3, 0,
    // 1, 2. A start of -1 begins at item 0.
    int i = (start + k) % n;
    const ListItem& it = s->items[i];
    if (!HasStrings(h)) {
      if (it.data == (ULONG_PTR)lp) return i;
      continue;
    }
    if (exact ? _wcsicmp(it.text.c_str(), key.c_str()) == 0
              : _wcsnicmp(it.text.c_str(), key.c_str(), key.size()) == 0)
      return i;
  }
  return LB_ERR;
}

int RowHeight(HWND h, ListState* s, int i) {
  return (StyleOf(h) & LBS_OWNERDRAWVARIABLE) ? (int)s->items[i].height : (int)s->itemHeight;
}

RECT ItemRect(HWND h, ListState* s, int i) {
  int y = 0;
  if (i >= s->top) {
    for (int k = s->top; k < i; ++k) y += RowHeight(h, s, k);
  } else {
    // Items above the top row get negative positions: with top = 3 and rows of 16, item 1 starts
    // at -32.
    for (int k = i; k < s->top; ++k) y -= RowHeight(h, s, k);
  }
  return RECT{0, y, WidthOf(Find(h)->rc), y + RowHeight(h, s, i)};
}

int ItemAt(HWND h, ListState* s, int y) {
  int acc = 0;
  for (int i = s->top; i < (int)s->items.size(); ++i) {
    acc += RowHeight(h, s, i);
    // The first row whose bottom lies below y wins, so a negative y gives the top item. Below the
    // last item the result is -1.
    if (y < acc) return i;
  }
  return -1;
}

// Tab stops in pixels: the stops are dialog template units of the owner's dialog; one stop
// repeats, none means every 32 units.
void TabStopsInPixels(HWND h, ListState* s, std::vector<int>* stops, int* step) {
  DialogData* d = DialogOf(s->combo ? ParentOf(s->combo) : ParentOf(h));
  int baseX = d ? d->baseX : LOWORD(GetDialogBaseUnits());
  stops->clear();
  *step = 32 * baseX / 4;
  // A lone stop of 20 with baseX = 8 gives a step of 40 pixels, and the list of stops stays empty.
  if (s->tabStops.size() == 1) *step = s->tabStops[0] * baseX / 4;
  else
    for (int t : s->tabStops) stops->push_back(t * baseX / 4);
}

void Paint(HWND h, ListState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  HWND colourTarget = s->combo ? s->combo : ParentOf(h);
  Wnd* w = Find(h);
  bool disabled = (w->style & WS_DISABLED) != 0;
  HBRUSH back = look::AskColours(h, colourTarget, WM_CTLCOLORLISTBOX, dc, disabled ? COLOR_BTNFACE : COLOR_WINDOW,
                                 COLOR_WINDOWTEXT);
  // Asking for colours sends a message that may have destroyed the window, so it is looked up
  // again before use.
  if (!(w = Find(h))) return;
  RECT client;
  ClientRectOf(w, &client);
  if (dc) look::Fill(dc, client, back);
  int height = HeightOf(w->rc);
  HWND owner = s->combo ? ParentOf(s->combo) : ParentOf(h);
  std::vector<int> stops;
  int step = 0;
  TabStopsInPixels(h, s, &stops, &step);
  for (int i = s->top; i < (int)s->items.size(); ++i) {
    RECT r = ItemRect(h, s, i);
    // Rows that start below the window end the loop; one that is partly visible is still drawn.
    if (r.top >= height) break;
    bool sel = MultiSel(h) ? s->items[i].selected : i == s->cur;
    bool focus = s->focused && i == s->caret;
    if (OwnerDraw(h)) {
      UINT state = (sel ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (disabled ? ODS_DISABLED : 0);
      SendDrawItem(owner, s->combo ? s->combo : h, OwnerType(s), (UINT)i, ODA_DRAWENTIRE, state, r, s->items[i].data,
                   dc);
      // The owner's drawing code may have destroyed the window; s must not be touched after that.
      if (!Find(h)) return;
      continue;
    }
    if (!dc) continue;
    COLORREF oldText = GetTextColor(dc);
    if (sel) {
      look::FillSys(dc, r, COLOR_HIGHLIGHT);
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else if (disabled) {
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    RECT t = r;
    t.left += 2;
    if (StyleOf(h) & LBS_USETABSTOPS) look::TabbedText(dc, h, t, s->items[i].text, stops, step);
    else look::Text(dc, h, t, s->items[i].text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, false);
    SetTextColor(dc, oldText);
    if (focus) look::FocusFrame(dc, r);
  }
  if (dc && (w->style & WS_BORDER) && !s->combo) DrawEdge(dc, &client, EDGE_SUNKEN, BF_RECT);
  else if (dc && s->combo) look::Frame(dc, client, GetSysColor(COLOR_WINDOWFRAME));
  if (Find(h)) EndPaint(h, &ps);
}

// An owner-drawn single-selection list draws the items whose selection changed at once, with
// the selection action: first the item that lost it, then the one that took it.
void DrawSelectionChange(HWND h, ListState* s, int before, int after) {
  if (!OwnerDraw(h) || MultiSel(h) || before == after) return;
  Wnd* w = Find(h);
  if (!w) return;
  const bool disabled = (w->style & WS_DISABLED) != 0;
  HWND owner = s->combo ? ParentOf(s->combo) : ParentOf(h);
  const int height = HeightOf(w->rc);
  HDC dc = GetDC(h);
  // A before of -1, meaning no earlier selection, is below the top row and is skipped.
  for (int i : {before, after}) {
    if (i < s->top || i >= (int)s->items.size()) continue;
    RECT r = ItemRect(h, s, i);
    if (r.top >= height) continue;
    // Compares with s->cur, so the caller must store the new selection first; the item that lost
    // it is then drawn without ODS_SELECTED.
    UINT state = (i == s->cur ? ODS_SELECTED : 0) | (s->focused && i == s->caret ? ODS_FOCUS : 0) |
                 (disabled ? ODS_DISABLED : 0);
    SendDrawItem(owner, s->combo ? s->combo : h, OwnerType(s), (UINT)i, ODA_SELECT, state, r, s->items[i].data, dc);
    if (!Find(h)) return;
  }
  ReleaseDC(h, dc);
}

// A selection made by the user: clicking or moving with the keys.
void UserSelect(HWND h, ListState* s, int i) {
  // A click below the last item arrives here as -1 and changes nothing.
  if (i < 0 || i >= (int)s->items.size()) return;
  if (MultiSel(h)) {
    s->items[i].selected = !s->items[i].selected;
    s->caret = i;
    InvalidateRect(h, nullptr, FALSE);
    Notify(h, s, LBN_SELCHANGE);
    return;
  }
  bool changed = s->cur != i;
  const int before = s->cur;
  // Set before DrawSelectionChange, which reads both fields to work out the item states.
  s->cur = s->caret = i;
  InvalidateRect(h, nullptr, FALSE);
  DrawSelectionChange(h, s, before, i);
  if (!Find(h)) return;
  // A dropped list notifies even when the same item is chosen again, so its combo box still hears
  // of the click.
  if (changed || s->combo) Notify(h, s, LBN_SELCHANGE);
}

}  // namespace

LRESULT CALLBACK ListBoxProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  ListState* s = EnsureState<ListState>(h);
  if (!s) return 0;
  switch (m) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      // The window that creates a dropped list passes its combo box as the creation parameter.
      if (ClassIs(h, u"ComboLBox")) s->combo = (HWND)cs->lpCreateParams;
      return TRUE;
    }
    case WM_CREATE:
      // A fixed height is asked for once, here; variable heights are asked for as items are
      // inserted.
      if (StyleOf(h) & LBS_OWNERDRAWFIXED) s->itemHeight = Measure(h, s, 0, 0);
      return 0;
    case LB_ADDSTRING:
      return Insert(h, s, -1, lp, (StyleOf(h) & LBS_SORT) != 0);
    case LB_INSERTSTRING:
      if ((INT)wp < -1 || (INT)wp > (int)s->items.size()) return LB_ERR;
      // An insertion at a given index ignores LBS_SORT; -1 appends.
      return Insert(h, s, (INT)wp, lp, false);
    case LB_DELETESTRING: {
      if (!Valid(s, wp)) return LB_ERR;
      int i = (INT)wp;
      // Must come before the erase, since the message carries the item's data.
      SendDelete(h, s, i);
      s->items.erase(s->items.begin() + i);
      // Deleting the selected item leaves no selection; deleting an earlier one shifts it, so cur
      // = 3 becomes 2 after item 1 goes.
      if (s->cur == i) s->cur = -1;
      else if (s->cur > i) --s->cur;
      if (s->caret >= (int)s->items.size()) s->caret = std::max(0, (int)s->items.size() - 1);
      if (s->top >= (int)s->items.size()) s->top = std::max(0, (int)s->items.size() - 1);
      InvalidateRect(h, nullptr, TRUE);
      return (LRESULT)s->items.size();
    }
    case LB_RESETCONTENT:
      for (int i = 0; i < (int)s->items.size(); ++i) SendDelete(h, s, i);
      s->items.clear();
      s->cur = -1;
      s->caret = 0;
      s->top = 0;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case LB_GETCOUNT:
      return (LRESULT)s->items.size();
    case LB_SETCURSEL:
      if (MultiSel(h)) return LB_ERR;
      if ((INT)wp == -1) {
        s->cur = -1;
        InvalidateRect(h, nullptr, FALSE);
        // Clearing the selection answers LB_ERR although it succeeded, as Win32 does.
        return LB_ERR;
      }
      if (!Valid(s, wp)) return LB_ERR;
      {
        const int before = s->cur;
        s->cur = s->caret = (INT)wp;
        InvalidateRect(h, nullptr, FALSE);
        DrawSelectionChange(h, s, before, s->cur);
      }
      return (INT)wp;
    case LB_GETCURSEL:
      // With multiple selection there is no single current item, so the caret is reported.
      if (MultiSel(h)) return s->items.empty() ? LB_ERR : s->caret;
      return s->cur;
    case LB_SETSEL: {
      if (!MultiSel(h)) return LB_ERR;
      int i = (INT)lp;
      if (i == -1) {
        for (auto& it : s->items) it.selected = wp != 0;
      } else {
        if (i < 0 || i >= (int)s->items.size()) return LB_ERR;
        s->items[i].selected = wp != 0;
        s->caret = i;
      }
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case LB_GETSEL:
      if (!Valid(s, wp)) return LB_ERR;
      return MultiSel(h) ? s->items[wp].selected : (INT)wp == s->cur;
    case LB_GETSELCOUNT:
      if (!MultiSel(h)) return LB_ERR;
      return std::count_if(s->items.begin(), s->items.end(), [](const ListItem& i) { return i.selected; });
    case LB_GETSELITEMS: {
      if (!MultiSel(h)) return LB_ERR;
      int* out = reinterpret_cast<int*>(lp);
      int n = 0;
      for (int i = 0; i < (int)s->items.size() && n < (int)wp; ++i)
        if (s->items[i].selected) out[n++] = i;
      return n;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
      if (!MultiSel(h)) return LB_ERR;
      int a = m == LB_SELITEMRANGE ? LOWORD(lp) : (INT)wp, b = m == LB_SELITEMRANGE ? HIWORD(lp) : (INT)lp;
      // The EX form takes its meaning from the order: 2 to 5 selects those items, and 5 to 2
      // clears the same ones.
      bool on = m == LB_SELITEMRANGE ? wp != 0 : a <= b;
      if (a > b) std::swap(a, b);
      // Both ends are clamped, so a range reaching past the list affects just the items that
      // exist.
      for (int i = std::max(0, a); i <= b && i < (int)s->items.size(); ++i) s->items[i].selected = on;
      return 0;
    }
    case LB_GETTEXT:
      if (!Valid(s, wp)) return LB_ERR;
      if (!HasStrings(h)) {
        // A list without strings hands out the item's value instead of text, and the size of that
        // value as its length.
        if (lp) *reinterpret_cast<ULONG_PTR*>(lp) = s->items[wp].data;
        return sizeof(ULONG_PTR);
      }
      return CopyTextOut(s->items[wp].text, s->items[wp].text.size() + 1, lp);
    case LB_GETTEXTLEN:
      if (!Valid(s, wp)) return LB_ERR;
      return HasStrings(h) ? (LRESULT)s->items[wp].text.size() : (LRESULT)sizeof(ULONG_PTR);
    case LB_GETITEMDATA:
      if (!Valid(s, wp)) return LB_ERR;
      return (LRESULT)s->items[wp].data;
    case LB_SETITEMDATA:
      if (!Valid(s, wp)) return LB_ERR;
      s->items[wp].data = (ULONG_PTR)lp;
      return TRUE;
    case LB_FINDSTRING:
      return FindString(h, s, (INT)wp, lp, false);
    case LB_FINDSTRINGEXACT:
      return FindString(h, s, (INT)wp, lp, true);
    case LB_SELECTSTRING: {
      int i = FindString(h, s, (INT)wp, lp, false);
      if (i == LB_ERR) return LB_ERR;
      if (MultiSel(h)) s->items[i].selected = true, s->caret = i;
      else s->cur = s->caret = i;
      InvalidateRect(h, nullptr, FALSE);
      return i;
    }
    case LB_GETTOPINDEX:
      return s->top;
    case LB_SETTOPINDEX:
      if ((INT)wp < 0 || ((size_t)wp >= s->items.size() && !s->items.empty())) return LB_ERR;
      s->top = (INT)wp;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case LB_GETITEMHEIGHT:
      if ((StyleOf(h) & LBS_OWNERDRAWVARIABLE) && Valid(s, wp)) return s->items[wp].height;
      return s->itemHeight;
    case LB_SETITEMHEIGHT:
      if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return LB_ERR;
      if ((StyleOf(h) & LBS_OWNERDRAWVARIABLE) && Valid(s, wp)) s->items[wp].height = LOWORD(lp);
      else s->itemHeight = LOWORD(lp);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case LB_GETITEMRECT:
      if (!Valid(s, wp) || !lp) return LB_ERR;
      *reinterpret_cast<RECT*>(lp) = ItemRect(h, s, (INT)wp);
      return 1;
    case LB_ITEMFROMPOINT: {
      // The coordinate is signed, so a point above the window stays negative.
      int y = (SHORT)HIWORD(lp);
      int i = ItemAt(h, s, y);
      // A point below the items gives the last index, with 1 in the high word to mark it as
      // outside.
      if (i < 0) return MAKELRESULT(s->items.empty() ? 0 : s->items.size() - 1, 1);
      return MAKELRESULT(i, 0);
    }
    case LB_SETTABSTOPS:
      if (!(StyleOf(h) & LBS_USETABSTOPS)) return FALSE;
      // A null pointer gives an empty range, which clears the stops.
      s->tabStops.assign(reinterpret_cast<const int*>(lp), reinterpret_cast<const int*>(lp) + (lp ? wp : 0));
      return TRUE;
    case LB_SETCARETINDEX:
      if (!Valid(s, wp)) return LB_ERR;
      s->caret = (INT)wp;
      return 0;
    case LB_GETCARETINDEX:
      return s->caret;
    case LB_SETANCHORINDEX:
      s->anchor = (INT)wp;
      return 0;
    case LB_GETANCHORINDEX:
      return s->anchor;
    case LB_SETHORIZONTALEXTENT:
      s->hextent = (int)wp;
      return 0;
    case LB_GETHORIZONTALEXTENT:
      return s->hextent;
    case LB_SETCOLUMNWIDTH:
      s->columnWidth = (int)wp;
      return 0;
    case LB_SETLOCALE: {
      LCID old = s->locale;
      s->locale = (LCID)wp;
      return old;
    }
    case LB_GETLOCALE:
      return s->locale;
    case LB_INITSTORAGE:
      // Nothing is reserved; the answer is the number of items the list would then hold.
      return (LRESULT)(s->items.size() + wp);
    case LB_SETCOUNT:
      return LB_ERR;
    case LB_DIR:
      return LB_ERR;
    case WM_GETDLGCODE:
      // Asks a dialog to leave arrow keys and characters to the list instead of using them for
      // navigation.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateRect(h, nullptr, FALSE);
      Notify(h, s, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      InvalidateRect(h, nullptr, FALSE);
      Notify(h, s, LBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      // A dropped list does not take the focus when clicked.
      if (!s->combo && GetFocus() != h) SetFocus(h);
      int i = ItemAt(h, s, (SHORT)HIWORD(lp));
      UserSelect(h, s, i);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      Notify(h, s, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN: {
      int n = (int)s->items.size();
      if (!n) return 0;
      int from = MultiSel(h) ? s->caret : s->cur;
      int to = from;
      switch (wp) {
        // With nothing selected, from is -1 and the upper limit of this clamp makes the first item
        // the target.
        case VK_UP: to = std::max(0, from - 1); break;
        case VK_DOWN: to = from < 0 ? 0 : std::min(n - 1, from + 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        // A page is a fixed 8 items, whatever the height of the window.
        case VK_PRIOR: to = std::max(0, from - 8); break;
        case VK_NEXT: to = std::min(n - 1, from + 8); break;
        case VK_SPACE:
          if (MultiSel(h)) UserSelect(h, s, s->caret);
          return 0;
        default: return 0;
      }
      // Keys only move the caret in a multiple-selection list; the space bar toggles the item
      // under it.
      if (MultiSel(h)) {
        s->caret = to;
        InvalidateRect(h, nullptr, FALSE);
      } else if (to != from) {
        UserSelect(h, s, to);
      }
      return 0;
    }
    case WM_PAINT:
      Paint(h, s);
      return 0;
    case WM_NCDESTROY:
      // The owner hears of the remaining items while they still exist, so it can release what
      // their data refers to.
      for (int i = 0; i < (int)s->items.size(); ++i) SendDelete(h, s, i);
      s->items.clear();
      break;
  }
  return DefWindowProcW(h, m, wp, lp);
}

}  // namespace qxvu
