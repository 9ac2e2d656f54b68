// The finishing marks of the page picture, each a table of bitmap pairs by binding edge, sheet
// flag and setting, placed on the paper rectangle (P), P inset by one pixel (P1) or the sheet.
#include "finishingmarks.h"

#include <cstdlib>

#include "bindingrules.h"
#include "optionrows.h"
#include "pagepicture.h"
#include "wingdi.h"

namespace {

// The inset keeps marks off the paper's outline: {10, 10, 110, 150} becomes {11, 11, 109, 149}.
RECT Inset1(const RECT& P) { return {P.left + 1, P.top + 1, P.right - 1, P.bottom - 1}; }
LONG CentreX(const RECT& r) { return r.left + (r.right - r.left) / 2; }
LONG CentreY(const RECT& r) { return r.top + (r.bottom - r.top) / 2; }

enum class At { TopLeft, TopRight, BottomLeft };

// Bitmaps come in pairs with consecutive numbers, and the first one's size places both. A size of
// zero drops the mark. With a right edge of 109 and a width of 20, TopRight puts the pair at x 89.
void PairAt(int image, At at, const RECT& r, const PictureSizes& sizes, PicturePlan* plan) {
  const SIZE s = sizes.Size(image);
  if (s.cx <= 0 || s.cy <= 0) return;
  const LONG x = at == At::TopRight ? r.right - s.cx : r.left;
  const LONG y = at == At::BottomLeft ? r.bottom - s.cy : r.top;
  plan->Pair(image, image + 1, x, y);
}

// An image centred on a point (a single bitmap when single).
void Centred(int image, bool single, LONG cx, LONG cy, const PictureSizes& sizes, PicturePlan* plan) {
  const SIZE s = sizes.Size(image);
  if (s.cx <= 0 || s.cy <= 0) return;
  // A single bitmap has no partner to combine with, so it is merged into the picture with SRCAND
  // alone.
  if (single) plan->Single(image, cx - s.cx / 2, cy - s.cy / 2, SRCAND);
  else plan->Pair(image, image + 1, cx - s.cx / 2, cy - s.cy / 2);
}

LONG Edge(const DocDMode& doc, const FeatureRecord* record) {
  return GetEffectiveBindingEdge(record, doc.nOrientation, &doc);
}

bool FourBind(const FeatureRecord* record) { return record && record->BindingEdge == 1; }

// Where marks that follow nBinding go: the right-hand corner for a right binding; a stored code
// of another model (outside 14-17) follows the effective edge instead of the picture's origin.
At SideOf(const DocDMode& doc, LONG edge) {
  // The stored binding takes precedence over the effective edge, which matters just for codes the
  // tests here do not name.
  if (doc.nBinding == BINDING_RIGHT) return At::TopRight;
  if (doc.nBinding == BINDING_AUTO || doc.nBinding == BINDING_LEFT || doc.nBinding == BINDING_TOP) return At::TopLeft;
  return edge == 16 ? At::TopRight : At::TopLeft;
}

// ---- booklet page marks ----
struct OffsetMark {
  int image;
  int dx, dy;
  bool centreX, centreY;
};

// ---- punch marks ----
// Punch values grouped as the bitmaps show them: group A (1, 4, 5 | 2, 7, 8 | 3, 10, 11 | 13,
// 14) and group B (1, 6 | 2, 9 | 3, 12 | 15).
constexpr LONG kPunchGroupA[4][3] = {{1, 4, 5}, {2, 7, 8}, {3, 10, 11}, {13, 14, 0}};
// Zeros pad the short groups, and PunchImage skips them so that a punch value of 0 matches
// nothing.
constexpr LONG kPunchGroupB[4][3] = {{1, 6, 0}, {2, 9, 0}, {3, 12, 0}, {15, 0, 0}};
struct PunchRow {
  LONG edges[3];  // 0 ends
  int landscape;
  bool groupB;
  int images[4];  // by group entry; 0 none
};
// No pair of edge and landscape flag occurs in two rows, so the order of rows does not matter.
// Edge 10 shares a row with 17 in landscape but has its own row otherwise, with the other
// grouping.
constexpr PunchRow kPunchRows[] = {
    {{14, 15, 16}, 1, false, {10022, 10026, 10030, 10060}},
    {{14, 15, 16}, 0, false, {10010, 10014, 10018, 10056}},
    {{17, 10, 0}, 1, true, {10008, 10012, 10016, 10054}},
    {{17, 0, 0}, 0, true, {10020, 10024, 10028, 10058}},
    {{10, 0, 0}, 0, false, {10010, 10014, 10018, 10056}},
    {{11, 0, 0}, 1, true, {10020, 10024, 10028, 0}},
    {{11, 0, 0}, 0, false, {10022, 10026, 10030, 0}},
};

// The edge and flag pick the row, and the value's group picks the image. Edge 15, not landscape,
// value 7: the second row uses group A, 7 lies in its second group, and the image is 10014.
int PunchImage(LONG edge, int landscape, LONG value) {
  for (const PunchRow& row : kPunchRows) {
    if (row.landscape != (landscape ? 1 : 0)) continue;
    bool edgeMatches = false;
    for (LONG e : row.edges)
      if (e && e == edge) edgeMatches = true;
    if (!edgeMatches) continue;
    const auto& groups = row.groupB ? kPunchGroupB : kPunchGroupA;
    for (int g = 0; g < 4; ++g)
      for (LONG v : groups[g])
        if (v && v == value) return row.images[g];
    // The first row that fits the edge settles it. A value outside its groups gives 0, and the
    // caller then plans no mark.
    return 0;
  }
  return 0;
}

// ---- staple marks ----
struct StapleCornerRow {
  LONG edges[3];  // 0 ends (edge 0 is written as -1)
  int landscape;
  LONG modes[3];  // 0 ends
  int image;
};
constexpr StapleCornerRow kStapleCorners[] = {
    {{-1, 14, 15}, 1, {1, 3, 0}, 9988},  {{-1, 14, 15}, 1, {2, 5, 0}, 10004},
    {{-1, 14, 15}, 0, {1, 3, 0}, 9990},  {{-1, 14, 15}, 0, {2, 5, 0}, 9998},
    {{2, 0, 0}, 1, {4, 0, 0}, 9992},     {{5, 16, 0}, 1, {1, 4, 0}, 9992},
    {{5, 16, 0}, 1, {2, 6, 0}, 10006},   {{5, 16, 0}, 0, {1, 4, 0}, 9994},
    {{5, 16, 0}, 0, {2, 6, 0}, 10000},   {{6, 0, 0}, 0, {3, 0, 0}, 9988},
    {{17, 0, 0}, 1, {1, 3, 0}, 9988},    {{17, 0, 0}, 1, {2, 7, 0}, 9996},
    {{17, 0, 0}, 1, {4, 0, 0}, 9992},    {{17, 0, 0}, 0, {1, 3, 0}, 9990},
    {{17, 0, 0}, 0, {2, 7, 0}, 10002},   {{17, 0, 0}, 0, {4, 0, 0}, 9994},
};

// Zero ends a list, so a real edge of 0 is stored as -1 and turned back for the comparison.
bool InList(const LONG (&list)[3], LONG value) {
  for (LONG v : list) {
    if (!v) break;
    if ((v == -1 ? 0 : v) == value) return true;
  }
  return false;
}

// Combinations without a row have no bitmap and give 0. Edge 16 in landscape with mode 2 finds {5,
// 16} with {2, 6} and gives 10006.
int StapleCornerImage(LONG edge, int landscape, LONG mode) {
  for (const StapleCornerRow& row : kStapleCorners)
    if (row.landscape == (landscape ? 1 : 0) && InList(row.edges, edge) && InList(row.modes, mode)) return row.image;
  return 0;
}

// ---- binding arrow ----
struct ArrowRow {
  int image;
  int anchor;  // 0 right-top, 1 left-top, 2 left-bottom, 3 left-top raised
};
// Indexed by direction code 0 to 7. Code 2, for example, is bitmap 11004 at the left-bottom
// corner.
constexpr ArrowRow kArrows[8] = {{11008, 0}, {11006, 1}, {11004, 2}, {11048, 3},
                                 {11002, 0}, {11000, 1}, {11010, 2}, {11050, 3}};
// Direction codes by effective edge for the sheet flag set and clear.
struct ArrowEdgeRow {
  LONG edge;
  int set, clear;
};
// An edge not listed here, such as 14, leaves PlanBindingArrow with the stored nBinding as its
// code, which is why the code is range-checked there.
constexpr ArrowEdgeRow kArrowEdges[] = {{10, 2, 0}, {11, 4, 6}, {15, 4, 0}, {16, 5, 1}, {17, 2, 6}};
// A Driver booklet's direction by nBookletOrder 1-4.
constexpr int kArrowBookletOrder[4][2] = {{4, 0}, {5, 1}, {2, 6}, {3, 7}};

// ---- fold symbol ----
constexpr int kFoldSymbols[4][4] = {{11032, 11034, 11036, 11038},
                                    {11040, 11042, 11044, 11046},
                                    {11024, 11026, 11028, 11030},
                                    {11054, 11056, 11058, 11060}};

}  // namespace

