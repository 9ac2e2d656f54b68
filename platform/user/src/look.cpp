// Edges, frame controls (check boxes, radio buttons, push buttons, scroll arrows), focus frames
// and control text on the drawing family's DCs.
#include "managerlock.h"
#include "look.h"

#include <algorithm>

namespace qxvu::look {

// Draws the parts that the built-in controls are made of. The text functions share FontOf for the
// font, and Line is the stroke beneath frames, arrows, edges and ticks. DrawEdge and
// DrawFrameControl take the manager lock; the second hands buttons and scroll arrows to helpers
// that call DrawEdge again, which needs that lock to be recursive. Fonts, pens and colours put on
// the DC are taken off before returning, except in AskColours, whose colours are meant to stay.
HFONT FontOf(HWND h) {
  Wnd* w = Find(h);
  if (w && w->font) return w->font;
  return (HFONT)GetStockObject(DEFAULT_GUI_FONT);
}

// The system colours go onto the DC before the question, so a target that sets just one of them,
// or is not a known window, still leaves usable values. The brush belongs to the target or the
// system, so the caller must not delete it.
HBRUSH AskColours(HWND h, HWND target, UINT msg, HDC dc, int fallbackColour, int defaultText) {
  SetTextColor(dc, GetSysColor(defaultText));
  SetBkColor(dc, GetSysColor(fallbackColour));
  SetBkMode(dc, OPAQUE);
  HBRUSH b = nullptr;
  if (target && Find(target)) b = (HBRUSH)SendMessageW(target, msg, (WPARAM)dc, (LPARAM)h);
  return b ? b : GetSysColorBrush(fallbackColour);
}

void Fill(HDC dc, const RECT& r, HBRUSH b) {
  if (dc && b && r.right > r.left && r.bottom > r.top) FillRect(dc, &r, b);
}

void FillSys(HDC dc, const RECT& r, int colour) { Fill(dc, r, GetSysColorBrush(colour)); }

// LineTo leaves out the end pixel: (2,0) to (5,0) paints x 2, 3 and 4. Callers pass one more or
// chain their strokes to allow for it.
void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF c) {
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void Frame(HDC dc, const RECT& r, COLORREF c) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  // The strokes run clockwise, each starting on the corner the one before left out. For {0,0,10,5}
  // the top paints x 0 to 8 and the right side starts at x 9, so the outline closes.
  Line(dc, r.left, r.top, r.right - 1, r.top, c);
  Line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, c);
  Line(dc, r.right - 1, r.bottom - 1, r.left, r.bottom - 1, c);
  Line(dc, r.left, r.bottom - 1, r.left, r.top, c);
}

