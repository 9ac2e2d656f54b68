// The tab of a tab sheet: outline, text placement, font and text run.
#include "tabdrawing.h"

#include <cmath>
#include <cstring>

#include "dialogmodel.h"
#include "droplisttips.h"
#include "optionrows.h"
#include "winuser.h"

namespace {

constexpr int kMinimumTabHeight = 378;  // tenths of a millimetre the fit starts from at least
constexpr COLORREF kTabColour = RGB(242, 215, 166);
constexpr int kLineChars = 100;

// Rounds halves upwards on both sides of zero, so 2.5 gives 3 and -2.5 gives -2.
int Round(double v) { return static_cast<int>(std::floor(v + 0.5)); }

struct Fit {
  int body, slant, margin;
};

// The body stands for tabHeight tenths of a millimetre, so 20 / tabHeight and 30 / tabHeight bring
// the slant and margin to the same scale. tabHeight must not be zero.
Fit FitAt(double scale, int stripHeight, int tabHeight) {
  Fit f{};
  f.body = Round(scale * stripHeight);
  f.slant = Round(20.0 / tabHeight * f.body);
  f.margin = Round(30.0 / tabHeight * f.body);
  return f;
}

}  // namespace

// Returns FALSE with *out untouched when an input is unusable, including a paper length of 0,
// which TabPaperLength returns for an unknown size.
BOOL ComputePerPageTabLayout(const RECT& strip, int32_t paperLength, const TabPaperSetting& paper, DWORD textSize,
                             PerPageTabLayout* out) {
  if (!out || !textSize || paperLength <= 0 || paper.nNumberOfTab <= 0) return FALSE;
  const int stripWidth = strip.right - strip.left, stripHeight = strip.bottom - strip.top;
  if (stripWidth <= 0 || stripHeight <= 0) return FALSE;
  // The gap and spaces count ten tenths each, and the remainder is shared among the tabs. With
  // length 2970, five tabs and no gaps, (2970 - 5 + 1) / 5 gives 593.
  const int real =
      (paperLength - 10 * (paper.nGap + paper.nSpaceAbove + paper.nSpaceBelow) - paper.nNumberOfTab + 1) /
      paper.nNumberOfTab;
  if (real <= 0) return FALSE;
  int height = real > kMinimumTabHeight ? real : kMinimumTabHeight;
  double scale = 0.9;
  Fit f{};
  // One pass is enough when the real height is at least the minimum; a smaller one takes a second
  // pass, after which height equals real and the loop ends.
  for (;;) {
    f = FitAt(scale, stripHeight, height);
    // Body, slants and margins must fit the strip together. For a strip of 500 and height 593, 0.9
    // gives 450 + 2 * (15 + 23) = 526, too tall; 0.84 gives 420 + 2 * (14 + 21) = 490 and stops.
    // The lower bound on scale ends the loop even if nothing fits.
    while (stripHeight < f.body + 2 * (f.slant + f.margin) && scale > 0.02) {
      scale -= 0.02;
      f = FitAt(scale, stripHeight, height);
    }
    if (height == real) break;
    // The minimum height found the scale; the real height keeps the tab's proportion to it.
    scale = Round(static_cast<double>(real) / kMinimumTabHeight * f.body) / static_cast<double>(stripHeight);
    // With real 189 and a strip of 500, the minimum height settles on body 390, the scale becomes
    // 195 / 500, and the second pass yields body 195.
    height = real;
  }
  PerPageTabLayout& l = *out;
  l.body = f.body;
  l.slant = f.slant;
  l.margin = f.margin;
  l.outer = Round(157.0 / height * f.body);
  l.tab = Round(127.0 / height * f.body);
  // A third of the spare width goes to the left of the tab; a tab wider than the strip starts at
  // its left edge.
  l.left = strip.left + (stripWidth - l.outer > 0 ? (stripWidth - l.outer) / 3 : 0);
  l.top = strip.top + (stripHeight - 2 * (f.slant + f.margin) - f.body) / 2;
  l.straight.left = l.left + l.outer - l.tab;
  l.straight.right = l.left + l.outer;
  l.straight.top = l.top + f.margin + f.slant;
  l.straight.bottom = l.straight.top + f.body;
  // Points become tenths of a millimetre, then take the body's scale: 12 points is 42 tenths, and
  // with height 593 and body 420 the text height is 30.
  const int tenths = Round(textSize * 254.0 / 72.0);
  l.textHeight = Round(static_cast<double>(tenths) / height * f.body);
  return TRUE;
}

