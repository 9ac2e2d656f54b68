// The pointer: which window an event at a point of the screen reaches (the mouse capture, else
// the deepest visible window under the point; group boxes and tool tips let it through), the
// caption's context-help mode in which the next click asks for help instead, and the WM_HELP a
// window gets for F1 or for that click.
#include "dialog_internal.h"

namespace qxvu {
namespace {

HWND& HelpRoot() {
  static HWND root = nullptr;
  return root;
}

struct HelpWatch {
  bool on = false;
  HelpSeen seen;
};

HelpWatch& Watch() {
  static HelpWatch w;
  return w;
}

// Windows the pointer passes through to what lies behind them at that point: tool tips, group
// boxes, and a tab control away from its tabs (the pages of a property sheet lie over its
// display area).
bool PassesThrough(HWND h, POINT screen) {
  Wnd* w = Find(h);
  if (!w) return true;
  if (ClassIs(h, TOOLTIPS_CLASSW)) return true;
  if (ClassIs(h, WC_TABCONTROLW)) {
    TCHITTESTINFO hit{screen, 0};
    ScreenToClient(h, &hit.pt);
    return SendMessageW(h, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)) < 0;
  }
  return ClassIs(h, u"Button") && (w->style & BS_TYPEMASK) == BS_GROUPBOX;
}

HWND DeepestAt(HWND parent, POINT screen) {
  Wnd* p = Find(parent);
  if (!p) return nullptr;
  for (HWND c : p->children) {
    Wnd* w = Find(c);
    if (!w || !(w->style & WS_VISIBLE) || PassesThrough(c, screen)) continue;
    RECT r;
    GetWindowRect(c, &r);
    if (!PtInRect(&r, screen)) continue;
    HWND deeper = DeepestAt(c, screen);
    return deeper ? deeper : c;
  }
  return nullptr;
}

}  // namespace

HWND PointerTarget(POINT screen) {
  HWND capture = GetCapture();
  if (capture && Find(capture)) return capture;
  for (HWND t : TopLevelWindows()) {
    Wnd* w = Find(t);
    if (!w || !(w->style & WS_VISIBLE) || PassesThrough(t, screen) || !PtInRect(&w->rc, screen)) continue;
    HWND c = DeepestAt(t, screen);
    return c ? c : t;
  }
  return nullptr;
}

HWND HitWindow(HWND under) {
  // Statics that do not notify their parent are transparent to the pointer's hit test: the
  // window behind them sees it (a tool tip's rectangle over a picture, for one).
  HWND h = under;
  while (Find(h) && (Find(h)->style & WS_CHILD) && ClassIs(h, u"Static") && !(Find(h)->style & SS_NOTIFY))
    h = Find(h)->parent;
  return h;
}

void EnterHelpMode(HWND root) { HelpRoot() = root; }
void LeaveHelpMode() { HelpRoot() = nullptr; }
HWND HelpModeWindow() {
  if (HelpRoot() && !Find(HelpRoot())) HelpRoot() = nullptr;
  return HelpRoot();
}

void SendHelpFor(HWND target, POINT screen) {
  Wnd* t = Find(target);
  if (!t) return;
  HWND control = target;
  for (HWND w = target; Find(w) && (Find(w)->style & WS_CHILD); w = Find(w)->parent) {
    if (DialogOf(Find(w)->parent)) {
      control = w;
      break;
    }
  }
  Wnd* c = Find(control);
  HELPINFO hi{sizeof(HELPINFO), HELPINFO_WINDOW, (int)c->id, control, c->helpId, screen};
  SendMessageW(target, WM_HELP, 0, (LPARAM)&hi);
}

void WatchHelp() { Watch() = HelpWatch{true, HelpSeen{}}; }

HelpSeen HelpSeenSinceWatch() {
  HelpSeen seen = Watch().seen;
  Watch() = HelpWatch{};
  return seen;
}

void NoteHelpMessage(HWND h, LPARAM lp) {
  HelpWatch& w = Watch();
  if (!w.on || w.seen.seen || !DialogOf(h)) return;
  const auto* hi = reinterpret_cast<const HELPINFO*>(lp);
  w.seen.seen = true;
  w.seen.controlId = hi ? hi->iCtrlId : 0;
  w.seen.dialog = h;
}

}  // namespace qxvu
