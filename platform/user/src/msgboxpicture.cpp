// The picture of a message box as the screen shows it: caption, the type's icon, the text
// wrapped to the box, and the type's buttons on a band at the bottom (the default one marked).
// The box is built of real controls, pictured and destroyed again; it is never shown, takes
// no focus and changes nothing of the program's windows.
#include "dialog_internal.h"
#include "look.h"
#include "qxvui.h"
#include "wingdi.h"

#include <algorithm>

namespace qxvu {
namespace {

// Works out a message box's size from its text, icon and buttons, builds it as a popup with one
// Static and a row of Button children, has it written to a PNG and destroys it. TextExtent
// measures first, because the face's height and usually the box's width follow from the text.
// BoxProc paints the face and the icon when the box is erased, and learns the icon from a window
// property that WriteMessageBoxPicture sets after creation. The pixel constants below serve both
// layout and painting, so a change to one moves both.
constexpr int kMargin = 12;     // around the icon and the text
constexpr int kIcon = 32;
constexpr int kButtonW = 75, kButtonH = 23, kButtonGap = 6;
constexpr int kMaxTextWidth = 420;
// The button height plus 11 pixels above and below: 23 + 22 = 45.
constexpr int kBandHeight = kButtonH + 2 * 11;

struct Button {
  int id;
  const char16_t* text;
};

// The order is the order on the band from left to right, and the default button is an index into
// it. It has to agree with Buttons in prompts.cpp, or the picture would show other choices than
// the answer is checked against. Unknown types fall back to OK, so the list is never empty and
// size() - 1 stays valid.
std::vector<Button> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, u"&Abort"}, {IDRETRY, u"&Retry"}, {IDIGNORE, u"&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, u"&Retry"}, {IDCANCEL, u"Cancel"}};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, u"Cancel"}, {IDTRYAGAIN, u"&Try Again"}, {IDCONTINUE, u"&Continue"}};
    default: return {{IDOK, u"OK"}};
  }
}

// The icon kinds of the type: 0 none, else the MB_ICON* value.
UINT IconOf(UINT type) { return type & MB_ICONMASK; }