// Each line's anchor is the top of its glyphs, since no vertical alignment flag is set. Turned
// text has that top facing left for orientation 1 and right otherwise, so lines advance rightwards
// in the first case and leftwards in the second.
void PlacePerPageTabLine(const PerPageTabLayout& l, int32_t orientation, int32_t positionH, int32_t positionV,
                         int lines, int h, int i, int* x, int* y, UINT* align) {
  const RECT& r = l.straight;
  const double centre = (r.left + r.right) / 2.0;
  double across;
  if (orientation == 1) {
    across = positionH == 0 ? r.left + i * h : positionH == 2 ? r.right - (lines - i) * h : centre - (lines / 2.0 - i) * h;
  } else {
    // For three lines of height 30 from a left edge of 100, this gives 190, 160 and 130, where
    // orientation 1 gives 100, 130 and 160.
    across = positionH == 0 ? r.left + (lines - i) * h : positionH == 2 ? r.right - i * h : centre + (lines / 2.0 - i) * h;
  }
  UINT a;
  int along;
  if (positionV == 0) {
    // Orientation 1 reads upwards, so text held to the top edge must end there; the other
    // direction starts there. The bottom edge swaps the two.
    a = orientation == 1 ? TA_RIGHT : TA_LEFT;
    along = r.top + l.margin;
  } else if (positionV == 2) {
    a = orientation == 1 ? TA_LEFT : TA_RIGHT;
    along = r.bottom - l.margin;
  } else {
    a = TA_CENTER;
    along = (r.top + r.bottom) / 2;
  }
  if (x) *x = Round(across);
  if (y) *y = along;
  if (align) *align = a;
}

// Style 1 is bold, 2 italic and 3 both. The font found by name supplies the remaining fields, such
// as the character set; if none is found, the default character set is used.
void BuildTabTextFont(LOGFONTW* font, const PerPageEntry& t, HDC dc, int height) {
  if (!font) return;
  const BOOL italic = t.nTabTextFontStyle == 2 || t.nTabTextFontStyle == 3;
  LOGFONTW found{};
  if (!FindFontByFaceName(dc, nullptr, t.szTabTextFontName, italic, &found)) found.lfCharSet = DEFAULT_CHARSET;
  *font = found;
  // A positive height is the cell height, which matches the line step used by PlacePerPageTabLine.
  font->lfHeight = height;
  font->lfWidth = 0;
  font->lfEscapement = font->lfOrientation = t.nTabTextOrientation == 1 ? 900 : 2700;
  font->lfWeight = t.nTabTextFontStyle == 1 || t.nTabTextFontStyle == 3 ? FW_BOLD : FW_NORMAL;
  font->lfItalic = italic ? 1 : 0;
  font->lfUnderline = font->lfStrikeOut = 0;
  font->lfOutPrecision = font->lfClipPrecision = font->lfQuality = 0;
  WCHAR face[32] = {};
  if (t.nTabTextOrientation == 2) {
    // Vertical writing: the "@" face; the name is cut so that the terminator still fits.
    face[0] = u'@';
    lstrcpynW(face + 1, t.szTabTextFontName, 31);
  } else {
    lstrcpynW(face, t.szTabTextFontName, 32);
  }
  std::memcpy(font->lfFaceName, face, sizeof face);
  font->lfFaceName[31] = 0;
}

