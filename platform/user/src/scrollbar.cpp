// Scroll bars: the bars of a window (SB_HORZ, SB_VERT) and scroll-bar controls (SB_CTL).
#include "dialog_internal.h"

#include <algorithm>

namespace qxvu {
namespace {

struct ScrollBarState : ControlState {
  ScrollData data;
};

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

int MaxPos(const ScrollData& d) {
  int page = (int)d.page;
  return page ? std::max(d.min, d.max - page + 1) : d.max;
}

void Clamp(ScrollData& d) { d.pos = std::max(d.min, std::min(d.pos, MaxPos(d))); }

}  // namespace

LRESULT CALLBACK ScrollBarProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  ScrollData* d = BarOf(h, SB_CTL);
  if (!d) return 0;
  switch (m) {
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

int SetScrollInfo(HWND h, int bar, LPCSCROLLINFO si, BOOL redraw) {
  ScrollData* d = BarOf(h, bar);
  if (!d || !si) return 0;
  if (si->fMask & SIF_RANGE) {
    d->min = si->nMin;
    d->max = si->nMax;
  }
  if (si->fMask & SIF_PAGE) d->page = (int)std::min<UINT>(si->nPage, (UINT)std::max(0, d->max - d->min + 1));
  if (si->fMask & SIF_POS) d->pos = si->nPos;
  Clamp(*d);
  if (bar != SB_CTL) {
    bool needed = d->max > d->min && (d->page == 0 || d->page <= d->max - d->min);
    d->shown = needed || (si->fMask & SIF_DISABLENOSCROLL);
    Wnd* w = Find(h);
    DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    if (d->shown) w->style |= bit;
    else w->style &= ~bit;
  }
  if (redraw) InvalidateRect(h, nullptr, FALSE);
  return d->pos;
}

BOOL GetScrollInfo(HWND h, int bar, LPSCROLLINFO si) {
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

int SetScrollPos(HWND h, int bar, int pos, BOOL redraw) {
  ScrollData* d = BarOf(h, bar);
  if (!d) return 0;
  int old = d->pos;
  d->pos = pos;
  Clamp(*d);
  if (redraw) InvalidateRect(h, nullptr, FALSE);
  return old;
}

int GetScrollPos(HWND h, int bar) {
  ScrollData* d = BarOf(h, bar);
  return d ? d->pos : 0;
}

BOOL SetScrollRange(HWND h, int bar, int lo, int hi, BOOL redraw) {
  ScrollData* d = BarOf(h, bar);
  if (!d) return FALSE;
  d->min = lo;
  d->max = hi;
  Clamp(*d);
  if (redraw) InvalidateRect(h, nullptr, FALSE);
  return TRUE;
}

BOOL GetScrollRange(HWND h, int bar, LPINT lo, LPINT hi) {
  ScrollData* d = BarOf(h, bar);
  if (!d) return FALSE;
  if (lo) *lo = d->min;
  if (hi) *hi = d->max;
  return TRUE;
}

BOOL ShowScrollBar(HWND h, int bar, BOOL show) {
  Wnd* w = FindOrSetError(h);
  if (!w) return FALSE;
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

BOOL EnableScrollBar(HWND h, UINT bar, UINT arrows) {
  Wnd* w = FindOrSetError(h);
  if (!w) return FALSE;
  for (int b : {SB_HORZ, SB_VERT, SB_CTL}) {
    if ((int)bar != b && !(bar == SB_BOTH && b != SB_CTL)) continue;
    ScrollData* d = BarOf(h, b);
    if (d) d->enabled = arrows != ESB_DISABLE_BOTH;
  }
  return TRUE;
}
