// The geometry of an N-in-1 sheet: its grid by type and orientation, the page order normalised
// to what the grid can show, the page shown in each cell, and the frame or separation lines.
#pragma once

#include <string>
#include <vector>

#include "layoutsettings.h"

struct NupGrid {
  LONG columns = 0;
  LONG rows = 0;
};

// Columns x rows of a sheet type (2in1 .. 16in1) for the orientation of the pages on the sheet;
// 0 x 0 for another type.
NupGrid NupGridOf(LONG type, LONG orientation);
// The order a sheet of this type and page orientation uses for the order asked for.
LONG NormalizeNupOrder(LONG type, LONG order, LONG orientation);
// For row r and column q (row by row), the 1-based number of the page shown in cell (q, r).
// Empty for an order the grid cannot show (BottomToTop on more than one column).
std::vector<LONG> BuildNupCellOrder(LONG order, const NupGrid& grid);

// One cell holding a page, with the border setting of that page.
struct NupBorderCell {
  LONG column, row;
  LONG border;      // 1: the page asks for a border
  LONG borderType;  // NupBorderType
};
// The Path of the borders around the given cells of a grid laid over the rectangle (already
// inset): Frame draws every edge of such a cell, Line only the edges between cells; an edge
// shared by two cells is drawn once. Empty when nothing is drawn.
std::u16string NupBorderMarkup(double x, double y, double width, double height, const NupGrid& grid,
                               const std::vector<NupBorderCell>& cells);
