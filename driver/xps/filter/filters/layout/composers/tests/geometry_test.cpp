// Geometry of the composers: grids and cell orders, borders, rotations, placement on the output
// paper and the shifts. Expected values are worked out by hand from the placement rules (A4 and
// A5 papers at 600 dpi, where one dot is 0.16 XPS units).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "layoutfakes.h"
#include "layoutnumbers.h"
#include "nupgrid.h"
#include "pageplacement.h"
#include "postercomposer.h"
#include "sheetcomposer.h"
#include "utf8text.h"

namespace {

std::string U8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += static_cast<char>(c);
  return out;
}

std::string MatrixText(CSheetComposer& c) {
  AffineMatrix m;
  c.GetTransform(&m);
  double e[6];
  AffineElements(m, e);
  return U8(FormatNumberList({e[0], e[1], e[2], e[3], e[4], e[5]}, u","));
}

std::string ClipText(CSheetComposer& c) {
  const AffinePoint* p = c.ClipCorners();
  return U8(FormatNumberList({p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y}, u" "));
}

AffinePoint Map(CSheetComposer& c, double x, double y) {
  AffineMatrix m;
  c.GetTransform(&m);
  return m.Transform({x, y});
}

std::string Cells(const std::vector<LONG>& v) {
  std::string s;
  for (LONG n : v) s += (s.empty() ? "" : " ") + std::to_string(n);
  return s;
}

// --- grid and cell order --------------------------------------------------------------------

TEST(NupGrid, ColumnsAndRowsByTypeAndOrientation) {
  struct Row {
    LONG type;
    LONG pc, pr, lc, lr;
  } rows[] = {{kNup2in1, 2, 1, 1, 2}, {kNup4in1, 2, 2, 2, 2}, {kNup6in1, 3, 2, 2, 3}, {kNup9in1, 3, 3, 3, 3}, {kNup16in1, 4, 4, 4, 4}};
  for (const Row& r : rows) {
    NupGrid p = NupGridOf(r.type, kPortrait), l = NupGridOf(r.type, kLandscape);
    EXPECT_EQ(p.columns, r.pc) << r.type;
    EXPECT_EQ(p.rows, r.pr) << r.type;
    EXPECT_EQ(l.columns, r.lc) << r.type;
    EXPECT_EQ(l.rows, r.lr) << r.type;
  }
  EXPECT_EQ(NupGridOf(kNupPoster22, kPortrait).columns, 0);
}

// Pages on a sheet by type, as the driver's other parts count them; the grid holds exactly that
// many cells. Posters, booklets and N-in-1 off put no pages side by side.
TEST(NupGrid, PagesPerSheetByType) {
  struct Row {
    LONG on, type, pages;
  } rows[] = {{1, kNup2in1, 2},      {1, kNup4in1, 4},      {1, kNup6in1, 6},      {1, kNup9in1, 9},
              {1, kNup16in1, 16},    {1, kNupPoster22, 0},  {1, kNupPoster44, 0},  {1, kNupBooklet, 0},
              {0, kNup4in1, 0},      {0, kNup16in1, 0}};
  for (const Row& r : rows) {
    NupSettings n;
    n.on = r.on;
    n.type = r.type;
    EXPECT_EQ(PagesPerSheet(n), r.pages) << r.on << " " << r.type;
    if (r.pages) {
      NupGrid g = NupGridOf(r.type, kPortrait);
      EXPECT_EQ(g.columns * g.rows, r.pages) << r.type;
    }
  }
}

