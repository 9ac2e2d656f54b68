// Button control: push, default push, check box, 3-state, radio buttons with their groups,
// group box and owner-draw buttons.
#include "dialog_internal.h"

namespace qxvu {
namespace {

struct ButtonState : ControlState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  HANDLE image = nullptr;
  WPARAM imageType = 0;
};

DWORD TypeOf(HWND h) { return Find(h)->style & BS_TYPEMASK; }

bool IsCheckType(DWORD t) {
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE || t == BS_RADIOBUTTON ||
         t == BS_AUTORADIOBUTTON;
}

UINT MaxCheck(DWORD t) {
  if (t == BS_3STATE || t == BS_AUTO3STATE) return BST_INDETERMINATE;
  return IsCheckType(t) ? BST_CHECKED : BST_UNCHECKED;
}

void SetCheck(HWND h, ButtonState* s, UINT v) {
  DWORD t = TypeOf(h);
  if (!IsCheckType(t)) return;
  if (v > MaxCheck(t)) v = MaxCheck(t);
  if (s->check == v) return;
  s->check = v;
  // A checked radio button is the tab stop of its group.
  if (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON) {
    Wnd* w = Find(h);
    if (v) w->style |= WS_TABSTOP;
    else w->style &= ~WS_TABSTOP;
  }
  InvalidateRect(h, nullptr, FALSE);
}

// Clears the other automatic radio buttons of h's group.
void UncheckGroupMates(HWND h) {
  HWND parent = ParentOf(h);
  if (!parent) return;
  HWND c = h;
  for (int guard = 0; guard < 4096; ++guard) {
    c = GetNextDlgGroupItem(parent, c, FALSE);
    if (!c || c == h) break;
    if (ClassIs(c, u"Button") && TypeOf(c) == BS_AUTORADIOBUTTON) SendMessageW(c, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  // Hidden or disabled group mates are skipped by the group walk; clear them as well.
  Wnd* p = Find(parent);
  if (!p) return;
  const auto& kids = p->children;
  size_t idx = 0;
  while (idx < kids.size() && kids[idx] != h) ++idx;
  if (idx == kids.size()) return;
  size_t first = idx;
  while (first > 0 && !(Find(kids[first])->style & WS_GROUP)) --first;
  for (size_t i = first; i < kids.size(); ++i) {
    if (i > first && (Find(kids[i])->style & WS_GROUP)) break;
    if (kids[i] != h && ClassIs(kids[i], u"Button") && TypeOf(kids[i]) == BS_AUTORADIOBUTTON)
      SendMessageW(kids[i], BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

void Click(HWND h, ButtonState* s) {
  DWORD t = TypeOf(h);
  switch (t) {
    case BS_AUTOCHECKBOX:
      SendMessageW(h, BM_SETCHECK, s->check ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    case BS_AUTO3STATE:
      SendMessageW(h, BM_SETCHECK, (s->check + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON:
      SendMessageW(h, BM_SETCHECK, BST_CHECKED, 0);
      UncheckGroupMates(h);
      break;
  }
  if (Find(h)) NotifyParentCommand(h, BN_CLICKED);
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  ButtonState* s = EnsureState<ButtonState>(h);
  if (!s) return 0;
  switch (m) {
    case BM_GETCHECK:
      return IsCheckType(TypeOf(h)) ? s->check : 0;
    case BM_SETCHECK:
      SetCheck(h, s, (UINT)wp);
      return 0;
    case BM_GETSTATE:
      return (IsCheckType(TypeOf(h)) ? s->check : 0) | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      if (s->pushed != (wp != 0)) {
        s->pushed = wp != 0;
        InvalidateRect(h, nullptr, FALSE);
      }
      return 0;
    case BM_SETSTYLE: {
      Wnd* w = Find(h);
      w->style = (w->style & ~BS_TYPEMASK) | ((DWORD)wp & BS_TYPEMASK);
      if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      if (!IsWindowEnabled(h)) return 0;
      // A click gives the button the focus, presses and releases it.
      if (GetFocus() != h && TypeOf(h) != BS_GROUPBOX) SetFocus(h);
      if (!Find(h)) return 0;
      SendMessageW(h, BM_SETSTATE, TRUE, 0);
      SendMessageW(h, BM_SETSTATE, FALSE, 0);
      Click(h, s);
      return 0;
    case BM_SETIMAGE: {
      HANDLE old = s->image;
      s->image = (HANDLE)lp;
      s->imageType = wp;
      InvalidateRect(h, nullptr, FALSE);
      return (LRESULT)old;
    }
    case BM_GETIMAGE:
      return wp == s->imageType ? (LRESULT)s->image : 0;
    case WM_GETDLGCODE:
      switch (TypeOf(h)) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_OWNERDRAW:
        case BS_PUSHBOX: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateRect(h, nullptr, FALSE);
      if (Find(h)->style & BS_NOTIFY) NotifyParentCommand(h, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      s->pushed = false;
      InvalidateRect(h, nullptr, FALSE);
      if (Find(h)->style & BS_NOTIFY) NotifyParentCommand(h, BN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_SPACE) SendMessageW(h, BM_SETSTATE, TRUE, 0);
      return 0;
    case WM_KEYUP:
      if (wp == VK_SPACE && s->pushed) {
        SendMessageW(h, BM_SETSTATE, FALSE, 0);
        Click(h, s);
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (GetFocus() != h) SetFocus(h);
      SendMessageW(h, BM_SETSTATE, TRUE, 0);
      SetCapture(h);
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == h) ReleaseCapture();
      if (s->pushed) {
        SendMessageW(h, BM_SETSTATE, FALSE, 0);
        Click(h, s);
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      if (Find(h)->style & BS_NOTIFY) NotifyParentCommand(h, BN_DOUBLECLICKED);
      return 0;
    case WM_ENABLE:
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(h, m, wp, lp);
      InvalidateRect(h, nullptr, TRUE);
      return m == WM_SETTEXT ? TRUE : r;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      Wnd* w = Find(h);
      RECT rc;
      ClientRectOf(w, &rc);
      if (TypeOf(h) == BS_OWNERDRAW) {
        UINT state = (s->pushed ? ODS_SELECTED : 0) | (s->focused ? ODS_FOCUS : 0) |
                     ((w->style & WS_DISABLED) ? ODS_DISABLED : 0);
        SendDrawItem(ParentOf(h), h, ODT_BUTTON, 0, ODA_DRAWENTIRE, state, rc, 0, dc);
      } else if (HWND p = ParentOf(h)) {
        SendMessageW(p, TypeOf(h) == BS_GROUPBOX || IsCheckType(TypeOf(h)) ? WM_CTLCOLORSTATIC : WM_CTLCOLORBTN,
                     (WPARAM)dc, (LPARAM)h);
      }
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProcW(h, m, wp, lp);
}

}  // namespace qxvu