LONG GetPicturePunchNumber(const DocDMode& doc, const FeatureRecord* record, LONG edge) {
  const LONG value = doc.nPunchNum;
  // The edge is checked before the row is indexed, because a row has groups for 15 to 17 alone.
  // Other edges show the stored number.
  if (!record || edge < 15 || edge > 17) return value;
  for (const OptionRowS288* row = record->HolePunchList; row && row->head.key[0]; ++row)
    if (row->head.value == value) {
      const LONG* group = &row->finishingPositions[(edge - 15) * 4];
      // The first element flags the position as unavailable and the third holds the number to show
      // instead. For edge 16 these are elements 4 and 6. The document's own setting is not
      // changed.
      return group[0] ? group[2] : value;
    }
  return value;
}

void PlanBookletPageMarks(const DocDMode& doc, const FeatureRecord* record, const RECT& S, int landscape,
                          const PictureSizes& sizes, PicturePlan* plan) {
  if (!IsBooklet(doc)) return;
  OffsetMark mark;
  // A Driver booklet is judged by its page order and any other booklet by its binding. The later
  // booklet marks make the same split, so the marks on one picture agree.
  if (IsDriverBooklet(doc, record)) {
    if (landscape) mark = doc.nBookletOrder == 2 ? OffsetMark{11014, -3, -2, true, false} : OffsetMark{11012, 0, -2, false, false};
    else mark = doc.nBookletOrder == 4 ? OffsetMark{11052, -2, -3, false, true} : OffsetMark{11016, -2, 0, false, false};
  } else if (landscape) {
    mark = doc.nBinding == BINDING_RIGHT ? OffsetMark{11014, -3, -2, true, false}
                                         : OffsetMark{11012, 0, -2, false, false};
  } else {
    mark = OffsetMark{11016, -2, 0, false, false};
  }
  if (sizes.Size(mark.image).cx <= 0) return;
  // Half the sheet's size is added just for marks that are centred on that axis, and labs keeps it
  // positive if the edges are swapped. On a sheet from 0 to 200, mark 11014 lands at x 97.
  const LONG x = S.left + (mark.centreX ? std::labs(S.right - S.left) / 2 : 0) + mark.dx;
  const LONG y = S.top + (mark.centreY ? std::labs(S.bottom - S.top) / 2 : 0) + mark.dy;
  plan->Pair(mark.image, mark.image + 1, x, y);
}

