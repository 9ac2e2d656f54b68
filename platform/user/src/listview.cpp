// Report-mode list view: columns, items with sub-items, state (selection, focus, check box
// state images), image lists, sorting and finding, LVN_* notifications with the parent's
// veto on item changes, and custom draw. Its column header answers the header messages.
#include "dialog_internal.h"
#include "look.h"

#include <algorithm>
#include <map>

namespace qxvu {
namespace {

// One row. Rows are addressed by their position in LvState::items, so an index held across an
// insert, a delete or a sort may name another row.
struct LvItem {
  std::u16string text;
  // Set when the first column's text is LPSTR_TEXTCALLBACKW. ItemText then asks the parent for the
  // text each time it is needed, and text stays empty.
  bool textCallback = false;
  // Sub-item text keyed by its nonzero sub-item number. A missing key reads as empty text, so rows
  // need no entry for columns that were never filled.
  std::map<int, std::u16string> sub;
  // LVIS_* bits, with the state image index in bits 12 to 15. The value 0x2003 means state image
  // 2, selected and focused.
  UINT state = 0;
  // A negative index draws no image.
  int image = -1;
  LPARAM param = 0;
  int indent = 0;
};

// One column. A column's place in LvState::columns decides where its cells are drawn and which
// sub-item text they show.
struct LvColumn {
  int fmt = LVCFMT_LEFT;
  int cx = 60;
  std::u16string text;
  int subItem = 0;
  int image = -1;
  int order = 0;
};

// Everything the list keeps for its window. The header child has no copy of the columns:
// HeaderProc and PaintHeader read them from here through the parent window.
struct LvState : ControlState {
  std::vector<LvItem> items;
  std::vector<LvColumn> columns;
  DWORD exStyle = 0;
  // Indexed directly by LVSIL_NORMAL, LVSIL_SMALL and LVSIL_STATE. The list only borrows these
  // handles: it hands the previous one back on LVM_SETIMAGELIST and destroys none of them.
  HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
  HWND header = nullptr;
  HWND tips = nullptr;
  // Index of the first row shown below the header. RowRect and HitItem both count from it, so
  // drawing and hit testing agree after a scroll.
  int top = 0;
  // Index of the row last selected through ChangeState, or -1 for none. Inserting and deleting
  // rows shift it so that it stays on the same row.
  int selectionMark = -1;
  UINT callbackMask = 0;
  COLORREF bk = 0xFFFFFF, text = 0, textBk = 0xFFFFFF;
};

constexpr int kHeaderHeight = 20;
constexpr int kRowHeight = 17;

DWORD StyleOf(HWND h) { return Find(h)->style; }
// Tests an index against the current rows. It has to be asked again after any notification,
// because the parent's handler may delete rows.
bool Valid(LvState* s, int i) { return i >= 0 && i < (int)s->items.size(); }
int HeaderHeight(HWND h) { return (StyleOf(h) & LVS_NOCOLUMNHEADER) ? 0 : kHeaderHeight; }
// Counts whole rows only and never goes below 1, which keeps the scroll arithmetic meaningful in a
// tiny window. A height of 200 with a header gives (200 - 20) / 17 = 10 rows.
int PerPage(HWND h) { return std::max(1, (HeightOf(Find(h)->rc) - HeaderHeight(h)) / kRowHeight); }

// Sends an NMLISTVIEW to the parent and returns its answer. That answer matters for
// LVN_ITEMCHANGING, where nonzero refuses the change, and for LVN_DELETEALLITEMS, where nonzero
// suppresses the notifications for single items.
LRESULT Notify(HWND h, UINT code, int item, int sub, UINT newState, UINT oldState, UINT changed, LPARAM param) {
  NMLISTVIEW nm{};
  nm.hdr.code = code;
  nm.iItem = item;
  nm.iSubItem = sub;
  nm.uNewState = newState;
  nm.uOldState = oldState;
  nm.uChanged = changed;
  nm.lParam = param;
  return NotifyParent(h, &nm.hdr);
}

// Changes one item's state as the control does: LVN_ITEMCHANGING may refuse, then the state
// changes and LVN_ITEMCHANGED follows. Returns false when refused.
bool ChangeState(HWND h, LvState* s, int i, UINT state, UINT mask) {
  if (!Valid(s, i)) return false;
  UINT old = s->items[i].state;
  // Only the bits in mask change. With old 0x1003, state 0x2000 and mask 0xF000, the result is
  // 0x2003: the check box changes while selection and focus stay.
  UINT next = (old & ~mask) | (state & mask);
  // An unchanged state counts as success and sends no notification, so a parent that sets the same
  // state again from its own handler does not loop.
  if (next == old) return true;
  if (Notify(h, LVN_ITEMCHANGING, i, 0, next, old, LVIF_STATE, s->items[i].param)) return false;
  // The parent has just run its own code and may have destroyed the window or deleted the row.
  if (!Find(h) || !Valid(s, i)) return false;
  // One item at most has the focus; a single-selection list has one selected item.
  if ((next & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
    // The previous holder gives up the focus before this row gains it, so the parent hears of the
    // loss first. The nested call only clears a bit, so it cannot enter these loops itself and the
    // recursion ends after one level.
    for (int k = 0; k < (int)s->items.size(); ++k)
      if (k != i && (s->items[k].state & LVIS_FOCUSED)) ChangeState(h, s, k, 0, LVIS_FOCUSED);
  }
  if ((next & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (StyleOf(h) & LVS_SINGLESEL)) {
    for (int k = 0; k < (int)s->items.size(); ++k)
      if (k != i && (s->items[k].state & LVIS_SELECTED)) ChangeState(h, s, k, 0, LVIS_SELECTED);
  }
  // The nested calls notified the parent too, so the row is checked again before it is written.
  if (!Valid(s, i)) return false;
  s->items[i].state = next;
  if ((next & LVIS_SELECTED) && !(old & LVIS_SELECTED)) s->selectionMark = i;
  InvalidateRect(h, nullptr, FALSE);
  Notify(h, LVN_ITEMCHANGED, i, 0, next, old, LVIF_STATE, s->items[i].param);
  return true;
}

// Gives the text of one cell, asking the parent when the first column is a callback. The index
// must be valid. Painting, finding, measuring and the get messages all read text through here, so
// callback rows behave the same in each.
std::u16string ItemText(HWND h, LvState* s, int i, int sub) {
  const LvItem& it = s->items[i];
  if (sub == 0 && !it.textCallback) return it.text;
  if (sub != 0) {
    auto f = it.sub.find(sub);
    return f == it.sub.end() ? std::u16string() : f->second;
  }
  NMLVDISPINFOW di{};
  // The parent may either write into this buffer or point pszText at a string of its own, which is
  // why the result is read through di.item.pszText and not from buf. The result is copied before
  // buf goes out of scope.
  WCHAR buf[260] = {};
  di.hdr.code = LVN_GETDISPINFOW;
  di.item.mask = LVIF_TEXT;
  di.item.iItem = i;
  di.item.iSubItem = sub;
  di.item.pszText = buf;
  di.item.cchTextMax = 260;
  di.item.lParam = it.param;
  NotifyParent(h, &di.hdr);
  return di.item.pszText ? std::u16string(di.item.pszText) : std::u16string();
}

// Stores the fields named by the mask and leaves the others alone. It does not touch the state:
// LVM_INSERTITEMW writes that directly, and LVM_SETITEMW passes it through ChangeState so that the
// parent can refuse.
void SetItemFields(HWND h, LvState* s, int i, const LVITEMW* li) {
  LvItem& it = s->items[i];
  // A sub-item has only text of its own; image, param and indent belong to the whole row.
  if (li->iSubItem) {
    if (li->mask & LVIF_TEXT) it.sub[li->iSubItem] = li->pszText && li->pszText != LPSTR_TEXTCALLBACKW ? li->pszText : u"";
    return;
  }
  if (li->mask & LVIF_TEXT) {
    // LPSTR_TEXTCALLBACKW is a marker value and not a readable string, so it has to be recognised
    // before the pointer is used as text.
    it.textCallback = li->pszText == LPSTR_TEXTCALLBACKW;
    it.text = it.textCallback || !li->pszText ? std::u16string() : std::u16string(li->pszText);
  }
  if (li->mask & LVIF_IMAGE) it.image = li->iImage;
  if (li->mask & LVIF_PARAM) it.param = li->lParam;
  if (li->mask & LVIF_INDENT) it.indent = li->iIndent;
}

// Gives the row's rectangle in client coordinates, as wide as all the columns together. With a
// header and top at 5, row 7 starts at 20 + 2 * 17 = 54. Rows above top get a position above the
// first visible row.
RECT RowRect(HWND h, LvState* s, int i) {
  int width = 0;
  for (auto& c : s->columns) width += c.cx;
  int y = HeaderHeight(h) + (i - s->top) * kRowHeight;
  return RECT{0, y, width, y + kRowHeight};
}

// Narrows the row's rectangle to one column. A column past the last gives an empty rectangle at
// the right end of the row, so callers need not check the number.
RECT SubRect(HWND h, LvState* s, int i, int col) {
  RECT r = RowRect(h, s, i);
  int x = 0;
  for (int k = 0; k < col && k < (int)s->columns.size(); ++k) x += s->columns[k].cx;
  int w = col < (int)s->columns.size() ? s->columns[col].cx : 0;
  r.left = x;
  r.right = x + w;
  return r;
}

// Turns a client point into a row and column, the reverse of SubRect. It returns -1 above the
// rows, below the last row or to the right of the last column, and leaves sub unwritten then, so
// callers set it beforehand.
int HitItem(HWND h, LvState* s, POINT p, UINT* flags, int* sub) {
  *flags = LVHT_NOWHERE;
  // This test also keeps the division below from seeing a negative offset: -5 / 17 rounds to 0 and
  // would hit the top row.
  if (p.y < HeaderHeight(h)) return -1;
  int i = s->top + (p.y - HeaderHeight(h)) / kRowHeight;
  if (!Valid(s, i)) return -1;
  int x = 0;
  for (int c = 0; c < (int)s->columns.size(); ++c) {
    // The left edge belongs to a column and the right edge to the next one. In the first column of
    // a list with check boxes, the first 16 pixels count as the state icon, the same width that
    // PaintCell reserves for the box.
    if (p.x >= x && p.x < x + s->columns[c].cx) {
      if (sub) *sub = c;
      *flags = (c == 0 && (s->exStyle & LVS_EX_CHECKBOXES) && p.x < x + 16) ? LVHT_ONITEMSTATEICON : LVHT_ONITEMLABEL;
      return i;
    }
    x += s->columns[c].cx;
  }
  return -1;
}

// Sorts row indices first and moves the rows afterwards. The rows therefore stay in place while
// less runs, and the indices it receives remain valid for the whole sort. Equal rows keep their
// order.
void SortBy(HWND h, LvState* s, std::function<bool(size_t, size_t)> less) {
  std::vector<size_t> order(s->items.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), less);
  std::vector<LvItem> sorted;
  // Each row is moved out exactly once, because order is a permutation of the indices. If order is
  // 2, 0, 1, the old row 2 comes first.
  for (size_t i : order) sorted.push_back(std::move(s->items[i]));
  s->items = std::move(sorted);
  InvalidateRect(h, nullptr, FALSE);
}

// State image 2 is the checked box and 1 the unchecked one. The change goes through ChangeState,
// so the parent can refuse a check like any other state change.
void SetCheck(HWND h, LvState* s, int i, bool on) {
  ChangeState(h, s, i, INDEXTOSTATEIMAGEMASK(on ? 2 : 1), LVIS_STATEIMAGEMASK);
}

// Carries out a mouse click or a keyboard move: it takes the focus, changes the state, then tells
// the parent. An index of -1 means no row was hit, which clears the selection but is still
// reported.
void Click(HWND h, LvState* s, int i, UINT flags, int sub, bool dbl) {
  if (GetFocus() != h) SetFocus(h);
  if (i >= 0 && (flags & LVHT_ONITEMSTATEICON) && (s->exStyle & LVS_EX_CHECKBOXES)) {
    // A click on the box only toggles the check and leaves selection and focus as they were.
    bool on = ((s->items[i].state & LVIS_STATEIMAGEMASK) >> 12) == 2;
    SetCheck(h, s, i, !on);
  } else if (i >= 0) {
    for (int k = 0; k < (int)s->items.size(); ++k)
      if (k != i && (s->items[k].state & LVIS_SELECTED)) ChangeState(h, s, k, 0, LVIS_SELECTED);
    // The other rows were deselected first, so the parent sees the old selection go before the new
    // one arrives. Selection and focus are set in one call and give a single pair of change
    // notifications.
    ChangeState(h, s, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  } else if (!(StyleOf(h) & LVS_SINGLESEL) || true) {
    for (int k = 0; k < (int)s->items.size(); ++k)
      if (s->items[k].state & LVIS_SELECTED) ChangeState(h, s, k, 0, LVIS_SELECTED);
  }
  if (!Find(h)) return;
  NMITEMACTIVATE nm{};
  nm.hdr.code = dbl ? NM_DBLCLK : NM_CLICK;
  nm.iItem = i;
  nm.iSubItem = sub;
  NotifyParent(h, &nm.hdr);
  // A double click sends NM_DBLCLK first and then LVN_ITEMACTIVATE, provided it hit a row and the
  // window outlived the first handler.
  if (dbl && i >= 0 && Find(h)) {
    NMITEMACTIVATE act = nm;
    act.hdr.code = LVN_ITEMACTIVATE;
    NotifyParent(h, &act.hdr);
  }
}

// Fills in one NM_CUSTOMDRAW and returns the parent's CDRF_* answer. The structure belongs to the
// caller and goes out with the list's colours in it, so what the parent leaves or writes in
// clrText and clrTextBk can be read back afterwards.
LRESULT CustomDraw(HWND h, NMLVCUSTOMDRAW* cd, DWORD stage, HDC dc, RECT rc, DWORD_PTR item, UINT state,
                   LPARAM param, int sub) {
  LvState* s = StateOf<LvState>(h);
  *cd = NMLVCUSTOMDRAW{};
  cd->nmcd.hdr.code = NM_CUSTOMDRAW;
  cd->nmcd.dwDrawStage = stage;
  cd->nmcd.hdc = dc;
  cd->nmcd.rc = rc;
  cd->nmcd.dwItemSpec = item;
  cd->nmcd.uItemState = state;
  cd->nmcd.lItemlParam = param;
  cd->iSubItem = sub;
  cd->clrText = s ? s->text : 0;
  cd->clrTextBk = s ? s->textBk : 0xFFFFFF;
  return NotifyParent(h, &cd->nmcd.hdr);
}

// One cell: its image (the first column's small image and state image) and its text.
void PaintCell(HWND h, LvState* s, HDC dc, int i, int col, RECT r, COLORREF text, bool disabled) {
  const LvItem& it = s->items[i];
  r.left += 2;
  if (col == 0) {
    UINT stateImage = (it.state & LVIS_STATEIMAGEMASK) >> 12;
    if (s->exStyle & LVS_EX_CHECKBOXES) {
      // The box is 13 pixels wide but takes up 16, matching the width HitItem treats as the state
      // icon.
      RECT box{r.left, r.top + 1, r.left + 13, r.bottom - 1};
      DrawFrameControl(dc, &box, DFC_BUTTON, (stateImage == 2 ? DFCS_CHECKED : 0) | (disabled ? DFCS_INACTIVE : 0));
      r.left += 16;
    } else if (s->images[LVSIL_STATE] && stateImage) {
      // State images count from 1 in the item state and from 0 in the image list, so state image 1
      // draws entry 0. Index 0 means none and takes no space.
      int cx = 0, cy = 0;
      ImageList_GetIconSize(s->images[LVSIL_STATE], &cx, &cy);
      ImageList_Draw(s->images[LVSIL_STATE], (int)stateImage - 1, dc, r.left, r.top + (r.bottom - r.top - cy) / 2,
                     ILD_NORMAL);
      r.left += cx + 2;
    }
    r.left += it.indent * 16;
  }
  if (s->images[LVSIL_SMALL] && col == 0 && it.image >= 0) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(s->images[LVSIL_SMALL], &cx, &cy);
    // The image is centred in the row: a height of 13 in a row of 17 starts 2 pixels down.
    ImageList_Draw(s->images[LVSIL_SMALL], it.image, dc, r.left, r.top + (r.bottom - r.top - cy) / 2, ILD_NORMAL);
    r.left += cx + 2;
  }
  int fmt = col < (int)s->columns.size() ? s->columns[col].fmt & LVCFMT_JUSTIFYMASK : LVCFMT_LEFT;
  UINT align = fmt == LVCFMT_RIGHT ? DT_RIGHT : fmt == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
  r.right -= 2;
  // The former text colour is put back afterwards, because the same device context serves the
  // other cells and the parent's custom draw.
  COLORREF old = SetTextColor(dc, text);
  look::Text(dc, h, r, ItemText(h, s, i, col), align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS,
             disabled);
  SetTextColor(dc, old);
}

// Draws one row cell by cell. cd holds the colours the parent chose for the row, or is null when
// it did not ask for item notifications, and then the list's own colours apply. With notifySub
// set, the parent is asked again for each cell.
void PaintRow(HWND h, LvState* s, HDC dc, int i, const NMLVCUSTOMDRAW* cd, bool notifySub, bool disabled) {
  const LvItem& it = s->items[i];
  bool focusHere = GetFocus() == h;
  // Without the keyboard focus, the selection is drawn only if the list has LVS_SHOWSELALWAYS. The
  // state itself does not change.
  bool selected = (it.state & LVIS_SELECTED) && (focusHere || (StyleOf(h) & LVS_SHOWSELALWAYS));
  RECT row = RowRect(h, s, i);
  COLORREF text = cd ? cd->clrText : s->text, back = cd ? cd->clrTextBk : s->textBk;
  for (int c = 0; c < (int)s->columns.size() && Find(h); ++c) {
    RECT cell = SubRect(h, s, i, c);
    COLORREF ct = text, cb = back;
    if (notifySub) {
      NMLVCUSTOMDRAW sub;
      UINT st = (selected ? CDIS_SELECTED : 0) | ((it.state & LVIS_FOCUSED) ? CDIS_FOCUS : 0);
      LRESULT r = CustomDraw(h, &sub, CDDS_ITEMPREPAINT | CDDS_SUBITEM, dc, cell, (DWORD_PTR)i, st, it.param, c);
      if (!Find(h)) return;
      // The parent has drawn this cell itself, so neither background nor text is painted over it.
      if (r & CDRF_SKIPDEFAULT) continue;
      ct = sub.clrText, cb = sub.clrTextBk;
    }
    // Without LVS_EX_FULLROWSELECT only the first column shows the selection. The highlight comes
    // after the parent's answer, so it takes the place of custom colours.
    bool highlight = selected && (c == 0 || (s->exStyle & LVS_EX_FULLROWSELECT));
    if (highlight) {
      look::FillSys(dc, cell, COLOR_HIGHLIGHT);
      ct = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (cb != CLR_NONE) {
      // CLR_NONE as the text background skips this fill and leaves what was painted before showing
      // through.
      HBRUSH b = CreateSolidBrush(cb);
      look::Fill(dc, cell, b);
      DeleteObject(b);
    }
    PaintCell(h, s, dc, i, c, cell, disabled ? GetSysColor(COLOR_GRAYTEXT) : ct, false);
  }
  if ((it.state & LVIS_FOCUSED) && focusHere) {
    RECT f = (s->exStyle & LVS_EX_FULLROWSELECT) ? row : SubRect(h, s, i, 0);
    look::FocusFrame(dc, f);
  }
}

// Paints back to front: background, rows, grid lines, then the border. Rows go either to the owner
// through draw-item messages or through the custom draw stages. Each of these runs the parent's
// code, so the window is looked up again before going on.
void Paint(HWND h, LvState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT client;
  ClientRectOf(Find(h), &client);
  bool disabled = (StyleOf(h) & WS_DISABLED) != 0;
  if (dc) {
    HBRUSH back = CreateSolidBrush(disabled ? GetSysColor(COLOR_BTNFACE) : s->bk);
    look::Fill(dc, client, back);
    DeleteObject(back);
  }
  // One row more than PerPage is included, so that a partly visible row at the bottom is drawn
  // too. With top 5 and 10 rows a page, rows 5 to 15 are drawn if there are that many.
  int last = std::min<int>((int)s->items.size(), s->top + PerPage(h) + 1);
  if (StyleOf(h) & LVS_OWNERDRAWFIXED) {
    for (int i = s->top; i < last && Find(h); ++i) {
      UINT st = ((s->items[i].state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                ((s->items[i].state & LVIS_FOCUSED) && GetFocus() == h ? ODS_FOCUS : 0) |
                (disabled ? ODS_DISABLED : 0);
      // The owner draws the complete row, so no cell, highlight or focus frame is drawn here. The
      // row's param travels along as the item data.
      SendDrawItem(ParentOf(h), h, ODT_LISTVIEW, (UINT)i, ODA_DRAWENTIRE, st, RowRect(h, s, i),
                   (ULONG_PTR)s->items[i].param, dc);
    }
  } else {
    NMLVCUSTOMDRAW cd;
    // The answer to this first stage decides what follows: whether the rows are drawn at all,
    // whether each row is announced, and whether a closing notification is sent.
    LRESULT r = CustomDraw(h, &cd, CDDS_PREPAINT, dc, client, 0, 0, 0, 0);
    if (!(r & CDRF_SKIPDEFAULT)) {
      for (int i = s->top; i < last && Find(h); ++i) {
        UINT st = ((s->items[i].state & LVIS_SELECTED) ? CDIS_SELECTED : 0) |
                  ((s->items[i].state & LVIS_FOCUSED) ? CDIS_FOCUS : 0);
        NMLVCUSTOMDRAW item;
        // Zero stands for default drawing and stays in force when the parent did not ask for item
        // notifications. In that case item is not filled in, and PaintRow gets a null pointer
        // instead.
        LRESULT ir = 0;
        if (r & CDRF_NOTIFYITEMDRAW) {
          ir = CustomDraw(h, &item, CDDS_ITEMPREPAINT, dc, RowRect(h, s, i), (DWORD_PTR)i, st, s->items[i].param, 0);
          if (!Find(h)) break;
        }
        if (!(ir & CDRF_SKIPDEFAULT) && dc)
          PaintRow(h, s, dc, i, (r & CDRF_NOTIFYITEMDRAW) ? &item : nullptr, (ir & CDRF_NOTIFYSUBITEMDRAW) != 0,
                   disabled);
        // The flag can only come from the answer to the item stage, so item has been filled in by
        // the time it is used again here.
        if ((ir & CDRF_NOTIFYPOSTPAINT) && Find(h))
          CustomDraw(h, &item, CDDS_ITEMPOSTPAINT, dc, RowRect(h, s, i), (DWORD_PTR)i, st, s->items[i].param, 0);
      }
    }
    if ((r & CDRF_NOTIFYPOSTPAINT) && Find(h)) CustomDraw(h, &cd, CDDS_POSTPAINT, dc, client, 0, 0, 0, 0);
  }
  if (dc && Find(h) && (s->exStyle & LVS_EX_GRIDLINES)) {
    COLORREF grid = GetSysColor(COLOR_BTNFACE);
    int x = 0;
    for (auto& c : s->columns) {
      x += c.cx;
      // The line sits on the last pixel of its column, so a column 60 wide starting at 0 has its
      // line at 59. After the loop, x is the total width and ends the horizontal lines.
      look::Line(dc, x - 1, HeaderHeight(h), x - 1, client.bottom, grid);
    }
    // Starts on the bottom pixel of the first row and goes on past the last item down to the
    // window's edge. With a header that gives 36, 53, 70 and so on.
    for (int y = HeaderHeight(h) + kRowHeight - 1; y < client.bottom; y += kRowHeight)
      look::Line(dc, 0, y, x, y, grid);
  }
  if (dc && Find(h) && ((Find(h)->exStyle & WS_EX_CLIENTEDGE) || (StyleOf(h) & WS_BORDER)))
    DrawEdge(dc, &client, EDGE_SUNKEN, BF_RECT);
  if (Find(h)) EndPaint(h, &ps);
}

// The column header: one raised button a column, its text aligned as the column's format says.
void PaintHeader(HWND h) {
  // Here h is the header window, while the columns and the disabled style come from its parent
  // list. If the list's state is gone, BeginPaint and EndPaint still run, so that the paint
  // request is answered.
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  HWND lv = ParentOf(h);
  LvState* s = StateOf<LvState>(lv);
  if (dc && s) {
    RECT client;
    ClientRectOf(Find(h), &client);
    look::FillSys(dc, client, COLOR_BTNFACE);
    int x = 0;
    for (auto& c : s->columns) {
      // Columns are laid out from 0 by adding up widths, just as SubRect does, which keeps each
      // button above its cells.
      RECT r{x, 0, x + c.cx, client.bottom};
      RECT e = r;
      DrawEdge(dc, &e, EDGE_RAISED, BF_RECT | BF_SOFT | BF_ADJUST);
      int fmt = c.fmt & LVCFMT_JUSTIFYMASK;
      e.left += 4;
      e.right -= 4;
      look::Text(dc, lv, e, c.text,
                 (fmt == LVCFMT_RIGHT ? DT_RIGHT : fmt == LVCFMT_CENTER ? DT_CENTER : DT_LEFT) | DT_VCENTER |
                     DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS,
                 (StyleOf(lv) & WS_DISABLED) != 0);
      x += c.cx;
    }
  }
  if (Find(h)) EndPaint(h, &ps);
}

}  // namespace

// Window procedure of the header child. It keeps no data: the column count is read from the parent
// list at every request and is 0 when the list has no state.
LRESULT CALLBACK HeaderProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == HDM_GETITEMCOUNT) {
    HWND lv = ParentOf(h);
    auto* s = StateOf<LvState>(lv);
    return s ? (LRESULT)s->columns.size() : 0;
  }
  if (m == HDM_GETBITMAPMARGIN) return 3 * GetSystemMetrics(SM_CXEDGE);
  if (m == WM_PAINT) {
    PaintHeader(h);
    return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

// Window procedure of the list. Handlers that notify the parent must treat the window and the row
// indices as possibly gone afterwards. State changes that the parent may refuse go through
// ChangeState.
LRESULT CALLBACK ListViewProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  LvState* s = EnsureState<LvState>(h);
  if (!s) return 0;
  switch (m) {
    case WM_CREATE:
      // The header is created even for a list without column headers, only not visible, so
      // LVM_GETHEADER has a window to return in both cases.
      s->header = CreateWindowExW(0, WC_HEADERW, nullptr, WS_CHILD | ((StyleOf(h) & LVS_NOCOLUMNHEADER) ? 0 : WS_VISIBLE),
                                  0, 0, WidthOf(Find(h)->rc), kHeaderHeight, h, nullptr, Find(h)->inst, nullptr);
      return 0;
    case LVM_GETITEMCOUNT:
      return (LRESULT)s->items.size();
    case LVM_INSERTITEMW: {
      auto* li = reinterpret_cast<const LVITEMW*>(lp);
      if (!li || li->iSubItem != 0) return -1;
      // An index past the end appends. With 3 rows, asking for 100 inserts at 3, and the return
      // value tells the caller the real position.
      int i = std::max(0, std::min<int>(li->iItem, (int)s->items.size()));
      LvItem it;
      // Only real text can be sorted on insert; a row with callback text or none keeps the
      // position asked for.
      bool sorted = (StyleOf(h) & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) && (li->mask & LVIF_TEXT) &&
                    li->pszText && li->pszText != LPSTR_TEXTCALLBACKW;
      if (sorted) {
        bool desc = StyleOf(h) & LVS_SORTDESCENDING;
        i = 0;
        while (i < (int)s->items.size()) {
          int c = _wcsicmp(s->items[i].text.c_str(), li->pszText);
          // The new row goes behind rows with equal text, ignoring case. Inserting "B" into "a",
          // "b", "c" passes "a" and "b" and stops at "c", giving position 2. The search runs from
          // the start and relies on the rows already being in order.
          if (desc ? c < 0 : c > 0) break;
          ++i;
        }
      }
      // The row must be in the list before its fields are set, because SetItemFields finds it by
      // index.
      s->items.insert(s->items.begin() + i, it);
      SetItemFields(h, s, i, li);
      // The unchecked box is given first, so that a state passed by the caller can still replace
      // it when its mask covers the state image bits.
      if (s->exStyle & LVS_EX_CHECKBOXES) s->items[i].state |= INDEXTOSTATEIMAGEMASK(1);
      if (li->mask & LVIF_STATE) s->items[i].state = (s->items[i].state & ~li->stateMask) | (li->state & li->stateMask);
      if (s->selectionMark >= i) ++s->selectionMark;
      InvalidateRect(h, nullptr, FALSE);
      Notify(h, LVN_INSERTITEM, i, 0, 0, 0, 0, s->items[i].param);
      return i;
    }
    case LVM_DELETEITEM: {
      int i = (INT)wp;
      if (!Valid(s, i)) return FALSE;
      // Sent while the row still exists, so the parent can read it and release what its param
      // refers to. The row is checked again afterwards, since the handler may have deleted rows
      // itself.
      Notify(h, LVN_DELETEITEM, i, 0, 0, 0, 0, s->items[i].param);
      if (!Find(h) || !Valid(s, i)) return FALSE;
      s->items.erase(s->items.begin() + i);
      // With the mark at 4, deleting row 4 clears it and deleting row 1 moves it to 3.
      if (s->selectionMark == i) s->selectionMark = -1;
      else if (s->selectionMark > i) --s->selectionMark;
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case LVM_DELETEALLITEMS: {
      if (s->items.empty()) return TRUE;
      // A parent that answers TRUE to LVN_DELETEALLITEMS asks for no LVN_DELETEITEM per item.
      if (!Notify(h, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0, 0)) {
        // The rows stay in the list during these notifications, so the indices run from 0 upwards
        // without shifting.
        for (int i = 0; i < (int)s->items.size() && Find(h); ++i)
          Notify(h, LVN_DELETEITEM, i, 0, 0, 0, 0, s->items[i].param);
      }
      if (!Find(h)) return FALSE;
      s->items.clear();
      s->top = 0;
      s->selectionMark = -1;
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case LVM_GETITEMW: {
      auto* li = reinterpret_cast<LVITEMW*>(lp);
      if (!li || !Valid(s, li->iItem)) return FALSE;
      LvItem& it = s->items[li->iItem];
      if ((li->mask & LVIF_TEXT) && li->pszText && li->cchTextMax > 0)
        CopyTextOut(ItemText(h, s, li->iItem, li->iSubItem), (WPARAM)li->cchTextMax, (LPARAM)li->pszText);
      // The remaining fields belong to the row as a whole and are filled in only for the first
      // column.
      if (li->iSubItem == 0) {
        if (li->mask & LVIF_IMAGE) li->iImage = it.image;
        if (li->mask & LVIF_PARAM) li->lParam = it.param;
        if (li->mask & LVIF_STATE) li->state = it.state & li->stateMask;
        if (li->mask & LVIF_INDENT) li->iIndent = it.indent;
      }
      return TRUE;
    }
    case LVM_SETITEMW: {
      auto* li = reinterpret_cast<const LVITEMW*>(lp);
      if (!li || !Valid(s, li->iItem)) return FALSE;
      // With no columns defined only the item itself can be set; with 3 columns the sub-items 1
      // and 2 are allowed.
      if (li->iSubItem && li->iSubItem >= (int)std::max<size_t>(1, s->columns.size())) return FALSE;
      SetItemFields(h, s, li->iItem, li);
      InvalidateRect(h, nullptr, FALSE);
      // The result is that of the state change. If the parent refuses it, the call returns FALSE
      // although the other fields have already been stored.
      if (!li->iSubItem && (li->mask & LVIF_STATE)) return ChangeState(h, s, li->iItem, li->state, li->stateMask);
      return TRUE;
    }
    case LVM_SETITEMTEXTW: {
      auto* li = reinterpret_cast<const LVITEMW*>(lp);
      if (!li || !Valid(s, (INT)wp)) return FALSE;
      // For this message the row comes in wp and only sub-item and text count. The copy gets the
      // mask and index that SetItemFields relies on, and the caller's structure stays untouched.
      LVITEMW t = *li;
      t.mask = LVIF_TEXT;
      t.iItem = (INT)wp;
      SetItemFields(h, s, (INT)wp, &t);
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case LVM_GETITEMTEXTW: {
      auto* li = reinterpret_cast<LVITEMW*>(lp);
      if (!li || !Valid(s, (INT)wp) || !li->pszText || li->cchTextMax <= 0) return 0;
      return CopyTextOut(ItemText(h, s, (INT)wp, li->iSubItem), (WPARAM)li->cchTextMax, (LPARAM)li->pszText);
    }
    case LVM_SETITEMSTATE: {
      auto* li = reinterpret_cast<const LVITEMW*>(lp);
      if (!li) return FALSE;
      if ((INT)wp == -1) {
        bool ok = true;
        // ChangeState stands before ok in the expression, so it runs for every row even after one
        // has been refused. The result is true only if none was refused.
        for (int i = 0; i < (int)s->items.size(); ++i) ok = ChangeState(h, s, i, li->state, li->stateMask) && ok;
        return ok;
      }
      return ChangeState(h, s, (INT)wp, li->state, li->stateMask);
    }
    case LVM_GETITEMSTATE:
      return Valid(s, (INT)wp) ? (LRESULT)(s->items[wp].state & (UINT)lp) : 0;
    case LVM_GETNEXTITEM: {
      int start = (INT)wp;
      UINT flags = LOWORD(lp);
      // All requested states must be present together. With no state flag, need is 0 and the
      // nearest row matches.
      UINT need = ((flags & LVNI_SELECTED) ? LVIS_SELECTED : 0) | ((flags & LVNI_FOCUSED) ? LVIS_FOCUSED : 0) |
                  ((flags & LVNI_CUT) ? LVIS_CUT : 0) | ((flags & LVNI_DROPHILITED) ? LVIS_DROPHILITED : 0);
      int n = (int)s->items.size();
      if (flags & (LVNI_ABOVE | LVNI_TOLEFT)) {
        for (int i = start - 1; i >= 0; --i)
          if ((s->items[i].state & need) == need) return i;
        return -1;
      }
      // The start row itself is not examined, so passing the last result finds the next one. A
      // start of -1 begins at row 0.
      for (int i = start < 0 ? 0 : start + 1; i < n; ++i)
        if ((s->items[i].state & need) == need) return i;
      return -1;
    }
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(s->items.begin(), s->items.end(), [](const LvItem& i) { return i.state & LVIS_SELECTED; });
    case LVM_GETSELECTIONMARK:
      return s->selectionMark;
    case LVM_SETSELECTIONMARK: {
      int old = s->selectionMark;
      s->selectionMark = (int)lp;
      return old;
    }
    case LVM_INSERTCOLUMNW: {
      auto* c = reinterpret_cast<const LVCOLUMNW*>(lp);
      if (!c || (INT)wp < 0) return -1;
      // A position past the end appends, and the position really used is returned.
      int i = std::min<int>((INT)wp, (int)s->columns.size());
      LvColumn col;
      if (c->mask & LVCF_FMT) col.fmt = c->fmt;
      if (c->mask & LVCF_WIDTH) col.cx = c->cx;
      if ((c->mask & LVCF_TEXT) && c->pszText) col.text = c->pszText;
      col.subItem = (c->mask & LVCF_SUBITEM) ? c->iSubItem : i;
      if (c->mask & LVCF_IMAGE) col.image = c->iImage;
      col.order = i;
      s->columns.insert(s->columns.begin() + i, col);
      InvalidateRect(h, nullptr, FALSE);
      return i;
    }
    case LVM_DELETECOLUMN:
      if ((INT)wp < 0 || (size_t)wp >= s->columns.size()) return FALSE;
      s->columns.erase(s->columns.begin() + (INT)wp);
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    case LVM_GETCOLUMNW: {
      auto* c = reinterpret_cast<LVCOLUMNW*>(lp);
      if (!c || (INT)wp < 0 || (size_t)wp >= s->columns.size()) return FALSE;
      const LvColumn& col = s->columns[wp];
      if (c->mask & LVCF_FMT) c->fmt = col.fmt;
      if (c->mask & LVCF_WIDTH) c->cx = col.cx;
      if ((c->mask & LVCF_TEXT) && c->pszText && c->cchTextMax > 0)
        CopyTextOut(col.text, (WPARAM)c->cchTextMax, (LPARAM)c->pszText);
      if (c->mask & LVCF_SUBITEM) c->iSubItem = col.subItem;
      if (c->mask & LVCF_IMAGE) c->iImage = col.image;
      if (c->mask & LVCF_ORDER) c->iOrder = col.order;
      return TRUE;
    }
    case LVM_SETCOLUMNW: {
      auto* c = reinterpret_cast<const LVCOLUMNW*>(lp);
      if (!c || (INT)wp < 0 || (size_t)wp >= s->columns.size()) return FALSE;
      LvColumn& col = s->columns[wp];
      if (c->mask & LVCF_FMT) col.fmt = c->fmt;
      if (c->mask & LVCF_WIDTH) col.cx = c->cx;
      if ((c->mask & LVCF_TEXT) && c->pszText) col.text = c->pszText;
      if (c->mask & LVCF_SUBITEM) col.subItem = c->iSubItem;
      if (c->mask & LVCF_IMAGE) col.image = c->iImage;
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
      return (INT)wp >= 0 && (size_t)wp < s->columns.size() ? s->columns[wp].cx : 0;
    case LVM_SETCOLUMNWIDTH: {
      if ((INT)wp < 0 || (size_t)wp >= s->columns.size()) return FALSE;
      // The width arrives in the low word and is read as signed, so that the negative autosize
      // values are recognised.
      int cx = (SHORT)LOWORD(lp);
      if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
        size_t longest = cx == LVSCW_AUTOSIZE_USEHEADER ? s->columns[wp].text.size() : 0;
        // The width is estimated from the character count, 6 pixels each plus 12 for margins: a
        // longest text of 10 characters gives 72. LVSCW_AUTOSIZE_USEHEADER lets the column title
        // take part. Callback rows ask the parent for their text here.
        for (int i = 0; i < (int)s->items.size(); ++i) longest = std::max(longest, ItemText(h, s, i, (INT)wp).size());
        cx = 12 + 6 * (int)longest;
      }
      s->columns[wp].cx = cx;
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case LVM_GETCOLUMNORDERARRAY: {
      int* out = reinterpret_cast<int*>(lp);
      for (int i = 0; out && i < (int)wp && i < (int)s->columns.size(); ++i) out[i] = s->columns[i].order;
      return TRUE;
    }
    case LVM_SETCOLUMNORDERARRAY: {
      const int* in = reinterpret_cast<const int*>(lp);
      for (int i = 0; in && i < (int)wp && i < (int)s->columns.size(); ++i) s->columns[i].order = in[i];
      return TRUE;
    }
    case LVM_GETHEADER:
      return (LRESULT)s->header;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = s->exStyle;
      // A mask of 0 means that all bits are replaced; otherwise bits outside the mask keep their
      // value.
      DWORD mask = wp ? (DWORD)wp : 0xFFFFFFFF;
      s->exStyle = (s->exStyle & ~mask) | ((DWORD)lp & mask);
      if ((s->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES)) {
        // Existing rows get the unchecked image when check boxes are switched on, as new rows do
        // on insert. Rows that already have a state image keep it.
        for (auto& it : s->items)
          if (!(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
      }
      InvalidateRect(h, nullptr, FALSE);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return s->exStyle;
    case LVM_SETIMAGELIST: {
      if (wp > LVSIL_STATE) return 0;
      HIMAGELIST old = s->images[wp];
      s->images[wp] = (HIMAGELIST)lp;
      InvalidateRect(h, nullptr, FALSE);
      return (LRESULT)old;
    }
    case LVM_GETIMAGELIST:
      return wp <= LVSIL_STATE ? (LRESULT)s->images[wp] : 0;
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r || !Valid(s, (INT)wp)) return FALSE;
      // The caller passes the wanted part in r->left, so it has to be read before the rectangle is
      // overwritten.
      int code = r->left;
      RECT row = RowRect(h, s, (INT)wp);
      if (code == LVIR_ICON) row.right = row.left + 16;
      else if (code == LVIR_LABEL) row = RECT{16, row.top, SubRect(h, s, (INT)wp, 0).right, row.bottom};
      *r = row;
      return TRUE;
    }
    case LVM_GETSUBITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      // On input, top holds the sub-item number and left the part wanted. Sub-item 0 with
      // LVIR_BOUNDS means the whole row, any other request one cell.
      if (!r || !Valid(s, (INT)wp) || r->top < 0 || r->top >= (int)std::max<size_t>(1, s->columns.size()))
        return FALSE;
      *r = r->top == 0 && r->left == LVIR_BOUNDS ? RowRect(h, s, (INT)wp) : SubRect(h, s, (INT)wp, r->top);
      return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* hi = reinterpret_cast<LVHITTESTINFO*>(lp);
      if (!hi) return -1;
      int sub = 0;
      hi->iItem = HitItem(h, s, hi->pt, &hi->flags, &sub);
      if (m == LVM_SUBITEMHITTEST) hi->iSubItem = hi->iItem >= 0 ? sub : 0;
      return hi->iItem;
    }
    case LVM_ENSUREVISIBLE: {
      int i = (INT)wp;
      if (!Valid(s, i)) return FALSE;
      // Scrolls no further than needed: a row above the view becomes the first, one below it
      // becomes the last full row. With 10 rows a page and top at 0, row 12 moves top to 3.
      if (i < s->top) s->top = i;
      else if (i >= s->top + PerPage(h)) s->top = i - PerPage(h) + 1;
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case LVM_SCROLL: {
      // The distance comes in pixels and is cut to whole rows, so 40 pixels scroll by 2 rows. The
      // result is limited so that the last page stays filled; a list shorter than a page stays at
      // 0.
      int rows = (int)lp / kRowHeight;
      s->top = std::max(0, std::min<int>(s->top + rows, std::max(0, (int)s->items.size() - PerPage(h))));
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    }
    case LVM_GETTOPINDEX:
      return s->top;
    case LVM_GETCOUNTPERPAGE:
      return PerPage(h);
    case LVM_FINDITEMW: {
      auto* fi = reinterpret_cast<const LVFINDINFOW*>(lp);
      int n = (int)s->items.size();
      if (!fi || !n) return -1;
      int start = (INT)wp;
      for (int k = 0; k < n; ++k) {
        // The search starts behind the given row, so -1 starts at row 0. With LVFI_WRAP it goes on
        // from the top and examines the start row last: start 2 of 5 rows visits 3, 4, 0, 1, 2.
        int i = start + 1 + k;
        if (i >= n) {
          if (!(fi->flags & LVFI_WRAP)) break;
          i -= n;
        }
        if (fi->flags & LVFI_PARAM) {
          if (s->items[i].param == fi->lParam) return i;
        } else if ((fi->flags & (LVFI_STRING | LVFI_PARTIAL)) && fi->psz) {
          // Text is compared without regard to case, and callback rows ask the parent.
          // LVFI_PARTIAL compares only as many characters as the search text has, so "ab" finds
          // "Abc".
          std::u16string t = ItemText(h, s, i, 0);
          bool hit = (fi->flags & LVFI_PARTIAL) ? _wcsnicmp(t.c_str(), fi->psz, wcslen(fi->psz)) == 0
                                                : _wcsicmp(t.c_str(), fi->psz) == 0;
          if (hit) return i;
        }
      }
      return -1;
    }
    case LVM_SORTITEMS: {
      auto fn = (PFNLVCOMPARE)lp;
      if (!fn) return FALSE;
      // The params are copied so that the comparison can look them up by the original row index.
      // The caller's function sees two params and its own value from wp.
      std::vector<LPARAM> params;
      for (auto& it : s->items) params.push_back(it.param);
      SortBy(h, s, [&](size_t a, size_t b) { return fn(params[a], params[b], (LPARAM)wp) < 0; });
      return TRUE;
    }
    case LVM_SORTITEMSEX: {
      auto fn = (PFNLVCOMPARE)lp;
      if (!fn) return FALSE;
      // Here the function receives row indices instead of params. SortBy moves no row until the
      // sorting is done, so the function can use them to query the list.
      SortBy(h, s, [&](size_t a, size_t b) { return fn((LPARAM)a, (LPARAM)b, (LPARAM)wp) < 0; });
      return TRUE;
    }
    case LVM_SETITEMCOUNT:
      // This only reserves memory; the number of rows stays the same.
      s->items.reserve((size_t)wp);
      return TRUE;
    case LVM_SETBKCOLOR:
      s->bk = (COLORREF)lp;
      return TRUE;
    case LVM_GETBKCOLOR:
      return s->bk;
    case LVM_SETTEXTCOLOR:
      s->text = (COLORREF)lp;
      return TRUE;
    case LVM_GETTEXTCOLOR:
      return s->text;
    case LVM_SETTEXTBKCOLOR:
      s->textBk = (COLORREF)lp;
      return TRUE;
    case LVM_GETTEXTBKCOLOR:
      return s->textBk;
    case LVM_SETCALLBACKMASK:
      s->callbackMask = (UINT)wp;
      return TRUE;
    case LVM_GETCALLBACKMASK:
      return s->callbackMask;
    case LVM_SETTOOLTIPS: {
      HWND old = s->tips;
      s->tips = (HWND)wp;
      return (LRESULT)old;
    }
    case LVM_GETTOOLTIPS:
      return (LRESULT)s->tips;
    case LVM_GETSTRINGWIDTHW:
      return lp ? 6 * (LRESULT)wcslen(reinterpret_cast<LPCWSTR>(lp)) : 0;
    case LVM_GETVIEWRECT:
      if (lp) {
        // The size of the whole content, regardless of scrolling: 3 rows under a header give a
        // height of 20 + 3 * 17 = 71.
        RECT r{0, 0, 0, HeaderHeight(h) + kRowHeight * (int)s->items.size()};
        for (auto& c : s->columns) r.right += c.cx;
        *reinterpret_cast<RECT*>(lp) = r;
      }
      return TRUE;
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
    case LVM_ARRANGE:
      InvalidateRect(h, nullptr, FALSE);
      return TRUE;
    case LVM_GETITEMPOSITION:
      if (lp && Valid(s, (INT)wp)) {
        RECT r = RowRect(h, s, (INT)wp);
        *reinterpret_cast<POINT*>(lp) = {r.left, r.top};
        return TRUE;
      }
      return FALSE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The coordinates are read as signed, since a position can be negative.
      POINT p{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
      if (p.y < HeaderHeight(h)) {
        int x = 0;
        for (int c = 0; c < (int)s->columns.size(); ++c) {
          if (p.x >= x && p.x < x + s->columns[c].cx) {
            // A click in the header band carries the column position as sub-item and -1 as item,
            // and does not touch the selection.
            Notify(h, LVN_COLUMNCLICK, -1, c, 0, 0, 0, 0);
            break;
          }
          x += s->columns[c].cx;
        }
        return 0;
      }
      UINT flags;
      int sub = 0;
      int i = HitItem(h, s, p, &flags, &sub);
      Click(h, s, i, flags, sub, m == WM_LBUTTONDBLCLK);
      return 0;
    }
    case WM_KEYDOWN: {
      NMLVKEYDOWN kd{};
      kd.hdr.code = LVN_KEYDOWN;
      kd.wVKey = (WORD)wp;
      // The parent hears of every key before the list acts on it, and may close the window or
      // empty the list in its handler.
      NotifyParent(h, &kd.hdr);
      if (!Find(h) || s->items.empty()) return 0;
      int focus = -1;
      for (int i = 0; i < (int)s->items.size(); ++i)
        if (s->items[i].state & LVIS_FOCUSED) focus = i;
      int to = focus;
      switch (wp) {
        // With no focused row, focus is -1, and both arrow keys lead to row 0. At either end the
        // limits keep the target on the same row, and nothing happens.
        case VK_UP: to = std::max(0, focus - 1); break;
        case VK_DOWN: to = std::min<int>((int)s->items.size() - 1, focus + 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = (int)s->items.size() - 1; break;
        case VK_SPACE:
          if ((s->exStyle & LVS_EX_CHECKBOXES) && focus >= 0) {
            bool on = ((s->items[focus].state & LVIS_STATEIMAGEMASK) >> 12) == 2;
            SetCheck(h, s, focus, !on);
          }
          return 0;
        default: return 0;
      }
      if (to != focus && to >= 0) {
        // A key move counts as a click on the row's label, so selection and focus move together.
        // Scrolling into view goes through SendMessageW, whose handler checks the index again
        // after the parent's code has run.
        Click(h, s, to, LVHT_ONITEMLABEL, 0, false);
        SendMessageW(h, LVM_ENSUREVISIBLE, (WPARAM)to, FALSE);
      }
      return 0;
    }
    case WM_GETDLGCODE:
      // Asks the dialog manager to leave arrow keys and characters to the list; otherwise the
      // arrows would move between the dialog's controls.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      NMHDR nm{};
      nm.code = m == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS;
      NotifyParent(h, &nm);
      // Repainting is needed because the focus frame, and the highlight without LVS_SHOWSELALWAYS,
      // depend on the keyboard focus.
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case WM_PAINT:
      Paint(h, s);
      return 0;
    case WM_DESTROY:
      if (!s->items.empty()) {
        // Follows the same protocol as LVM_DELETEALLITEMS, so a parent that releases its data on
        // LVN_DELETEITEM also gets to do so when the window closes with rows still in it.
        if (!Notify(h, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0, 0)) {
          for (int i = 0; i < (int)s->items.size() && Find(h); ++i)
            Notify(h, LVN_DELETEITEM, i, 0, 0, 0, 0, s->items[i].param);
        }
        s->items.clear();
      }
      return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

}  // namespace qxvu
