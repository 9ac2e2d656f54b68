// Button control: push, default push, check box, 3-state, radio buttons with their groups,
// group box and owner-draw buttons.
#include "dialog_internal.h"
#include "look.h"
#include "paint_internal.h"

namespace qxvu {
namespace {

// Implements the button's window procedure, its click logic and its painting over one state record
// per window. Mouse, keyboard and BM_CLICK input all press and release through BM_SETSTATE and end
// in Click, which updates the check of the automatic types before it tells the parent. Check
// changes go through BM_SETCHECK, also for the other radio buttons of a group. Painting reads the
// same state and picks a routine by button type. Messages to the parent may end with the window
// destroyed, so several steps look it up again before they go on.
struct ButtonState : ControlState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  HANDLE image = nullptr;
  WPARAM imageType = 0;
};

DWORD TypeOf(HWND h) { return Find(h)->style & BS_TYPEMASK; }

// Radio buttons count as check types. For the types not listed here BM_GETCHECK gives 0 and
// BM_SETCHECK does nothing.
bool IsCheckType(DWORD t) {
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE || t == BS_RADIOBUTTON ||
         t == BS_AUTORADIOBUTTON;
}

// The highest state a type can hold, used to clamp requests: a two-state box asked for
// BST_INDETERMINATE becomes BST_CHECKED.
UINT MaxCheck(DWORD t) {
  if (t == BS_3STATE || t == BS_AUTO3STATE) return BST_INDETERMINATE;
  return IsCheckType(t) ? BST_CHECKED : BST_UNCHECKED;
}

// Stores a check state without telling the parent, so a program can set it without causing a click
// notification. An unchanged value returns early, with no repaint and no change to the tab stop.
void SetCheck(HWND h, ButtonState* s, UINT v) {
  DWORD t = TypeOf(h);
  if (!IsCheckType(t)) return;
  if (v > MaxCheck(t)) v = MaxCheck(t);
  if (s->check == v) return;
  s->check = v;
  // A checked radio button is the tab stop of its group.
  if (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON) {
    // Each button edits only its own style bit, so the tab stop moves within a group because the
    // mates are unchecked by message as well.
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
  // The group walk is circular and normally ends back at h; the counter bounds it should it never
  // get there.
  for (int guard = 0; guard < 4096; ++guard) {
    c = GetNextDlgGroupItem(parent, c, FALSE);
    if (!c || c == h) break;
    // Sending the message instead of writing the state lets each mate give up its tab stop and
    // repaint itself.
    if (ClassIs(c, u"Button") && TypeOf(c) == BS_AUTORADIOBUTTON) SendMessageW(c, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  // Hidden or disabled group mates are skipped by the group walk; clear them as well.
  Wnd* p = Find(parent);
  if (!p) return;
  const auto& kids = p->children;
  size_t idx = 0;
  while (idx < kids.size() && kids[idx] != h) ++idx;
  if (idx == kids.size()) return;
  // The group starts at the nearest child at or before h with WS_GROUP. With that style on
  // children 0 and 3 and h at 1, first becomes 0 and the loop below covers children 0 to 2.
  size_t first = idx;
  while (first > 0 && !(Find(kids[first])->style & WS_GROUP)) --first;
  for (size_t i = first; i < kids.size(); ++i) {
    // The first child normally carries WS_GROUP itself, so only a later one ends the group.
    if (i > first && (Find(kids[i])->style & WS_GROUP)) break;
    if (kids[i] != h && ClassIs(kids[i], u"Button") && TypeOf(kids[i]) == BS_AUTORADIOBUTTON)
      SendMessageW(kids[i], BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// Called after the button has been released. The automatic types change their check first, so the
// parent already reads the new value while it handles BN_CLICKED; for the other types the check is
// left to the parent.
void Click(HWND h, ButtonState* s) {
  DWORD t = TypeOf(h);
  switch (t) {
    case BS_AUTOCHECKBOX:
      SendMessageW(h, BM_SETCHECK, s->check ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    case BS_AUTO3STATE:
      // Cycles from unchecked to checked to indeterminate and back: 0, 1, 2, 0.
      SendMessageW(h, BM_SETCHECK, (s->check + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON:
      // Unlike a check box, a radio button that is already checked stays checked, and the parent
      // still gets BN_CLICKED.
      SendMessageW(h, BM_SETCHECK, BST_CHECKED, 0);
      UncheckGroupMates(h);
      break;
  }
  // The messages sent above can run other code, after which the window may no longer exist.
  if (Find(h)) NotifyParentCommand(h, BN_CLICKED);
}

// Offers one drawing stage to the parent and returns its answer, whose CDRF_ flags PaintPush
// tests.
LRESULT CustomDraw(HWND h, DWORD stage, HDC dc, const RECT& rc, UINT state) {
  NMCUSTOMDRAW cd{};
  cd.hdr.code = NM_CUSTOMDRAW;
  cd.dwDrawStage = stage;
  cd.hdc = dc;
  cd.rc = rc;
  cd.uItemState = state;
  return NotifyParent(h, &cd.hdr);
}

// A bitmap or icon centred in r (BS_BITMAP / BS_ICON buttons).
void PaintImage(HDC dc, const RECT& r, ButtonState* s) {
  if (!s->image) return;
  int w = 0, hh = 0;
  if (s->imageType == IMAGE_BITMAP) {
    if (!BitmapSize((HBITMAP)s->image, &w, &hh)) return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, s->image);
    // An image larger than the button hangs over evenly: 40 pixels in a width of 20 start at -10.
    BitBlt(dc, (r.left + r.right - w) / 2, (r.top + r.bottom - hh) / 2, w, hh, mem, 0, 0, SRCCOPY);
    // A bitmap can be selected into only one device context at a time, so the old one goes back in
    // before the context is deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
  } else if (s->imageType == IMAGE_ICON) {
    ICONINFO ii{};
    if (!GetIconInfo((HICON)s->image, &ii)) return;
    // GetIconInfo hands over bitmap copies that the caller must delete. The size is read before
    // that; afterwards hbmColor is only tested for null.
    BitmapSize(ii.hbmColor ? ii.hbmColor : ii.hbmMask, &w, &hh);
    DeleteBitmapCopy(ii.hbmColor);
    DeleteBitmapCopy(ii.hbmMask);
    if (!ii.hbmColor) hh /= 2;  // a monochrome icon's mask holds the AND and XOR halves
    DrawIconEx(dc, (r.left + r.right - w) / 2, (r.top + r.bottom - hh) / 2, (HICON)s->image, 0, 0, 0, nullptr,
               DI_NORMAL);
  }
}

// Draws push buttons and also check boxes and radio buttons with BS_PUSHLIKE. The parent can take
// over the whole drawing, or ask for a second call once the default drawing is done.
void PaintPush(HWND h, ButtonState* s, HDC dc, const RECT& rc, bool disabled) {
  Wnd* w = Find(h);
  UINT cdState = (s->pushed ? CDIS_SELECTED : 0) | (s->focused ? CDIS_FOCUS : 0) | (disabled ? CDIS_DISABLED : 0) |
                 (TypeOf(h) == BS_DEFPUSHBUTTON ? CDIS_DEFAULT : 0);
  LRESULT cd = CustomDraw(h, CDDS_PREPAINT, dc, rc, cdState);
  if (!Find(h) || (cd & CDRF_SKIPDEFAULT)) return;
  look::AskColours(h, ParentOf(h), WM_CTLCOLORBTN, dc, COLOR_BTNFACE, COLOR_BTNTEXT);
  RECT r = rc;
  // The default button's extra frame takes one pixel on each side, and everything after it is
  // drawn inside the smaller rectangle.
  if (TypeOf(h) == BS_DEFPUSHBUTTON) {
    look::Frame(dc, r, GetSysColor(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  // A push-like check button shows any nonzero check as a sunken edge, also when it is not being
  // pressed.
  bool down = s->pushed || ((w->style & BS_PUSHLIKE) && s->check);
  look::FillSys(dc, r, COLOR_BTNFACE);
  // DrawEdge shrinks e to the area inside the edge, where the caption or image goes; r keeps the
  // full size for the focus frame.
  RECT e = r;
  DrawEdge(dc, &e, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT | BF_ADJUST);
  if (down) OffsetRect(&e, 1, 1);
  if (w->style & (BS_BITMAP | BS_ICON)) PaintImage(dc, e, s);
  else
    look::Caption(dc, h, e, w->text,
                  DT_CENTER | DT_VCENTER | ((w->style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE), disabled);
  if (s->focused) {
    RECT f = r;
    InflateRect(&f, -3, -3);
    look::FocusFrame(dc, f);
  }
  if (cd & CDRF_NOTIFYPOSTPAINT) CustomDraw(h, CDDS_POSTPAINT, dc, rc, cdState);
}

void PaintGroup(HWND h, HDC dc, const RECT& rc, bool disabled) {
  Wnd* w = Find(h);
  HBRUSH back = look::AskColours(h, ParentOf(h), WM_CTLCOLORSTATIC, dc, COLOR_BTNFACE, COLOR_WINDOWTEXT);
  HGDIOBJ old = SelectObject(dc, look::FontOf(h));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  RECT frame = rc;
  // The line runs through the middle of the caption: with a text height of 16 the frame starts 8
  // pixels down.
  frame.top += tm.tmHeight / 2;
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (w->text.empty()) return;
  int tw = look::TextWidth(dc, h, w->text);
  // The gap for the caption is the text width plus 2 pixels on each side, and it stops 2 pixels
  // short of the right edge however long the text is.
  RECT t{rc.left + 8, rc.top, std::min<LONG>(rc.right - 2, rc.left + 8 + tw + 4), rc.top + tm.tmHeight};
  // This has to follow DrawEdge, since it wipes out the part of the line that lies behind the
  // caption.
  look::Fill(dc, t, back);
  t.left += 2;
  look::Caption(dc, h, t, w->text, DT_LEFT | DT_TOP | DT_SINGLELINE, disabled);
}

void PaintCheck(HWND h, ButtonState* s, HDC dc, const RECT& rc, bool disabled) {
  Wnd* w = Find(h);
  DWORD t = TypeOf(h);
  HBRUSH back = look::AskColours(h, ParentOf(h), WM_CTLCOLORSTATIC, dc, COLOR_BTNFACE, COLOR_WINDOWTEXT);
  look::Fill(dc, rc, back);
  bool radio = t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
  bool three = t == BS_3STATE || t == BS_AUTO3STATE;
  // The 3-state look is used only while the check is indeterminate; otherwise such a box is drawn
  // like an ordinary one.
  UINT state = (radio ? DFCS_BUTTONRADIO : (three && s->check == BST_INDETERMINATE ? DFCS_BUTTON3STATE : 0)) |
               (s->check ? DFCS_CHECKED : 0) | (s->pushed ? DFCS_PUSHED : 0) | (disabled ? DFCS_INACTIVE : 0);
  constexpr int kBox = 13;
  bool right = (w->style & BS_LEFTTEXT) != 0;
  RECT box{right ? rc.right - kBox : rc.left, rc.top, right ? rc.right : rc.left + kBox, rc.bottom};
  DrawFrameControl(dc, &box, DFC_BUTTON, state);
  // The text gets what the 13-pixel box and a 4-pixel gap leave. In a width of 100 it spans 17 to
  // 100, or 0 to 83 with BS_LEFTTEXT.
  RECT text{right ? rc.left : rc.left + kBox + 4, rc.top, right ? rc.right - kBox - 4 : rc.right, rc.bottom};
  look::Caption(dc, h, text, w->text,
                DT_LEFT | DT_VCENTER | ((w->style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE), disabled);
  if (s->focused && !w->text.empty()) {
    int tw = look::TextWidth(dc, h, w->text);
    HGDIOBJ old = SelectObject(dc, look::FontOf(h));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    int mid = (rc.top + rc.bottom) / 2;
    // The frame hugs the caption, not the whole control. Halving the height once rounded down and
    // once rounded up keeps odd heights whole: 13 splits into 6 above and 7 below the middle, plus
    // one pixel each way.
    RECT f{text.left - 1, mid - tm.tmHeight / 2 - 1, std::min<LONG>(text.right, text.left + tw + 1),
           mid + (tm.tmHeight + 1) / 2 + 1};
    look::FocusFrame(dc, f);
  }
}

void Paint(HWND h, ButtonState* s, HDC dc) {
  Wnd* w = Find(h);
  RECT rc;
  ClientRectOf(w, &rc);
  bool disabled = (w->style & WS_DISABLED) != 0;
  DWORD t = TypeOf(h);
  // Tested before the null dc, so the parent of an owner-drawn button gets its draw request even
  // without a drawing context.
  if (t == BS_OWNERDRAW) {
    UINT state = (s->pushed ? ODS_SELECTED : 0) | (s->focused ? ODS_FOCUS : 0) | (disabled ? ODS_DISABLED : 0);
    SendDrawItem(ParentOf(h), h, ODT_BUTTON, 0, ODA_DRAWENTIRE, state, rc, 0, dc);
  } else if (!dc) {
    // Without the drawing layer only the colour question is asked.
    if (HWND p = ParentOf(h)) SendMessageW(p, t == BS_GROUPBOX || IsCheckType(t) ? WM_CTLCOLORSTATIC : WM_CTLCOLORBTN, 0, (LPARAM)h);
  } else if (t == BS_GROUPBOX) {
    PaintGroup(h, dc, rc, disabled);
  } else if (IsCheckType(t) && !(w->style & BS_PUSHLIKE)) {
    PaintCheck(h, s, dc, rc, disabled);
  } else {
    PaintPush(h, s, dc, rc, disabled);
  }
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
      // Changes only the pressed look and sends no notification; the click itself is a separate
      // step of the callers.
      if (s->pushed != (wp != 0)) {
        s->pushed = wp != 0;
        InvalidateRect(h, nullptr, FALSE);
      }
      return 0;
    case BM_SETSTYLE: {
      Wnd* w = Find(h);
      // Only the type bits are replaced, so flags such as BS_NOTIFY and BS_PUSHLIKE survive.
      w->style = (w->style & ~BS_TYPEMASK) | ((DWORD)wp & BS_TYPEMASK);
      if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      if (!IsWindowEnabled(h)) return 0;
      // A click gives the button the focus, presses and releases it.
      if (GetFocus() != h && TypeOf(h) != BS_GROUPBOX) SetFocus(h);
      // Moving the focus notifies other windows, and one of them may have destroyed this button.
      if (!Find(h)) return 0;
      SendMessageW(h, BM_SETSTATE, TRUE, 0);
      SendMessageW(h, BM_SETSTATE, FALSE, 0);
      Click(h, s);
      return 0;
    case BM_SETIMAGE: {
      // The button only holds the handle. The previous one goes back to the sender, and nothing is
      // deleted here.
      HANDLE old = s->image;
      s->image = (HANDLE)lp;
      s->imageType = wp;
      InvalidateRect(h, nullptr, FALSE);
      return (LRESULT)old;
    }
    case BM_GETIMAGE:
      return wp == s->imageType ? (LRESULT)s->image : 0;
    case WM_GETDLGCODE:
      // The dialog code tells the dialog manager how to treat the button, such as whether it can
      // take or give up the default look. A group box reports itself as static because it takes no
      // input.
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
      // Losing the focus cancels a press, so a later key or mouse release finds pushed false and
      // does not click.
      s->pushed = false;
      InvalidateRect(h, nullptr, FALSE);
      if (Find(h)->style & BS_NOTIFY) NotifyParentCommand(h, BN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_SPACE) SendMessageW(h, BM_SETSTATE, TRUE, 0);
      return 0;
    case WM_KEYUP:
      // A release counts only after a press seen here; a space bar pressed in another window
      // before the focus moved does nothing.
      if (wp == VK_SPACE && s->pushed) {
        SendMessageW(h, BM_SETSTATE, FALSE, 0);
        Click(h, s);
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (GetFocus() != h) SetFocus(h);
      SendMessageW(h, BM_SETSTATE, TRUE, 0);
      // Capture brings the mouse release to this window even when the pointer has left it.
      SetCapture(h);
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == h) ReleaseCapture();
      if (s->pushed) {
        SendMessageW(h, BM_SETSTATE, FALSE, 0);
        Click(h, s);
      }
      return 0;
    case WM_LBUTTONDBLCLK: {
      // Radio buttons, owner-drawn buttons and those that ask for notifications tell their
      // parent; for the others the second click of a double click is a click like the first.
      const DWORD t = TypeOf(h);
      if ((Find(h)->style & BS_NOTIFY) || t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON || t == BS_OWNERDRAW) {
        NotifyParentCommand(h, BN_DOUBLECLICKED);
        return 0;
      }
      return ButtonProc(h, WM_LBUTTONDOWN, wp, lp);
    }
    case WM_ENABLE:
    case WM_SETTEXT: {
      // The default handling comes first so that the repaint already shows the new text or enabled
      // state.
      LRESULT r = DefWindowProcW(h, m, wp, lp);
      InvalidateRect(h, nullptr, TRUE);
      return m == WM_SETTEXT ? TRUE : r;
    }
    case WM_PAINT:
      look::Painted(h, [&](HDC dc) { Paint(h, s, dc); });
      return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

}  // namespace qxvu