// Every asked order (LeftToRight .. UpperRight_Columns) for every type and orientation: the page
// number in each cell, row by row, after the order is normalised for the grid.
TEST(NupGrid, CellOrderForEveryOrderTypeAndOrientation) {
  struct Row {
    LONG type, orientation;
    const char* cells[8];
  } rows[] = {
      {kNup2in1, kPortrait, {"1 2", "2 1", "1 2", "2 1", "1 2", "1 2", "1 2", "1 2"}},
      {kNup2in1, kLandscape, {"1 2", "2 1", "1 2", "2 1", "1 2", "1 2", "1 2", "1 2"}},
      {kNup4in1, kPortrait, {"1 2 3 4", "1 2 3 4", "1 2 3 4", "1 2 3 4", "1 2 3 4", "1 3 2 4", "2 1 4 3", "3 1 4 2"}},
      {kNup4in1, kLandscape, {"1 2 3 4", "1 2 3 4", "1 2 3 4", "1 2 3 4", "1 2 3 4", "1 3 2 4", "2 1 4 3", "3 1 4 2"}},
      {kNup6in1,
       kPortrait,
       {"1 2 3 4 5 6", "1 2 3 4 5 6", "1 2 3 4 5 6", "1 2 3 4 5 6", "1 2 3 4 5 6", "1 3 5 2 4 6", "3 2 1 6 5 4", "5 3 1 6 4 2"}},
      {kNup6in1,
       kLandscape,
       {"1 2 3 4 5 6", "1 2 3 4 5 6", "1 2 3 4 5 6", "1 2 3 4 5 6", "1 2 3 4 5 6", "1 4 2 5 3 6", "2 1 4 3 6 5", "4 1 5 2 6 3"}},
      {kNup9in1,
       kPortrait,
       {"1 2 3 4 5 6 7 8 9", "1 2 3 4 5 6 7 8 9", "1 2 3 4 5 6 7 8 9", "1 2 3 4 5 6 7 8 9", "1 2 3 4 5 6 7 8 9",
        "1 4 7 2 5 8 3 6 9", "3 2 1 6 5 4 9 8 7", "7 4 1 8 5 2 9 6 3"}},
      {kNup9in1,
       kLandscape,
       {"1 2 3 4 5 6 7 8 9", "1 2 3 4 5 6 7 8 9", "1 2 3 4 5 6 7 8 9", "1 2 3 4 5 6 7 8 9", "1 2 3 4 5 6 7 8 9",
        "1 4 7 2 5 8 3 6 9", "3 2 1 6 5 4 9 8 7", "7 4 1 8 5 2 9 6 3"}},
  };
  for (const Row& r : rows)
    for (LONG order = 0; order < 8; ++order) {
      LONG normal = NormalizeNupOrder(r.type, order, r.orientation);
      EXPECT_EQ(Cells(BuildNupCellOrder(normal, NupGridOf(r.type, r.orientation))), r.cells[order])
          << "type " << r.type << " orientation " << r.orientation << " order " << order;
    }
  const char* sixteen[8] = {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16",
                            "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16",
                            "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", "1 5 9 13 2 6 10 14 3 7 11 15 4 8 12 16",
                            "4 3 2 1 8 7 6 5 12 11 10 9 16 15 14 13", "13 9 5 1 14 10 6 2 15 11 7 3 16 12 8 4"};
  for (LONG orientation : {kPortrait, kLandscape})
    for (LONG order = 0; order < 8; ++order)
      EXPECT_EQ(Cells(BuildNupCellOrder(NormalizeNupOrder(kNup16in1, order, orientation), NupGridOf(kNup16in1, orientation))),
                sixteen[order])
          << "16in1 order " << order;
}

TEST(NupGrid, NormalisedOrdersOf2in1AndBottomToTopOnAWideGrid) {
  EXPECT_EQ(NormalizeNupOrder(kNup2in1, kOrderBottomToTop, kPortrait), kOrderRightToLeft);
  EXPECT_EQ(NormalizeNupOrder(kNup2in1, kOrderUpperRightColumns, kPortrait), kOrderLeftToRight);
  EXPECT_EQ(NormalizeNupOrder(kNup2in1, kOrderLeftToRight, kLandscape), kOrderTopToBottom);
  EXPECT_EQ(NormalizeNupOrder(kNup2in1, kOrderRightToLeft, kLandscape), kOrderBottomToTop);
  EXPECT_EQ(NormalizeNupOrder(kNup9in1, kOrderTopToBottom, kPortrait), kOrderUpperLeftRows);
  // Normalisation never leaves it, but the grid cannot show it: no cells.
  EXPECT_TRUE(BuildNupCellOrder(kOrderBottomToTop, NupGridOf(kNup4in1, kPortrait)).empty());
}

// --- borders --------------------------------------------------------------------------------