void PlanBindingMark(const DocDMode& doc, const FeatureRecord* record, const RECT& P, int landscape,
                     const PictureSizes& sizes, PicturePlan* plan) {
  if (doc.bMusenToji) return;
  const RECT P1 = Inset1(P);
  // The variant for bBinding follows two numbers later, after the plain pair: 437 and 438 become
  // 439 and 440. Booklets use separate single bitmaps instead.
  const int plus = doc.bBinding ? 2 : 0;
  if (IsBooklet(doc)) {
    const bool driver = IsDriverBooklet(doc, record);
    int dx, dy, image;
    if (landscape) {
      image = doc.bBinding ? 11023 : 11063;
      // The mark is shifted off the centre line to the side where the booklet's binding runs: 4
      // pixels right or left in landscape, and 4 down or up otherwise.
      const bool right = driver ? doc.nBookletOrder == 2 : doc.nBinding == BINDING_RIGHT;
      dx = right ? 4 : -4;
      dy = -2;
    } else {
      image = doc.bBinding ? 11022 : 11062;
      dx = -2;
      dy = (driver && doc.nBookletOrder == 4) ? 4 : -4;
    }
    Centred(image, true, CentreX(P1) + dx, CentreY(P1) + dy, sizes, plan);
    return;
  }
  // With four-way binding the stored code already names both edge and side, so the effective edge
  // is not consulted. A code without a case draws nothing.
  if (FourBind(record)) {
    struct Row {
      int image;
      At at;
    };
    Row row{0, At::TopLeft};
    switch (doc.nBinding) {
      case BINDING_LONG_EDGE_LEFT: row = {437, At::TopLeft}; break;
      case BINDING_LONG_EDGE_RIGHT: row = {437, At::TopRight}; break;
      case BINDING_LONG_EDGE_TOP: row = {433, At::TopLeft}; break;
      case BINDING_LONG_EDGE_BOTTOM: row = {433, At::BottomLeft}; break;
      case BINDING_SHORT_EDGE_LEFT: row = {445, At::TopLeft}; break;
      case BINDING_SHORT_EDGE_RIGHT: row = {445, At::TopRight}; break;
      case BINDING_SHORT_EDGE_TOP: row = {441, At::TopLeft}; break;
      case BINDING_SHORT_EDGE_BOTTOM: row = {441, At::BottomLeft}; break;
      // These codes name an edge length but no side, so the landscape flag decides which paper
      // edge carries the mark.
      case BINDING_LONG_EDGE: row = {landscape ? 433 : 437, At::TopLeft}; break;
      case BINDING_SHORT_EDGE: row = {landscape ? 445 : 441, At::TopLeft}; break;
      default: return;
    }
    PairAt(row.image + plus, row.at, P1, sizes, plan);
    return;
  }
  const LONG e = Edge(doc, record);
  int image = 0;
  if (e >= 14 && e <= 16) image = landscape ? 445 : 437;
  else if (e == 17) image = landscape ? 433 : 441;
  // The effective edge chooses the bitmap while SideOf chooses the corner. A right binding with
  // edge 16, not landscape and bBinding set gives 439 and 440 in the right-hand corner.
  if (image) PairAt(image + plus, SideOf(doc, e), P1, sizes, plan);
}

