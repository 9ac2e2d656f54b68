// The watermark stamps of the page picture.
#include "picturestamps.h"

#include <cmath>

#include "bindingrules.h"
#include "pagepicture.h"
#include "watermarkdrawinfo.h"
#include "wingdi.h"

namespace {

struct GridRow {
  LONG nup;
  int columnsFlag, rowsFlag;  // with the landscape flag (columns x rows); turned without it
  int points, pointsTwo, pointsFour;
};
// By effective N-in-1 code: the grid, the font size for the whole frame, for two parts and four.
constexpr GridRow kGrids[] = {
    {1, 2, 1, 6, 4, 2}, {2, 2, 2, 4, 3, 1}, {3, 3, 2, 4, 2, 1}, {4, 3, 3, 3, 1, 1}, {5, 4, 4, 2, 1, 1},
};
// This row stands in for every code that kGrids lacks, 0 among them: one stamp in each part, at
// 10, 6 or 3 points.
constexpr GridRow kSingle = {0, 1, 1, 10, 6, 3};

const GridRow& Grid(LONG n) {
  for (const GridRow& row : kGrids)
    if (row.nup == n) return row;
  return kSingle;
}

// Rounds to the nearest whole number with halves away from zero, so offsets of either sign are
// treated alike. Integer division would cut both towards zero. b must not be 0.
LONG RoundDiv(LONG a, LONG b) { return static_cast<LONG>(std::lround(static_cast<double>(a) / b)); }

}  // namespace

// Splits the frame into one, two or four parts, then picks the stamp grid and font size for one
// part. Only the first partCount entries of parts are filled; the others stay zero.
StampLayout GetStampLayout(const DocDMode& doc, const RECT& frame, int landscape) {
  StampLayout layout{};
  const LONG midX = frame.left + (frame.right - frame.left) / 2, midY = frame.top + (frame.bottom - frame.top) / 2;
  layout.partCount = 1;
  layout.parts[0] = frame;
  bool halves = false, sideBySide = false;
  // A booklet is tested first, so its two halves win over whatever layout mode is also set.
  if (IsBooklet(doc)) {
    halves = true;
    sideBySide = landscape != 0;
  } else if (doc.bLayout && doc.nLayoutMode == LAYOUT_REPEAT_4_IN_1) {
    layout.partCount = 4;
    layout.parts[0] = {frame.left, frame.top, midX, midY};
    layout.parts[1] = {midX, frame.top, frame.right, midY};
    layout.parts[2] = {frame.left, midY, midX, frame.bottom};
    layout.parts[3] = {midX, midY, frame.right, frame.bottom};
  } else if (IsHalfSheetLayout(doc)) {
    const LONG m = doc.nLayoutMode;
    // The comparison relies on the numeric order of the layout constants. A half-sheet mode that
    // matches neither branch for this orientation leaves the frame as a single part.
    if (landscape && m <= LAYOUT_TWO_REPEAT_R_R) halves = sideBySide = true;
    else if (!landscape && (m == LAYOUT_NORMAL_2_IN_1 || m == LAYOUT_REPEAT_2_IN_1 || m == LAYOUT_TWO_REPEAT_R_U ||
                            m == LAYOUT_TWO_REPEAT_R_D))
      halves = true;
  }
  if (halves) {
    layout.partCount = 2;
    layout.parts[0] = layout.parts[1] = frame;
    if (sideBySide) {
      layout.parts[0].right = midX;
      layout.parts[1].left = midX;
    } else {
      layout.parts[0].bottom = midY;
      layout.parts[1].top = midY;
    }
  }
  const GridRow& grid = Grid(GetEffectiveNupCode(&doc));
  // Dividing the frame turns each part: the grid follows the part's shape.
  const bool flag = layout.partCount > 1 ? !landscape : landscape != 0;
  // For code 1 in landscape, an undivided frame gets 2 columns by 1 row at 6 points. Cut into
  // halves, the flag flips and each half gets 1 column by 2 rows at 4 points.
  layout.columns = flag ? grid.columnsFlag : grid.rowsFlag;
  layout.rows = flag ? grid.rowsFlag : grid.columnsFlag;
  layout.points = layout.partCount == 1 ? grid.points : layout.partCount == 2 ? grid.pointsTwo : grid.pointsFour;
  return layout;
}

COLORREF GetStampColour(const DocDMode& doc, const FeatureRecord* record) {
  return GetWatermarkPrintColour(static_cast<COLORREF>(doc.WmkInfo_crColor), doc, record);
}