TEST(NupBorder, LineOnAFull4in1DrawsOnlyTheTwoInnerLines) {
  std::vector<NupBorderCell> cells = {{0, 0, 1, kBorderLine}, {1, 0, 1, kBorderLine}, {0, 1, 1, kBorderLine}, {1, 1, 1, kBorderLine}};
  EXPECT_EQ(U8(NupBorderMarkup(0, 0, 200, 100, {2, 2}, cells)),
            "><Path Stroke=\"#000000\" StrokeThickness=\"0.320000\" Data=\""
            "M 100.000000,0.000000 L 100.000000,50.000000 "
            "M 100.000000,50.000000 L 0.000000,50.000000 "
            "M 200.000000,50.000000 L 100.000000,50.000000 "
            "M 100.000000,50.000000 L 100.000000,100.000000 \"/");
}

TEST(NupBorder, FrameDrawsEachEdgeOnceAndOnlyAroundCellsWithPagesThatAskForIt) {
  auto count = [](const std::u16string& s) {
    size_t n = 0;
    for (size_t at = s.find(u"M "); at != std::u16string::npos; at = s.find(u"M ", at + 1)) ++n;
    return n;
  };
  std::vector<NupBorderCell> full = {{0, 0, 1, kBorderFrame}, {1, 0, 1, kBorderFrame}, {0, 1, 1, kBorderFrame}, {1, 1, 1, kBorderFrame}};
  EXPECT_EQ(count(NupBorderMarkup(0, 0, 200, 100, {2, 2}, full)), 12u);
  // Three pages of four: the fourth cell gets no edges of its own.
  std::vector<NupBorderCell> three(full.begin(), full.begin() + 3);
  EXPECT_EQ(count(NupBorderMarkup(0, 0, 200, 100, {2, 2}, three)), 10u);
  for (auto& c : three) c.borderType = kBorderLine;
  EXPECT_EQ(count(NupBorderMarkup(0, 0, 200, 100, {2, 2}, three)), 4u);
  // Border off on every page: nothing at all.
  for (auto& c : full) c.border = 0;
  EXPECT_TRUE(NupBorderMarkup(0, 0, 200, 100, {2, 2}, full).empty());
  // Offsets and uneven cells: one 1x2 frame cell at (10, 20) of 60 x 80.
  EXPECT_EQ(U8(NupBorderMarkup(10, 20, 60, 80, {1, 2}, {{0, 1, 1, kBorderFrame}})),
            "><Path Stroke=\"#000000\" StrokeThickness=\"0.320000\" Data=\""
            "M 10.000000,60.000000 L 70.000000,60.000000 M 70.000000,60.000000 L 70.000000,100.000000 "
            "M 70.000000,100.000000 L 10.000000,100.000000 M 10.000000,100.000000 L 10.000000,60.000000 \"/");
}

// --- rotations and the canvas start tag -----------------------------------------------------

TEST(SheetComposer, RotationsOfA100By200Page) {
  struct Row {
    int op;  // 0: Rotate90 (0), 1: Rotate90 (1), 2: Rotate180
    const char* matrix;
    double w, h;
  } rows[] = {
      {0, "0.000000,1.000000,-1.000000,0.000000,200.000000,0.000000", 200, 100},
      {1, "0.000000,-1.000000,1.000000,0.000000,0.000000,100.000000", 200, 100},
      {2, "-1.000000,0.000000,0.000000,-1.000000,100.000000,200.000000", 100, 200},
  };
  for (const Row& r : rows) {
    CPageComposer c(100, 200, {10, 20, 80, 160}, nullptr);
    ASSERT_EQ(r.op == 2 ? c.Rotate180() : c.Rotate90(r.op), S_OK);
    EXPECT_EQ(MatrixText(c), r.matrix) << r.op;
    double w, h;
    c.GetPageSize(&w, &h);
    EXPECT_EQ(w, r.w);
    EXPECT_EQ(h, r.h);
    LayoutRect region;
    c.GetRegion(&region);
    if (r.op != 2) {
      // The content fills the turned page from (0, 0); the region turns with it.
      AffinePoint a = Map(c, 0, 0), b = Map(c, 100, 200);
      EXPECT_DOUBLE_EQ(std::min(a.x, b.x), 0);
      EXPECT_DOUBLE_EQ(std::min(a.y, b.y), 0);
      EXPECT_DOUBLE_EQ(std::max(a.x, b.x), 200);
      EXPECT_DOUBLE_EQ(std::max(a.y, b.y), 100);
      EXPECT_EQ(region.x, 20);
      EXPECT_EQ(region.y, 10);
      EXPECT_EQ(region.width, 160);
      EXPECT_EQ(region.height, 80);
    }
  }
}

