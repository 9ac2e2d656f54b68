// Tool-tip control: registered tools with their rectangles and texts, tips that show when the
// mouse rests on a tool (after the initial delay, gone after the auto-pop delay or when the
// mouse leaves or clicks), tracking tools at the position their program gives, delays and
// widths. A tip is sized to its text in its font, wrapped at the maximum width when one is set
// (a line feed then starts a new line), and painted in the tip colours with a frame.
#include "dialog_internal.h"
#include "look.h"
#include "wingdi.h"

#include <algorithm>
#include <set>

namespace qxvu {
namespace {

constexpr UINT_PTR kShowTimer = 1;  // the initial delay of a tip under the mouse
constexpr UINT_PTR kPopTimer = 2;   // the auto-pop delay of a shown tip
constexpr int kPadX = 4, kPadY = 2;  // between the frame and the text

struct Tool {
  TOOLINFOW info{};
  std::u16string text;
  bool callback = false;
};

struct TipState : ControlState {
  std::vector<Tool> tools;
  bool active = true;
  int tracked = -1;
  bool tracking = false;
  POINT trackPos{0, 0};
  int hovered = -1;       // the tool under the mouse, waiting for its delay or shown
  bool hoverShown = false;
  POINT cursor{0, 0};     // screen position of the last mouse event relayed
  int maxWidth = -1;
  int delays[4] = {500, 100, 5000, 500};  // automatic, reshow, auto-pop, initial
  COLORREF bk = 0xE1FFFF, fg = 0;
  RECT margin{0, 0, 0, 0};
  std::u16string title;
};

// Every tool-tip window alive, for the mouse events of the windows their tools subclass.
std::set<HWND>& Tips() {
  static std::set<HWND> tips;
  return tips;
}

// The window whose mouse events a tool watches: the control itself for TTF_IDISHWND.
HWND ToolWindow(const Tool& t) { return (t.info.uFlags & TTF_IDISHWND) ? (HWND)t.info.uId : t.info.hwnd; }

// Whether the tool covers pt, given in the client coordinates of window at.
bool Covers(const Tool& t, HWND at, POINT pt) {
  if (ToolWindow(t) != at) return false;
  RECT r = t.info.rect;
  if (t.info.uFlags & TTF_IDISHWND) GetClientRect(at, &r);
  return PtInRect(&r, pt) != 0;
}

int FindTool(TipState* s, const TOOLINFOW* ti) {
  if (!ti) return -1;
  for (size_t i = 0; i < s->tools.size(); ++i)
    if (s->tools[i].info.hwnd == ti->hwnd && s->tools[i].info.uId == ti->uId) return (int)i;
  return -1;
}

void StoreText(Tool* t, const TOOLINFOW* ti) {
  t->callback = ti->lpszText == LPSTR_TEXTCALLBACKW;
  if (t->callback) {
    t->text.clear();
  } else if (ti->lpszText && IS_INTRESOURCE(ti->lpszText)) {
    WCHAR buf[1024];
    int n = LoadStringW(ti->hinst, (UINT)(uintptr_t)ti->lpszText, buf, 1024);
    t->text.assign(buf, (size_t)std::max(0, n));
  } else {
    t->text = ti->lpszText ? ti->lpszText : u"";
  }
}

void CopyOut(const Tool& t, TOOLINFOW* out) {
  UINT size = out->cbSize;
  LPWSTR buf = out->lpszText;
  out->uFlags = t.info.uFlags;
  out->hwnd = t.info.hwnd;
  out->uId = t.info.uId;
  out->rect = t.info.rect;
  out->hinst = t.info.hinst;
  if (size >= TTTOOLINFOW_V2_SIZE) out->lParam = t.info.lParam;
  out->lpszText = buf;
  if (t.callback) out->lpszText = LPSTR_TEXTCALLBACKW;
}

// The text of a tool; a callback tool asks its window with TTN_GETDISPINFOW.
std::u16string TextOf(HWND h, Tool& t) {
  if (!t.callback) return t.text;
  struct {
    NMHDR hdr;
    LPWSTR lpszText;
    WCHAR szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
  } di{};
  di.hdr.hwndFrom = h;
  di.hdr.idFrom = t.info.uId;
  di.hdr.code = TTN_GETDISPINFOW;
  di.lpszText = di.szText;
  di.uFlags = t.info.uFlags;
  di.lParam = t.info.lParam;
  if (Find(t.info.hwnd)) SendMessageW(t.info.hwnd, WM_NOTIFY, t.info.uId, (LPARAM)&di);
  if (!di.lpszText) return std::u16string();
  if (IS_INTRESOURCE(di.lpszText)) {
    WCHAR buf[1024];
    int n = LoadStringW(di.hinst, (UINT)(uintptr_t)di.lpszText, buf, 1024);
    return std::u16string(buf, (size_t)std::max(0, n));
  }
  return di.lpszText;
}

// How the text is laid out: on one line, or wrapped at the maximum width once one is set.
UINT TextFormat(HWND h, const TipState* s) {
  UINT f = DT_LEFT | DT_TOP | DT_EXPANDTABS;
  f |= s->maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE;
  if (Find(h)->style & TTS_NOPREFIX) f |= DT_NOPREFIX;
  return f;
}

// The window size that shows text whole: the text in the tip's font, the margins, padding and
// a one-pixel frame.
SIZE TipSize(HWND h, const TipState* s, const std::u16string& text) {
  const int extraX = 2 + 2 * kPadX + s->margin.left + s->margin.right;
  const int extraY = 2 + 2 * kPadY + s->margin.top + s->margin.bottom;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return SIZE{extraX, extraY + 16};
  HGDIOBJ old = SelectObject(dc, look::FontOf(h));
  RECT r{0, 0, s->maxWidth > 0 ? s->maxWidth - extraX : 0, 0};
  if (r.right < 1) r.right = s->maxWidth > 0 ? 1 : 0;
  DrawTextW(dc, text.c_str(), (int)text.size(), &r, TextFormat(h, s) | DT_CALCRECT);
  if (s->maxWidth > 0) {
    // The wrapped lines' own width, not the width they were wrapped in.
    int widest = 0;
    size_t at = 0;
    RECT wrap{0, 0, r.right, 0};
    while (at <= text.size()) {
      size_t end = text.find(u'\n', at);
      std::u16string line = text.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
      RECT one{0, 0, 0, 0};
      DrawTextW(dc, line.c_str(), (int)line.size(), &one, (TextFormat(h, s) & ~DT_WORDBREAK) | DT_SINGLELINE | DT_CALCRECT);
      widest = std::max<int>(widest, std::min<int>(one.right, wrap.right));
      if (end == std::u16string::npos) break;
      at = end + 1;
    }
    r.right = widest;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return SIZE{r.right - r.left + extraX, r.bottom - r.top + extraY};
}

void ShowAt(HWND h, TipState* s, Tool& t, POINT at) {
  std::u16string text = TextOf(h, t);
  if (!Find(h)) return;
  DefWindowProcW(h, WM_SETTEXT, 0, (LPARAM)text.c_str());
  if (text.empty()) {
    if (Find(h)->style & WS_VISIBLE) ShowWindow(h, SW_HIDE);
    return;
  }
  SIZE size = TipSize(h, s, text);
  // On the screen: a tip that would run off its right or bottom edge is moved back.
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  int x = std::max(0, std::min<int>(at.x, sw - size.cx)), y = std::max(0, std::min<int>(at.y, sh - size.cy));
  SetWindowPos(h, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(h, nullptr, TRUE);
}

void Notify(HWND h, const Tool& t, UINT code) {
  NMHDR hdr{h, t.info.uId, code};
  if (Find(t.info.hwnd)) SendMessageW(t.info.hwnd, WM_NOTIFY, (WPARAM)t.info.uId, (LPARAM)&hdr);
}

// A tip shown for the mouse goes away: the auto-pop delay ran out, the mouse left or clicked.
void PopHover(HWND h, TipState* s) {
  KillTimer(h, kShowTimer);
  if (!s->hoverShown) return;
  s->hoverShown = false;
  KillTimer(h, kPopTimer);
  if (s->hovered >= 0 && s->hovered < (int)s->tools.size()) Notify(h, s->tools[s->hovered], TTN_POP);
  if (Find(h) && (Find(h)->style & WS_VISIBLE) && !s->tracking) ShowWindow(h, SW_HIDE);
}

void ShowHovered(HWND h, TipState* s) {
  KillTimer(h, kShowTimer);
  if (!s->active || s->tracking || s->hovered < 0 || s->hovered >= (int)s->tools.size()) return;
  Tool& t = s->tools[s->hovered];
  // Below the pointer, where it does not hide what the pointer rests on.
  POINT at{s->cursor.x, s->cursor.y + GetSystemMetrics(SM_CYCURSOR) * 2 / 3};
  s->hoverShown = true;
  Notify(h, t, TTN_SHOW);
  if (!Find(h) || !s->hoverShown) return;
  ShowAt(h, s, t, at);
  if (Find(h) && (Find(h)->style & WS_VISIBLE)) SetTimer(h, kPopTimer, (UINT)std::max(1, s->delays[TTDT_AUTOPOP]), nullptr);
  else s->hoverShown = false;
}

void UpdateTracked(HWND h, TipState* s) {
  bool show = s->active && s->tracking && s->tracked >= 0 && s->tracked < (int)s->tools.size();
  if (show) ShowAt(h, s, s->tools[s->tracked], s->trackPos);
  else if (Find(h) && (Find(h)->style & WS_VISIBLE) && !s->hoverShown) ShowWindow(h, SW_HIDE);
}

// A tip shows only while its owner's window is active, unless it always shows.
bool MayShow(HWND h) {
  Wnd* w = Find(h);
  if (w->style & TTS_ALWAYSTIP) return true;
  return !w->owner || GetActiveWindow() == w->owner;
}

// A mouse event at pt of window at, as the tool tip sees it (relayed or subclassed).
void Relay(HWND h, TipState* s, HWND at, UINT msg, POINT pt) {
  if (!s->active || !Find(at)) return;
  POINT screen = pt;
  ClientToScreen(at, &screen);
  s->cursor = screen;
  int hit = -1;
  for (size_t i = 0; i < s->tools.size() && hit < 0; ++i)
    if (Covers(s->tools[i], at, pt)) hit = (int)i;
  if (msg != WM_MOUSEMOVE) {
    // A click puts the tip away; it shows again only once the mouse has left the tool.
    PopHover(h, s);
    if (hit < 0) s->hovered = -1;
    return;
  }
  if (hit == s->hovered) return;
  PopHover(h, s);
  s->hovered = hit;
  if (hit < 0 || !MayShow(h)) return;
  int delay = s->delays[TTDT_INITIAL];
  if (delay <= 0) ShowHovered(h, s);
  else SetTimer(h, kShowTimer, (UINT)delay, nullptr);
}

void Paint(HWND h, TipState* s) {
  look::Painted(h, [&](HDC dc) {
    if (!dc) return;
    Wnd* w = Find(h);
    RECT rc;
    ClientRectOf(w, &rc);
    HBRUSH back = CreateSolidBrush(s->bk);
    FillRect(dc, &rc, back);
    DeleteObject(back);
    look::Frame(dc, rc, GetSysColor(COLOR_WINDOWFRAME));
    RECT text{rc.left + 1 + kPadX + s->margin.left, rc.top + 1 + kPadY + s->margin.top,
              rc.right - 1 - kPadX - s->margin.right, rc.bottom - 1 - kPadY - s->margin.bottom};
    COLORREF old = SetTextColor(dc, s->fg);
    look::Text(dc, h, text, w->text, TextFormat(h, s), false);
    SetTextColor(dc, old);
  });
}

}  // namespace

void RelayToToolTips(HWND h, UINT m, LPARAM lp) {
  if (Tips().empty()) return;
  if (m != WM_MOUSEMOVE && !(m >= WM_LBUTTONDOWN && m <= WM_MBUTTONDBLCLK)) return;
  POINT pt{(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
  for (HWND tip : std::vector<HWND>(Tips().begin(), Tips().end())) {
    TipState* s = StateOf<TipState>(tip);
    if (!s || tip == h) continue;
    bool watches = std::any_of(s->tools.begin(), s->tools.end(), [&](const Tool& t) {
      return (t.info.uFlags & TTF_SUBCLASS) && ToolWindow(t) == h;
    });
    if (watches) Relay(tip, s, h, m, pt);
  }
}

void ToolTipsCursorMoved(HWND under, HWND hit, POINT screen) {
  auto covers = [&](const Tool& t, HWND w) {
    POINT pt = screen;
    return Find(w) && ScreenToClient(w, &pt) && Covers(t, w, pt);
  };
  for (HWND tip : std::vector<HWND>(Tips().begin(), Tips().end())) {
    TipState* s = StateOf<TipState>(tip);
    if (!s || s->hovered < 0 || s->hovered >= (int)s->tools.size()) continue;
    const Tool& t = s->tools[s->hovered];
    if (covers(t, under) || covers(t, hit)) continue;
    PopHover(tip, s);
    s->hovered = -1;
  }
}

namespace {

// Whether the tool covers the centre of control: a tool of the control itself, or a
// rectangle of a window the control lies in.
bool CoversControl(const Tool& t, HWND control) {
  RECT r;
  if (!GetClientRect(control, &r)) return false;
  POINT centre{r.right / 2, r.bottom / 2};
  for (HWND w = control; w && Find(w); w = GetParent(w)) {
    POINT pt = centre;
    MapWindowPoints(control, w, &pt, 1);
    if (Covers(t, w, pt)) return true;
    if (!(Find(w)->style & WS_CHILD)) break;
  }
  return false;
}

}  // namespace

HWND ToolTipShownOver(HWND control) {
  for (HWND tip : Tips()) {
    TipState* s = StateOf<TipState>(tip);
    if (!s || !IsWindowVisible(tip)) continue;
    int shown = s->tracking ? s->tracked : s->hoverShown ? s->hovered : -1;
    if (shown >= 0 && shown < (int)s->tools.size() && CoversControl(s->tools[shown], control)) return tip;
  }
  return nullptr;
}

// A tracking tip shows where its program puts it (beside a dropped list, say): it belongs to the
// control when its tool is the control itself or one of the windows holding it.
HWND ToolTipTrackedFor(HWND control) {
  for (HWND tip : Tips()) {
    TipState* s = StateOf<TipState>(tip);
    if (!s || !IsWindowVisible(tip) || !s->tracking || s->tracked < 0 || s->tracked >= (int)s->tools.size()) continue;
    HWND owner = ToolWindow(s->tools[s->tracked]);
    for (HWND w = control; w && Find(w); w = GetParent(w)) {
      if (w == owner) return tip;
      if (!(Find(w)->style & WS_CHILD)) break;
    }
  }
  return nullptr;
}

bool ToolTipTextOver(HWND control, std::u16string* text) {
  for (HWND tip : std::vector<HWND>(Tips().begin(), Tips().end())) {
    TipState* s = StateOf<TipState>(tip);
    if (!s) continue;
    for (Tool& t : s->tools)
      if (CoversControl(t, control)) {
        *text = TextOf(tip, t);
        return true;
      }
  }
  return false;
}

LRESULT CALLBACK ToolTipProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  TipState* s = EnsureState<TipState>(h);
  if (!s) return 0;
  switch (m) {
    case WM_CREATE: {
      Wnd* w = Find(h);
      w->style = (w->style & ~WS_CHILD) | WS_POPUP;
      s->bk = GetSysColor(COLOR_INFOBK);
      s->fg = GetSysColor(COLOR_INFOTEXT);
      Tips().insert(h);
      return 0;
    }
    case WM_NCDESTROY:
      Tips().erase(h);
      break;
    case WM_PAINT:
      Paint(h, s);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      if (wp == kShowTimer) ShowHovered(h, s);
      else if (wp == kPopTimer) PopHover(h, s);
      return 0;
    case TTM_ADDTOOLW: {
      auto* ti = reinterpret_cast<const TOOLINFOW*>(lp);
      if (!ti || ti->cbSize < TTTOOLINFOW_V1_SIZE) return FALSE;
      Tool t;
      t.info = TOOLINFOW{};
      std::copy_n(reinterpret_cast<const BYTE*>(ti), std::min<UINT>(ti->cbSize, sizeof(TOOLINFOW)),
                  reinterpret_cast<BYTE*>(&t.info));
      t.info.cbSize = sizeof(TOOLINFOW);
      StoreText(&t, ti);
      s->tools.push_back(std::move(t));
      return TRUE;
    }
    case TTM_DELTOOLW: {
      int i = FindTool(s, reinterpret_cast<const TOOLINFOW*>(lp));
      if (i < 0) return 0;
      if (s->hovered == i) {
        PopHover(h, s);
        s->hovered = -1;
      } else if (s->hovered > i) {
        --s->hovered;
      }
      s->tools.erase(s->tools.begin() + i);
      if (s->tracked == i) {
        s->tracked = -1;
        s->tracking = false;
      } else if (s->tracked > i) {
        --s->tracked;
      }
      UpdateTracked(h, s);
      return 0;
    }
    case TTM_GETTOOLCOUNT:
      return (LRESULT)s->tools.size();
    case TTM_ENUMTOOLSW: {
      auto* out = reinterpret_cast<TOOLINFOW*>(lp);
      if ((INT)wp < 0 || (size_t)wp >= s->tools.size() || !out) return FALSE;
      CopyOut(s->tools[wp], out);
      return TRUE;
    }
    case TTM_GETTOOLINFOW: {
      auto* out = reinterpret_cast<TOOLINFOW*>(lp);
      int i = FindTool(s, out);
      if (i < 0) return FALSE;
      CopyOut(s->tools[i], out);
      return TRUE;
    }
    case TTM_SETTOOLINFOW: {
      auto* ti = reinterpret_cast<const TOOLINFOW*>(lp);
      int i = FindTool(s, ti);
      if (i < 0) return 0;
      Tool& t = s->tools[i];
      t.info.uFlags = ti->uFlags;
      t.info.rect = ti->rect;
      t.info.hinst = ti->hinst;
      if (ti->cbSize >= TTTOOLINFOW_V2_SIZE) t.info.lParam = ti->lParam;
      StoreText(&t, ti);
      if (s->tracking && s->tracked == i) UpdateTracked(h, s);
      else if (s->hoverShown && s->hovered == i) ShowAt(h, s, t, POINT{Find(h)->rc.left, Find(h)->rc.top});
      return 0;
    }
    case TTM_UPDATETIPTEXTW: {
      auto* ti = reinterpret_cast<const TOOLINFOW*>(lp);
      int i = FindTool(s, ti);
      if (i < 0) return 0;
      StoreText(&s->tools[i], ti);
      if (s->tracking && s->tracked == i) UpdateTracked(h, s);
      else if (s->hoverShown && s->hovered == i)
        ShowAt(h, s, s->tools[i], POINT{Find(h)->rc.left, Find(h)->rc.top});
      return 0;
    }
    case TTM_GETTEXTW: {
      auto* ti = reinterpret_cast<TOOLINFOW*>(lp);
      int i = FindTool(s, ti);
      if (i < 0 || !ti->lpszText) return 0;
      std::u16string text = TextOf(h, s->tools[i]);
      CopyTextOut(text, wp ? wp : 80, (LPARAM)ti->lpszText);
      return 0;
    }
    case TTM_NEWTOOLRECTW: {
      auto* ti = reinterpret_cast<const TOOLINFOW*>(lp);
      int i = FindTool(s, ti);
      if (i >= 0) s->tools[i].info.rect = ti->rect;
      return 0;
    }
    case TTM_TRACKACTIVATE: {
      int i = FindTool(s, reinterpret_cast<const TOOLINFOW*>(lp));
      if (wp) {
        if (i < 0) return 0;
        PopHover(h, s);
        s->tracked = i;
        s->tracking = true;
      } else {
        s->tracking = false;
      }
      UpdateTracked(h, s);
      return 0;
    }
    case TTM_TRACKPOSITION:
      s->trackPos = {(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
      if (s->tracking) UpdateTracked(h, s);
      return 0;
    case TTM_ACTIVATE:
      s->active = wp != 0;
      if (!s->active) {
        PopHover(h, s);
        s->hovered = -1;
      }
      UpdateTracked(h, s);
      return 0;
    case TTM_RELAYEVENT: {
      const MSG* msg = reinterpret_cast<const MSG*>(lp);
      if (msg && (msg->message == WM_MOUSEMOVE || (msg->message >= WM_LBUTTONDOWN && msg->message <= WM_MBUTTONDBLCLK)))
        Relay(h, s, msg->hwnd, msg->message, POINT{(SHORT)LOWORD(msg->lParam), (SHORT)HIWORD(msg->lParam)});
      return 0;
    }
    case TTM_POP:
      PopHover(h, s);
      s->tracking = false;
      UpdateTracked(h, s);
      return 0;
    case TTM_POPUP:
      // The tip of the tool under the mouse now, at once.
      if (s->hovered >= 0) ShowHovered(h, s);
      return 0;
    case TTM_UPDATE:
      if (s->tracking) UpdateTracked(h, s);
      else if (s->hoverShown) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case TTM_SETMAXTIPWIDTH: {
      int old = s->maxWidth;
      s->maxWidth = (int)lp;
      return old;
    }
    case TTM_GETMAXTIPWIDTH:
      return s->maxWidth;
    case TTM_SETDELAYTIME: {
      int ms = (SHORT)LOWORD(lp);
      if (wp == TTDT_AUTOMATIC) {
        int base = ms < 0 ? 500 : ms;
        s->delays[TTDT_INITIAL] = base;
        s->delays[TTDT_AUTOPOP] = base * 10;
        s->delays[TTDT_RESHOW] = base / 5;
        s->delays[TTDT_AUTOMATIC] = base;
      } else if (wp <= TTDT_INITIAL) {
        static const int defaults[4] = {500, 100, 5000, 500};
        s->delays[wp] = ms < 0 ? defaults[wp] : ms;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      return wp <= TTDT_INITIAL ? s->delays[wp] : 0;
    case TTM_SETTIPBKCOLOR:
      s->bk = (COLORREF)wp;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case TTM_SETTIPTEXTCOLOR:
      s->fg = (COLORREF)wp;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case TTM_GETTIPBKCOLOR:
      return s->bk;
    case TTM_GETTIPTEXTCOLOR:
      return s->fg;
    case TTM_SETMARGIN:
      if (lp) s->margin = *reinterpret_cast<const RECT*>(lp);
      return 0;
    case TTM_GETMARGIN:
      if (lp) *reinterpret_cast<RECT*>(lp) = s->margin;
      return 0;
    case TTM_SETTITLEW:
      s->title = TextArg(lp);
      return TRUE;
    case TTM_GETCURRENTTOOLW: {
      int current = s->tracking ? s->tracked : s->hoverShown ? s->hovered : -1;
      bool has = current >= 0 && current < (int)s->tools.size();
      auto* out = reinterpret_cast<TOOLINFOW*>(lp);
      if (has && out) CopyOut(s->tools[current], out);
      return has;
    }
    case TTM_HITTESTW: {
      struct HitTest {
        HWND hwnd;
        POINT pt;
        TOOLINFOW ti;
      };
      auto* ht = reinterpret_cast<HitTest*>(lp);
      if (!ht) return FALSE;
      for (auto& t : s->tools) {
        if (t.info.hwnd != ht->hwnd) continue;
        RECT r = t.info.rect;
        if (t.info.uFlags & TTF_IDISHWND) GetClientRect((HWND)t.info.uId, &r);
        if (PtInRect(&r, ht->pt)) {
          CopyOut(t, &ht->ti);
          return TRUE;
        }
      }
      return FALSE;
    }
    case TTM_WINDOWFROMPOINT:
      return (LRESULT)WindowFromPoint(*reinterpret_cast<const POINT*>(lp));
    case TTM_ADJUSTRECT:
      return 0;
    case TTM_GETBUBBLESIZE: {
      auto* ti = reinterpret_cast<const TOOLINFOW*>(lp);
      int i = FindTool(s, ti);
      if (i < 0) return 0;
      SIZE size = TipSize(h, s, TextOf(h, s->tools[i]));
      return MAKELONG(size.cx, size.cy);
    }
  }
  return DefWindowProcW(h, m, wp, lp);
}

}  // namespace qxvu
