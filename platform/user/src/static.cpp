// Static control: text, icon and bitmap pictures (from the dialog's module or set later) and
// owner-draw statics.
#include "dialog_internal.h"
#include "look.h"
#include "paint_internal.h"

namespace qxvu {
namespace {

// Shows text, a shape, an etched line or a picture, or lets the parent draw, as the type bits of
// the window style decide. StaticProc loads a picture at WM_NCCREATE or takes one from
// STM_SETIMAGE, and keeps its handle and type in the window's state, where Paint finds them. The
// icon messages are passed on as image messages, so both pairs share one slot. Clicks and enabling
// are reported to the parent only under SS_NOTIFY.
struct StaticState : ControlState {
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;
};

// The window must exist, as the lookup is not tested.
DWORD KindOf(HWND h) { return Find(h)->style & SS_TYPEMASK; }

// Rectangles and frames of the static kinds that draw no text.
struct ShapeKind {
  DWORD kind;
  // An index for GetSysColor, not a colour value, so shapes follow changes to the system colours.
  int colour;
  bool frame;
};
constexpr ShapeKind kShapes[] = {
    {SS_BLACKRECT, COLOR_WINDOWFRAME, false}, {SS_GRAYRECT, COLOR_BTNSHADOW, false},
    {SS_WHITERECT, COLOR_WINDOW, false},      {SS_BLACKFRAME, COLOR_WINDOWFRAME, true},
    {SS_GRAYFRAME, COLOR_BTNSHADOW, true},    {SS_WHITEFRAME, COLOR_WINDOW, true},
};

void PaintImage(HWND h, StaticState* s, HDC dc, const RECT& rc) {
  if (!s->image) return;
  if (s->imageType == IMAGE_BITMAP) {
    int w = 0, hh = 0;
    if (!BitmapSize((HBITMAP)s->image, &w, &hh)) return;
    bool centre = (Find(h)->style & SS_CENTERIMAGE) != 0;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, s->image);
    // Centring works for both smaller and larger bitmaps: in a client width of 100, one 32 wide
    // starts at 34 and one 132 wide at -16, losing 16 columns on each side.
    BitBlt(dc, centre ? (rc.right - w) / 2 : 0, centre ? (rc.bottom - hh) / 2 : 0, w, hh, mem, 0, 0, SRCCOPY);
    // The earlier bitmap goes back before the DC is deleted, so the image is no longer selected
    // there and can be used elsewhere.
    SelectObject(mem, old);
    DeleteDC(mem);
  } else if (s->imageType == IMAGE_ICON || s->imageType == IMAGE_CURSOR) {
    DrawIconEx(dc, 0, 0, (HICON)s->image, 0, 0, 0, nullptr, DI_NORMAL);
  }
}

void Paint(HWND h, StaticState* s, HDC dc) {
  Wnd* w = Find(h);
  RECT rc;
  ClientRectOf(w, &rc);
  DWORD kind = KindOf(h);
  bool disabled = (w->style & WS_DISABLED) != 0;
  // The parent draws everything here, so neither the colour request nor the sunken edge below
  // applies.
  if (kind == SS_OWNERDRAW) {
    SendDrawItem(ParentOf(h), h, ODT_STATIC, 0, ODA_DRAWENTIRE, disabled ? ODS_DISABLED : 0, rc, 0, dc);
    return;
  }
  HBRUSH back = look::AskColours(h, ParentOf(h), WM_CTLCOLORSTATIC, dc, COLOR_BTNFACE, COLOR_WINDOWTEXT);
  if (!dc || !Find(h)) return;
  for (const ShapeKind& k : kShapes) {
    if (k.kind != kind) continue;
    if (k.frame) look::Frame(dc, rc, GetSysColor(k.colour));
    else look::FillSys(dc, rc, k.colour);
    return;
  }
  RECT r = rc;
  switch (kind) {
    case SS_ETCHEDHORZ: DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP); return;
    case SS_ETCHEDVERT: DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT); return;
    case SS_ETCHEDFRAME: DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT); return;
    case SS_ICON:
    case SS_BITMAP:
      PaintImage(h, s, dc, rc);
      break;
    default: {
      look::Fill(dc, rc, back);
      UINT format = DT_NOCLIP;
      if (kind == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
      else if (kind == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
      else if (kind == SS_LEFT) format |= DT_LEFT | DT_WORDBREAK;
      else format |= DT_LEFT | DT_SINGLELINE;  // SS_SIMPLE, SS_LEFTNOWORDWRAP
      if (w->style & SS_NOPREFIX) format |= DT_NOPREFIX;
      // For text this style means vertical centring, and DT_VCENTER works only on a single line,
      // so word breaking has to go.
      if (w->style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
      // SS_WORDELLIPSIS has both ellipsis bits set and so doubles as the mask for the three
      // choices.
      DWORD ellipsis = w->style & SS_WORDELLIPSIS;
      if (ellipsis == SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
      else if (ellipsis == SS_PATHELLIPSIS) format |= DT_PATH_ELLIPSIS;
      else if (ellipsis == SS_WORDELLIPSIS) format |= DT_WORD_ELLIPSIS;
      if (ellipsis) format &= ~(DT_WORDBREAK | DT_NOCLIP);
      RECT t = rc;
      look::Caption(dc, h, t, w->text, format & ~DT_NOCLIP, disabled);
    }
  }
  // Reached only by the picture and text kinds; shapes and etched lines have returned by now.
  if (w->style & SS_SUNKEN) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  StaticState* s = EnsureState<StaticState>(h);
  if (!s) return 0;
  switch (m) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      DWORD kind = cs->style & SS_TYPEMASK;
      // A title starting with 0xFFFF carries a resource number in its next character.
      // IS_INTRESOURCE is tested first because such a value is a number, not a pointer that can be
      // read.
      bool ordinal = cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && cs->lpszName[0] == 0xFFFF;
      if (kind == SS_ICON || kind == SS_BITMAP) {
        LPCWSTR name = ordinal ? MAKEINTRESOURCEW(cs->lpszName[1]) : cs->lpszName;
        // An empty name loads nothing and leaves the image null, to be set later through
        // STM_SETIMAGE.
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
      // The previous handle goes back to the sender; the control does not delete it.
      HANDLE old = s->image;
      s->image = (HANDLE)lp;
      s->imageType = (UINT)wp;
      InvalidateRect(h, nullptr, TRUE);
      return (LRESULT)old;
    }
    case STM_GETIMAGE:
      // A request for another type than the one held gets 0, such as IMAGE_ICON while a bitmap is
      // set.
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
    case WM_PAINT:
      look::Painted(h, [&](HDC dc) { Paint(h, s, dc); });
      return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

}  // namespace qxvu