TEST(SheetComposer, CanvasStartTagWithAndWithoutTransform) {
  CPageComposer c(200, 100, {10, 20, 180, 60}, nullptr);
  std::u16string text;
  ASSERT_EQ(c.CanvasOpenMarkup(&text, false), S_OK);
  EXPECT_EQ(U8(text), "><Canvas Clip=\"M 10.000000,20.000000 L 190.000000,20.000000 L 190.000000,80.000000 L 10.000000,80.000000 z\"");
  c.Translate(5, 6);
  ASSERT_EQ(c.CanvasOpenMarkup(&text, true), S_OK);
  // Cut to the region: the part of the page moved past the region's right and bottom goes.
  EXPECT_EQ(U8(text),
            "><Canvas RenderTransform=\"1.000000,0.000000,0.000000,1.000000,5.000000,6.000000\" "
            "Clip=\"M 10.000000,20.000000 L 185.000000,20.000000 L 185.000000,74.000000 L 10.000000,74.000000 z\"");
  ASSERT_EQ(c.CanvasCloseMarkup(&text), S_OK);
  EXPECT_EQ(U8(text), "</Canvas>\n");
  ASSERT_EQ(c.GetContentBoxText(&text), S_OK);
  EXPECT_EQ(U8(text), "10.000000,20.000000,180.000000,60.000000");
}

TEST(SheetComposer, ASingularTransformFailsTheClipInsteadOfWritingInfinities) {
  CPageComposer c(200, 100, {10, 20, 180, 60}, nullptr);
  ASSERT_EQ(c.ScaleAbout(0, {0, 0}), S_OK);
  EXPECT_EQ(c.SetClip({0, 0, 10, 10}, false), E_FAIL);
  EXPECT_EQ(ClipText(c), "0.000000 0.000000 10.000000 0.000000 10.000000 10.000000 0.000000 10.000000");
  EXPECT_EQ(c.ClipToRegion(), E_FAIL);
  std::u16string text;
  EXPECT_EQ(c.CanvasOpenMarkup(&text, true), E_FAIL);
  // Numbers that are not finite never reach a transform.
  EXPECT_EQ(c.Translate(std::numeric_limits<double>::infinity(), 0), E_INVALIDARG);
  EXPECT_EQ(c.ScaleAbout(std::nan(""), {0, 0}), E_INVALIDARG);
}

// --- placement ------------------------------------------------------------------------------

PaperSizeInfo Paper(LONG w, LONG h, LONG wd, LONG hd) {
  PaperSizeInfo p;
  p.optionName = Bstr(u"P");
  p.width = w;
  p.height = h;
  p.widthDots = wd;
  p.heightDots = hd;
  p.leftMarginDots = p.topMarginDots = 100;
  p.printableWidthDots = wd - 200;
  p.printableHeightDots = hd - 200;
  p.rightMarginDots = p.bottomMarginDots = 100;
  return p;
}
const PaperSizeInfo kA4 = Paper(21000, 29700, 4960, 7015);
const PaperSizeInfo kA5 = Paper(14800, 21000, 3496, 4960);

LayoutSettings Settings(const PaperSizeInfo& page, const PaperSizeInfo& output) {
  LayoutSettings s;
  s.paper.page = page;
  s.paper.output = output;
  return s;
}

struct Placed {
  LayoutPlacementState state;
  PagePlacement placement;
  HRESULT hr;
};

void Place(Placed* p, const LayoutSettings& s) {
  ComRef<layoutfakes::Page> page = layoutfakes::MakePage(u"/Documents/1/Pages/1.fpage", "");
  p->hr = MakePageComposer(page.Get(), s, &p->state);
  if (SUCCEEDED(p->hr)) p->hr = PlacePageOnPaper(s, &p->state, &p->placement);
}