void PlanPunchMarks(const DocDMode& doc, const FeatureRecord* record, const RECT& P, int landscape,
                    const PictureSizes& sizes, PicturePlan* plan) {
  if (!doc.bPunch || IsBooklet(doc) || doc.bMusenToji || FourBind(record)) return;
  const LONG e = Edge(doc, record);
  // The bitmap follows the number that can be punched at this edge, so the picture may show a
  // substitute for the number stored in the document.
  const int image = PunchImage(e, landscape, GetPicturePunchNumber(doc, record, e));
  if (image) PairAt(image, SideOf(doc, e), Inset1(P), sizes, plan);
}

void PlanStapleMarks(const DocDMode& doc, const FeatureRecord* record, const RECT& P, int landscape,
                     const PictureSizes& sizes, PicturePlan* plan) {
  // Either flag lets the marks through: a centre staple with fold needs no ordinary staple
  // setting.
  if (doc.bMusenToji || (!doc.bStaple && !doc.bCenterStapleFold)) return;
  const LONG e = Edge(doc, record);
  if (IsBooklet(doc)) {
    int image = 0, dx = 0, dy = 0;
    if (IsDriverBooklet(doc, record)) {
      if (landscape && doc.nBookletOrder == 2) { image = 10006; dx = 5; }
      else if (landscape) { image = 10004; dx = -4; }
      else if (doc.nBookletOrder == 4) { image = 11064; dy = 5; }
      else { image = 10002; dy = -4; }
    } else if (landscape) {
      // A landscape booklet on any other effective edge leaves image at 0 and gets no staple mark.
      if (e == 14 || e == 15 || e == 17) { image = 10004; dx = -4; }
      else if (e == 16) { image = 10006; dx = 5; }
    } else {
      image = 10002;
      dy = -4;
    }
    if (image) Centred(image, false, CentreX(P) + dx, CentreY(P) + dy, sizes, plan);
    return;
  }
  const RECT P1 = Inset1(P);
  // Mode 8 shares this branch with the centre staple alone, and both are placed halfway along an
  // edge: the top in landscape, the left otherwise. It must come before the corner table, which
  // has no row for mode 8.
  if ((doc.bCenterStapleFold && !doc.bStaple) || doc.nStapleMode == 8) {
    const int image = landscape ? 10004 : 10002;
    const SIZE s = sizes.Size(image);
    if (s.cx <= 0) return;
    if (landscape) plan->Pair(image, image + 1, CentreX(P1) - s.cx / 2, P1.top);
    else plan->Pair(image, image + 1, P1.left, CentreY(P1) - s.cy / 2);
    return;
  }
  if (!doc.bStaple) return;
  const LONG m = doc.nStapleMode;
  const int image = StapleCornerImage(e, landscape, m);
  if (!image) return;
  At at = At::TopLeft;
  // Edge 17 puts its staple top left, except for mode 4 when not landscape, where bitmap 9994 goes
  // to the right-hand corner. The edge decides here, not nBinding as in SideOf.
  if (e == 2 || e == 5 || e == 16 || (e == 17 && m == 4 && !landscape)) at = At::TopRight;
  PairAt(image, at, P1, sizes, plan);
}

