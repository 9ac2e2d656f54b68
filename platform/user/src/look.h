// The look of the built-in controls: the colours, edges, marks and text every control draws
// with, on the drawing family's DCs. Each control's WM_PAINT composes these.
#pragma once

#include "wnd.h"
#include "wingdi.h"

#include <string>

namespace qxvu::look {

// Runs paint(dc) between BeginPaint and EndPaint of h (dc is null without the drawing layer).
template <class Paint>
void Painted(HWND h, Paint paint) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  paint(dc);
  if (Find(h)) EndPaint(h, &ps);
}

// The font a control draws with: the one WM_SETFONT gave it, else the stock GUI font.
HFONT FontOf(HWND h);

// The parent's WM_CTLCOLOR* answer for control h: the background brush (the system colour
// brush of fallbackColour when the parent answers none); the text and back colours the parent
// sets on dc stay on it. defaultText is set on dc before asking.
HBRUSH AskColours(HWND h, HWND target, UINT msg, HDC dc, int fallbackColour, int defaultText);

void Fill(HDC dc, const RECT& r, HBRUSH b);
void FillSys(HDC dc, const RECT& r, int colour);
void Frame(HDC dc, const RECT& r, COLORREF c);
void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF c);

// Text of h's font in r; disabled text is grey with a light shadow. Keeps the DC's colours.
void Text(HDC dc, HWND h, RECT r, const std::u16string& text, UINT format, bool disabled);
// A control's own caption, drawn as Text draws it; what the text needs against what r gives it
// is kept on h (see qxvui::CaptionFit).
void Caption(HDC dc, HWND h, RECT r, const std::u16string& text, UINT format, bool disabled);
// Width in pixels of text in h's font.
int TextWidth(HDC dc, HWND h, const std::u16string& text);
// Text with tab stops at the given pixel positions (relative to r.left), each segment clipped.
void TabbedText(HDC dc, HWND h, RECT r, const std::u16string& text, const std::vector<int>& stops, int defaultStep);

// Dotted focus frame just inside r.
void FocusFrame(HDC dc, RECT r);
// Arrow (a filled triangle) centred in r, pointing 0 up, 1 down, 2 left, 3 right.
void Arrow(HDC dc, const RECT& r, int direction, COLORREF c);

}  // namespace qxvu::look