TEST(Placement, A4OnA5FitsTheWidthAndCentresTheHeight) {
  Placed p;
  Place(&p, Settings(kA4, kA5));
  ASSERT_EQ(p.hr, S_OK);
  // fit = 3296 / 4760; scaled about the region's origin (16, 16), then moved down by half of
  // what the height leaves free.
  EXPECT_EQ(MatrixText(*p.state.current), "0.692437,0.000000,0.000000,0.692437,4.921008,8.204370");
  EXPECT_EQ(ClipText(*p.state.current),
            "16.000000 16.000000 777.600000 16.000000 777.600000 1106.400000 16.000000 1106.400000");
  double w, h;
  p.state.current->GetPageSize(&w, &h);
  EXPECT_DOUBLE_EQ(w, 559.36);
  EXPECT_DOUBLE_EQ(h, 793.6);
}

TEST(Placement, ManualScaleAboveTheFitClipsToWhatLandsOnThePaper) {
  LayoutSettings s = Settings(kA4, kA4);
  s.manualScaling = 1;
  s.scale = 150;
  Placed p;
  Place(&p, s);
  ASSERT_EQ(p.hr, S_OK);
  EXPECT_EQ(MatrixText(*p.state.current), "1.500000,0.000000,0.000000,1.500000,-8.000000,-8.000000");
  // Without the scaling-active flag: P's size times fit / k, in page space.
  EXPECT_EQ(ClipText(*p.state.current),
            "16.000000 16.000000 523.733333 16.000000 523.733333 742.933333 16.000000 742.933333");

  Placed a;
  a.state.scalingActive = 1;
  Place(&a, s);
  ASSERT_EQ(a.hr, S_OK);
  // With it: centred at the manual scale, the output's printable area mapped back.
  EXPECT_EQ(MatrixText(*a.state.current), "1.500000,0.000000,0.000000,1.500000,-198.400000,-280.600000");
  EXPECT_EQ(ClipText(*a.state.current),
            "142.933333 197.733333 650.666667 197.733333 650.666667 924.666667 142.933333 924.666667");
}

TEST(Placement, FullBleedPlacesAtScaleOneAndSamePaperIsIdentity) {
  Placed p;
  p.state.fullBleed = 1;
  Place(&p, Settings(kA4, kA5));
  ASSERT_EQ(p.hr, S_OK);
  EXPECT_EQ(MatrixText(*p.state.current), "1.000000,0.000000,0.000000,1.000000,-117.120000,-164.400000");
  EXPECT_EQ(ClipText(*p.state.current),
            "133.120000 180.400000 660.480000 180.400000 660.480000 942.000000 133.120000 942.000000");

  Placed same;
  Place(&same, Settings(kA4, kA4));
  ASSERT_EQ(same.hr, S_OK);
  std::u16string text;
  same.state.current->CanvasOpenMarkup(&text, false);
  EXPECT_EQ(text.rfind(u"><Canvas Clip=", 0), 0u) << U8(text);
}

TEST(Placement, LandscapeTurnsBothPapers) {
  LayoutSettings s = Settings(kA4, kA4);
  s.orientation = kLandscape;
  s.paper.output.leftMarginDots = 50;  // the upright left margin becomes the top one
  s.paper.output.printableWidthDots = 4960 - 150;
  Placed p;
  Place(&p, s);
  ASSERT_EQ(p.hr, S_OK);
  EXPECT_DOUBLE_EQ(p.placement.output.y, 8);
  EXPECT_DOUBLE_EQ(p.placement.output.height, 4810 * 0.16);
  double w, h;
  p.state.current->GetPageSize(&w, &h);
  EXPECT_DOUBLE_EQ(w, 7015 * 0.16);
  EXPECT_DOUBLE_EQ(h, 4960 * 0.16);
}

TEST(Placement, AScaleOrAPaperOfNoSizeIsRefused) {
  struct Row {
    const char* what;
    LONG scale;
    LONG printableWidth;
  } rows[] = {{"scale 0", 0, 4760}, {"scale -10", -10, 4760}, {"printable width 0", 100, 0}, {"printable width -5", 100, -5}};
  for (const Row& r : rows) {
    LayoutSettings s = Settings(kA4, kA4);
    s.manualScaling = 1;
    s.scale = r.scale;
    s.paper.page.printableWidthDots = r.printableWidth;
    Placed p;
    Place(&p, s);
    EXPECT_EQ(p.hr, E_INVALIDARG) << r.what;
    // Nothing half-done: the composer still holds the identity.
    ASSERT_TRUE(p.state.current) << r.what;
    EXPECT_EQ(MatrixText(*p.state.current), "1.000000,0.000000,0.000000,1.000000,0.000000,0.000000") << r.what;
  }
  LayoutSettings empty = Settings(kA4, Paper(0, 0, 0, 0));
  LayoutPlacementState state;
  ComRef<layoutfakes::Page> page = layoutfakes::MakePage(u"/p.fpage", "");
  EXPECT_EQ(MakePageComposer(page.Get(), empty, &state), E_INVALIDARG);
  EXPECT_FALSE(state.current);
}