void PlanBindingArrow(const DocDMode& doc, const FeatureRecord* record, const RECT& P, int landscape,
                      const PictureSizes& sizes, PicturePlan* plan) {
  if (doc.nDuplex != DUPLEX_TWO_SIDED && !IsBooklet(doc)) return;
  const LONG e = Edge(doc, record);
  // Later steps override earlier ones: the stored binding is the fallback, the effective edge
  // replaces it, and a Driver booklet's order from 1 to 4 has the last word. Order 3 when not
  // landscape gives code 6, bitmap 11010 at the left-bottom corner.
  LONG r = doc.nBinding;
  for (const ArrowEdgeRow& row : kArrowEdges)
    if (row.edge == e) r = landscape ? row.set : row.clear;
  if (IsDriverBooklet(doc, record) && doc.nBookletOrder >= 1 && doc.nBookletOrder <= 4)
    r = kArrowBookletOrder[doc.nBookletOrder - 1][landscape ? 0 : 1];
  // A fallback binding such as 14 is no index into the eight arrows, so it draws nothing.
  if (r < 0 || r > 7) return;
  const ArrowRow& arrow = kArrows[r];
  const SIZE s = sizes.Size(arrow.image);
  if (s.cx <= 0 || s.cy <= 0) return;
  // The arrow is meant to overlap the paper's outline. It starts 2 pixels outside the top left,
  // and right or bottom anchors let it stick out by 6: a right edge of 110 and a width of 20 give
  // x 96.
  LONG x = P.left - 2, y = P.top - 2;
  switch (arrow.anchor) {
    case 0: x = P.right - s.cx + 6; break;
    case 2: y = P.bottom - s.cy + 6; break;
    case 3: y = P.top - 4; break;
    default: break;
  }
  plan->Pair(arrow.image, arrow.image + 1, x, y);
}

void PlanBookletFoldSymbol(const DocDMode& doc, const FeatureRecord* record, const RECT& S, int landscape,
                           const PictureSizes& sizes, PicturePlan* plan) {
  if (!IsBooklet(doc)) return;
  int column;
  if (IsDriverBooklet(doc, record)) column = landscape ? (doc.nBookletOrder == 2 ? 1 : 0) : (doc.nBookletOrder == 4 ? 3 : 2);
  else column = landscape ? (doc.nBinding == BINDING_RIGHT ? 1 : 0) : 2;
  // The tests run from the most specific case down. Staple with fold, or a centre staple fold,
  // must be caught first, or it would be shown as a plain fold or staple.
  int row = 0;
  if ((doc.bStaple && doc.bFolding) || doc.bCenterStapleFold) row = 3;
  else if (doc.bFolding) row = 2;
  else if (doc.bStaple) row = 1;
  // The table is indexed by direction first and finishing second. A landscape booklet with right
  // binding and staples alone takes [1][1], which is 11042.
  const int image = kFoldSymbols[column][row];
  if (sizes.Size(image).cx <= 0) return;
  // The x position is a fixed 5 in the picture, and just the top follows the sheet.
  plan->Pair(image, image + 1, 5, S.top);
}
