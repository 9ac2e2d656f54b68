// Tab control: items with text, image and data, the current and focused item, item
// rectangles, the display-area adjustment, tool tips, and TCN_SELCHANGING (with veto) and
// TCN_SELCHANGE on a user's choice.
#include "dialog_internal.h"
#include "look.h"

#include <algorithm>

namespace qxvu {
namespace {

// Keeps a row of tabs with the current and focused index, and lets the user switch between them.
// Painting, hit testing, clicks and TCM_GETITEMRECT all take their rectangles from ItemRect, so
// what is drawn and what reacts agree. Clicks and arrow keys go through Choose, which asks the
// parent first and tells it afterwards, while TCM_SETCURSEL switches without notifying. Showing
// the page that belongs to a tab is left to the parent.
struct TabItem {
  std::u16string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

struct TabState : ControlState {
  std::vector<TabItem> items;
  // Index of the selected tab, -1 for none; insertions and deletions shift it and focus so that
  // they stay with the same item.
  int cur = -1;
  int focus = -1;
  HIMAGELIST images = nullptr;
  HWND tips = nullptr;
  // Set by TCM_SETITEMSIZE; 0 means the width is computed from the item and the height is
  // kRowHeight.
  int fixedWidth = 0, fixedHeight = 0;
  DWORD exStyle = 0;
};

constexpr int kRowHeight = 20;

// An item's width: its text, and its image before the text when it has one.
int ItemWidth(TabState* s, int i) {
  if (s->fixedWidth) return s->fixedWidth;
  // An estimate of 6 pixels per UTF-16 unit plus 12 of margin, not a measurement: five letters
  // give 42, and an image 16 wide raises that to 62.
  int w = 12 + 6 * (int)s->items[i].text.size();
  int cx = 0, cy = 0;
  if (s->images && s->items[i].image >= 0 && ImageList_GetIconSize(s->images, &cx, &cy)) w += cx + 4;
  return w;
}

// Adds up the widths before item i, starting at 2: after a first tab 42 wide, the second begins at
// 44. The index must be valid, since ItemWidth reads the item.
RECT ItemRect(HWND h, TabState* s, int i) {
  int x = 2;
  for (int k = 0; k < i; ++k) x += ItemWidth(s, k);
  return RECT{x, 2, x + ItemWidth(s, i), 2 + (s->fixedHeight ? s->fixedHeight : kRowHeight)};
}

// The cast to INT makes a WPARAM of -1 negative, so it is refused instead of passing as a huge
// index.
bool Valid(TabState* s, WPARAM i) { return (INT)i >= 0 && (size_t)(INT)i < s->items.size(); }

// Fields outside the mask keep their values, and null text becomes empty. For the state only the
// bits in dwStateMask change: state 1 with mask 2 and new value 2 gives 3.
void SetFromItem(TabItem* it, const TCITEMW* ti) {
  if (ti->mask & TCIF_TEXT) it->text = ti->pszText ? ti->pszText : u"";
  if (ti->mask & TCIF_IMAGE) it->image = ti->iImage;
  if (ti->mask & TCIF_PARAM) it->param = ti->lParam;
  if (ti->mask & TCIF_STATE) it->state = (it->state & ~ti->dwStateMask) | (ti->dwState & ti->dwStateMask);
}

// A user's choice of tab i: the parent may refuse it while the current page is left.
void Choose(HWND h, TabState* s, int i) {
  // This also stops the arrow keys at both ends, where they ask for -1 or the item count. Choosing
  // the current tab again notifies nobody.
  if (!Valid(s, (WPARAM)i) || i == s->cur) return;
  NMHDR nm{};
  nm.code = TCN_SELCHANGING;
  // A nonzero answer is the veto, and nothing has changed by then.
  if (NotifyParent(h, &nm)) return;
  // The parent's handler may have destroyed the window.
  if (!Find(h)) return;
  // Stored before TCN_SELCHANGE, so that a handler asking for TCM_GETCURSEL gets the new tab.
  s->cur = s->focus = i;
  InvalidateRect(h, nullptr, FALSE);
  NMHDR done{};
  done.code = TCN_SELCHANGE;
  NotifyParent(h, &done);
}

// The row of tabs (the current one raised and joined to the page frame) and the frame.
void Paint(HWND h, TabState* s, HDC dc) {
  Wnd* w = Find(h);
  RECT rc;
  ClientRectOf(w, &rc);
  bool disabled = (w->style & WS_DISABLED) != 0;
  HBRUSH back = look::AskColours(h, ParentOf(h), WM_CTLCOLORDLG, dc, COLOR_BTNFACE, COLOR_BTNTEXT);
  if (!Find(h)) return;
  look::Fill(dc, rc, back);
  // All tabs have the same height, so the first one's bottom serves for the row.
  int rowBottom = s->items.empty() ? 2 : ItemRect(h, s, 0).bottom;
  RECT page{rc.left, rowBottom, rc.right, rc.bottom};
  // The page frame comes before the tabs because the current tab reaches one pixel into it and has
  // to cover its top edge there.
  DrawEdge(dc, &page, EDGE_RAISED, BF_RECT | BF_SOFT);
  bool owner = (w->style & TCS_OWNERDRAWFIXED) != 0;
  for (int i = 0; i < (int)s->items.size() && Find(h); ++i) {
    RECT r = ItemRect(h, s, i);
    bool current = i == s->cur;
    // The current tab grows by 2 at the left, right and top and by 1 at the bottom: (2, 2, 44, 22)
    // becomes (0, 0, 46, 23).
    if (current) InflateRect(&r, 2, 0), r.top -= 2, r.bottom += 1;
    look::FillSys(dc, r, COLOR_BTNFACE);
    RECT e = r;
    DrawEdge(dc, &e, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
    if (owner) {
      // The parent gets the rectangle without the enlargement, and the item's param as its item
      // data.
      SendDrawItem(ParentOf(h), h, ODT_TAB, (UINT)i, ODA_DRAWENTIRE, current ? ODS_SELECTED : 0, ItemRect(h, s, i),
                   (ULONG_PTR)s->items[i].param, dc);
      continue;
    }
    RECT t = r;
    if (s->images && s->items[i].image >= 0) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(s->images, &cx, &cy);
      ImageList_Draw(s->images, s->items[i].image, dc, t.left + 4, t.top + (t.bottom - t.top - cy) / 2, ILD_NORMAL);
      // The text is centred in what remains to the right of the image.
      t.left += cx + 4;
    }
    look::Text(dc, h, t, s->items[i].text, DT_CENTER | DT_VCENTER | DT_SINGLELINE, disabled);
    if (current && GetFocus() == h) {
      RECT f = r;
      InflateRect(&f, -3, -3);
      look::FocusFrame(dc, f);
    }
  }
}

}  // namespace

LRESULT CALLBACK TabProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  TabState* s = EnsureState<TabState>(h);
  if (!s) return 0;
  switch (m) {
    case WM_PAINT:
      look::Painted(h, [&](HDC dc) { if (dc) Paint(h, s, dc); });
      return 0;
    case TCM_INSERTITEMW: {
      auto* ti = reinterpret_cast<const TCITEMW*>(lp);
      if (!ti || (INT)wp < 0) return -1;
      // An index past the end appends.
      int i = std::min<int>((INT)wp, (int)s->items.size());
      TabItem it;
      SetFromItem(&it, ti);
      s->items.insert(s->items.begin() + i, it);
      // With nothing selected, inserting selects item 0 without notifying. Otherwise a selection
      // at or after the new item moves up: current 1 and an insertion at 1 give 2.
      if (s->cur < 0) s->cur = 0;
      else if (s->cur >= i && s->items.size() > 1) ++s->cur;
      if (s->focus >= i) ++s->focus;
      InvalidateRect(h, nullptr, FALSE);
      return i;
    }
    case TCM_DELETEITEM: {
      if (!Valid(s, wp)) return FALSE;
      int i = (INT)wp;
      s->items.erase(s->items.begin() + i);
      // Deleting the current tab leaves none selected; no neighbour takes over. Deleting item 1
      // turns a current 3 into 2.
      if (s->cur == i) s->cur = -1;
      else if (s->cur > i) --s->cur;
      if (s->focus == i) s->focus = -1;
      else if (s->focus > i) --s->focus;
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      s->items.clear();
      s->cur = s->focus = -1;
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    case TCM_GETITEMCOUNT:
      return (LRESULT)s->items.size();
    case TCM_GETITEMW: {
      auto* ti = reinterpret_cast<TCITEMW*>(lp);
      if (!ti || !Valid(s, wp)) return FALSE;
      const TabItem& it = s->items[wp];
      if ((ti->mask & TCIF_TEXT) && ti->pszText && ti->cchTextMax > 0)
        CopyTextOut(it.text, (WPARAM)ti->cchTextMax, (LPARAM)ti->pszText);
      if (ti->mask & TCIF_IMAGE) ti->iImage = it.image;
      if (ti->mask & TCIF_PARAM) ti->lParam = it.param;
      if (ti->mask & TCIF_STATE) ti->dwState = it.state & ti->dwStateMask;
      return TRUE;
    }
    case TCM_SETITEMW: {
      auto* ti = reinterpret_cast<const TCITEMW*>(lp);
      if (!ti || !Valid(s, wp)) return FALSE;
      SetFromItem(&s->items[wp], ti);
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case TCM_GETCURSEL:
      return s->cur;
    case TCM_SETCURSEL: {
      if (!Valid(s, wp)) return -1;
      int old = s->cur;
      s->cur = s->focus = (INT)wp;
      InvalidateRect(h, nullptr, FALSE);
      return old;
    }
    case TCM_GETCURFOCUS:
      // Without a focused item the current one is reported.
      return s->focus >= 0 ? s->focus : s->cur;
    case TCM_SETCURFOCUS:
      // Button-style tabs only move the focus; for others this counts as a choice, with veto and
      // notifications.
      if (Find(h)->style & TCS_BUTTONS) s->focus = (INT)wp;
      else Choose(h, s, (INT)wp);
      return 0;
    case TCM_GETITEMRECT:
      if (!Valid(s, wp) || !lp) return FALSE;
      *reinterpret_cast<RECT*>(lp) = ItemRect(h, s, (INT)wp);
      return TRUE;
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return 0;
      // Must match the row height used by ItemRect; the extra 6 are the gap above the page.
      int top = (s->fixedHeight ? s->fixedHeight : kRowHeight) + 6;
      // A nonzero wp turns a display area into the window rectangle around it, and zero does the
      // reverse. With the default height, (0, 0, 200, 100) becomes the display area (4, 26, 196,
      // 96), and the other way restores it.
      if (wp) {
        r->left -= 4, r->right += 4, r->top -= top, r->bottom += 4;
      } else {
        r->left += 4, r->right -= 4, r->top += top, r->bottom -= 4;
      }
      return 0;
    }
    case TCM_HITTEST: {
      auto* hi = reinterpret_cast<TCHITTESTINFO*>(lp);
      if (!hi) return -1;
      for (int i = 0; i < (int)s->items.size(); ++i) {
        RECT r = ItemRect(h, s, i);
        if (PtInRect(&r, hi->pt)) {
          hi->flags = TCHT_ONITEMLABEL;
          return i;
        }
      }
      hi->flags = TCHT_NOWHERE;
      return -1;
    }
    case TCM_SETIMAGELIST: {
      HIMAGELIST old = s->images;
      s->images = (HIMAGELIST)lp;
      return (LRESULT)old;
    }
    case TCM_GETIMAGELIST:
      return (LRESULT)s->images;
    case TCM_SETTOOLTIPS:
      s->tips = (HWND)wp;
      return 0;
    case TCM_GETTOOLTIPS:
      return (LRESULT)s->tips;
    case TCM_SETITEMSIZE: {
      // Width in the low word and height in the high word, the same packing as the incoming value.
      LRESULT old = MAKELONG(s->fixedWidth, s->fixedHeight);
      s->fixedWidth = LOWORD(lp);
      s->fixedHeight = HIWORD(lp);
      return old;
    }
    case TCM_SETITEMEXTRA:
    case TCM_SETPADDING:
    case TCM_SETMINTABWIDTH:
      return TRUE;
    case TCM_GETROWCOUNT:
      return 1;
    case TCM_HIGHLIGHTITEM:
      if (!Valid(s, wp)) return FALSE;
      if (LOWORD(lp)) s->items[wp].state |= TCIS_HIGHLIGHTED;
      else s->items[wp].state &= ~TCIS_HIGHLIGHTED;
      return TRUE;
    case TCM_DESELECTALL:
      for (auto& it : s->items) it.state &= ~TCIS_BUTTONPRESSED;
      return 0;
    case TCM_SETEXTENDEDSTYLE: {
      DWORD old = s->exStyle;
      // A zero mask replaces the whole style; otherwise only the masked bits change.
      s->exStyle = (DWORD)(wp ? ((s->exStyle & ~wp) | (lp & wp)) : lp);
      return old;
    }
    case TCM_GETEXTENDEDSTYLE:
      return s->exStyle;
    case TCM_REMOVEIMAGE:
      for (auto& it : s->items) {
        // Keeps the indices in step with a list that closes the gap: when image 2 goes, items
        // using it have none and those using 3 now use 2.
        if (it.image == (INT)wp) it.image = -1;
        else if (it.image > (INT)wp) --it.image;
      }
      return 0;
    case WM_LBUTTONDOWN: {
      // The SHORT casts keep the sign, so 0xFFFF is read as -1 and not 65535.
      POINT p{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
      for (int i = 0; i < (int)s->items.size(); ++i) {
        RECT r = ItemRect(h, s, i);
        if (PtInRect(&r, p)) {
          if (!(Find(h)->style & TCS_FOCUSNEVER) && GetFocus() != h) SetFocus(h);
          Choose(h, s, i);
          break;
        }
      }
      return 0;
    }
    case WM_KEYDOWN: {
      NMHDR nm{};
      nm.code = TCN_KEYDOWN;
      NotifyParent(h, &nm);
      // With no current tab (-1), right selects item 0, while left asks for -2 and is ignored.
      if (wp == VK_LEFT) Choose(h, s, s->cur - 1);
      else if (wp == VK_RIGHT) Choose(h, s, s->cur + 1);
      return 0;
    }
    case WM_GETDLGCODE:
      // Claims the arrow keys, which a dialog would otherwise use to move between controls.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
  }
  return DefWindowProcW(h, m, wp, lp);
}

}  // namespace qxvu