// --- shifts ---------------------------------------------------------------------------------

LayoutSettings Shifted(LONG edge, LONG front, LONG back, LONG mode) {
  LayoutSettings s = Settings(kA4, kA4);
  s.bindShift = {1, 0, front, back, mode};
  s.bindingForFilter.edge = edge;
  s.binding.edge = edge;
  return s;
}

TEST(BindShift, ParallelMovesByTheSideLengthAndMirrorsOnTheBackSide) {
  struct Row {
    const char* what;
    LONG edge;
    LONG backSide;
    LONG lastEdge;
    double dx, dy;
  } rows[] = {
      {"front, left", 1, 0, 0, 9.6, 0},
      {"front, right", 2, 0, 0, -9.6, 0},
      {"front, top", 3, 0, 0, 0, 9.6},
      {"front, bottom", 4, 0, 0, 0, -9.6},
      // The back side of a left-bound sheet is bound on its right: the content moves left.
      {"back, left, mirrored", 1, 1, 1, -19.2, 0},
      {"back, top, mirrored", 3, 1, 3, 0, -19.2},
      {"back, left, binding changed", 1, 1, 3, 19.2, 0},
      {"no edge", 0, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    Placed p;
    p.state.backSide = r.backSide;
    p.state.lastBindingForFilter.edge = r.lastEdge;
    p.state.lastBinding.edge = r.lastEdge;
    LayoutSettings s = Shifted(r.edge, 100, 200, kBindShiftParallel);
    Place(&p, s);
    ASSERT_EQ(ApplyBindShift(s, p.placement, false, &p.state), S_OK) << r.what;
    AffinePoint o = Map(*p.state.current, 0, 0);
    EXPECT_NEAR(o.x, r.dx, 1e-9) << r.what;
    EXPECT_NEAR(o.y, r.dy, 1e-9) << r.what;
  }
}

TEST(BindShift, AutoShrinksThePageIntoTheFreeArea) {
  Placed p;
  LayoutSettings s = Shifted(1, 500, 500, kBindShiftAuto);
  Place(&p, s);
  ASSERT_EQ(ApplyBindShift(s, p.placement, false, &p.state), S_OK);
  // shift 48: the printable area 16..777.6 now starts at 64 and keeps its right edge; the
  // scale 713.6 / 761.6 keeps the proportions, centred in the height.
  EXPECT_EQ(MatrixText(*p.state.current), "0.936975,0.000000,0.000000,0.936975,49.008403,35.369748");
  AffinePoint a = Map(*p.state.current, 16, 16), b = Map(*p.state.current, 777.6, 1106.4);
  EXPECT_NEAR(a.x, 64, 1e-9);
  EXPECT_NEAR(b.x, 777.6, 1e-9);
  EXPECT_NEAR(a.y, 16 + 34.36134453781513, 1e-9);

  // Edge 0, or a length of 0, changes nothing.
  for (auto [edge, length] : {std::pair<LONG, LONG>{0, 500}, {1, 0}}) {
    Placed q;
    LayoutSettings t = Shifted(edge, length, length, kBindShiftAuto);
    Place(&q, t);
    ASSERT_EQ(ApplyBindShift(t, q.placement, false, &q.state), S_OK);
    EXPECT_EQ(MatrixText(*q.state.current), "1.000000,0.000000,0.000000,1.000000,0.000000,0.000000") << edge << " " << length;
  }
}

TEST(BindShift, PostersShiftByTheLengthOverTheTilesPerSide) {
  for (auto [type, n] : {std::pair<LONG, double>{kNupPoster22, 2}, {kNupPoster33, 3}, {kNupPoster44, 4}}) {
    Placed p;
    LayoutSettings s = Shifted(1, 1000, 1000, kBindShiftParallel);
    s.nup.on = 1;
    s.nup.type = type;
    Place(&p, s);
    ASSERT_EQ(ApplyBindShift(s, p.placement, false, &p.state), S_OK);
    EXPECT_NEAR(Map(*p.state.current, 0, 0).x, 96 / n, 1e-9) << type;
  }
}

TEST(BindShift, BookletModeHandsTheShiftToTheCell) {
  Placed p;
  p.state.bookletMode = 1;
  p.state.bookletBinding = 2;
  LayoutSettings s = Shifted(1, 250, 250, kBindShiftAuto);
  Place(&p, s);
  ASSERT_EQ(ApplyBindShift(s, p.placement, false, &p.state), S_OK);
  EXPECT_DOUBLE_EQ(p.state.bookletCellShift, 24);
  EXPECT_EQ(p.state.bookletCellShiftAuto, 1);
  EXPECT_EQ(MatrixText(*p.state.current), "1.000000,0.000000,0.000000,1.000000,0.000000,0.000000");
}

TEST(ImageShift, FrontOrBackValuesTimes96Over1000) {
  for (int back = 0; back < 2; ++back) {
    Placed p;
    LayoutSettings s = Settings(kA4, kA4);
    s.imageShift = {1, 1000, -500, 250, 125};
    Place(&p, s);
    ASSERT_EQ(ApplyImageShift(s, back != 0, &p.state), S_OK);
    EXPECT_EQ(MatrixText(*p.state.current), back ? "1.000000,0.000000,0.000000,1.000000,24.000000,12.000000"
                                                 : "1.000000,0.000000,0.000000,1.000000,96.000000,-48.000000");
  }
  Placed off;
  LayoutSettings s = Settings(kA4, kA4);
  s.imageShift = {0, 1000, 1000, 1000, 1000};
  Place(&off, s);
  ASSERT_EQ(ApplyImageShift(s, false, &off.state), S_OK);
  EXPECT_EQ(MatrixText(*off.state.current), "1.000000,0.000000,0.000000,1.000000,0.000000,0.000000");
}

// --- poster tiles ---------------------------------------------------------------------------

TEST(Poster, TilesShowTheirPartOfThePrintableAreaEnlarged) {
  LayoutPlacementState state;
  state.current = std::make_unique<CPageComposer>(100, 200, LayoutRect{10, 20, 80, 160}, nullptr);
  NupSettings nup;
  nup.on = 1;
  nup.type = kNupPoster33;
  ComRef<layoutfakes::Writer> writer(new layoutfakes::Writer(), false);
  LayoutPartContext context(writer.Get());
  CPosterComposer poster(*state.current, nup, &context, &state.resolutionIndex);
  ASSERT_EQ(poster.TileCount(), 9u);
  ASSERT_EQ(poster.PlaceTiles(), S_OK);
  // Tile (q, r) maps the page point at the start of part (q, r) to the region's origin.
  for (size_t r = 0; r < 3; ++r)
    for (size_t q = 0; q < 3; ++q) {
      AffinePoint o = Map(*poster.Tile(r * 3 + q), 10 + q * 80 / 3.0, 20 + r * 160 / 3.0);
      EXPECT_NEAR(o.x, 10, 1e-9) << q << "," << r;
      EXPECT_NEAR(o.y, 20, 1e-9) << q << "," << r;
    }
  EXPECT_EQ(MatrixText(*poster.Tile(4)), "3.000000,0.000000,0.000000,3.000000,-100.000000,-200.000000");
  EXPECT_EQ(U8(poster.MarginLineMarkup()),
            "<Path Stroke=\"#000000\" StrokeThickness=\"0.160000\" StrokeDashArray=\"2.400000 4.800000\" "
            "Data=\"M 10.320000,20.320000 L 89.680000,20.320000 L 89.680000,179.680000 L 10.320000,179.680000 z\"/>");
  // At 1200 dpi the same dots are half as long.
  state.resolutionIndex = 1;
  EXPECT_EQ(U8(poster.MarginLineMarkup()),
            "<Path Stroke=\"#000000\" StrokeThickness=\"0.160000\" StrokeDashArray=\"1.200000 2.400000\" "
            "Data=\"M 10.160000,20.160000 L 89.840000,20.160000 L 89.840000,179.840000 L 10.160000,179.840000 z\"/>");
}

}  // namespace
