// Pictures of windows as they look (QxvWriteWindowPng) and scrolling of a window's contents.
#include "dialog_internal.h"
#include "paint_internal.h"
#include "wingdi.h"

#include <algorithm>

namespace qxvu {
namespace {

// Controls that fill a large area behind others: painted before their siblings.
bool PaintsBehind(HWND h) {
  if (ClassIs(h, u"SysTabControl32")) return true;
  Wnd* w = Find(h);
  return w && ClassIs(h, u"Button") && (w->style & BS_TYPEMASK) == BS_GROUPBOX;
}

void PaintTree(HWND h) {
  Wnd* w = Find(h);
  if (!w || !(w->style & WS_VISIBLE)) return;
  RECT all;
  ClientRectOf(w, &all);
  w->update = all;
  w->needsPaint = true;
  w->eraseNeeded = true;
  SendMessageW(h, WM_PAINT, 0, 0);
  if (!(w = Find(h))) return;
  w->needsPaint = false;
  std::vector<HWND> kids = w->children;
  std::stable_partition(kids.begin(), kids.end(), PaintsBehind);
  for (HWND c : kids) PaintTree(c);
}

// A top-level window shown for root: a dropped list or pop-up whose owner chain reaches it.
bool OwnedBy(HWND t, HWND root) {
  Wnd* w = Find(t);
  for (int guard = 0; w && guard < 64; ++guard) {
    HWND next = w->owner ? w->owner : w->parent;
    if (!next) return false;
    if (next == root || IsChild(root, next)) return true;
    w = Find(next);
  }
  return false;
}

// Copies window's client area, as its top-level surface holds it, to (x, y) of dst.
void CopyClient(HWND h, HDC dst, int x, int y) {
  Wnd* w = Find(h);
  Wnd* root = w;
  while ((root->style & WS_CHILD) && Find(root->parent)) root = Find(root->parent);
  HDC src = AcquireWindowDc(root->h);
  if (!src) return;
  SetViewportOrgEx(src, 0, 0, nullptr);
  POINT o = ClientOriginOnScreen(w), ro = ClientOriginOnScreen(root);
  RECT c;
  ClientRectOf(w, &c);
  BitBlt(dst, x, y, WidthOf(c), HeightOf(c), src, o.x - ro.x, o.y - ro.y, SRCCOPY);
}

}  // namespace
}  // namespace qxvu

using namespace qxvu;

BOOL QxvWriteWindowPng(HWND h, const char* path) {
  Wnd* w = FindOrSetError(h);
  if (!w) return FALSE;
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The window is painted afresh, shown or not, then the pop-ups it has open over it.
  bool hidden = !(w->style & WS_VISIBLE);
  if (hidden) w->style |= WS_VISIBLE;
  PaintTree(h);
  if ((w = Find(h)) && hidden) w->style &= ~WS_VISIBLE;
  if (!w) return FALSE;
  RECT c;
  ClientRectOf(w, &c);
  int cw = std::max(1, WidthOf(c)), ch = std::max(1, HeightOf(c));
  HBITMAP picture = NewColourBitmap(cw, ch);
  HDC dc = CreateCompatibleDC(nullptr);
  if (!picture || !dc) {
    if (picture) DeleteObject(picture);
    if (dc) DeleteDC(dc);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  HGDIOBJ old = SelectObject(dc, picture);
  CopyClient(h, dc, 0, 0);
  POINT origin = ClientOriginOnScreen(Find(h));
  std::vector<HWND> tops = TopLevelWindows();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    HWND t = *it;
    Wnd* tw = Find(t);
    if (!tw || t == h || !(tw->style & WS_VISIBLE) || !OwnedBy(t, h)) continue;
    PaintTree(t);
    if (!Find(t)) continue;
    POINT to = ClientOriginOnScreen(Find(t));
    CopyClient(t, dc, to.x - origin.x, to.y - origin.y);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  BOOL ok = QxvWriteBitmapToPng(picture, path);
  DeleteObject(picture);
  return ok;
}

int ScrollWindowEx(HWND h, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN, LPRECT update, UINT flags) {
  Wnd* w = FindOrSetError(h);
  if (!w) return 0;  // ERROR
  RECT area;
  ClientRectOf(w, &area);
  if (scroll) IntersectRect(&area, &area, scroll);
  if (clip) IntersectRect(&area, &area, clip);
  if (flags & SW_SCROLLCHILDREN) {
    // Every child that lies in the scrolled area (all of them without one) moves with it.
    for (HWND c : std::vector<HWND>(w->children)) {
      Wnd* cw = Find(c);
      if (!cw) continue;
      RECT meet;
      if (scroll && !IntersectRect(&meet, &cw->rc, scroll)) continue;
      SetWindowPos(c, nullptr, cw->rc.left + dx, cw->rc.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  // The strip the scroll uncovers.
  RECT open = area;
  if (dy > 0) open.bottom = std::min<LONG>(area.bottom, area.top + dy);
  else if (dy < 0) open.top = std::max<LONG>(area.top, area.bottom + dy);
  if (dx > 0) open.right = std::min<LONG>(area.right, area.left + dx);
  else if (dx < 0) open.left = std::max<LONG>(area.left, area.right + dx);
  if (!dx && !dy) SetRectEmpty(&open);
  if (update) *update = open;
  if (flags & SW_INVALIDATE) InvalidateRect(h, (dx && dy) ? &area : &open, (flags & SW_ERASE) != 0);
  if ((flags & SW_SCROLLCHILDREN) && (flags & SW_INVALIDATE))
    for (HWND c : std::vector<HWND>(w->children)) InvalidateRect(c, nullptr, TRUE);
  return IsRectEmpty(&open) ? NULLREGION : SIMPLEREGION;
}

BOOL ScrollWindow(HWND h, int dx, int dy, const RECT* scroll, const RECT* clip) {
  // Without a scroll rectangle the children move too.
  return ScrollWindowEx(h, dx, dy, scroll, clip, nullptr, nullptr,
                        SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN)) != 0;
}