void Text(HDC dc, HWND h, RECT r, const std::u16string& text, UINT format, bool disabled) {
  if (!dc || text.empty()) return;
  HGDIOBJ oldFont = SelectObject(dc, FontOf(h));
  // With an opaque background the grey pass would paint over the highlight copy drawn one pixel
  // down and right.
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColour = GetTextColor(dc);
  if (disabled) {
    RECT shadow = r;
    OffsetRect(&shadow, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextW(dc, text.c_str(), (int)text.size(), &shadow, format);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  }
  DrawTextW(dc, text.c_str(), (int)text.size(), &r, format);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

namespace {

// The size text takes in the DC's font, laid out by format within width (a word wider than the
// line counts whole), prefixes taken out as DrawText takes them out.
SIZE TextSize(HDC dc, const std::u16string& text, UINT format, int width) {
  const UINT keep = format & (DT_WORDBREAK | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS | DT_EXTERNALLEADING);
  RECT all{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), (int)text.size(), &all, keep | DT_CALCRECT);
  SIZE size{all.right - all.left, all.bottom - all.top};
  // Wrapped text can break at spaces and line ends, so the width it needs is that of its widest
  // word; the height stays that of the wrapped layout. For "Save all" cx is the wider of "Save"
  // and "all".
  if (format & DT_WORDBREAK) {
    size.cx = 0;
    size_t at = 0;
    // After a trailing separator at equals text.size(); substr accepts that and gives an empty
    // word, and the loop then ends.
    while (at <= text.size()) {
      size_t end = text.find_first_of(u" \r\n", at);
      std::u16string word = text.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
      if (!word.empty()) {
        RECT one{0, 0, 0, 0};
        DrawTextW(dc, word.c_str(), (int)word.size(), &one, (keep & ~DT_WORDBREAK) | DT_SINGLELINE | DT_CALCRECT);
        size.cx = std::max<LONG>(size.cx, one.right - one.left);
      }
      if (end == std::u16string::npos) break;
      at = end + 1;
    }
  }
  return size;
}

}  // namespace

void Caption(HDC dc, HWND h, RECT r, const std::u16string& text, UINT format, bool disabled) {
  Wnd* w = Find(h);
  if (dc && w) {
    HGDIOBJ oldFont = SelectObject(dc, FontOf(h));
    SIZE need = text.empty() ? SIZE{0, 0} : TextSize(dc, text, format, r.right - r.left);
    SelectObject(dc, oldFont);
    const int haveW = std::max<LONG>(0, r.right - r.left), haveH = std::max<LONG>(0, r.bottom - r.top);
    // A line too wide, or wrapped lines too many for the height, is clipped.
    bool wide = need.cx > haveW;
    // Width wins when both are too big, and a text that fits stores its height. 120 by 16 in a 100
    // by 20 rectangle stores 120, 100 and false; 80 by 48 stores 48, 20 and true.
    w->captionNeed = wide ? need.cx : need.cy;
    w->captionHave = wide ? haveW : haveH;
    w->captionVertical = !wide;
  }
  Text(dc, h, r, text, format, disabled);
}

int TextWidth(HDC dc, HWND h, const std::u16string& text) {
  if (!dc || text.empty()) return 0;
  HGDIOBJ oldFont = SelectObject(dc, FontOf(h));
  SIZE sz{};
  GetTextExtentPoint32W(dc, text.c_str(), (int)text.size(), &sz);
  SelectObject(dc, oldFont);
  return sz.cx;
}

void TabbedText(HDC dc, HWND h, RECT r, const std::u16string& text, const std::vector<int>& stops, int step) {
  size_t start = 0;
  int x = r.left;
  size_t stop = 0;
  for (;;) {
    size_t tab = text.find(u'\t', start);
    std::u16string part = text.substr(start, tab == std::u16string::npos ? std::u16string::npos : tab - start);
    // The segment reaches to the next stop (or the right edge for the last one).
    int next = r.right;
    if (tab != std::u16string::npos) {
      int used = x - r.left + TextWidth(dc, h, part);
      int at = 0;
      while (stop < stops.size() && stops[stop] <= x - r.left) ++stop;
      // Listed stops, which must ascend, are compared with the segment's start, so a text longer
      // than its stop is cut there. Once they run out, the step grid counts from the text's end:
      // step 50 with used 120 gives (120 / 50 + 1) * 50 = 150. Without a positive step the next
      // part follows the text directly.
      if (stop < stops.size()) at = stops[stop++];
      else at = step > 0 ? ((used / step) + 1) * step : used;
      next = std::min<int>(r.right, r.left + std::max(at, x - r.left));
    }
    RECT seg{x, r.top, next, r.bottom};
    Text(dc, h, seg, part, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, false);
    if (tab == std::u16string::npos) break;
    x = next;
    start = tab + 1;
  }
}

void FocusFrame(HDC dc, RECT r) {
  if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
  COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  DrawFocusRect(dc, &r);
  SetTextColor(dc, oldText);
}

void Arrow(HDC dc, const RECT& r, int direction, COLORREF c) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // The arrow is size + 1 strokes, stroke i being 2i + 1 pixels long. In {0,0,16,16} size is 4, so
  // an up arrow has its one-pixel tip at y 6 and its nine-pixel base at y 10.
  int size = std::max(1, std::min(r.right - r.left, r.bottom - r.top) / 4);
  for (int i = 0; i <= size; ++i) {
    switch (direction) {
      case 0: Line(dc, cx - i, cy - size / 2 + i, cx + i + 1, cy - size / 2 + i, c); break;
      case 1: Line(dc, cx - i, cy + size / 2 - i, cx + i + 1, cy + size / 2 - i, c); break;
      case 2: Line(dc, cx - size / 2 + i, cy - i, cx - size / 2 + i, cy + i + 1, c); break;
      default: Line(dc, cx + size / 2 - i, cy - i, cx + size / 2 - i, cy + i + 1, c); break;
    }
  }
}

}  // namespace qxvu::look

using namespace qxvu;
using namespace qxvu::look;