COLORREF TabTextGrey(COLORREF c) {
  // The weights add up to 100, so white stays 255, while pure red becomes 76.
  const int level = (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
  return RGB(level, level, level);
}

// Leaves the DC's font, colours, background mode and alignment as they were. If the font can't be
// created, the text is drawn in the one already selected.
void DrawTabTextRun(COLORREF colour, HDC dc, const LOGFONTW& font, int x, int y, LPCWSTR text, const RECT* clip,
                    UINT align, BOOL grey) {
  if (!dc || !text) return;
  HFONT made = CreateFontIndirectW(&font);
  HGDIOBJ oldFont = made ? SelectObject(dc, made) : nullptr;
  const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const UINT oldAlign = SetTextAlign(dc, align);
  const COLORREF oldText = SetTextColor(dc, grey ? TabTextGrey(colour) : colour);
  ExtTextOutW(dc, x, y, ETO_CLIPPED, clip, text, static_cast<UINT>(lstrlenW(text)), nullptr);
  SetTextColor(dc, oldText);
  SetTextAlign(dc, oldAlign);
  SetBkMode(dc, oldMode);
  SetBkColor(dc, oldBack);
  // The font must leave the DC before it is deleted, as GDI does not delete a selected object
  // properly.
  if (oldFont) SelectObject(dc, oldFont);
  if (made) DeleteObject(made);
}

int32_t TabPaperLength(int32_t paperSize, LPWSTR name, int chars) {
  // Clearing the name first means a caller gets an empty string, not old contents, when no row
  // matches.
  if (name && chars > 0) name[0] = 0;
  const FeatureRecord* record = DialogRecord();
  if (!record) return 0;
  // An empty key ends the list, and the first row with this paper size wins.
  for (const TabPaperRow* row = record->TabPaperPaperSizeList; row && row->head.key[0]; ++row)
    if (row->head.value == paperSize) {
      if (name && chars > 0) lstrcpynW(name, row->name, chars);
      return row->values[1];
    }
  return 0;
}

void DrawPerPageTab(HDC dc, const RECT& strip, int32_t paperLength, const TabPaperSetting& paper,
                    const PerPageEntry& t) {
  PerPageTabLayout l{};
  if (!dc || !ComputePerPageTabLayout(strip, paperLength, paper, static_cast<DWORD>(t.nTabTextFontSize), &l)) return;
  const int band = l.outer - l.tab;
  // Points 2 to 5 trace the tab's protruding edge, which the black polyline below follows, so
  // their order matters.
  const POINT outline[] = {
      {l.left, strip.top},
      {l.left + band, strip.top},
      {l.left + band, l.top + l.margin},
      {l.left + l.outer, l.straight.top},
      {l.left + l.outer, l.straight.bottom},
      {l.left + band, l.straight.bottom + l.slant},
      {l.left + band, strip.bottom},
      {l.left, strip.bottom},
  };
  HBRUSH fill = CreateSolidBrush(kTabColour);
  HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ oldBrush = SelectObject(dc, fill);
  HGDIOBJ oldPen = SelectObject(dc, white);
  Polygon(dc, outline, 8);
  // Black along the tab; the sheet side keeps the fill colour.
  HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  SelectObject(dc, black);
  Polyline(dc, outline + 2, 4);
  HPEN side = CreatePen(PS_SOLID, 1, kTabColour);
  SelectObject(dc, side);
  // Covers the white left edge that Polygon drew; the top, bottom and short vertical edges beside
  // the tab stay white.
  MoveToEx(dc, l.left, strip.top, nullptr);
  LineTo(dc, l.left, strip.bottom);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(side);
  DeleteObject(black);
  DeleteObject(white);
  DeleteObject(fill);

  // The lines of the text, split at CR (an LF after it skipped), each at most 100 characters.
  WCHAR lines[16][kLineChars + 1] = {};
  int n = 0, at = 0;
  // Characters past the hundredth are dropped, not wrapped, and text after the sixteenth line is
  // ignored.
  for (const WCHAR* p = t.szEntryText; *p && n < 16; ++p) {
    if (*p == u'\r') {
      lines[n][at] = 0;
      ++n, at = 0;
      if (p[1] == u'\n') ++p;
      continue;
    }
    if (at < kLineChars) lines[n][at++] = *p;
  }
  // Counts a last line that has no CR. "A", CR, CR, "B" makes three lines with an empty middle
  // one, while a trailing CR adds none.
  if (at && n < 16) ++n;
  if (!n) return;
  LOGFONTW font;
  BuildTabTextFont(&font, t, dc, l.textHeight);
  // The text stays inside the tab's outline: its straight part.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, l.straight.left, l.straight.top, l.straight.right, l.straight.bottom);
  for (int i = 0; i < n; ++i) {
    int x = 0, y = 0;
    UINT align = TA_LEFT;
    // The total n is needed for each line because centred and far-edge placement depend on the
    // size of the whole block.
    PlacePerPageTabLine(l, t.nTabTextOrientation, t.nTabTextPositionH, t.nTabTextPositionV, n, l.textHeight, i, &x,
                        &y, &align);
    DrawTabTextRun(static_cast<COLORREF>(t.nTabTextFontColor), dc, font, x, y, lines[i], &l.straight, align, FALSE);
  }
  RestoreDC(dc, saved);
}
