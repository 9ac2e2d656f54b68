/*
 * Works out how the pages of an N-in-1 sheet are arranged and draws the lines around them. The
 * functions keep no state and feed one another: the type and orientation give a grid and a usable
 * order, these give the page number of each cell, and the caller pairs the cells with border
 * settings for the markup.
 */
#include "nupgrid.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "layoutnumbers.h"

namespace {
// Columns x rows with the pages upright (Portrait) and lying (Landscape), by type.
constexpr NupGrid kPortraitGrid[] = {{2, 1}, {2, 2}, {3, 2}, {3, 3}, {4, 4}};
constexpr NupGrid kLandscapeGrid[] = {{1, 2}, {2, 2}, {2, 3}, {3, 3}, {4, 4}};

// The orders a 2in1 sheet keeps or maps to, by asked order 0..7.
constexpr LONG k2in1Portrait[] = {kOrderLeftToRight, kOrderRightToLeft, kOrderLeftToRight, kOrderRightToLeft,
                                  kOrderLeftToRight, kOrderLeftToRight, kOrderLeftToRight, kOrderLeftToRight};
constexpr LONG k2in1Landscape[] = {kOrderTopToBottom, kOrderBottomToTop, kOrderTopToBottom, kOrderBottomToTop,
                                   kOrderTopToBottom, kOrderTopToBottom, kOrderTopToBottom, kOrderTopToBottom};
}  // namespace

// The type itself is the table index, so both tables must keep the order of the sheet types.
NupGrid NupGridOf(LONG type, LONG orientation) {
  if (type < kNup2in1 || type > kNup16in1) return {};
  return orientation == kLandscape ? kLandscapeGrid[type] : kPortraitGrid[type];
}

// The 2in1 tables are indexed by the order, so the range check must come first. Larger grids have
// no use for a single-line order and take rows from the upper left instead.
LONG NormalizeNupOrder(LONG type, LONG order, LONG orientation) {
  if (order < 0 || order > kOrderUpperRightColumns) order = kOrderUpperLeftRows;
  if (type == kNup2in1) return orientation == kLandscape ? k2in1Landscape[order] : k2in1Portrait[order];
  return order <= kOrderBottomToTop ? kOrderUpperLeftRows : order;
}

// Entries stand row by row and hold page numbers from 1. With 3 columns and 2 rows,
// kOrderUpperRightColumns gives 5, 3, 1 and then 6, 4, 2. An empty result means the order does not
// fit the grid.
std::vector<LONG> BuildNupCellOrder(LONG order, const NupGrid& g) {
  std::vector<LONG> cells;
  if (order == kOrderBottomToTop && g.columns != 1) return cells;
  for (LONG r = 0; r < g.rows; ++r)
    for (LONG q = 0; q < g.columns; ++q) {
      LONG n;
      switch (order) {
        case kOrderRightToLeft:
        case kOrderUpperRightRows: n = g.columns * (r + 1) - q; break;
        case kOrderBottomToTop: n = g.rows - r; break;
        case kOrderUpperLeftColumns: n = r + 1 + q * g.rows; break;
        case kOrderUpperRightColumns: n = g.rows * (g.columns - 1) + r + 1 - q * g.rows; break;
        default: n = g.columns * r + q + 1; break;
      }
      cells.push_back(n);
    }
  return cells;
}

std::u16string NupBorderMarkup(double x, double y, double width, double height, const NupGrid& g,
                               const std::vector<NupBorderCell>& cells) {
  if (g.columns <= 0 || g.rows <= 0) return {};
  double cw = width / g.columns, ch = height / g.rows;
  using Point = std::pair<LONG, LONG>;  // (column, row)
  std::set<std::pair<Point, Point>> seen;
  std::u16string data;
  for (const NupBorderCell& c : cells) {
    if (!c.border) continue;
    LONG q = c.column, r = c.row;
    const Point edges[4][2] = {{{q, r}, {q + 1, r}}, {{q + 1, r}, {q + 1, r + 1}}, {{q + 1, r + 1}, {q, r + 1}}, {{q, r + 1}, {q, r}}};
    for (const auto& e : edges) {
      // Neighbouring cells walk their common edge in opposite directions; sorting the end points
      // gives both the same key, so the line is drawn once, by the rule of the first bordered
      // cell.
      std::pair<Point, Point> key = std::minmax(e[0], e[1]);
      if (!seen.insert(key).second) continue;
      if (c.borderType == kBorderLine) {
        bool outer = (e[0].first == 0 && e[1].first == 0) || (e[0].second == 0 && e[1].second == 0) ||
                     (e[0].first == g.columns && e[1].first == g.columns) || (e[0].second == g.rows && e[1].second == g.rows);
        if (outer) continue;
      }
      data += u"M " + FormatNumberList({e[0].first * cw + x, e[0].second * ch + y}, u",") + u" L " +
              FormatNumberList({e[1].first * cw + x, e[1].second * ch + y}, u",") + u" ";
    }
  }
  if (data.empty()) return {};
  // The text begins by closing the start tag left open before it and leaves its own last bracket
  // to the next piece.
  return u"><Path Stroke=\"#000000\" StrokeThickness=\"" + FormatFiniteNumber(0.32) + u"\" Data=\"" + data + u"\"/";
}
