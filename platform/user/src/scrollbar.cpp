// Scroll bars: the bars of a window (SB_HORZ, SB_VERT) and scroll-bar controls (SB_CTL).
#include "managerlock.h"
#include "dialog_internal.h"
#include "look.h"

#include <algorithm>

namespace qxvu {
namespace {

// Keeps the range, page and position of scroll bars and draws and runs the control kind. BarOf
// finds the record for either kind, and the functions that change range, page or position finish
// with Clamp, so the stored position fits the stored range. SBM_SETSCROLLINFO and
// SBM_GETSCROLLINFO go through the public functions with SB_CTL. Keys do not move the thumb: they
// only notify the parent, which has to set the new position itself.
struct ScrollBarState : ControlState {
  ScrollData data;
};

// Bars of a window live in its Wnd, indexed directly by SB_HORZ or SB_VERT; a control's bar lives
// in its control state. An unknown window or another bar value, SB_BOTH included, gives null,
// which callers must test for.
ScrollData* BarOf(HWND h, int bar) {
  Wnd* w = Find(h);
  if (!w) return nullptr;
  if (bar == SB_CTL) {
    auto* s = EnsureState<ScrollBarState>(h);
    return s ? &s->data : nullptr;
  }
  if (bar == SB_HORZ || bar == SB_VERT) return &w->scroll[bar];
  return nullptr;
}

// The last position is the one where the page's end meets max: 0 to 99 with a page of 10 gives 90,
// and without a page 99. A page larger than the range gives min.
int MaxPos(const ScrollData& d) {
  int page = (int)d.page;
  return page ? std::max(d.min, d.max - page + 1) : d.max;
}

// The lower bound is applied last, so an inverted range such as min 5, max 0 yields 5.
void Clamp(ScrollData& d) { d.pos = std::max(d.min, std::min(d.pos, MaxPos(d))); }

// Arrows at both ends, the track between and the thumb sized by the page.
void Paint(HWND h, ScrollData* d, HDC dc) {
  Wnd* w = Find(h);
  RECT rc;
  ClientRectOf(w, &rc);
  bool vertical = (w->style & SBS_VERT) != 0;
  bool disabled = (w->style & WS_DISABLED) || !d->enabled;
  HBRUSH track = look::AskColours(h, ParentOf(h), WM_CTLCOLORSCROLLBAR, dc, COLOR_SCROLLBAR, COLOR_BTNTEXT);
  // The window is looked up again after the colour request, and nothing is drawn if it is gone.
  if (!Find(h)) return;
  look::Fill(dc, rc, track);
  int length = vertical ? rc.bottom - rc.top : rc.right - rc.left;
  // Arrows are as long as the bar is thick, but at most half its length, so they cannot overlap: a
  // bar 17 thick and 20 long gets arrows of 10.
  int arrow = std::min(vertical ? rc.right - rc.left : rc.bottom - rc.top, length / 2);
  RECT a = rc, b = rc;
  if (vertical) a.bottom = a.top + arrow, b.top = b.bottom - arrow;
  else a.right = a.left + arrow, b.left = b.right - arrow;
  UINT inactive = disabled ? DFCS_INACTIVE : 0;
  DrawFrameControl(dc, &a, DFC_SCROLL, (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive);
  DrawFrameControl(dc, &b, DFC_SCROLL, (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive);
  int range = d->max - d->min + 1;
  int trackLen = length - 2 * arrow;
  if (disabled || range <= 0 || trackLen <= 8) return;
  // The thumb takes the page's share of the track, at least 8 pixels: track 166, page 10 and range
  // 100 give 16. The product is formed in 64 bits so that large ranges do not overflow. Without a
  // page the thumb is as long as an arrow.
  int thumbLen = d->page > 0 ? std::max(8, (int)((long long)trackLen * d->page / range)) : arrow;
  thumbLen = std::min(thumbLen, trackLen);
  // The page terms here and in the divisor below make that divisor the distance from min to
  // MaxPos: for 0 to 99 it is 90 with a page of 10 and 99 without one. The last position thus puts
  // the thumb against the far arrow.
  int movable = std::max(1, range - std::max(d->page, 1) + (d->page > 0 ? 0 : 1));
  int offset = (int)((long long)(trackLen - thumbLen) * (d->pos - d->min) / std::max(1, movable - (d->page > 0 ? 0 : 1)));
  offset = std::max(0, std::min(trackLen - thumbLen, offset));
  RECT t = rc;
  if (vertical) t.top = rc.top + arrow + offset, t.bottom = t.top + thumbLen;
  else t.left = rc.left + arrow + offset, t.right = t.left + thumbLen;
  look::FillSys(dc, t, COLOR_BTNFACE);
  DrawEdge(dc, &t, EDGE_RAISED, BF_RECT | BF_SOFT);
}

}  // namespace

LRESULT CALLBACK ScrollBarProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  ScrollData* d = BarOf(h, SB_CTL);
  if (!d) return 0;
  switch (m) {
    case WM_PAINT:
      look::Painted(h, [&](HDC dc) { if (dc) Paint(h, d, dc); });
      return 0;
    case SBM_SETPOS: {
      int old = d->pos;
      d->pos = (int)wp;
      Clamp(*d);
      if (lp) InvalidateRect(h, nullptr, FALSE);
      return old;
    }
    case SBM_GETPOS:
      return d->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = d->pos;
      d->min = (int)wp;
      d->max = (int)lp;
      Clamp(*d);
      return old;
    }
    case SBM_GETRANGE:
      if (wp) *reinterpret_cast<int*>(wp) = d->min;
      if (lp) *reinterpret_cast<int*>(lp) = d->max;
      return 0;
    case SBM_ENABLE_ARROWS:
      d->enabled = wp != ESB_DISABLE_BOTH;
      return TRUE;
    case SBM_SETSCROLLINFO:
      return SetScrollInfo(h, SB_CTL, reinterpret_cast<LPCSCROLLINFO>(lp), (BOOL)wp);
    case SBM_GETSCROLLINFO:
      return GetScrollInfo(h, SB_CTL, reinterpret_cast<LPSCROLLINFO>(lp));
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
      HWND p = ParentOf(h);
      UINT msg = (Find(h)->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
      // SB_LINEUP is 0, so -1 has to mark a key that does not scroll.
      int code = -1;
      switch (wp) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
      }
      if (code >= 0 && p) {
        SendMessageW(p, msg, (WPARAM)code, (LPARAM)h);
        SendMessageW(p, msg, SB_ENDSCROLL, (LPARAM)h);
      }
      return 0;
    }
  }
  return DefWindowProcW(h, m, wp, lp);
}

}  // namespace qxvu

