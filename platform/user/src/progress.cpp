// Progress bar: range, position, step, marquee and colours; it keeps its state, draws nothing.
#include "dialog_internal.h"
#include "look.h"

#include <algorithm>

namespace qxvu {
namespace {

// Runs the progress bar's window procedure over a ProgressState that EnsureState supplies for each
// window. Messages that change the range or position pass the position through Clamp, which keeps
// it between low and high. On WM_PAINT, Paint turns that state into a filled well, so the drawing
// needs no state of its own.
struct ProgressState : ControlState {
  int low = 0, high = 100, pos = 0, step = 10;
  bool marquee = false;
  COLORREF bar = CLR_DEFAULT, bk = CLR_DEFAULT;
  int state = PBST_NORMAL;
};

// If low is above high, low wins.
int Clamp(ProgressState* s, int v) { return std::max(s->low, std::min(s->high, v)); }

// A sunken well filled from the left (or bottom) in proportion to the position.
void Paint(HWND h, ProgressState* s, HDC dc) {
  Wnd* w = Find(h);
  RECT rc;
  ClientRectOf(w, &rc);
  HBRUSH back = CreateSolidBrush(s->bk == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : s->bk);
  look::Fill(dc, rc, back);
  DeleteObject(back);
  RECT in = rc;
  // BF_ADJUST shrinks the rectangle to the inside of the edge; the next line leaves one more pixel
  // free around the bar.
  DrawEdge(dc, &in, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  InflateRect(&in, -1, -1);
  int span = s->high - s->low;
  bool vertical = (w->style & PBS_VERTICAL) != 0;
  int length = vertical ? in.bottom - in.top : in.right - in.left;
  // The product is taken in 64 bits because a wide range times the length can exceed an int.
  // Position 30 of 0 to 200 over 150 pixels fills 4500 / 200 = 22. An empty range fills nothing.
  int filled = span > 0 ? (int)((long long)(s->pos - s->low) * length / span) : 0;
  // A marquee has no meaningful position, so a fixed quarter is filled.
  if (s->marquee) filled = length / 4;
  RECT bar = in;
  if (vertical) bar.top = in.bottom - filled;
  else bar.right = in.left + filled;
  // The error state overrides a colour set by the program.
  COLORREF colour = s->state == PBST_ERROR ? RGB(200, 0, 0) : s->bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : s->bar;
  HBRUSH b = CreateSolidBrush(colour);
  look::Fill(dc, bar, b);
  DeleteObject(b);
}

}  // namespace

LRESULT CALLBACK ProgressProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  ProgressState* s = EnsureState<ProgressState>(h);
  if (!s) return 0;
  switch (m) {
    case WM_PAINT:
      look::Painted(h, [&](HDC dc) { if (dc) Paint(h, s, dc); });
      return 0;
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      // Packed before the range changes; each limit keeps only its low 16 bits here.
      LRESULT old = MAKELONG((WORD)s->low, (WORD)s->high);
      // PBM_SETRANGE packs both limits into lp as unsigned words, 0 to 65535; the 32-bit message
      // passes them as signed values in wp and lp.
      if (m == PBM_SETRANGE) {
        s->low = LOWORD(lp);
        s->high = HIWORD(lp);
      } else {
        s->low = (int)wp;
        s->high = (int)lp;
      }
      s->pos = Clamp(s, s->pos);
      InvalidateRect(h, nullptr, FALSE);
      return old;
    }
    case PBM_GETRANGE:
      if (lp) *reinterpret_cast<PBRANGE*>(lp) = PBRANGE{s->low, s->high};
      return wp ? s->low : s->high;
    case PBM_SETPOS: {
      int old = s->pos;
      s->pos = Clamp(s, (int)wp);
      InvalidateRect(h, nullptr, FALSE);
      return old;
    }
    case PBM_DELTAPOS: {
      int old = s->pos;
      s->pos = Clamp(s, s->pos + (int)wp);
      return old;
    }
    case PBM_GETPOS:
      return s->pos;
    case PBM_SETSTEP: {
      int old = s->step;
      s->step = (int)wp;
      return old;
    }
    case PBM_GETSTEP:
      return s->step;
    case PBM_STEPIT: {
      int old = s->pos;
      int next = s->pos + s->step;
      // Stepping past the end starts over from the beginning, as the real bar does.
      if (next > s->high) next = s->low + (next - s->high);
      s->pos = Clamp(s, next);
      return old;
    }
    case PBM_SETMARQUEE:
      s->marquee = wp != 0;
      return TRUE;
    case PBM_SETBARCOLOR: {
      COLORREF old = s->bar;
      s->bar = (COLORREF)lp;
      return old;
    }
    case PBM_SETBKCOLOR: {
      COLORREF old = s->bk;
      s->bk = (COLORREF)lp;
      return old;
    }
    case PBM_SETSTATE: {
      int old = s->state;
      s->state = (int)wp;
      return old;
    }
    case PBM_GETSTATE:
      return s->state;
  }
  return DefWindowProcW(h, m, wp, lp);
}

}  // namespace qxvu
