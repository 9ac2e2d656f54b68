// Static control: text, icon and bitmap pictures (from the dialog's module or set later) and
// owner-draw statics.
#include "dialog_internal.h"

namespace qxvu {
namespace {

struct StaticState : ControlState {
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;
};

DWORD KindOf(HWND h) { return Find(h)->style & SS_TYPEMASK; }

}  // namespace

LRESULT CALLBACK StaticProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  StaticState* s = EnsureState<StaticState>(h);
  if (!s) return 0;
  switch (m) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      DWORD kind = cs->style & SS_TYPEMASK;
      bool ordinal = cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && cs->lpszName[0] == 0xFFFF;
      if (kind == SS_ICON || kind == SS_BITMAP) {
        LPCWSTR name = ordinal ? MAKEINTRESOURCEW(cs->lpszName[1]) : cs->lpszName;
        if (name && (IS_INTRESOURCE(name) || *name)) {
          if (kind == SS_ICON) {
            s->image = LoadIconW(cs->hInstance, name);
            s->imageType = IMAGE_ICON;
          } else {
            s->image = LoadBitmapW(cs->hInstance, name);
            s->imageType = IMAGE_BITMAP;
          }
        }
        return TRUE;
      }
      if (ordinal) return TRUE;
      return DefWindowProcW(h, m, wp, lp);
    }
    case STM_SETIMAGE: {
      HANDLE old = s->image;
      s->image = (HANDLE)lp;
      s->imageType = (UINT)wp;
      InvalidateRect(h, nullptr, TRUE);
      return (LRESULT)old;
    }
    case STM_GETIMAGE:
      return wp == s->imageType ? (LRESULT)s->image : 0;
    case STM_SETICON:
      return SendMessageW(h, STM_SETIMAGE, IMAGE_ICON, (LPARAM)wp);
    case STM_GETICON:
      return SendMessageW(h, STM_GETIMAGE, IMAGE_ICON, 0);
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_LBUTTONDOWN:
      if (Find(h)->style & SS_NOTIFY) NotifyParentCommand(h, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (Find(h)->style & SS_NOTIFY) NotifyParentCommand(h, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      if (Find(h)->style & SS_NOTIFY) NotifyParentCommand(h, wp ? STN_ENABLE : STN_DISABLE);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    case WM_SETTEXT:
      DefWindowProcW(h, m, wp, lp);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      Wnd* w = Find(h);
      RECT rc;
      ClientRectOf(w, &rc);
      if (KindOf(h) == SS_OWNERDRAW) {
        SendDrawItem(ParentOf(h), h, ODT_STATIC, 0, ODA_DRAWENTIRE, (w->style & WS_DISABLED) ? ODS_DISABLED : 0, rc,
                     0, dc);
      } else if (HWND p = ParentOf(h)) {
        SendMessageW(p, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)h);
        PaintStaticContent(h, dc, s->image, s->imageType);
      }
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProcW(h, m, wp, lp);
}

}  // namespace qxvu