using namespace qxvu;

int SetScrollInfo(HWND h, int bar, LPCSCROLLINFO si, BOOL redraw) { QXVU_LOCKED;
  ScrollData* d = BarOf(h, bar);
  if (!d || !si) return 0;
  if (si->fMask & SIF_RANGE) {
    d->min = si->nMin;
    d->max = si->nMax;
  }
  // The range is stored first because the page is limited to the new number of positions, 100 for
  // 0 to 99. Comparing as unsigned keeps a huge nPage from turning negative.
  if (si->fMask & SIF_PAGE) d->page = (int)std::min<UINT>(si->nPage, (UINT)std::max(0, d->max - d->min + 1));
  if (si->fMask & SIF_POS) d->pos = si->nPos;
  Clamp(*d);
  if (bar != SB_CTL) {
    // A bar is needed while the page does not cover the range: for 0 to 99 a page of 99 still
    // shows it, a page of 100 does not. SIF_DISABLENOSCROLL keeps it shown regardless.
    bool needed = d->max > d->min && (d->page == 0 || d->page <= d->max - d->min);
    d->shown = needed || (si->fMask & SIF_DISABLENOSCROLL);
    Wnd* w = Find(h);
    DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    if (d->shown) w->style |= bit;
    else w->style &= ~bit;
  }
  if (redraw) InvalidateRect(h, nullptr, FALSE);
  // The result is the position after clamping, whereas SetScrollPos returns the one before.
  return d->pos;
}

BOOL GetScrollInfo(HWND h, int bar, LPSCROLLINFO si) { QXVU_LOCKED;
  ScrollData* d = BarOf(h, bar);
  if (!d || !si) return FALSE;
  if (si->fMask & SIF_RANGE) {
    si->nMin = d->min;
    si->nMax = d->max;
  }
  if (si->fMask & SIF_PAGE) si->nPage = (UINT)d->page;
  if (si->fMask & SIF_POS) si->nPos = d->pos;
  if (si->fMask & SIF_TRACKPOS) si->nTrackPos = d->trackPos;
  return TRUE;
}

int SetScrollPos(HWND h, int bar, int pos, BOOL redraw) { QXVU_LOCKED;
  ScrollData* d = BarOf(h, bar);
  if (!d) return 0;
  int old = d->pos;
  d->pos = pos;
  Clamp(*d);
  if (redraw) InvalidateRect(h, nullptr, FALSE);
  return old;
}

int GetScrollPos(HWND h, int bar) { QXVU_LOCKED;
  ScrollData* d = BarOf(h, bar);
  return d ? d->pos : 0;
}

// The page and the shown flag stay as they were; only the position is pulled into the new range.
BOOL SetScrollRange(HWND h, int bar, int lo, int hi, BOOL redraw) { QXVU_LOCKED;
  ScrollData* d = BarOf(h, bar);
  if (!d) return FALSE;
  d->min = lo;
  d->max = hi;
  Clamp(*d);
  if (redraw) InvalidateRect(h, nullptr, FALSE);
  return TRUE;
}

BOOL GetScrollRange(HWND h, int bar, LPINT lo, LPINT hi) { QXVU_LOCKED;
  ScrollData* d = BarOf(h, bar);
  if (!d) return FALSE;
  if (lo) *lo = d->min;
  if (hi) *hi = d->max;
  return TRUE;
}

BOOL ShowScrollBar(HWND h, int bar, BOOL show) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w) return FALSE;
  // For a control the bar is the window itself; the comma makes the result TRUE whatever
  // ShowWindow returns.
  if (bar == SB_CTL) return ShowWindow(h, show ? SW_SHOW : SW_HIDE), TRUE;
  for (int b : {SB_HORZ, SB_VERT}) {
    if (bar != b && bar != SB_BOTH) continue;
    w->scroll[b].shown = show != 0;
    DWORD bit = b == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    if (show) w->style |= bit;
    else w->style &= ~bit;
  }
  return TRUE;
}

BOOL EnableScrollBar(HWND h, UINT bar, UINT arrows) { QXVU_LOCKED;
  Wnd* w = FindOrSetError(h);
  if (!w) return FALSE;
  for (int b : {SB_HORZ, SB_VERT, SB_CTL}) {
    // SB_BOTH means the two bars of the window and leaves SB_CTL alone.
    if ((int)bar != b && !(bar == SB_BOTH && b != SB_CTL)) continue;
    ScrollData* d = BarOf(h, b);
    if (d) d->enabled = arrows != ESB_DISABLE_BOTH;
  }
  return TRUE;
}
