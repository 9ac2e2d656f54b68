// What a user does to controls, each followed by the queue running until idle: clicks, typing,
// choices in lists, keys, the pointer resting on a control, the wheel, help by F1 and by the
// caption's "?", and the controls a script step names found by id.
#include "managerlock.h"
#include "qxvui.h"

#include "dialog_internal.h"
#include "prsht.h"

namespace qxvu {

namespace {

LPARAM Centre(HWND h) {
  RECT r;
  GetClientRect(h, &r);
  return MAKELPARAM(r.right / 2, r.bottom / 2);
}

}  // namespace

HWND RootDialog(HWND h) {
  HWND found = nullptr;
  for (HWND w = h; w; w = ParentOf(w)) {
    if (DialogOf(w)) found = w;
    Wnd* ww = Find(w);
    if (!ww || !(ww->style & WS_CHILD)) break;
  }
  return found;
}

// A property sheet's frame: a dialog of no template of its own holding a tab control and pages.
bool IsSheet(HWND dlg) {
  DialogData* d = DialogOf(dlg);
  if (!d || d->templateId != 0 || !d->templateName.empty()) return false;
  bool tab = false, page = false;
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (ClassIs(c, WC_TABCONTROLW)) tab = true;
    else if (DialogOf(c)) page = true;
  }
  return tab && page;
}