namespace {

// The colours of one edge line: top-left and bottom-right for the outer and the inner line.
struct EdgeColours {
  int topLeft, bottomRight;
};

// On a raised edge soft swaps the two light colours: the outer line takes the highlight and
// InnerColours takes COLOR_3DLIGHT in exchange.
EdgeColours OuterColours(UINT edge, bool soft) {
  if (edge & BDR_RAISEDOUTER) return {soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
  return {COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
}

EdgeColours InnerColours(UINT edge, bool soft) {
  if (edge & BDR_RAISEDINNER) return {soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
  return {COLOR_3DDKSHADOW, COLOR_3DLIGHT};
}

// Draws one line of the edge, then shrinks r by a pixel on each side drawn, so that the next call
// lands inside it. Bottom and right are drawn last and so own the corners they share with left and
// top.
void EdgeLine(HDC dc, RECT& r, EdgeColours c, UINT flags, bool mono) {
  COLORREF tl = mono ? GetSysColor(COLOR_WINDOWFRAME) : GetSysColor(c.topLeft);
  COLORREF br = mono ? GetSysColor(COLOR_WINDOWFRAME) : GetSysColor(c.bottomRight);
  if (flags & BF_TOP) Line(dc, r.left, r.top, r.right, r.top, tl);
  if (flags & BF_LEFT) Line(dc, r.left, r.top, r.left, r.bottom, tl);
  if (flags & BF_BOTTOM) Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, br);
  if (flags & BF_RIGHT) Line(dc, r.right - 1, r.top, r.right - 1, r.bottom, br);
  if (flags & BF_TOP) ++r.top;
  if (flags & BF_LEFT) ++r.left;
  if (flags & BF_BOTTOM) --r.bottom;
  if (flags & BF_RIGHT) --r.right;
}

void CheckMark(HDC dc, const RECT& box, COLORREF c) {
  // A tick of three pixels' weight, from the left middle down and up to the top right.
  int x = box.left + 3, y = box.top + (box.bottom - box.top) / 2 - 1;
  // In a 13-pixel box at 0,0 the first copy goes from (3,5) down to (5,7) and up to (9,3). The
  // offsets are fixed, so the tick does not grow with the box.
  for (int k = 0; k < 3; ++k) {
    Line(dc, x, y + k, x + 2, y + 2 + k, c);
    Line(dc, x + 2, y + 2 + k, x + 7, y - 3 + k, c);
  }
}

BOOL DrawButtonFrame(HDC dc, RECT r, UINT state) {
  bool inactive = (state & DFCS_INACTIVE) != 0, pushed = (state & DFCS_PUSHED) != 0;
  if (state & DFCS_BUTTONPUSH) {
    FillSys(dc, r, COLOR_BTNFACE);
    DrawEdge(dc, &r, pushed || (state & DFCS_CHECKED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT);
    return TRUE;
  }
  // The mark is a square of at most 13 pixels at the left edge, centred vertically: in a rectangle
  // 20 high it starts 3 pixels down.
  int size = std::min(13, std::min(r.right - r.left, r.bottom - r.top));
  RECT box{r.left, r.top + (r.bottom - r.top - size) / 2, r.left + size, 0};
  box.bottom = box.top + size;
  COLORREF mark = GetSysColor(inactive ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
  int background = inactive || pushed ? COLOR_BTNFACE : COLOR_WINDOW;
  // The check box has no bit to test, as DFCS_BUTTONCHECK is 0, so it is what remains after the
  // other kinds.
  if (state & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
    HBRUSH fill = GetSysColorBrush(background);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ ob = SelectObject(dc, fill), op = SelectObject(dc, pen);
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
    if (state & DFCS_CHECKED) {
      HBRUSH dot = CreateSolidBrush(mark);
      HPEN dotPen = CreatePen(PS_SOLID, 1, mark);
      SelectObject(dc, dot);
      SelectObject(dc, dotPen);
      Ellipse(dc, box.left + 4, box.top + 4, box.right - 4, box.bottom - 4);
      // The dot's brush and pen must be out of the DC before they are deleted. fill is a system
      // brush and is not deleted.
      SelectObject(dc, fill);
      SelectObject(dc, pen);
      DeleteObject(dot);
      DeleteObject(dotPen);
    }
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(pen);
    return TRUE;
  }
  // Check box or 3-state box: a sunken square, white inside (grey when inactive or pressed).
  RECT inner = box;
  // BF_ADJUST takes the two edge lines off inner, so the fill does not cover them. The tick is
  // placed from box because its offsets include the edge.
  DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  bool indeterminate = (state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED);
  FillSys(dc, inner, indeterminate ? COLOR_BTNFACE : background);
  if (state & DFCS_CHECKED) CheckMark(dc, box, indeterminate ? GetSysColor(COLOR_BTNSHADOW) : mark);
  return TRUE;
}

BOOL DrawScrollFrame(HDC dc, RECT r, UINT state) {
  FillSys(dc, r, COLOR_BTNFACE);
  RECT edge = r;
  DrawEdge(dc, &edge, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT);
  COLORREF c = GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  // Turns the kind in the low byte of state into a direction for Arrow; DFCS_SCROLLCOMBOBOX is 5
  // and points down.
  static const int kDirection[] = {0, 1, 2, 3, 1, 1};
  UINT kind = state & 0xFF;
  Arrow(dc, r, kind < 6 ? kDirection[kind] : 1, c);
  return TRUE;
}

}  // namespace

BOOL DrawEdge(HDC dc, LPRECT rc, UINT edge, UINT flags) { QXVU_LOCKED;
  if (!dc || !rc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // EdgeLine shrinks this copy, and the caller sees the result only with BF_ADJUST. EDGE_RAISED
  // with BF_RECT then turns {0,0,20,20} into {2,2,18,18}.
  RECT r = *rc;
  bool soft = (flags & BF_SOFT) != 0, mono = (flags & BF_MONO) != 0, flat = (flags & BF_FLAT) != 0;
  if (flat) {
    if (edge & BDR_OUTER) EdgeLine(dc, r, {COLOR_BTNSHADOW, COLOR_BTNSHADOW}, flags, mono);
    if (edge & BDR_INNER) EdgeLine(dc, r, {COLOR_BTNFACE, COLOR_BTNFACE}, flags, mono);
  } else {
    if (edge & BDR_OUTER) EdgeLine(dc, r, OuterColours(edge, soft), flags, mono);
    if ((edge & BDR_INNER) && !mono) EdgeLine(dc, r, InnerColours(edge, soft), flags, false);
  }
  if (flags & BF_MIDDLE) FillSys(dc, r, mono ? COLOR_WINDOW : COLOR_BTNFACE);
  if (flags & BF_ADJUST) *rc = r;
  return TRUE;
}

BOOL DrawFrameControl(HDC dc, LPRECT rc, UINT type, UINT state) { QXVU_LOCKED;
  if (!dc || !rc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  switch (type) {
    case DFC_BUTTON: return DrawButtonFrame(dc, *rc, state);
    case DFC_SCROLL: return DrawScrollFrame(dc, *rc, state);
    case DFC_CAPTION:
    case DFC_MENU: {
      RECT r = *rc;
      FillSys(dc, r, type == DFC_MENU ? COLOR_MENU : COLOR_BTNFACE);
      if (type == DFC_CAPTION) DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_SOFT);
      COLORREF c = GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
      if (type == DFC_MENU) {
        CheckMark(dc, r, c);
        return TRUE;
      }
      // The low four bits name the button. DFCS_CAPTIONCLOSE is 0, so the close cross is the
      // default case.
      switch (state & 0x000F) {
        case DFCS_CAPTIONHELP: {
          // A bold question mark.
          LOGFONTW lf{};
          GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
          lf.lfWeight = FW_BOLD;
          // A negative height asks for character height instead of cell height. A button 18 high
          // gives -14; 8 is the smallest size.
          lf.lfHeight = -std::max<LONG>(8, (r.bottom - r.top) - 4);
          HFONT bold = CreateFontIndirectW(&lf);
          HGDIOBJ old = SelectObject(dc, bold);
          int mode = SetBkMode(dc, TRANSPARENT);
          COLORREF oldColour = SetTextColor(dc, c);
          RECT t = r;
          DrawTextW(dc, u"?", 1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
          SetTextColor(dc, oldColour);
          SetBkMode(dc, mode);
          SelectObject(dc, old);
          DeleteObject(bold);
          break;
        }
        case DFCS_CAPTIONMIN:
          Line(dc, r.left + 4, r.bottom - 5, r.right - 5, r.bottom - 5, c);
          Line(dc, r.left + 4, r.bottom - 4, r.right - 5, r.bottom - 4, c);
          break;
        case DFCS_CAPTIONMAX:
        case DFCS_CAPTIONRESTORE: {
          RECT box{r.left + 3, r.top + 3, r.right - 4, r.bottom - 3};
          Frame(dc, box, c);
          Line(dc, box.left, box.top + 1, box.right, box.top + 1, c);
          break;
        }
        default:  // close
          Line(dc, r.left + 3, r.top + 3, r.right - 3, r.bottom - 3, c);
          // This mirrors the first stroke. In {0,0,16,16} that one paints (3,3) to (12,12) and
          // this one (12,3) to (3,12), both without their given end point.
          Line(dc, r.right - 4, r.top + 3, r.left + 2, r.bottom - 3, c);
          break;
      }
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
