// The page numbers of the page picture: which number lands in which cell of the N-in-1 grid,
// for plain N-in-1, booklets, the half-sheet layouts and the quarter-sheet layout.
#include "pagenumbers.h"

#include "bindingrules.h"
#include "pagepicture.h"

namespace {

// Plans where the page-number pictures go on the preview and appends them to a picture plan;
// nothing is painted here. PlanPageNumbers chooses between two halves, four quarters and the plain
// grid. The chosen planner divides its rectangle into cells, works out the page number a cell
// shows and passes both to PlaceNumber, which finds the bitmap pair and its position. The two-half
// planner rejects an unsuitable page order before it adds anything, so the plain planner can take
// over.
struct DigitRow {
  int number;
  int upright;     // image id (the mask is the next id); 0 none
  int upsideDown;  // 0 none
};
// The turned column is filled for the numbers a single part can show in its numbered cells: 1 to
// 7, 9, 13 and 16. The others come up when the count runs on into a second part, which is upright.
constexpr DigitRow kDigits[] = {
    {1, 307, 509},  {2, 309, 511},  {3, 311, 513},  {4, 313, 515}, {5, 315, 517}, {6, 317, 519},
    {7, 319, 521},  {8, 491, 0},    {9, 321, 523},  {10, 493, 0},  {11, 495, 0},  {12, 497, 0},
    {13, 323, 525}, {16, 325, 527}, {17, 499, 0},   {18, 501, 0},  {20, 503, 0},  {29, 505, 0},
    {32, 507, 0},
};
// The small 13 and 16 of the quarter-sheet cells.
constexpr DigitRow kQuarterDigits[] = {{13, 11301, 0}, {16, 11303, 0}};
// The numbers the plain drawing knows.
constexpr int kPlainNumbers[] = {1, 2, 3, 4, 5, 6, 7, 9, 13, 16};

// The quarter table is tried first, and numbers it lacks fall through to the shared one. The
// result 0 means no picture, also for a turned number without a second image.
int DigitImage(int number, bool upsideDown, bool quarter) {
  if (quarter)
    for (const DigitRow& row : kQuarterDigits)
      if (row.number == number) return row.upright;
  for (const DigitRow& row : kDigits)
    if (row.number == number) return upsideDown ? row.upsideDown : row.upright;
  return 0;
}

enum class Place { BottomCentre, TopCentre, Corner };
// The values are bits: 1 is right, 2 is bottom. NumberedCells builds corners from them and
// PlanTwoParts takes 3 - corner as the opposite one (kTopRight 1 becomes kBottomLeft 2), so the
// order must stay.
enum Corner { kTopLeft, kTopRight, kBottomLeft, kBottomRight };

struct Grid {
  int columns = 1, rows = 1;
};

// The grid of one part for the N-in-1 code and the part's shape.
Grid PartGrid(LONG n, const RECT& part) {
  const bool wide = part.right - part.left > part.bottom - part.top;
  switch (n) {
    case 1: return wide ? Grid{2, 1} : Grid{1, 2};
    case 2: return {2, 2};
    case 3: return wide ? Grid{3, 2} : Grid{2, 3};
    case 4: return {3, 3};
    case 5: return {4, 4};
    default: return {1, 1};
  }
}

// Multiplying before dividing makes neighbours share an edge and puts the last edge exactly on the
// part's edge: 100 pixels in 3 columns give 0, 33, 66 and 100.
RECT CellRect(const RECT& part, const Grid& grid, int column, int row) {
  const LONG w = part.right - part.left, h = part.bottom - part.top;
  return {part.left + w * column / grid.columns, part.top + h * row / grid.rows,
          part.left + w * (column + 1) / grid.columns, part.top + h * (row + 1) / grid.rows};
}

// The number of a cell in the page order of the part (1 .. columns x rows).
int NumberInOrder(const Grid& grid, int column, int row, LONG order) {
  const int cells = grid.columns * grid.rows;
  // Two cells form a single line, so the order can just be forward or, for 1 and 3, reversed:
  // index 0 then gets 2.
  if (cells == 2) {
    const int index = grid.columns == 2 ? column : row;
    const bool reversed = order == 1 || order == 3;
    return reversed ? 2 - index : index + 1;
  }
  switch (order) {
    // Orders 5 and 7 count down the columns, 6 along the rows from the right. In a 3 x 2 grid,
    // column 0 of row 1 gets 2, 6 and 6 for orders 5, 6 and 7, and 4 for order 4.
    case 5: return column * grid.rows + row + 1;
    case 6: return row * grid.columns + (grid.columns - 1 - column) + 1;
    case 7: return (grid.columns - 1 - column) * grid.rows + row + 1;
    default: return row * grid.columns + column + 1;  // 4: row by row from the left
  }
}

struct Cell {
  int column, row;
  Corner corner;
};

// The numbered cells of a grid: all of them for 1 or 2 pages a part, the four corners beyond.
int NumberedCells(LONG n, const Grid& grid, Cell* cells) {
  // With the grids of PartGrid neither path writes more than four cells. In a grid with one row
  // the bottom bit stays 0, and with one column the right bit does.
  if (n == 1 || n == 2 || grid.columns * grid.rows == 1) {
    int count = 0;
    for (int r = 0; r < grid.rows; ++r)
      for (int c = 0; c < grid.columns; ++c)
        cells[count++] = {c, r, static_cast<Corner>((r == grid.rows - 1 && grid.rows > 1 ? 2 : 0) +
                                                    (c == grid.columns - 1 && grid.columns > 1 ? 1 : 0))};
    return count;
  }
  cells[0] = {0, 0, kTopLeft};
  cells[1] = {grid.columns - 1, 0, kTopRight};
  cells[2] = {0, grid.rows - 1, kBottomLeft};
  cells[3] = {grid.columns - 1, grid.rows - 1, kBottomRight};
  return 4;
}

void PlaceNumber(int number, bool upsideDown, bool quarter, const RECT& cell, Place place, Corner corner,
                 const PictureSizes& sizes, PicturePlan* plan) {
  const int image = DigitImage(number, upsideDown, quarter);
  if (!image) return;
  const SIZE size = sizes.Size(image);
  if (size.cx <= 0 || size.cy <= 0) return;
  LONG x = cell.left + (cell.right - cell.left - size.cx) / 2;
  // A turned digit goes to the top, which is the foot of the page after the half turn.
  LONG y = upsideDown ? cell.top + 1 : cell.bottom - size.cy - 1;
  if (place == Place::Corner) {
    x = (corner == kTopRight || corner == kBottomRight) ? cell.right - size.cx - 1 : cell.left + 1;
    y = (corner == kBottomLeft || corner == kBottomRight) ? cell.bottom - size.cy - 1 : cell.top + 1;
  }
  plan->Pair(image, image + 1, x, y);
}

// Moves the cells that touch the middle line between two parts one pixel off it.
RECT KeepOffMiddle(RECT cell, const RECT& part, const RECT& frame, bool sideBySide, LONG n) {
  if (!sideBySide) {
    // Comparing the part with the frame singles out the edge on the middle line; outer edges stay
    // where they are. Side by side, the shift applies to codes 3 to 5 alone.
    if (cell.bottom == part.bottom && part.bottom < frame.bottom) cell.bottom -= 1;
    if (cell.top == part.top && part.top > frame.top) cell.top += 1;
  } else if (n >= 3 && n <= 5) {
    if (cell.right == part.right && part.right < frame.right) cell.right -= 1;
    if (cell.left == part.left && part.left > frame.left) cell.left += 1;
  }
  return cell;
}

// Two parts: left and right halves (side by side) or top and bottom. Returns FALSE when the
// page order does not fit, so that the plain numbers are drawn instead.
BOOL PlanTwoParts(const DocDMode& doc, LONG n, bool sideBySide, bool booklet, int variant, const RECT& frame,
                  const PictureSizes& sizes, PicturePlan* plan) {
  const LONG order = doc.nPageLayout;
  // These checks must stay ahead of the first PlaceNumber: a FALSE then leaves the plan untouched,
  // and the plain numbers do not land on top of a half-finished set.
  if (n == 1) {
    if (booklet ? order > 3 : (sideBySide ? (order != 2 && order != 3) : (order != 0 && order != 1))) return FALSE;
  } else if (n >= 2 && n <= 5) {
    if (order < 4 || order > 7) return FALSE;
  }
  RECT parts[2] = {frame, frame};
  if (sideBySide) {
    const LONG middle = frame.left + (frame.right - frame.left) / 2;
    parts[0].right = middle;
    parts[1].left = middle;
  } else {
    const LONG middle = frame.top + (frame.bottom - frame.top) / 2;
    parts[0].bottom = middle;
    parts[1].top = middle;
  }
  const LONG pages = (n >= 1 && n <= 5) ? GetNupPagesPerSheet(n) : 1;
  const Place place = (n == 4 || n == 5) ? Place::Corner : Place::BottomCentre;
  for (int p = 0; p < 2; ++p) {
    const Grid grid = PartGrid(n, parts[p]);
    Cell cells[16];
    const int count = NumberedCells(n, grid, cells);
    const bool turned = (variant == 2 && p == 0) || (variant == 3 && p == 1);
    for (int i = 0; i < count; ++i) {
      int number = (n >= 1 && n <= 5) ? NumberInOrder(grid, cells[i].column, cells[i].row, order) : 1;
      // Variant 0 carries the count on into the second part: with four pages a part it shows 5 to
      // 8. The other variants repeat the first part's numbers.
      if (variant == 0 && p == 1) number += static_cast<int>(pages);
      int column = cells[i].column, row = cells[i].row;
      Corner corner = cells[i].corner;
      // A half turn mirrors the cell both ways but keeps its number: in a 2 x 2 part with order 4,
      // page 1 moves from the top left cell to the bottom right.
      if (turned) {
        column = grid.columns - 1 - column;
        row = grid.rows - 1 - row;
        corner = static_cast<Corner>(3 - corner);
      }
      const RECT cell = KeepOffMiddle(CellRect(parts[p], grid, column, row), parts[p], frame, sideBySide, n);
      PlaceNumber(number, turned, false, cell, place, corner, sizes, plan);
    }
  }
  return TRUE;
}

// Four quarters, each with the same numbers.
void PlanQuarters(const DocDMode& doc, LONG n, const RECT& frame, const PictureSizes& sizes, PicturePlan* plan) {
  const LONG order = doc.nPageLayout;
  const LONG midX = frame.left + (frame.right - frame.left) / 2, midY = frame.top + (frame.bottom - frame.top) / 2;
  const RECT quarters[4] = {{frame.left, frame.top, midX, midY},
                            {midX, frame.top, frame.right, midY},
                            {frame.left, midY, midX, frame.bottom},
                            {midX, midY, frame.right, frame.bottom}};
  const Place place = (n >= 2 && n <= 5) ? Place::Corner : Place::BottomCentre;
  for (const RECT& quarter : quarters) {
    const Grid grid = PartGrid(n, quarter);
    Cell cells[16];
    const int count = NumberedCells(n, grid, cells);
    for (int i = 0; i < count; ++i) {
      int number = 1;
      // With two pages a quarter, orders 0 and 2 count forward and any other backward. For codes 2
      // to 5, an order outside 4 to 7 leaves 1 in the numbered cells.
      if (n == 1) number = (order == 0 || order == 2) ? i + 1 : 2 - i;
      else if (n >= 2 && n <= 5 && order >= 4 && order <= 7)
        number = NumberInOrder(grid, cells[i].column, cells[i].row, order);
      PlaceNumber(number, false, true, CellRect(quarter, grid, cells[i].column, cells[i].row), place, cells[i].corner,
                  sizes, plan);
    }
  }
}

bool PlainKnows(int number) {
  for (int known : kPlainNumbers)
    if (known == number) return true;
  return false;
}

void PlanPlain(const DocDMode& doc, LONG n, int landscape, const RECT& frame, const PictureSizes& sizes,
               PicturePlan* plan) {
  const LONG order = doc.nPageLayout;
  auto place = [&](int number, const RECT& cell) {
    if (PlainKnows(number)) PlaceNumber(number, false, false, cell, Place::BottomCentre, kTopLeft, sizes, plan);
  };
  if (n == 1) {
    const Grid grid = landscape ? Grid{2, 1} : Grid{1, 2};
    // Stacked pages swap for order 3 alone, unlike in NumberInOrder, where order 1 swaps them too.
    const bool reversed = landscape ? (order == 1 || order == 3) : order == 3;
    for (int i = 0; i < 2; ++i)
      place(reversed ? 2 - i : i + 1, CellRect(frame, grid, landscape ? i : 0, landscape ? 0 : i));
    return;
  }
  if (n >= 2 && n <= 5) {
    if (order < 4 || order > 7) return;
    Grid grid = PartGrid(n, frame);
    if (n == 3) grid = landscape ? Grid{3, 2} : Grid{2, 3};
    Cell cells[16];
    const int count = NumberedCells(n, grid, cells);
    for (int i = 0; i < count; ++i)
      place(NumberInOrder(grid, cells[i].column, cells[i].row, order),
            CellRect(frame, grid, cells[i].column, cells[i].row));
    return;
  }
  place(1, frame);
}

}  // namespace

void PlanPageNumbers(int landscape, const DocDMode& doc, const RECT& frame, const PictureSizes& sizes,
                     PicturePlan* plan) {
  if (!plan) return;
  const LONG n = GetEffectiveNupCode(&doc);
  const bool sideBySide = landscape != 0;
  if (IsBooklet(doc)) {
    // A refused page order falls through to PlanPlain at the end, without trying the split layout.
    if (PlanTwoParts(doc, n, sideBySide, true, 1, frame, sizes, plan)) return;
  } else if (IsSplitLayout(doc, landscape)) {
    if (PlanTwoParts(doc, n, sideBySide, false, GetLayoutVariant(doc), frame, sizes, plan)) return;
  } else if (doc.bLayout && doc.nLayoutMode == LAYOUT_REPEAT_4_IN_1) {
    PlanQuarters(doc, n, frame, sizes, plan);
    return;
  }
  PlanPlain(doc, n, landscape, frame, sizes, plan);
}
