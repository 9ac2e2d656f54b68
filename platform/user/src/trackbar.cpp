// Track bar: range, position, line and page sizes, tick marks, selection range, thumb and
// channel rectangles, and the scroll notifications of keyboard and thumb moves.
#include "dialog_internal.h"
#include "look.h"

#include <algorithm>

namespace qxvu {
namespace {

// Keeps a track bar's state per window and answers its messages from it. Channel gives the groove,
// and Thumb, the tick marks in Paint and the mouse press all map between values and pixels along
// that one rectangle, so a change to the mapping has to be made in each of them. Keys and presses
// clamp the new position, store it, invalidate the window and only then tell the parent through
// Scroll, so a parent that asks for the position reads the new one. Positions set by TBM_ messages
// are stored without a notification. The three range messages keep min at or below max, which
// Clamp and the divisions by the span rely on.
struct TrackState : ControlState {
  int min = 0, max = 100, pos = 0;
  int line = 1, page = 20;
  int ticFreq = 1;
  std::vector<int> tics;
  int selStart = 0, selEnd = 0;
  int thumbLength = 20;
  HWND buddies[2] = {nullptr, nullptr};
};

bool Vertical(HWND h) { return (Find(h)->style & TBS_VERT) != 0; }
int Clamp(TrackState* s, int v) { return std::max(s->min, std::min(s->max, v)); }

// The groove is 4 pixels thick, centred across the window and inset 8 pixels at both ends. The
// floor of 9 leaves it at least one pixel long in a tiny window. A horizontal bar of 200 by 30
// gives 8, 13, 192, 17.
RECT Channel(HWND h) {
  Wnd* w = Find(h);
  int W = WidthOf(w->rc), H = HeightOf(w->rc);
  if (Vertical(h)) return RECT{W / 2 - 2, 8, W / 2 + 2, std::max(9, H - 8)};
  return RECT{8, H / 2 - 2, std::max(9, W - 8), H / 2 + 2};
}

// The offset is scaled by the channel length less one, so that max falls on the last pixel; the
// product is 64-bit because a wide range times the length can exceed an int. With a channel from 8
// to 192 and a range of 0 to 100, position 50 gives 8 + 50 * 183 / 100 = 99, and the thumb spans
// 94 to 105. An empty range puts it at the start.
RECT Thumb(HWND h, TrackState* s) {
  RECT c = Channel(h);
  int span = s->max - s->min;
  if (Vertical(h)) {
    int y = c.top + (span ? (int)((long long)(s->pos - s->min) * (HeightOf(c) - 1) / span) : 0);
    return RECT{c.left - s->thumbLength / 2 + 2, y - 5, c.left + s->thumbLength / 2 + 2, y + 6};
  }
  int x = c.left + (span ? (int)((long long)(s->pos - s->min) * (WidthOf(c) - 1) / span) : 0);
  return RECT{x - 5, c.top - s->thumbLength / 2 + 2, x + 6, c.top + s->thumbLength / 2 + 2};
}

void Scroll(HWND h, int code, int pos) {
  HWND p = ParentOf(h);
  if (!p) return;
  // Only the two thumb codes carry the position, cut to 16 bits; for the others the high word is 0
  // and the parent has to ask with TBM_GETPOS.
  bool hiword = code == TB_THUMBPOSITION || code == TB_THUMBTRACK;
  SendMessageW(p, Vertical(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, hiword ? (WORD)pos : 0), (LPARAM)h);
}

// The sunken channel, the tick marks and the thumb at the position.
void Paint(HWND h, TrackState* s, HDC dc) {
  Wnd* w = Find(h);
  RECT rc;
  ClientRectOf(w, &rc);
  HBRUSH back = look::AskColours(h, ParentOf(h), WM_CTLCOLORSTATIC, dc, COLOR_BTNFACE, COLOR_BTNTEXT);
  // The parent is asked for the colours, and its handler may destroy this window, so the window is
  // looked up again before its state is used.
  if (!Find(h)) return;
  look::Fill(dc, rc, back);
  RECT c = Channel(h);
  RECT e = c;
  DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
  COLORREF tick = GetSysColor(COLOR_BTNTEXT);
  int span = s->max - s->min;
  if (!(w->style & TBS_NOTICKS) && span > 0) {
    // Works on a copy, so the two end marks added here do not turn up in TBM_GETTIC.
    std::vector<int> at = s->tics;
    at.push_back(s->min);
    at.push_back(s->max);
    // The list stops growing at 1024 entries, which bounds the work for a wide range with a small
    // frequency.
    if ((w->style & TBS_AUTOTICKS) && s->ticFreq > 0)
      for (int v = s->min; v <= s->max && at.size() < 1024; v += s->ticFreq) at.push_back(v);
    for (int v : at) {
      // Same scaling as in Thumb, so a mark lines up with the thumb's centre at that value.
      if (Vertical(h)) {
        int y = c.top + (int)((long long)(v - s->min) * (HeightOf(c) - 1) / span);
        look::Line(dc, c.right + 8, y, c.right + 12, y, tick);
      } else {
        int x = c.left + (int)((long long)(v - s->min) * (WidthOf(c) - 1) / span);
        look::Line(dc, x, c.bottom + 8, x, c.bottom + 12, tick);
      }
    }
  }
  if (w->style & TBS_NOTHUMB) return;
  RECT t = Thumb(h, s);
  look::FillSys(dc, t, COLOR_BTNFACE);
  RECT te = t;
  DrawEdge(dc, &te, EDGE_RAISED, BF_RECT | BF_SOFT);
  if (GetFocus() == h) look::FocusFrame(dc, rc);
}

}  // namespace

LRESULT CALLBACK TrackBarProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  TrackState* s = EnsureState<TrackState>(h);
  if (!s) return 0;
  switch (m) {
    case WM_PAINT:
      look::Painted(h, [&](HDC dc) { if (dc) Paint(h, s, dc); });
      return 0;
    case TBM_GETPOS:
      return s->pos;
    case TBM_SETPOS:
      s->pos = Clamp(s, (int)lp);
      if (wp) InvalidateRect(h, nullptr, FALSE);
      return 0;
    case TBM_SETRANGE:
      s->min = (SHORT)LOWORD(lp);
      s->max = (SHORT)HIWORD(lp);
      if (s->min > s->max) std::swap(s->min, s->max);
      s->pos = Clamp(s, s->pos);
      // A new range also resets the page size to a fifth of it, at least 1: 0 to 100 gives 20. A
      // program's own page size must therefore be set after this message.
      s->page = std::max(1, (s->max - s->min) / 5);
      return 0;
    case TBM_SETRANGEMIN:
      s->min = (int)lp;
      // A minimum above the maximum pulls the maximum along: 150 on a range of 0 to 100 leaves 150
      // to 150, and the position follows.
      if (s->min > s->max) s->max = s->min;
      s->pos = Clamp(s, s->pos);
      return 0;
    case TBM_SETRANGEMAX:
      s->max = (int)lp;
      if (s->max < s->min) s->min = s->max;
      s->pos = Clamp(s, s->pos);
      return 0;
    case TBM_GETRANGEMIN:
      return s->min;
    case TBM_GETRANGEMAX:
      return s->max;
    case TBM_SETPAGESIZE: {
      int old = s->page;
      s->page = (int)lp;
      return old;
    }
    case TBM_GETPAGESIZE:
      return s->page;
    case TBM_SETLINESIZE: {
      int old = s->line;
      s->line = (int)lp;
      return old;
    }
    case TBM_GETLINESIZE:
      return s->line;
    case TBM_SETTIC:
      if ((int)lp < s->min || (int)lp > s->max) return FALSE;
      s->tics.push_back((int)lp);
      // Kept sorted so that the index in TBM_GETTIC counts marks in ascending order.
      std::sort(s->tics.begin(), s->tics.end());
      return TRUE;
    case TBM_GETTIC:
      return (INT)wp >= 0 && (size_t)wp < s->tics.size() ? s->tics[wp] : -1;
    case TBM_CLEARTICS:
      s->tics.clear();
      return 0;
    case TBM_GETNUMTICS:
      if (Find(h)->style & TBS_NOTICKS) return 0;
      // Automatic marks are counted from the range, so 0 to 100 with a frequency of 10 gives 11;
      // otherwise it is the stored marks plus the two ends.
      if (Find(h)->style & TBS_AUTOTICKS)
        return (s->ticFreq > 0 ? (s->max - s->min) / s->ticFreq : 0) + 1;
      return (LRESULT)s->tics.size() + 2;
    case TBM_SETTICFREQ:
      s->ticFreq = (int)wp;
      return 0;
    case TBM_SETSEL:
      s->selStart = (SHORT)LOWORD(lp);
      s->selEnd = (SHORT)HIWORD(lp);
      return 0;
    case TBM_SETSELSTART:
      s->selStart = (int)lp;
      return 0;
    case TBM_SETSELEND:
      s->selEnd = (int)lp;
      return 0;
    case TBM_GETSELSTART:
      return s->selStart;
    case TBM_GETSELEND:
      return s->selEnd;
    case TBM_CLEARSEL:
      s->selStart = s->selEnd = 0;
      return 0;
    case TBM_GETTHUMBRECT:
      if (lp) *reinterpret_cast<RECT*>(lp) = Thumb(h, s);
      return 0;
    case TBM_GETCHANNELRECT:
      if (lp) *reinterpret_cast<RECT*>(lp) = Channel(h);
      return 0;
    case TBM_SETTHUMBLENGTH:
      s->thumbLength = (int)wp;
      return 0;
    case TBM_GETTHUMBLENGTH:
      return s->thumbLength;
    case TBM_SETBUDDY: {
      int i = wp ? 0 : 1;
      HWND old = s->buddies[i];
      s->buddies[i] = (HWND)lp;
      return (LRESULT)old;
    }
    case TBM_GETBUDDY:
      return (LRESULT)s->buddies[wp ? 0 : 1];
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
      int code;
      int v = s->pos;
      switch (wp) {
        case VK_LEFT:
        case VK_UP: code = TB_LINEUP, v -= s->line; break;
        case VK_RIGHT:
        case VK_DOWN: code = TB_LINEDOWN, v += s->line; break;
        case VK_PRIOR: code = TB_PAGEUP, v -= s->page; break;
        case VK_NEXT: code = TB_PAGEDOWN, v += s->page; break;
        case VK_HOME: code = TB_TOP, v = s->min; break;
        case VK_END: code = TB_BOTTOM, v = s->max; break;
        default: return 0;
      }
      // A step past the end stops there: 95 plus a page of 20 becomes 100. The parent is notified
      // even when the position did not change.
      s->pos = Clamp(s, v);
      InvalidateRect(h, nullptr, FALSE);
      Scroll(h, code, s->pos);
      return 0;
    }
    case WM_KEYUP:
      if (wp == VK_LEFT || wp == VK_RIGHT || wp == VK_UP || wp == VK_DOWN || wp == VK_PRIOR || wp == VK_NEXT ||
          wp == VK_HOME || wp == VK_END)
        Scroll(h, TB_ENDTRACK, s->pos);
      return 0;
    case WM_LBUTTONDOWN: {
      // A press on the channel moves the thumb there, as a drag that is released at once.
      RECT c = Channel(h);
      int coord = Vertical(h) ? (SHORT)HIWORD(lp) : (SHORT)LOWORD(lp);
      int from = Vertical(h) ? c.top : c.left, len = Vertical(h) ? HeightOf(c) - 1 : WidthOf(c) - 1;
      // The inverse of the mapping in Thumb, rounded down: with the channel from 8 to 192 and a
      // range of 0 to 100, a press at 100 gives 92 * 100 / 183 = 50. A press beyond the channel
      // gives a value outside the range, which Clamp brings back.
      int v = s->min + (len > 0 ? (int)((long long)(coord - from) * (s->max - s->min) / len) : 0);
      if (GetFocus() != h) SetFocus(h);
      s->pos = Clamp(s, v);
      InvalidateRect(h, nullptr, FALSE);
      Scroll(h, TB_THUMBTRACK, s->pos);
      Scroll(h, TB_THUMBPOSITION, s->pos);
      Scroll(h, TB_ENDTRACK, s->pos);
      return 0;
    }
  }
  return DefWindowProcW(h, m, wp, lp);
}

}  // namespace qxvu