// Hand, exclamation and question each have a mark of their own; any other nonzero kind gets the
// blue disc with an "i". Everything selected or set in the DC is put back, because the caller goes
// on using it.
void PaintIcon(HDC dc, UINT icon, const RECT& r) {
  if (!icon) return;
  COLORREF fill = icon == MB_ICONHAND ? RGB(200, 30, 30) : icon == MB_ICONEXCLAMATION ? RGB(240, 190, 20) : RGB(30, 90, 200);
  const char16_t* mark = icon == MB_ICONHAND ? u"\u00D7" : icon == MB_ICONEXCLAMATION ? u"!" : icon == MB_ICONQUESTION ? u"?" : u"i";
  HBRUSH brush = CreateSolidBrush(fill);
  HPEN pen = CreatePen(PS_SOLID, 1, fill);
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  if (icon == MB_ICONEXCLAMATION) {
    POINT tri[3] = {{(r.left + r.right) / 2, r.top}, {r.right - 1, r.bottom - 2}, {r.left, r.bottom - 2}};
    Polygon(dc, tri, 3);
  } else {
    Ellipse(dc, r.left, r.top, r.right, r.bottom);
  }
  // The old objects go back first: a brush or pen should not be deleted while a DC still holds it.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
  LOGFONTW lf{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  lf.lfWeight = FW_BOLD;
  // A negative height asks for the character height without internal leading. For the 32 pixel
  // icon this gives -64 / 3 = -21.
  lf.lfHeight = -(r.bottom - r.top) * 2 / 3;
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  int mode = SetBkMode(dc, TRANSPARENT);
  COLORREF colour = SetTextColor(dc, icon == MB_ICONEXCLAMATION ? RGB(0, 0, 0) : RGB(255, 255, 255));
  RECT t = r;
  // The triangle is wide only near its base, so the mark moves down by a sixth of the height, 5
  // pixels of 32.
  if (icon == MB_ICONEXCLAMATION) t.top += (r.bottom - r.top) / 6;
  DrawTextW(dc, mark, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetTextColor(dc, colour);
  SetBkMode(dc, mode);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

// The box's face: white behind the icon and text, the button band below in the dialog colour.
LRESULT CALLBACK BoxProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_ERASEBKGND: {
      HDC dc = (HDC)wp;
      if (!dc) return 1;
      RECT rc;
      GetClientRect(h, &rc);
      RECT band = rc, face = rc;
      // Both parts share this edge, measured up from the bottom of the client area, so they meet
      // without gap or overlap.
      band.top = face.bottom = rc.bottom - kBandHeight;
      look::FillSys(dc, face, COLOR_WINDOW);
      look::FillSys(dc, band, COLOR_BTNFACE);
      // A missing property reads as null, hence as kind 0, and no icon is drawn.
      PaintIcon(dc, (UINT)(UINT_PTR)GetPropW(h, u"QxvIcon"), RECT{kMargin, kMargin, kMargin + kIcon, kMargin + kIcon});
      return 1;
    }
    case WM_CTLCOLORSTATIC:
      // The label paints itself with these colours and this brush, so that it blends into the face
      // around it. The system owns the brush, so nobody deletes it.
      SetBkColor((HDC)wp, GetSysColor(COLOR_WINDOW));
      SetTextColor((HDC)wp, GetSysColor(COLOR_WINDOWTEXT));
      return (LRESULT)GetSysColorBrush(COLOR_WINDOW);
  }
  return DefWindowProcW(h, m, wp, lp);
}

// The static's initialiser registers the class on the first call only; later calls just return the
// name.
const char16_t* BoxClass() {
  static const char16_t* name = [] {
    RegisterBuiltin(u"QxvMessageBoxPicture", BoxProc, 0, 0);
    return u"QxvMessageBoxPicture";
  }();
  return name;
}

// Measures twice: the whole text wrapped at 420 pixels gives the height, then each line unwrapped
// gives the width, capped at 420. Lines of 100 and 600 pixels therefore give a width of 420. Empty
// text still yields at least 1 by 1.
SIZE TextExtent(const std::u16string& text, HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, kMaxTextWidth, 0};
  DrawTextW(dc, text.c_str(), (int)text.size(), &r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  // Lines shorter than the width: the box is as wide as the widest of them.
  int widest = 0;
  size_t at = 0;
  // With <= an empty text, or the empty line after a final newline, still gets its turn; the break
  // ends the loop at the last line.
  while (at <= text.size()) {
    size_t end = text.find(u'\n', at);
    std::u16string line = text.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
    RECT one{0, 0, 0, 0};
    DrawTextW(dc, line.c_str(), (int)line.size(), &one, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    widest = std::max<int>(widest, std::min<int>(one.right, kMaxTextWidth));
    if (end == std::u16string::npos) break;
    at = end + 1;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return SIZE{std::max(widest, 1), std::max<LONG>(r.bottom, 1)};
}

}  // namespace

// Returns false if the box cannot be created or the PNG cannot be written. A label or button that
// fails to be created is merely left out. The font is a stock object and must not be deleted here.
bool WriteMessageBoxPicture(const std::u16string& text, const std::u16string& caption, UINT type, const std::string& path) {
  HFONT font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
  const std::vector<Button> buttons = ButtonsOf(type);
  std::vector<Button> all = buttons;
  if (type & MB_HELP) all.push_back({IDHELP, u"Help"});
  const UINT icon = IconOf(type);
  SIZE t = TextExtent(text, font);
  // 12 without an icon, 12 + 32 + 12 = 56 with one.
  const int textLeft = kMargin + (icon ? kIcon + kMargin : 0);
  // Three buttons take 3 * 75 + 2 * 6 = 237 pixels, so such a box is at least 261 wide however
  // short its text.
  const int rowW = (int)all.size() * kButtonW + ((int)all.size() - 1) * kButtonGap;
  const int width = std::max(textLeft + t.cx + kMargin, rowW + 2 * kMargin);
  const int faceH = std::max(kMargin + t.cy + kMargin, icon ? kIcon + 2 * kMargin : 0);
  const int height = faceH + kBandHeight;
  HWND box = CreateWindowExW(WS_EX_DLGMODALFRAME, BoxClass(), caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0,
                             width, height, nullptr, nullptr, nullptr, nullptr);
  if (!box) return false;
  SetPropW(box, u"QxvIcon", (HANDLE)(UINT_PTR)icon);
  // Text lower than the icon is centred beside it: 16 pixels of text start at 12 + (32 - 16) / 2 =
  // 20. Taller text starts at the margin.
  const int textTop = icon && t.cy < kIcon ? kMargin + (kIcon - t.cy) / 2 : kMargin;
  // SS_NOPREFIX matches the DT_NOPREFIX used in measuring, so an ampersand is drawn as itself and
  // the text keeps its measured width.
  HWND label = CreateWindowExW(0, u"Static", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, textLeft, textTop,
                               t.cx, t.cy, box, (HMENU)(UINT_PTR)0xFFFF, nullptr, nullptr);
  if (label) SendMessageW(label, WM_SETFONT, (WPARAM)font, 0);
  const size_t def = std::min<size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
  int x = width - kMargin - rowW;  // the buttons to the right of the band
  for (size_t i = 0; i < all.size(); ++i) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND b = CreateWindowExW(0, u"Button", all[i].text, style, x, faceH + (kBandHeight - kButtonH) / 2, kButtonW, kButtonH,
                             box, (HMENU)(UINT_PTR)all[i].id, nullptr, nullptr);
    if (b) SendMessageW(b, WM_SETFONT, (WPARAM)font, 0);
    x += kButtonW + kButtonGap;
  }
  // The result is kept until the property and the window are gone, so a failed write cleans up as
  // well.
  bool ok = QxvWriteFramedWindowPng(box, path.c_str()) != FALSE;
  RemovePropW(box, u"QxvIcon");
  DestroyWindow(box);
  return ok;
}

}  // namespace qxvu
