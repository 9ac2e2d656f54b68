// Up-down control: 16- and 32-bit ranges, a buddy window that can show the value, radix 10 or
// 16, acceleration table, UDN_DELTAPOS with the parent's veto, and the scroll notification.
#include "dialog_internal.h"
#include "look.h"

#include <algorithm>

namespace qxvu {
namespace {

// Steps a number within a range and keeps it in line with the text of a buddy window. Clicks and
// arrow keys go through Step, which takes up what the user typed, offers the change to the window
// in notify, applies it, rewrites the buddy and then sends the scroll message. ReadBuddy and
// WriteBuddy are the two directions of that exchange and, apart from the check for an existing
// buddy, matter only under UDS_SETBUDDYINT. The range may run either way, so limits are tested
// with Lo and Hi, while the order of lower and upper decides which way "up" counts.
struct UpDownState : ControlState {
  int lower = 100, upper = 0;  // the control's initial range runs from 100 down to 0
  int pos = 0;
  int base = 10;
  HWND buddy = nullptr;
  HWND notify = nullptr;
  std::vector<UDACCEL> accel{{0, 1}};
};

DWORD StyleOf(HWND h) { return Find(h)->style; }
int Lo(const UpDownState* s) { return std::min(s->lower, s->upper); }
int Hi(const UpDownState* s) { return std::max(s->lower, s->upper); }
int Clamp(const UpDownState* s, int v) { return std::max(Lo(s), std::min(Hi(s), v)); }

std::u16string Format(HWND h, UpDownState* s, int v) {
  char buf[32];
  // Hexadecimal text has at least four digits, so 255 reads 0x00FF; the radix 10 branch works on
  // the magnitude and puts the sign in front.
  if (s->base == 16) {
    snprintf(buf, sizeof buf, "0x%04X", (unsigned)v);
    return Utf8ToUtf16(buf);
  }
  // Widened before the negation, because the magnitude of the smallest int does not fit in an int.
  const std::string digits = std::to_string(v < 0 ? -(long long)v : (long long)v);
  const bool thousands = !(StyleOf(h) & UDS_NOTHOUSANDS);
  std::string text = v < 0 ? "-" : "";
  for (size_t k = 0; k < digits.size(); ++k) {
    // The test counts the digits still to come: for 1234567 it holds at k = 1 with six left and at
    // k = 4 with three left, giving 1,234,567.
    if (thousands && k > 0 && (digits.size() - k) % 3 == 0) text += ',';  // a comma before each group of three
    text += digits[k];
  }
  return Utf8ToUtf16(text);
}

// The buddy's number; false when its text is not a number in the current radix.
bool ReadBuddy(UpDownState* s, int* out) {
  // On each failing path out is left untouched; UDM_SETPOS relies on that to keep its fallback
  // value.
  if (!s->buddy || !Find(s->buddy)) return false;
  WCHAR buf[64];
  int n = GetWindowTextW(s->buddy, buf, 64);
  std::string t;
  // Drops the separators that Format puts in, so 1,234 reads back as 1234.
  for (int i = 0; i < n; ++i)
    if (buf[i] != u',' && buf[i] != u' ') t.push_back((char)buf[i]);
  if (t.empty()) return false;
  char* end = nullptr;
  long long v = s->base == 16 ? strtoll(t.c_str(), &end, 16) : strtoll(t.c_str(), &end, 10);
  // The whole text has to be consumed, so 12abc is refused and not read as 12.
  if (!end || *end) return false;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *out = (int)v;
  return true;
}

// A buddy that already reads the position keeps its text, so that the caret of a user typing
// into it stays where it is.
void WriteBuddy(HWND h, UpDownState* s) {
  if (!(StyleOf(h) & UDS_SETBUDDYINT) || !s->buddy || !Find(s->buddy)) return;
  const std::u16string text = Format(h, s, s->pos);
  // Zeroed, so the comparison sees an empty string if no text is copied.
  WCHAR shown[64] = {};
  GetWindowTextW(s->buddy, shown, 64);
  if (text != shown) SetWindowTextW(s->buddy, text.c_str());
}

void Attach(HWND h, UpDownState* s, HWND buddy) {
  s->buddy = buddy;
  if (!buddy || !Find(buddy)) return;
  DWORD st = StyleOf(h);
  if (st & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
    Wnd* b = Find(buddy);
    Wnd* w = Find(h);
    // A control created without a width gets 16 pixels.
    int width = WidthOf(w->rc) ? WidthOf(w->rc) : 16;
    // A copy, since the first MoveWindow changes the buddy's own rectangle and the second still
    // needs the old edges. The two windows overlap by 2 pixels: a buddy from 100 to 200 with a
    // width of 16 ends at 186, and the control on its right covers 184 to 200.
    RECT br = b->rc;
    if (st & UDS_ALIGNRIGHT) {
      MoveWindow(buddy, br.left, br.top, WidthOf(br) - width + 2, HeightOf(br), FALSE);
      MoveWindow(h, br.right - width, br.top, width, HeightOf(br), FALSE);
    } else {
      MoveWindow(buddy, br.left + width - 2, br.top, WidthOf(br) - width + 2, HeightOf(br), FALSE);
      MoveWindow(h, br.left, br.top, width, HeightOf(br), FALSE);
    }
  }
}

void Step(HWND h, UpDownState* s, bool up, bool endScroll) {
  int cur = s->pos;
  if (StyleOf(h) & UDS_SETBUDDYINT) {
    int v;
    // A number typed into the buddy becomes the starting point, clamped to the range; unreadable
    // text leaves the stored position in force.
    if (ReadBuddy(s, &v)) cur = s->pos = Clamp(s, v);
  }
  int inc = s->accel.empty() ? 1 : (int)s->accel.front().nInc;
  int delta = up ? inc : -inc;
  // With the initial range of 100 down to 0, stepping up from 50 therefore gives 49.
  if (s->upper < s->lower) delta = -delta;  // "up" moves toward the upper end of the range
  NMUPDOWN nm{};
  nm.hdr.code = UDN_DELTAPOS;
  nm.iPos = cur;
  nm.iDelta = delta;
  Wnd* w = Find(h);
  nm.hdr.hwndFrom = h;
  nm.hdr.idFrom = (UINT_PTR)w->id;
  // The receiver can refuse the step with a nonzero result or alter iDelta in place; the altered
  // value is the one applied below.
  LRESULT veto = s->notify && Find(s->notify) ? SendMessageW(s->notify, WM_NOTIFY, (WPARAM)w->id, (LPARAM)&nm) : 0;
  // The handler may have destroyed the control, and its state with it.
  if (!Find(h)) return;
  if (!veto && nm.iDelta) {
    // Added in 64 bits, so a large delta cannot overflow before the limits are tested.
    long long next = (long long)cur + nm.iDelta;
    // Wrapping lands on the opposite end and does not carry the excess: in 0 to 10, position 9
    // plus 5 gives 0 with UDS_WRAP and 10 without.
    if (next > Hi(s)) next = (StyleOf(h) & UDS_WRAP) ? Lo(s) : Hi(s);
    if (next < Lo(s)) next = (StyleOf(h) & UDS_WRAP) ? Hi(s) : Lo(s);
    if ((int)next != s->pos) {
      s->pos = (int)next;
      WriteBuddy(h, s);
    }
  }
  // The scroll message follows even when the step was refused or changed nothing; it carries the
  // low 16 bits of the position.
  if (!Find(h) || !s->notify || !Find(s->notify)) return;
  UINT msg = (StyleOf(h) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
  SendMessageW(s->notify, msg, MAKEWPARAM(SB_THUMBPOSITION, (WORD)s->pos), (LPARAM)h);
  if (endScroll && Find(h) && Find(s->notify)) SendMessageW(s->notify, msg, MAKEWPARAM(SB_ENDSCROLL, (WORD)s->pos), (LPARAM)h);
}

// Two arrow buttons, stacked (or side by side for UDS_HORZ); grey when disabled or at the end.
void Paint(HWND h, UpDownState* s, HDC dc) {
  Wnd* w = Find(h);
  RECT rc;
  ClientRectOf(w, &rc);
  bool disabled = (w->style & WS_DISABLED) != 0;
  bool horz = (w->style & UDS_HORZ) != 0;
  RECT a = rc, b = rc;
  if (horz) a.right = b.left = (rc.left + rc.right) / 2;
  else a.bottom = b.top = (rc.top + rc.bottom) / 2;
  // Which limit greys which arrow depends on the direction of the range: with 100 down to 0 and
  // the position at 0, "up" is exhausted, so the top button is the grey one.
  bool atTop = s->pos >= Hi(s), atBottom = s->pos <= Lo(s);
  bool upIsHigh = s->upper >= s->lower;
  UINT first = horz ? DFCS_SCROLLLEFT : DFCS_SCROLLUP, second = horz ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN;
  // "up" (the top or right button) moves towards the upper end of the range.
  bool firstEnds = horz ? (upIsHigh ? atBottom : atTop) : (upIsHigh ? atTop : atBottom);
  bool secondEnds = horz ? (upIsHigh ? atTop : atBottom) : (upIsHigh ? atBottom : atTop);
  DrawFrameControl(dc, &a, DFC_SCROLL, first | (disabled || firstEnds ? DFCS_INACTIVE : 0));
  DrawFrameControl(dc, &b, DFC_SCROLL, second | (disabled || secondEnds ? DFCS_INACTIVE : 0));
}

}  // namespace

LRESULT CALLBACK UpDownProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  UpDownState* s = EnsureState<UpDownState>(h);
  if (!s) return 0;
  switch (m) {
    case WM_PAINT:
      look::Painted(h, [&](HDC dc) { if (dc) Paint(h, s, dc); });
      return 0;
    case WM_CREATE:
      s->notify = ParentOf(h);
      // The automatic buddy is the previous sibling in z-order, so it must already exist when this
      // control is created.
      if (StyleOf(h) & UDS_AUTOBUDDY) Attach(h, s, GetWindow(h, GW_HWNDPREV));
      return 0;
    case UDM_SETRANGE:
      // The low word is the upper end and the high word the lower, both signed; UDM_SETRANGE32
      // takes them the other way round, lower first.
      s->upper = (SHORT)LOWORD(lp);
      s->lower = (SHORT)HIWORD(lp);
      s->pos = Clamp(s, s->pos);
      return 0;
    case UDM_GETRANGE:
      return MAKELONG((SHORT)s->upper, (SHORT)s->lower);
    case UDM_SETRANGE32:
      s->lower = (int)wp;
      s->upper = (int)lp;
      s->pos = Clamp(s, s->pos);
      return 0;
    case UDM_GETRANGE32:
      if (wp) *reinterpret_cast<int*>(wp) = s->lower;
      if (lp) *reinterpret_cast<int*>(lp) = s->upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = s->pos;
      // The value returned is the buddy's number if it can be read, and the stored position
      // otherwise.
      if (StyleOf(h) & UDS_SETBUDDYINT) ReadBuddy(s, &old);
      s->pos = Clamp(s, m == UDM_SETPOS ? (SHORT)LOWORD(lp) : (int)lp);
      WriteBuddy(h, s);
      return m == UDM_SETPOS ? (LRESULT)(SHORT)old : old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      bool error = false;
      if (StyleOf(h) & UDS_SETBUDDYINT) {
        int v;
        // Unlike Step, which clamps, a number outside the range counts as an error here and the
        // stored position stays.
        if (ReadBuddy(s, &v) && v >= Lo(s) && v <= Hi(s)) s->pos = v;
        else error = true;
      }
      if (m == UDM_GETPOS32) {
        if (lp) *reinterpret_cast<BOOL*>(lp) = error;
        return s->pos;
      }
      return MAKELONG((WORD)s->pos, error ? 1 : 0);
    }
    case UDM_SETBUDDY: {
      HWND old = s->buddy;
      Attach(h, s, (HWND)wp);
      return (LRESULT)old;
    }
    case UDM_GETBUDDY:
      return (LRESULT)s->buddy;
    case UDM_SETBASE: {
      if (wp != 10 && wp != 16) return 0;
      int old = s->base;
      s->base = (int)wp;
      // Shows the position in the new radix at once: 255 turns into 0x00FF.
      WriteBuddy(h, s);
      return old;
    }
    case UDM_GETBASE:
      return s->base;
    case UDM_SETACCEL: {
      // An empty table is refused, so Step keeps an entry to take its increment from.
      if (!lp || !wp) return FALSE;
      auto* a = reinterpret_cast<const UDACCEL*>(lp);
      s->accel.assign(a, a + wp);
      return TRUE;
    }
    case UDM_GETACCEL: {
      // The count is read as the room in the caller's array and written back as the number of
      // entries copied; the result is the size of the whole table.
      UINT n = wp ? *reinterpret_cast<UINT*>(wp) : 0;
      auto* out = reinterpret_cast<UDACCEL*>(lp);
      UINT k = std::min<UINT>(n, (UINT)s->accel.size());
      for (UINT i = 0; out && i < k; ++i) out[i] = s->accel[i];
      if (wp) *reinterpret_cast<UINT*>(wp) = k;
      return (LRESULT)s->accel.size();
    }
    case WM_LBUTTONDOWN: {
      Wnd* w = Find(h);
      // "Up" is the right half of a horizontal control and the top half of a vertical one,
      // matching the buttons drawn in Paint.
      bool up = (StyleOf(h) & UDS_HORZ) ? (SHORT)LOWORD(lp) >= WidthOf(w->rc) / 2
                                        : (SHORT)HIWORD(lp) < HeightOf(w->rc) / 2;
      Step(h, s, up, true);
      return 0;
    }
    case WM_KEYDOWN:
      if ((StyleOf(h) & UDS_ARROWKEYS) && (wp == VK_UP || wp == VK_DOWN)) Step(h, s, wp == VK_UP, true);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
  }
  return DefWindowProcW(h, m, wp, lp);
}

}  // namespace qxvu