namespace {

void DeliverKey(HWND target, UINT msg, int vk) {
  MSG m{target, msg, (WPARAM)vk, 0, Now(), {0, 0}};
  HWND dlg = RootDialog(target);
  if (!dlg || !IsDialogMessageW(dlg, &m)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

}  // namespace

}  // namespace qxvu

using namespace qxvu;

namespace qxvui {

namespace {

// The control of that id in the window's own tree: inside the pages and child dialogs it shows
// first (wherever they lie in it), then among its own controls, breadth first. A hidden page or
// child dialog is never searched. A visible control wins; the first hidden one is kept in *hidden.
HWND SearchDialog(HWND root, int id, HWND* hidden) {
  std::vector<HWND> controls, dialogs;
  std::vector<HWND> level{root};
  while (!level.empty()) {
    std::vector<HWND> next;
    for (HWND h : level) {
      Wnd* w = Find(h);
      if (!w) continue;
      for (HWND c : w->children) {
        if (!Find(c)) continue;
        if (DialogOf(c)) {
          if (IsWindowVisible(c)) dialogs.push_back(c);
          continue;
        }
        controls.push_back(c);
        next.push_back(c);
      }
    }
    level.swap(next);
  }
  for (HWND d : dialogs)
    if (HWND found = SearchDialog(d, id, hidden)) return found;
  for (HWND c : controls) {
    Wnd* cw = Find(c);
    if (!cw || (int)cw->id != id) continue;
    if (IsWindowVisible(c)) return c;
    if (!*hidden) *hidden = c;
  }
  return nullptr;
}

}  // namespace

std::u16string TextOf(HWND h) { QXVU_LOCKED;
  int n = GetWindowTextLengthW(h);
  std::u16string s((size_t)n + 1, u'\0');
  GetWindowTextW(h, s.data(), n + 1);
  s.resize(wcslen(s.c_str()));
  return s;
}

std::u16string ShownTip(HWND tip) { QXVU_LOCKED; return IsWindowVisible(tip) ? TextOf(tip) : std::u16string(); }

HWND FindControl(HWND dialog, int id) { QXVU_LOCKED;
  HWND hidden = nullptr;
  if (HWND c = SearchDialog(dialog, id, &hidden)) return c;
  // Then the pop-ups open over the dialog (modeless dialogs, dropped lists).
  for (HWND t : TopLevelWindows()) {
    if (t == dialog || !IsWindowVisible(t) || !OwnedBy(t, dialog)) continue;
    if (HWND c = SearchDialog(t, id, &hidden)) return c;
  }
  return hidden;
}

void Click(HWND c) { QXVU_LOCKED;
  if (!Find(c)) return;
  if (!IsWindowEnabled(c)) {
    NoteProblem("click on a disabled control " + std::to_string(GetDlgCtrlID(c)));
    return;
  }
  if (ClassIs(c, u"Button")) {
    SendMessageW(c, BM_CLICK, 0, 0);
  } else {
    SendMessageW(c, WM_LBUTTONDOWN, 1, Centre(c));
    if (Find(c)) SendMessageW(c, WM_LBUTTONUP, 0, Centre(c));
  }
  PumpUntilIdle();
}

void Type(HWND e, std::u16string_view text) { QXVU_LOCKED;
  if (ClassIs(e, u"ComboBox")) {
    COMBOBOXINFO ci{sizeof ci};
    if (GetComboBoxInfo(e, &ci) && ci.hwndItem != e) e = ci.hwndItem;
  }
  if (!Find(e)) return;
  if (!IsWindowEnabled(e)) {
    NoteProblem("typing into a disabled control " + std::to_string(GetDlgCtrlID(e)));
    return;
  }
  SetFocus(e);
  SendMessageW(e, EM_SETSEL, 0, -1);
  for (char16_t ch : text) {
    if (!Find(e)) break;
    SendMessageW(e, WM_CHAR, ch, 1);
  }
  PumpUntilIdle();
}

void Choose(HWND combo, int index) { QXVU_LOCKED;
  if (!Find(combo) || !IsWindowEnabled(combo)) {
    NoteProblem("choice in a missing or disabled combo box");
    return;
  }
  COMBOBOXINFO ci{sizeof ci};
  if (!GetComboBoxInfo(combo, &ci)) return;
  if (index < 0 || index >= (int)SendMessageW(combo, CB_GETCOUNT, 0, 0)) {
    NoteProblem("combo entry " + std::to_string(index) + " does not exist");
    return;
  }
  if (GetFocus() != combo && GetFocus() != ci.hwndItem) SetFocus(combo);
  if (!SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) SendMessageW(combo, WM_LBUTTONDOWN, 1, Centre(combo));
  RECT r;
  if (Find(ci.hwndList) && SendMessageW(ci.hwndList, LB_GETITEMRECT, (WPARAM)index, (LPARAM)&r) != LB_ERR) {
    // An entry below the visible part is scrolled to first.
    if (r.top < 0 || r.top >= HeightOf(Find(ci.hwndList)->rc)) {
      SendMessageW(ci.hwndList, LB_SETTOPINDEX, (WPARAM)index, 0);
      SendMessageW(ci.hwndList, LB_GETITEMRECT, (WPARAM)index, (LPARAM)&r);
    }
    SendMessageW(ci.hwndList, WM_LBUTTONDOWN, 1, MAKELPARAM(2, r.top + 1));
  }
  PumpUntilIdle();
}

bool ChooseText(HWND combo, std::u16string_view text) { QXVU_LOCKED;
  std::u16string t(text);
  LRESULT i = SendMessageW(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)t.c_str());
  if (i == CB_ERR) return false;
  Choose(combo, (int)i);
  return true;
}

void Key(HWND w, int vk) { QXVU_LOCKED;
  HWND target = w ? w : GetFocus();
  if (!target) target = GetActiveWindow();
  if (!target) return;
  DeliverKey(target, WM_KEYDOWN, vk);
  PumpUntilIdle();
  HWND up = w ? w : GetFocus();
  if (up && Find(up)) DeliverKey(up, WM_KEYUP, vk);
  PumpUntilIdle();
}

void Spin(HWND ud, int steps) { QXVU_LOCKED;
  Wnd* w = Find(ud);
  if (!w || !IsWindowEnabled(ud)) return;
  int n = steps < 0 ? -steps : steps;
  bool horz = (w->style & UDS_HORZ) != 0;
  int cx = WidthOf(w->rc), cy = HeightOf(w->rc);
  LPARAM up = horz ? MAKELPARAM(cx - 1, cy / 2) : MAKELPARAM(cx / 2, 0);
  LPARAM down = horz ? MAKELPARAM(0, cy / 2) : MAKELPARAM(cx / 2, cy > 1 ? cy - 1 : 1);
  for (int i = 0; i < n && Find(ud); ++i) SendMessageW(ud, WM_LBUTTONDOWN, 1, steps > 0 ? up : down);
  PumpUntilIdle();
}

void SelectTab(HWND tab, int index) { QXVU_LOCKED;
  RECT r;
  if (!SendMessageW(tab, TCM_GETITEMRECT, (WPARAM)index, (LPARAM)&r)) {
    NoteProblem("tab " + std::to_string(index) + " does not exist");
    return;
  }
  SendMessageW(tab, WM_LBUTTONDOWN, 1, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  PumpUntilIdle();
}

void SelectListItem(HWND lb, int index) { QXVU_LOCKED;
  RECT r;
  if (SendMessageW(lb, LB_GETITEMRECT, (WPARAM)index, (LPARAM)&r) == LB_ERR) return;
  if (r.top < 0 || r.top >= HeightOf(Find(lb)->rc)) {
    SendMessageW(lb, LB_SETTOPINDEX, (WPARAM)index, 0);
    SendMessageW(lb, LB_GETITEMRECT, (WPARAM)index, (LPARAM)&r);
  }
  SendMessageW(lb, WM_LBUTTONDOWN, 1, MAKELPARAM(2, r.top + 1));
  PumpUntilIdle();
}

static void ListViewPoint(HWND lv, int index, int x, UINT msg) { QXVU_LOCKED;
  SendMessageW(lv, LVM_ENSUREVISIBLE, (WPARAM)index, FALSE);
  RECT r{LVIR_BOUNDS, 0, 0, 0};
  if (!SendMessageW(lv, LVM_GETITEMRECT, (WPARAM)index, (LPARAM)&r)) return;
  SendMessageW(lv, msg, 1, MAKELPARAM(x, r.top + 1));
}

void ClickListViewItem(HWND lv, int index, bool dbl) { QXVU_LOCKED;
  ListViewPoint(lv, index, 20, WM_LBUTTONDOWN);
  if (dbl) ListViewPoint(lv, index, 20, WM_LBUTTONDBLCLK);
  PumpUntilIdle();
}

void ToggleListViewCheck(HWND lv, int index) { QXVU_LOCKED;
  ListViewPoint(lv, index, 4, WM_LBUTTONDOWN);
  PumpUntilIdle();
}

void ClickListViewColumn(HWND lv, int column) { QXVU_LOCKED;
  int x = 0;
  for (int c = 0; c < column; ++c) x += (int)SendMessageW(lv, LVM_GETCOLUMNWIDTH, (WPARAM)c, 0);
  SendMessageW(lv, WM_LBUTTONDOWN, 1, MAKELPARAM(x + 2, 2));
  PumpUntilIdle();
}

void SetTrackBar(HWND tb, int pos) { QXVU_LOCKED;
  RECT c;
  SendMessageW(tb, TBM_GETCHANNELRECT, 0, (LPARAM)&c);
  int lo = (int)SendMessageW(tb, TBM_GETRANGEMIN, 0, 0), hi = (int)SendMessageW(tb, TBM_GETRANGEMAX, 0, 0);
  bool vert = (Find(tb)->style & TBS_VERT) != 0;
  int len = (vert ? HeightOf(c) : WidthOf(c)) - 1;
  int from = vert ? c.top : c.left;
  // The exact pixel of the position, rounded up so the control maps it back to pos.
  long long px = hi > lo ? from + ((long long)(pos - lo) * len + (hi - lo) - 1) / (hi - lo) : from;
  SendMessageW(tb, WM_LBUTTONDOWN, 1, vert ? MAKELPARAM(c.left, (int)px) : MAKELPARAM((int)px, c.top));
  PumpUntilIdle();
}

void Close(HWND w) { QXVU_LOCKED;
  SendMessageW(w, WM_CLOSE, 0, 0);
  PumpUntilIdle();
}

// ---- the pointer, help and double clicks ----

namespace {

POINT ScreenCentre(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  POINT p{r.right / 2, r.bottom / 2};
  ClientToScreen(h, &p);
  return p;
}

LPARAM ClientPoint(HWND to, POINT screen) {
  POINT p = screen;
  ScreenToClient(to, &p);
  return MAKELPARAM(p.x, p.y);
}

// The pointer moves to screen: tips of tools it left go, the window under it gets the move, and
// the tips of the window behind a transparent static see it too.
HWND MovePointer(POINT screen) {
  SetCursorPos(screen.x, screen.y);
  HWND under = PointerTarget(screen);
  HWND hit = HitWindow(under);
  ToolTipsCursorMoved(under, hit, screen);
  if (under) SendMessageW(under, WM_MOUSEMOVE, 0, ClientPoint(under, screen));
  if (hit && hit != under && Find(hit)) RelayToToolTips(hit, WM_MOUSEMOVE, ClientPoint(hit, screen));
  return under;
}

// Where a double click on a list lands: its selected entry, else its first one.
POINT DoubleClickPoint(HWND c) {
  RECT r{};
  if (ClassIs(c, u"ListBox")) {
    LRESULT i = SendMessageW(c, LB_GETCURSEL, 0, 0);
    if (SendMessageW(c, LB_GETITEMRECT, (WPARAM)(i < 0 ? 0 : i), (LPARAM)&r) != LB_ERR)
      return POINT{r.left + 2, r.top + 1};
  } else if (ClassIs(c, WC_LISTVIEWW)) {
    LRESULT i = SendMessageW(c, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
    if (i < 0) i = 0;
    SendMessageW(c, LVM_ENSUREVISIBLE, (WPARAM)i, FALSE);
    r.left = LVIR_BOUNDS;
    if (SendMessageW(c, LVM_GETITEMRECT, (WPARAM)i, (LPARAM)&r)) return POINT{r.left + 20, r.top + 1};
  }
  GetClientRect(c, &r);
  return POINT{r.right / 2, r.bottom / 2};
}

}  // namespace

void DoubleClick(HWND c) { QXVU_LOCKED;
  if (!Find(c)) return;
  if (!IsWindowEnabled(c)) {
    NoteProblem("double click on a disabled control " + std::to_string(GetDlgCtrlID(c)));
    return;
  }
  POINT p = DoubleClickPoint(c);
  LPARAM at = MAKELPARAM(p.x, p.y);
  // Down, up, the second down that the class takes as a double click, up.
  const UINT order[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
  for (UINT m : order) {
    if (!Find(c)) break;
    SendMessageW(c, m, m == WM_LBUTTONUP ? 0 : MK_LBUTTON, at);
  }
  PumpUntilIdle();
}

HWND Hover(HWND control, DWORD patience) { QXVU_LOCKED;
  if (!Find(control)) return nullptr;
  MovePointer(ScreenCentre(control));
  PumpUntilIdle();
  // The user waits while the tip's delay runs, as long as patience allows.
  const DWORD deadline = Now() + patience;
  for (;;) {
    if (!Find(control)) return nullptr;
    if (HWND tip = ToolTipShownOver(control)) return tip;
    DWORD due;
    if (!NextTimerDue(&due) || (LONG)(due - deadline) > 0) break;
    AdvanceClockBy((LONG)(due - Now()) > 0 ? due - Now() : 0);
  }
  return ToolTipShownOver(control);
}

bool ToolTipTextOf(HWND control, std::u16string* text) { QXVU_LOCKED;
  text->clear();
  return Find(control) && ToolTipTextOver(control, text);
}

void Wheel(HWND control, int delta) { QXVU_LOCKED;
  if (!Find(control)) return;
  POINT p = ScreenCentre(control);
  HWND under = MovePointer(p);
  if (under) SendMessageW(under, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(SHORT)delta), MAKELPARAM(p.x, p.y));
  PumpUntilIdle();
}

bool DroppedListTip(HWND combo, int index, std::u16string* text) { QXVU_LOCKED;
  text->clear();
  if (!Find(combo) || !ClassIs(combo, u"ComboBox")) {
    NoteProblem("no combo box to drop");
    return false;
  }
  if (!IsWindowEnabled(combo)) {
    NoteProblem("dropping a disabled combo box " + std::to_string(GetDlgCtrlID(combo)));
    return false;
  }
  const int count = (int)SendMessageW(combo, CB_GETCOUNT, 0, 0);
  if (index < 0 || index >= count) {
    NoteProblem("combo box " + std::to_string(GetDlgCtrlID(combo)) + " has no entry " + std::to_string(index));
    return false;
  }
  SetFocus(combo);
  PumpUntilIdle();
  if (!Find(combo)) return false;
  if (!SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) Key(combo, VK_F4);
  // The arrow keys walk the open list to the entry, one step at a time as a user goes.
  for (int steps = 0; Find(combo) && steps <= count; ++steps) {
    int at = (int)SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (at == index) break;
    Key(combo, at < index ? VK_DOWN : VK_UP);
  }
  // The user rests there while the tip's timers run (a tenth of a second for a dropped list's tip).
  const DWORD deadline = Now() + 500;
  for (;;) {
    if (!Find(combo)) return false;
    DWORD due;
    if (!NextTimerDue(&due) || (LONG)(due - deadline) > 0) break;
    AdvanceClockBy((LONG)(due - Now()) > 0 ? due - Now() : 0);
    PumpUntilIdle();
  }
  HWND tip = ToolTipTrackedFor(combo);
  if (tip) *text = ShownTip(tip);
  if (Find(combo) && SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) Key(combo, VK_ESCAPE);
  return tip != nullptr;
}

void HelpKey(HWND control) { QXVU_LOCKED;
  if (!Find(control)) return;
  SetFocus(control);
  PumpUntilIdle();
  Key(nullptr, VK_F1);
}

bool ContextHelp(HWND control) { QXVU_LOCKED;
  HWND root = control;
  while (Find(root) && (Find(root)->style & WS_CHILD) && Find(Find(root)->parent)) root = Find(root)->parent;
  if (!Find(root)) return false;
  SendMessageW(root, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
  if (HelpModeWindow() != root) return false;
  // The click that follows asks for help on what lies under the pointer.
  POINT p = ScreenCentre(control);
  SetCursorPos(p.x, p.y);
  HWND under = PointerTarget(p);
  LeaveHelpMode();
  if (under) SendHelpFor(under, p);
  PumpUntilIdle();
  return true;
}

}  // namespace qxvui
