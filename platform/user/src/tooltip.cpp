// Tool-tip control: registered tools with their rectangles and texts, tracking tools and their
// position, delays and widths. Nothing is drawn; the tip window is shown while a tool is
// tracked and active, so a program can read what would be on screen.
#include "dialog_internal.h"

#include <algorithm>

namespace qxvu {
namespace {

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
  int maxWidth = -1;
  int delays[4] = {500, 100, 5000, 500};  // automatic, reshow, auto-pop, initial
  COLORREF bk = 0xE1FFFF, fg = 0;
  RECT margin{0, 0, 0, 0};
  std::u16string title;
};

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

void UpdateShown(HWND h, TipState* s) {
  bool show = s->active && s->tracking && s->tracked >= 0 && s->tracked < (int)s->tools.size();
  if (show) {
    std::u16string text = TextOf(h, s->tools[s->tracked]);
    if (!Find(h)) return;
    DefWindowProcW(h, WM_SETTEXT, 0, (LPARAM)text.c_str());
    int lines = 1 + (int)std::count(text.begin(), text.end(), u'\n');
    int width = std::min<int>(s->maxWidth > 0 ? s->maxWidth : 1 << 20, 8 + 6 * (int)text.size());
    SetWindowPos(h, HWND_TOPMOST, s->trackPos.x, s->trackPos.y, width, 4 + 16 * lines,
                 SWP_NOACTIVATE | (text.empty() ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
  } else if (Find(h)->style & WS_VISIBLE) {
    ShowWindow(h, SW_HIDE);
  }
}

}  // namespace

LRESULT CALLBACK ToolTipProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  TipState* s = EnsureState<TipState>(h);
  if (!s) return 0;
  switch (m) {
    case WM_CREATE: {
      Wnd* w = Find(h);
      w->style = (w->style & ~WS_CHILD) | WS_POPUP;
      return 0;
    }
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
      s->tools.erase(s->tools.begin() + i);
      if (s->tracked == i) {
        s->tracked = -1;
        s->tracking = false;
      } else if (s->tracked > i) {
        --s->tracked;
      }
      UpdateShown(h, s);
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
      UpdateShown(h, s);
      return 0;
    }
    case TTM_UPDATETIPTEXTW: {
      auto* ti = reinterpret_cast<const TOOLINFOW*>(lp);
      int i = FindTool(s, ti);
      if (i < 0) return 0;
      StoreText(&s->tools[i], ti);
      UpdateShown(h, s);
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
        s->tracked = i;
        s->tracking = true;
      } else {
        s->tracking = false;
      }
      UpdateShown(h, s);
      return 0;
    }
    case TTM_TRACKPOSITION:
      s->trackPos = {(SHORT)LOWORD(lp), (SHORT)HIWORD(lp)};
      if (s->tracking) UpdateShown(h, s);
      return 0;
    case TTM_ACTIVATE:
      s->active = wp != 0;
      UpdateShown(h, s);
      return 0;
    case TTM_POP:
      s->tracking = false;
      UpdateShown(h, s);
      return 0;
    case TTM_POPUP:
    case TTM_UPDATE:
      UpdateShown(h, s);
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
      return 0;
    case TTM_SETTIPTEXTCOLOR:
      s->fg = (COLORREF)wp;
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
      bool has = s->tracking && s->tracked >= 0;
      auto* out = reinterpret_cast<TOOLINFOW*>(lp);
      if (has && out) CopyOut(s->tools[s->tracked], out);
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
    case TTM_RELAYEVENT:
    case TTM_ADJUSTRECT:
      return 0;
    case TTM_GETBUBBLESIZE: {
      auto* ti = reinterpret_cast<const TOOLINFOW*>(lp);
      int i = FindTool(s, ti);
      if (i < 0) return 0;
      std::u16string t = TextOf(h, s->tools[i]);
      return MAKELONG(8 + 6 * t.size(), 20);
    }
  }
  return DefWindowProcW(h, m, wp, lp);
}

}  // namespace qxvu