void DrawWatermarkStamps(HDC dc, const DocDMode& doc, const FeatureRecord* record, const RECT& frame, int landscape) {
  if (!doc.bWmk || !dc) return;
  const StampLayout layout = GetStampLayout(doc, frame, landscape);
  // GDI takes font angles in tenths of a degree, and a negative angle is brought round by one full
  // turn: -45 becomes -450, then 3150.
  LONG angle = static_cast<LONG>(doc.WmkInfo_nAngle) * 10;
  if (angle < 0) angle += 3600;
  else if (angle > 3600) angle -= 3600;
  // The negative height asks GDI for a character height rather than a cell height. 6 points at 96
  // dots per inch give -8.
  HFONT font = CreateFontW(-MulDiv(layout.points, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, angle, angle, FW_NORMAL, 0, 0, 0,
                           DEFAULT_CHARSET, 0, 0, 0, 0, u"Times New Roman");
  HGDIOBJ oldFont = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, GetStampColour(doc, record));
  // An angle still negative after the one added turn counts as 0 here, because the cast to WORD
  // would turn it into a large positive number.
  const WORD tenths = static_cast<WORD>(angle < 0 ? 0 : angle);
  const LONG s = SinTenthDegree(tenths), k = CosTenthDegree(tenths);
  static const WCHAR kText[] = u"********";
  SIZE extent{};
  // The extent is that of the unrotated text, which is why its halves w and h are turned by hand
  // below.
  GetTextExtentPoint32W(dc, kText, 8, &extent);
  const LONG w = extent.cx / 2, h = extent.cy / 2;
  for (int p = 0; p < layout.partCount; ++p) {
    const RECT& part = layout.parts[p];
    // The turned half of the two-repeat layouts moves its stamps the other way.
    const LONG m = doc.nLayoutMode;
    const bool reversed = IsHalfSheetLayout(doc) && layout.partCount == 2 &&
                          (((m == LAYOUT_TWO_REPEAT_R_L || m == LAYOUT_TWO_REPEAT_R_U) && p == 0) ||
                           ((m == LAYOUT_TWO_REPEAT_R_R || m == LAYOUT_TWO_REPEAT_R_D) && p == 1));
    for (int r = 0; r < layout.rows; ++r)
      for (int c = 0; c < layout.columns; ++c) {
        const LONG pw = part.right - part.left, ph = part.bottom - part.top;
        // Both edges are computed from the whole part, not by adding up a rounded cell width, so
        // neighbouring cells meet exactly. A part 100 wide in three columns has edges at 0, 33, 67
        // and 100.
        RECT cell{part.left + MulDiv(pw, c, layout.columns), part.top + MulDiv(ph, r, layout.rows),
                  part.left + MulDiv(pw, c + 1, layout.columns), part.top + MulDiv(ph, r + 1, layout.rows)};
        const LONG cw = cell.right - cell.left, ch = cell.bottom - cell.top;
        // Text is placed by its top left corner, so this turns the vector from the text's centre
        // to that corner; sine and cosine are in thousandths. At 0 degrees the start is (-w, -h)
        // from the cell's centre, at 90 degrees (-h, +w).
        LONG x = cell.left + cw / 2 + RoundDiv(-s * h - k * w, 1000);
        LONG y = cell.top + ch / 2 + RoundDiv(w * s - k * h, 1000);
        LONG dx = 0, dy = 0;
        const LONG px = doc.WmkInfo_ptWmkPos_x, py = doc.WmkInfo_ptWmkPos_y;
        // Positions beyond 33 either way move the stamp by a third of the cell; values from -33 to
        // 33, or outside -100 to 100, leave it centred. A position of 50 in a cell 90 wide moves
        // it 30 to the right.
        if (px >= -100 && px < -33) dx = -cw / 3;
        else if (px > 33 && px <= 100) dx = cw / 3;
        // The sign is opposite to that of x: a positive position means up, while y grows downwards
        // here.
        if (py >= -100 && py < -33) dy = ch / 3;
        else if (py > 33 && py <= 100) dy = -ch / 3;
        if (reversed) {
          dx = -dx;
          dy = -dy;
        }
        // Clipping to the cell keeps a long or shifted stamp from running into its neighbours.
        ExtTextOutW(dc, x + dx, y + dy, ETO_CLIPPED, &cell, kText, 8, nullptr);
      }
  }
  // The old font must be back in the device context before the new one is deleted, since GDI
  // objects must not be deleted while selected.
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}
