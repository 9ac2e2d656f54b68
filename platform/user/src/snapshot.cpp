// Pictures of windows as they look (QxvWriteWindowPng, QxvWriteFramedWindowPng with the frame
// and caption the screen draws around them) and scrolling of a window's contents.
#include "managerlock.h"
#include "dialog_internal.h"
#include "look.h"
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

// The frame the screen draws around a top-level window: border widths and caption height.
struct FrameSizes {
  int border = 0;
  int caption = 0;
};

FrameSizes FrameOf(Wnd* w) {
  FrameSizes f;
  if (w->style & WS_CHILD) return f;
  const bool caption = (w->style & WS_CAPTION) == WS_CAPTION;
  if (w->style & WS_THICKFRAME) f.border = GetSystemMetrics(SM_CXFRAME);
  else if (caption || (w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) f.border = GetSystemMetrics(SM_CXDLGFRAME);
  else if (w->style & WS_BORDER) f.border = GetSystemMetrics(SM_CXBORDER);
  if (caption) f.caption = GetSystemMetrics(SM_CYCAPTION);
  return f;
}

// The caption's buttons from the right: close, then "?" or the minimise and maximise boxes.
std::vector<UINT> CaptionButtons(Wnd* w) {
  std::vector<UINT> b;
  if (!(w->style & WS_SYSMENU)) return b;
  b.push_back(DFCS_CAPTIONCLOSE);
  if (w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
    b.push_back(DFCS_CAPTIONMAX | ((w->style & WS_MAXIMIZEBOX) ? 0 : DFCS_INACTIVE));
    b.push_back(DFCS_CAPTIONMIN | ((w->style & WS_MINIMIZEBOX) ? 0 : DFCS_INACTIVE));
  } else if (w->exStyle & WS_EX_CONTEXTHELP) {
    b.push_back(DFCS_CAPTIONHELP);
  }
  return b;
}

void DrawFrame(HDC dc, Wnd* w, const FrameSizes& f, int width, int height) {
  RECT all{0, 0, width, height};
  look::FillSys(dc, all, COLOR_BTNFACE);
  if (f.border >= 2) DrawEdge(dc, &all, EDGE_RAISED, BF_RECT);
  else if (f.border == 1) look::Frame(dc, all, GetSysColor(COLOR_WINDOWFRAME));
  if (!f.caption) return;
  const bool active = GetActiveWindow() == w->h;
  RECT bar{f.border, f.border, width - f.border, f.border + f.caption - 1};
  look::FillSys(dc, bar, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  // The buttons, square to the bar's height less a margin, right to left.
  const int size = std::max(8, f.caption - 5);
  int right = bar.right - 2;
  for (UINT b : CaptionButtons(w)) {
    RECT r{right - size - 2, bar.top + (f.caption - 1 - size) / 2, right, bar.top + (f.caption - 1 - size) / 2 + size};
    DrawFrameControl(dc, &r, DFC_CAPTION, b);
    right = r.left - ((b & 0x000F) == DFCS_CAPTIONCLOSE ? 2 : 0);
  }
  // The title in the caption font (the dialog font, bold), shortened to the room it has.
  LOGFONTW lf{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  lf.lfWeight = FW_BOLD;
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  int mode = SetBkMode(dc, TRANSPARENT);
  COLORREF colour = SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  RECT title{bar.left + 4, bar.top, right - 4, bar.bottom};
  DrawTextW(dc, w->text.c_str(), (int)w->text.size(), &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SetTextColor(dc, colour);
  SetBkMode(dc, mode);
  SelectObject(dc, old);
  DeleteObject(font);
}

// The window painted afresh (shown or not) with the pop-ups open over it, its client area at
// (f.border, f.border + f.caption) of the picture, written to path.
BOOL WritePicture(HWND h, const char* path, bool framed) {
  Wnd* w = FindOrSetError(h);
  if (!w) return FALSE;
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool hidden = !(w->style & WS_VISIBLE);
  if (hidden) w->style |= WS_VISIBLE;
  PaintTree(h);
  if ((w = Find(h)) && hidden) w->style &= ~WS_VISIBLE;
  if (!w) return FALSE;
  const FrameSizes f = framed ? FrameOf(w) : FrameSizes{};
  RECT c;
  ClientRectOf(w, &c);
  const int left = f.border, top = f.border + f.caption;
  int cw = std::max(1, WidthOf(c) + 2 * f.border), ch = std::max(1, HeightOf(c) + top + f.border);
  HBITMAP picture = NewColourBitmap(cw, ch);
  HDC dc = CreateCompatibleDC(nullptr);
  if (!picture || !dc) {
    if (picture) DeleteObject(picture);
    if (dc) DeleteDC(dc);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  HGDIOBJ old = SelectObject(dc, picture);
  if (framed) DrawFrame(dc, w, f, cw, ch);
  CopyClient(h, dc, left, top);
  POINT origin = ClientOriginOnScreen(Find(h));
  std::vector<HWND> tops = TopLevelWindows();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    HWND t = *it;
    Wnd* tw = Find(t);
    if (!tw || t == h || !(tw->style & WS_VISIBLE) || !OwnedBy(t, h)) continue;
    PaintTree(t);
    if (!Find(t)) continue;
    POINT to = ClientOriginOnScreen(Find(t));
    CopyClient(t, dc, left + to.x - origin.x, top + to.y - origin.y);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  BOOL ok = QxvWriteBitmapToPng(picture, path);
  DeleteObject(picture);
  return ok;
}

}  // namespace
}  // namespace qxvu

using namespace qxvu;

BOOL QxvWriteWindowPng(HWND h, const char* path) { QXVU_LOCKED; return qxvu::WritePicture(h, path, false); }

BOOL QxvWriteFramedWindowPng(HWND h, const char* path) { QXVU_LOCKED; return qxvu::WritePicture(h, path, true); }

int ScrollWindowEx(HWND h, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN, LPRECT update, UINT flags) { QXVU_LOCKED;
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

BOOL ScrollWindow(HWND h, int dx, int dy, const RECT* scroll, const RECT* clip) { QXVU_LOCKED;
  // Without a scroll rectangle the children move too.
  return ScrollWindowEx(h, dx, dy, scroll, clip, nullptr, nullptr,
                        SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN)) != 0;
}
