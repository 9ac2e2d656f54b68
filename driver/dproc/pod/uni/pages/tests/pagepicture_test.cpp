// The page picture: the bitmaps chosen for the layout cases, the page numbers, the finishing
// marks (also as pixels of the drawn picture), the captions, and a paint that leaves the
// document block as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "finishingavailability.h"
#include "finishingmarks.h"
#include "optiondisplay.h"
#include "pagenumbers.h"
#include "pagepicture.h"
#include "picturecaptions.h"
#include "picturestamps.h"
#include "sheetcorerecords.h"
#include "wingdi.h"
#include "winuser.h"

namespace {

// Bitmap sizes as the picture table of the resource library declares them, read from the
// table itself rather than from the code under test.
class TableSizes : public PictureSizes {
 public:
  // Reads the table below QXV_SOURCE_DIR, or below the current directory when the variable is
  // unset. A file that cannot be opened leaves the map empty without an error, so a test has to
  // check Loaded() or a known size first.
  TableSizes() {
    const char* root = std::getenv("QXV_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/companions/QXVUIRES/pictures.txt");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string kind, size;
      int id = 0, mask = 0;
      words >> kind;
      // The two line forms differ by the mask id: "bitmap" and "image" lines carry id, mask and
      // size, "single" lines only id and size, so their mask stays 0. Lines of another kind, blank
      // ones included, are skipped.
      if (kind == "bitmap" || kind == "image") words >> id >> mask >> size;
      else if (kind == "single") words >> id >> size;
      else continue;
      // For a size such as "64x88", atoi stops at the 'x' and gives 64, and the second call starts
      // behind it and gives 88. A line without an 'x' registers nothing.
      const size_t x = size.find('x');
      if (x == std::string::npos) continue;
      const SIZE s{std::atoi(size.c_str()), std::atoi(size.c_str() + x + 1)};
      sizes_[id] = s;
      // A mask has the size of its image, so both ids answer alike. 0 means the line named no
      // mask.
      if (mask) sizes_[mask] = s;
    }
  }
  // An unknown id gives 0 x 0 instead of a failure, which would make wrong positions look
  // plausible; the number test therefore asserts a positive digit width before it uses one.
  SIZE Size(int id) const override {
    auto it = sizes_.find(id);
    return it == sizes_.end() ? SIZE{0, 0} : it->second;
  }
  // Images and masks count separately here. The threshold tells a table that was really read from
  // one that is missing or cut short.
  bool Loaded() const { return sizes_.size() > 500; }

 private:
  std::map<int, SIZE> sizes_;
};

// The file is read once, at the first call, so QXV_SOURCE_DIR has to be set before then.
const TableSizes& Sizes() {
  static TableSizes sizes;
  return sizes;
}

// Gives each caller its own byte copy of the built-in block, so that a case can change fields
// without touching the shared default or another case.
std::unique_ptr<DocDMode> Doc() {
  auto doc = std::make_unique<DocDMode>();
  std::memcpy(doc.get(), &BuiltinDocDMode(), sizeof *doc);
  return doc;
}

// Everything but the colour flag is zero, so list pointers are null and model features are off
// until a test sets them.
std::unique_ptr<FeatureRecord> Record(LONG colour) {
  auto record = std::make_unique<FeatureRecord>();
  std::memset(record.get(), 0, sizeof *record);
  record->ColorDevice = colour;
  return record;
}

// 196 wide and 216 high; the two figures come back in the placement arithmetic at the end of the
// first test.
constexpr RECT kArea{2, 2, 198, 218};

// Each case changes a fresh block, plans the whole picture and checks the plan by position: the
// sheet is operation 0 and the content operation 1. The frame and border are looked up by id,
// since their place in the plan is not fixed here.
TEST(PagePicture, TheLayoutCasesChooseTheirSheetContentFrameAndBorder) {
  ASSERT_TRUE(Sizes().Loaded());
  struct Case {
    const char* name;
    void (*set)(DocDMode&);
    int sheet, landscape, content;
    // SRCCOPY replaces what lies beneath, while SRCAND combines with it, so white parts of the
    // content leave the sheet visible. The two poster cases expect SRCAND.
    DWORD contentRop;
    // The frame that ChooseLayoutFrame returns, even when it is not drawn. The 2-in-1 case without
    // a border still chooses 296, but the plan must not contain it; frameDrawn tells the two
    // apart.
    int frame;
    BOOL frameDrawn;
    int border;  // 0: none
  } cases[] = {
      {"landscape 2-in-1 with its border",
       [](DocDMode& d) { d.nOrientation = 2; d.bNup = 1; d.nNup = 1; d.bNupBorder_ui = 1; d.bPageBorder = 1; },
       213, 0, 220, SRCCOPY, 296, TRUE, 298},
      {"landscape 2-in-1 without the border",
       [](DocDMode& d) { d.nOrientation = 2; d.bNup = 1; d.nNup = 1; }, 213, 0, 220, SRCCOPY, 296, FALSE, 0},
      {"booklet of a portrait document", [](DocDMode& d) { d.nOrientation = 1; d.nDuplex = 3; },
       215, 1, 551, SRCCOPY, 348, FALSE, 0},
      {"poster 3x3 on a landscape document without margin lines",
       [](DocDMode& d) { d.nOrientation = 2; d.bNup = 1; d.nNup = 8; d.nPosterMarginLine = 0; },
       9979, 1, 219, SRCAND, 295, FALSE, 0},
      {"poster 3x3 on a portrait document with margin lines",
       [](DocDMode& d) { d.nOrientation = 1; d.bNup = 1; d.nNup = 8; d.nPosterMarginLine = 1; },
       538, 0, 217, SRCAND, 296, FALSE, 0},
      {"perfect binding, portrait, odd edge code",
       [](DocDMode& d) { d.nOrientation = 1; d.bMusenToji = 1; d.nBinding = 1; }, 9974, 0, 217, SRCCOPY, 296, FALSE, 0},
      {"quarter layout, 4 pages each, landscape document",
       [](DocDMode& d) { d.nOrientation = 2; d.bLayout = 1; d.nLayoutMode = 7; d.bNup = 1; d.nNup = 2; d.bNupBorder_ui = 1; },
       215, 1, 11229, SRCCOPY, 11289, TRUE, 11293},
  };
  auto record = Record(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = Doc();
    // Together with the colour record this selects the colour contents, such as 217; with mode 1
    // the portrait page would be 260, as the next test shows. It is set before c.set so that a
    // case could still override it.
    doc->nColorMode = 0;
    c.set(*doc);
    PicturePlan plan;
    SheetPlacement sheet{};
    RECT frame{};
    PlanPagePicture(*doc, record.get(), nullptr, kArea, Sizes(), &plan, &sheet, &frame);
    // Operations 0 and 1 are read below, so a shorter plan has to end the test here.
    ASSERT_GE(plan.count, 2);
    EXPECT_EQ(plan.ops[0].image, c.sheet);
    // The mask normally follows its image, for example 213 and 214. Sheets 9979 and 538 have it in
    // front, at 9978 and 537, so a general "image + 1" rule would pick the wrong bitmap for them.
    EXPECT_EQ(plan.ops[0].mask, c.sheet == 9979 ? 9978 : c.sheet == 538 ? 537 : c.sheet + 1);
    EXPECT_EQ(sheet.landscape, c.landscape);
    EXPECT_EQ(plan.ops[1].image, c.content);
    EXPECT_EQ(plan.ops[1].rop, c.contentRop);
    // Asked again with the orientation the plan returned for the sheet, not that of the document:
    // the two can differ, as in the booklet case, where a portrait document lies on a landscape
    // sheet.
    EXPECT_EQ(ChooseLayoutFrame(*doc, record.get(), sheet.landscape).frame, c.frame);
    EXPECT_EQ(plan.Find(c.frame) != nullptr, c.frameDrawn != FALSE);
    EXPECT_EQ(ChooseLayoutFrame(*doc, record.get(), sheet.landscape).border, c.border);
    if (c.border) {
      EXPECT_NE(plan.Find(c.border), nullptr);
    }
    // The sheet is centred below the caption band; its paper is the bitmap less the inset.
    const SIZE s = Sizes().Size(c.sheet);
    EXPECT_EQ(sheet.bitmap.right - sheet.bitmap.left, s.cx);
    EXPECT_GE(sheet.bitmap.top, kArea.top + kCaptionBand);
    // The inset is the strip of the bitmap that is not paper at its right and bottom. Marks are
    // placed by the paper, so a wrong inset would shift those on the right or bottom edges.
    EXPECT_EQ(sheet.bitmap.right - sheet.paper.right, sheet.sheet->inset.right);
    EXPECT_EQ(sheet.bitmap.bottom - sheet.paper.bottom, sheet.sheet->inset.bottom);
  }
  // The portrait sheet of the 2-in-1 case sits where the placement rule puts it.
  auto doc = Doc();
  doc->nOrientation = 2;
  doc->bNup = 1;
  doc->nNup = 1;
  // The bitmap size is given by hand, so this check does not depend on the picture table.
  const SheetPlacement p = PlaceSheet(ChooseSheetPicture(*doc), kArea, {64, 88});
  // 2 + (196 + 4 - 64) / 2 = 70.
  EXPECT_EQ(p.bitmap.left, 2 + (196 + 4 - 64 - 0) / 2);
  // The caption band of 27 is taken off before centring and added again afterwards: (220 - 88 -
  // 27) / 2 is 52 in integer division, and 2 + 52 + 27 = 81.
  EXPECT_EQ(p.bitmap.top, 2 + (216 + 4 - 88 - 0 - 27) / 2 + 27);
  // 70 + 60 = 130, which leaves 4 of the 64 pixels outside the paper on the right.
  EXPECT_EQ(p.paper.right, p.bitmap.left + 60);
  // No sheet for an orientation the plain case does not know.
  doc->bNup = 0;
  // With bNup off, orientation 3 has no sheet, so callers of ChooseSheetPicture must be ready for
  // null.
  doc->nOrientation = 3;
  EXPECT_EQ(ChooseSheetPicture(*doc), nullptr);
}

// The fourth argument is the zoom variant. For the plain portrait page the ids 217, 246 and 230
// for variants 0, 1 and 2 are not consecutive and cannot be computed from each other, whereas the
// half-sheet row adds the variant to its first id, 671.
TEST(PagePicture, ContentVariantsFollowTheZoomAndTheColourTable) {
  auto doc = Doc();
  doc->nOrientation = 1;
  auto colour = Record(1), mono = Record(0);
  doc->nColorMode = 0;
  EXPECT_EQ(ChooseContentPicture(*doc, colour.get(), 0, 0, nullptr), 217);
  EXPECT_EQ(ChooseContentPicture(*doc, colour.get(), 0, 1, nullptr), 246);
  EXPECT_EQ(ChooseContentPicture(*doc, colour.get(), 0, 2, nullptr), 230);
  // A mono model gives the same picture in colour mode 0 as a colour model does in mode 1: either
  // condition is enough for the black and white content.
  EXPECT_EQ(ChooseContentPicture(*doc, mono.get(), 0, 0, nullptr), 260);
  doc->nColorMode = 1;  // black and white on a colour model
  EXPECT_EQ(ChooseContentPicture(*doc, colour.get(), 0, 0, nullptr), 260);
  doc->bLayout = 1;
  doc->nLayoutMode = 4;  // the portrait-only half-sheet row 6, zoom below: +2
  EXPECT_EQ(ChooseContentPicture(*doc, mono.get(), 0, 2, nullptr), 671 + 2);
  // Automatic scaling gives variant 0 here, so the zoom does not alter the content.
  doc->bScaleAuto = 1;
  EXPECT_EQ(ContentZoomVariant(*doc, mono.get(), nullptr), 0);
}

// The page-number placements of a plan, in drawing order.
struct Number {
  int image;
  LONG x, y;
};
// Plans the numbers into an empty plan and returns them in drawing order, which the callers rely
// on when they index the result. It also checks that each number's mask follows its image; a
// failure there is reported under the caller's trace and does not stop the test.
std::vector<Number> Numbers(const DocDMode& doc, int landscape, const RECT& frame) {
  PicturePlan plan;
  PlanPageNumbers(landscape, doc, frame, Sizes(), &plan);
  std::vector<Number> out;
  for (int i = 0; i < plan.count; ++i) {
    EXPECT_EQ(plan.ops[i].mask, plan.ops[i].image + 1);
    out.push_back({plan.ops[i].image, plan.ops[i].x, plan.ops[i].y});
  }
  return out;
}

// Returns the nth placement of an image, counted from 0, or null. The result points into the
// vector, so the vector must be a named one that outlives it, not a temporary.
const Number* Find(const std::vector<Number>& numbers, int image, int nth = 0) {
  // The && makes the countdown run only for matching images: with nth 1 the first match lowers it
  // to 0 and the second is returned.
  for (const Number& n : numbers)
    if (n.image == image && nth-- == 0) return &n;
  return nullptr;
}

TEST(PagePictureNumbers, TheCasesOfTheLayouts) {
  const RECT frame{20, 40, 180, 160};  // a landscape frame of 160 x 120
  // The size of the "1" stands in for the other digits in the bottom-edge checks, which therefore
  // also require the table to give them the same height.
  const SIZE digit = Sizes().Size(307);
  ASSERT_GT(digit.cx, 0);
  {
    SCOPED_TRACE("4 pages, half-sheet mode 2, landscape sheet, order 4");
    auto doc = Doc();
    // nNup is a code and not a page count: in these tests 1 is 2 pages, 2 is 4, 3 is 6, 5 is 16
    // and 8 is the 3x3 poster.
    doc->bNup = 1, doc->nNup = 2, doc->bLayout = 1, doc->nLayoutMode = 2, doc->nPageLayout = 4;
    const auto n = Numbers(*doc, 1, frame);
    ASSERT_EQ(n.size(), 8u);
    // Left half turned: upside-down 4, 3 on top (at the cell tops), 2, 1 below.
    const Number *u4 = Find(n, 515), *u3 = Find(n, 513), *u2 = Find(n, 511), *u1 = Find(n, 509);
    // The pointers are dereferenced next, and Find returns null for a number that was not drawn.
    ASSERT_TRUE(u4 && u3 && u2 && u1);
    EXPECT_LT(u4->x, u3->x);
    EXPECT_EQ(u4->y, u3->y);
    EXPECT_EQ(u4->y, frame.top + 1);
    EXPECT_LT(u4->y, u2->y);
    EXPECT_LT(u2->x, u1->x);
    // 100 is the middle of the frame, 20 + 160 / 2, where the turned left half ends and the
    // upright right half begins.
    EXPECT_LT(u1->x, 100);
    // Right half upright 1, 2 / 3, 4 at the cell bottoms.
    const Number *r1 = Find(n, 307), *r2 = Find(n, 309), *r3 = Find(n, 311), *r4 = Find(n, 313);
    ASSERT_TRUE(r1 && r2 && r3 && r4);
    EXPECT_GE(r1->x, 100);
    EXPECT_LT(r1->x, r2->x);
    // The digit ends one pixel above the lower edge of its cell, the mirror of the turned digits,
    // which start one pixel below the upper edge.
    EXPECT_EQ(r3->y + digit.cy + 1, frame.bottom);
  }
  {
    SCOPED_TRACE("2 pages, half-sheet mode 0, portrait sheet, order 2: the plain numbers");
    auto doc = Doc();
    doc->bNup = 1, doc->nNup = 1, doc->bLayout = 1, doc->nLayoutMode = 0, doc->nPageLayout = 2;
    // 120 x 160, so the two pages meet at y = 40 + 160 / 2 = 120. Page 1 has to end one pixel
    // above that line and page 2 one pixel above the bottom at 200.
    const RECT tall{20, 40, 140, 200};
    const auto n = Numbers(*doc, 0, tall);
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].image, 307);
    EXPECT_EQ(n[1].image, 309);
    EXPECT_EQ(n[0].y, 120 - digit.cy - 1);
    EXPECT_EQ(n[1].y, 200 - digit.cy - 1);
  }
  {
    SCOPED_TRACE("16 pages in the quarter layout, order 4");
    auto doc = Doc();
    doc->bNup = 1, doc->nNup = 5, doc->bLayout = 1, doc->nLayoutMode = 7, doc->nPageLayout = 4;
    const auto n = Numbers(*doc, 1, frame);
    // Four quarters with four numbers each: a quarter's 16-page grid shows only its corner pages
    // 1, 4, 13 and 16.
    ASSERT_EQ(n.size(), 16u);
    for (int q = 0; q < 4; ++q) {
      // Taking the q-th occurrence of each number pairs those of one quarter, which holds as long
      // as the quarters are drawn one after another or in the same order for every number.
      const Number *one = Find(n, 307, q), *four = Find(n, 313, q), *small13 = Find(n, 11301, q),
                   *small16 = Find(n, 11303, q);
      ASSERT_TRUE(one && four && small13 && small16) << q;
      EXPECT_LT(one->y, small13->y);
      EXPECT_LT(one->x, four->x);
      EXPECT_LT(small13->x, small16->x);
    }
    // The top-left quarter's 1 sits one pixel into the corner of its cell.
    EXPECT_EQ(Find(n, 307)->x, frame.left + 1);
    EXPECT_EQ(Find(n, 307)->y, frame.top + 1);
  }
  {
    SCOPED_TRACE("booklet, one page a sheet");
    auto doc = Doc();
    doc->nDuplex = 3;
    const auto n = Numbers(*doc, 1, frame);
    // Both halves of the booklet sheet carry the same number 1; only the x position tells them
    // apart.
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].image, 307);
    EXPECT_EQ(n[1].image, 307);
    EXPECT_LT(n[0].x, n[1].x);
  }
  {
    SCOPED_TRACE("no N-in-1, no layout");
    auto doc = Doc();
    const auto n = Numbers(*doc, 1, frame);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].image, 307);
    EXPECT_EQ(n[0].x, frame.left + (160 - digit.cx) / 2);
    EXPECT_EQ(n[0].y, frame.bottom - digit.cy - 1);
  }
  {
    SCOPED_TRACE("6 pages, half-sheet mode 0 (variant 0), order 4: the second half continues");
    auto doc = Doc();
    doc->bNup = 1, doc->nNup = 3, doc->bLayout = 1, doc->nLayoutMode = 0, doc->nPageLayout = 4;
    // A 3 x 2 half shows its corner pages 1, 3, 4 and 6, and the second half adds 6 to each. The
    // images must be compared one by one because the ids do not run evenly: 7 is 319 and 9 is 321,
    // but 10 and 12 are 493 and 497.
    const RECT wide{0, 0, 240, 90};  // halves of 120 x 90: 3 x 2 grids
    const auto n = Numbers(*doc, 1, wide);
    std::vector<int> images;
    for (const Number& x : n) images.push_back(x.image);
    // 1, 3, 4, 6 then 7, 9, 10, 12 (8 has no upright... it has: 491; 10 and 12: 493, 497)
    EXPECT_EQ(images, (std::vector<int>{307, 311, 313, 317, 319, 321, 493, 497}));
  }
  {
    SCOPED_TRACE("an order the plain drawing does not know draws nothing");
    auto doc = Doc();
    doc->bNup = 1, doc->nNup = 2, doc->nPageLayout = 1;
    EXPECT_TRUE(Numbers(*doc, 1, frame).empty());
  }
}

TEST(PagePictureMarks, FinishingMarksByEdgeSheetAndSetting) {
  const RECT P{40, 50, 100, 134};
  // P less one pixel on each side. Most marks align with this inner rectangle, so that they stay
  // inside the outline of the paper.
  const RECT P1{41, 51, 99, 133};
  struct Case {
    const char* name;
    // In the cases with an edge in their name, nBinding is 15 for left, 16 for right and 17 for
    // top. The 4Bind mark cases use the value 3 instead.
    void (*set)(DocDMode&, FeatureRecord&);
    int landscape;
    // The planner under test. They share one signature, so a single loop can run binding marks,
    // punch marks, staples and arrows.
    void (*plan)(const DocDMode&, const FeatureRecord*, const RECT&, int, const PictureSizes&, PicturePlan*);
    int image;  // 0: nothing drawn
    int corner; // 0 P1 top-left, 1 P1 top-right, 2 P1 bottom-left, 3 (P.left - 2, P.top - 2), 4 centred on P1's top
  } cases[] = {
      {"4Bind, binding 3", [](DocDMode& d, FeatureRecord& r) { r.BindingEdge = 1; d.nBinding = 3; }, 0,
       PlanBindingMark, 433, 2},
      {"4Bind, binding 3 with the binding margin", [](DocDMode& d, FeatureRecord& r) { r.BindingEdge = 1; d.nBinding = 3; d.bBinding = 1; },
       0, PlanBindingMark, 435, 2},
      {"4Bind draws no punch marks", [](DocDMode& d, FeatureRecord& r) { r.BindingEdge = 1; d.bPunch = 1; d.nBinding = 15; },
       0, PlanPunchMarks, 0, 0},
      {"left edge, 2 holes, portrait sheet", [](DocDMode& d, FeatureRecord&) { d.bPunch = 1; d.nPunchNum = 2; d.nBinding = 15; },
       0, PlanPunchMarks, 10014, 0},
      {"right edge, 3 holes, landscape sheet", [](DocDMode& d, FeatureRecord&) { d.bPunch = 1; d.nPunchNum = 3; d.nBinding = 16; },
       1, PlanPunchMarks, 10030, 1},
      {"top edge, punch 15", [](DocDMode& d, FeatureRecord&) { d.bPunch = 1; d.nPunchNum = 15; d.nBinding = 17; }, 0,
       PlanPunchMarks, 10058, 0},
      {"staple mode 8 centres the staples whatever the edge",
       [](DocDMode& d, FeatureRecord&) { d.bStaple = 1; d.nStapleMode = 8; d.nBinding = 16; }, 1, PlanStapleMarks, 10004, 4},
      {"corner staple, right edge, landscape", [](DocDMode& d, FeatureRecord&) { d.bStaple = 1; d.nStapleMode = 1; d.nBinding = 16; },
       1, PlanStapleMarks, 9992, 1},
      {"top edge staple mode 4 on a portrait sheet goes right",
       [](DocDMode& d, FeatureRecord&) { d.bStaple = 1; d.nStapleMode = 4; d.nBinding = 17; }, 0, PlanStapleMarks, 9994, 1},
      {"left edge, staple mode 4: no picture", [](DocDMode& d, FeatureRecord&) { d.bStaple = 1; d.nStapleMode = 4; d.nBinding = 15; },
       1, PlanStapleMarks, 0, 0},
      {"double-sided, right binding, landscape sheet: arrow 5",
       [](DocDMode& d, FeatureRecord&) { d.nDuplex = 2; d.nBinding = 16; }, 1, PlanBindingArrow, 11000, 3},
      {"perfect binding draws no binding mark", [](DocDMode& d, FeatureRecord&) { d.bMusenToji = 1; d.nBinding = 15; }, 0,
       PlanBindingMark, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = Doc();
    auto record = Record(0);
    c.set(*doc, *record);
    PicturePlan plan;
    c.plan(*doc, record.get(), P, c.landscape, Sizes(), &plan);
    // With nothing drawn there is no operation to read, so the mask and corner checks must be
    // skipped; the corner given in such a case has no meaning.
    if (!c.image) {
      EXPECT_EQ(plan.count, 0);
      continue;
    }
    ASSERT_EQ(plan.count, 1);
    const PictureOp& op = plan.ops[0];
    EXPECT_EQ(op.image, c.image);
    EXPECT_EQ(op.mask, c.image + 1);
    const SIZE s = Sizes().Size(c.image);
    // Right and bottom corners need the size of the bitmap itself, because an operation stores
    // only its top-left point.
    switch (c.corner) {
      case 0: EXPECT_EQ(op.x, P1.left); EXPECT_EQ(op.y, P1.top); break;
      case 1: EXPECT_EQ(op.x, P1.right - s.cx); EXPECT_EQ(op.y, P1.top); break;
      case 2: EXPECT_EQ(op.x, P1.left); EXPECT_EQ(op.y, P1.bottom - s.cy); break;
      // The arrow starts two pixels outside the sheet, at 38, 48.
      case 3: EXPECT_EQ(op.x, P.left - 2); EXPECT_EQ(op.y, P.top - 2); break;
      // 70 is the horizontal middle of P, (40 + 100) / 2, and of P1 as well.
      case 4: EXPECT_EQ(op.x, 70 - s.cx / 2); EXPECT_EQ(op.y, P1.top); break;
    }
  }
  // A Driver booklet without staple or fold still shows the fold symbol's row 0.
  auto doc = Doc();
  auto record = Record(0);
  record->BookletPrint = 1;
  doc->nDuplex = 3;
  PicturePlan plan;
  PlanBookletFoldSymbol(*doc, record.get(), RECT{30, 60, 118, 124}, 1, Sizes(), &plan);
  ASSERT_EQ(plan.count, 1);
  EXPECT_EQ(plan.ops[0].image, 11032);
  // The symbol stands beside the sheet, not on it: x lies left of the sheet's left edge at 30,
  // while y equals its top.
  EXPECT_EQ(plan.ops[0].x, 5);
  EXPECT_EQ(plan.ops[0].y, 60);
}

TEST(PagePictureMarks, ThePunchListsReplacementIsDrawnAndTheBlockKeepsItsValue) {
  auto record = Record(0);
  // One row more than is filled stays zeroed at the end. The record gets a bare pointer without a
  // count, and the array has to outlive every use of the record.
  OptionRowS288 holes[3] = {};
  std::strcpy(holes[0].head.key, "TwoHolesLeft");
  holes[0].head.value = 2;
  // finishingPositions holds four entries for each edge, with the right edge starting at 4. The
  // first entry of a group marks the value as unavailable, and the third is the value drawn in its
  // place.
  holes[0].finishingPositions[4 + 0] = 1;  // right edge: unavailable, replaced by 5
  holes[0].finishingPositions[4 + 2] = 5;
  std::strcpy(holes[1].head.key, "ThreeHolesLeft");
  holes[1].head.value = 3;
  record->HolePunchList = holes;
  auto doc = Doc();
  doc->bPunch = 1;
  doc->nPunchNum = 2;
  doc->nBinding = 16;
  // The edge is an argument and is not taken from the block: nBinding stays 16 while the next line
  // asks about 15, whose group is all zero, so the 2 is kept there.
  EXPECT_EQ(GetPicturePunchNumber(*doc, record.get(), 16), 5);
  EXPECT_EQ(GetPicturePunchNumber(*doc, record.get(), 15), 2);  // no replacement for the left edge
  // Now the second row matches. Its positions are all zero, so the 3 passes unchanged even on the
  // right edge.
  doc->nPunchNum = 3;
  EXPECT_EQ(GetPicturePunchNumber(*doc, record.get(), 16), 3);
  doc->nPunchNum = 2;
  // The replacement is for the picture only. Comparing the whole block, not just nPunchNum, also
  // catches a planner that writes its substitute to some other field.
  const auto before = *doc;
  PicturePlan plan;
  PlanPunchMarks(*doc, record.get(), RECT{40, 50, 100, 134}, 0, Sizes(), &plan);
  ASSERT_EQ(plan.count, 1);
  EXPECT_EQ(plan.ops[0].image, 10010);  // the replacement 5 is in the 1, 4, 5 group
  EXPECT_EQ(std::memcmp(&before, doc.get(), sizeof before), 0);
}

// A document sheet over a block, with its UI state, for the paints.
struct Sheet {
  std::unique_ptr<SheetDataDocument> data = std::make_unique<SheetDataDocument>();
  std::unique_ptr<DocDMode> block = Doc();
  sheetcore::UIPSParam param{};
  PROPSHEETPAGEW context{};
  // Builds the chain the paint code follows: context.lParam to the sheet data, from there to
  // param, and from param to the block. The data points at the param member of this object, so a
  // Sheet must not be moved after construction. The memset has to come before the fields are
  // filled.
  Sheet() {
    std::memset(data.get(), 0, sizeof *data);
    data->bBuilt = 1;
    data->bKind = kSheetKindDocument;
    param.pOEMDM = block.get();
    data->pOemUIPSParam = reinterpret_cast<_OEMUIPSPARAM*>(&param);
    context.lParam = reinterpret_cast<LPARAM>(data.get());
  }
};

// Loaded at the first call and kept for the rest of the run. The result is null when the library
// is not found, so users have to check it.
HMODULE Pictures() {
  static HMODULE library = LoadLibraryW(u"QXVUIRES.DLL");
  return library;
}

TEST(PagePicturePaint, APaintLeavesTheDocumentBlockAsItWas) {
  Sheet sheet;
  sheet.block->nOrientation = 2;
  sheet.block->bNup = 1;
  sheet.block->nNup = 1;
  sheet.block->bPunch = 1;
  sheet.block->nPunchNum = 2;
  sheet.block->nBinding = 16;
  sheet.block->bWmk = 1;
  // An override keeps the old layout on show while a change waits for its check.
  SetPictureOverride(&sheet.context, PICTURE_OVERRIDE_NUP, TRUE, 2);
  // Width and height are in tenths of a millimetre, so this is 210.5 x 297 mm.
  SetPictureOverride(&sheet.context, PICTURE_OVERRIDE_IN_USER_MM, TRUE, 2105, 2970);
  // Taken after the overrides are set, so the comparison below covers the paints alone.
  const auto before = *sheet.block;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen DC on purpose: a new memory DC holds a monochrome bitmap, and a bitmap
  // compatible with that would be monochrome too.
  HBITMAP surface = CreateCompatibleBitmap(screen, 200, 220);
  HGDIOBJ old = SelectObject(dc, surface);
  const RECT rect{0, 0, 200, 220};
  DrawPreview(dc, &rect, &sheet.context, FALSE);
  DrawPagePreviewToDc(sheet.block.get(), dc, &rect, &sheet.context, TRUE, nullptr);
  DrawPagePreviewToDc(sheet.block.get(), dc, &rect, &sheet.context, FALSE, nullptr);
  EXPECT_EQ(std::memcmp(&before, sheet.block.get(), sizeof before), 0);
  // The surface has to leave the DC before it is deleted, since GDI does not delete a bitmap that
  // is still selected.
  SelectObject(dc, old);
  DeleteObject(surface);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);

  // The overrides are what the picture draws.
  DocDMode drawn = *sheet.block;
  ApplyPictureOverrides(GetSheetUiState(&sheet.context)->view, &drawn);
  EXPECT_EQ(drawn.nNup, 2);
  EXPECT_EQ(drawn.sizInUserDefPaperMM_cx, 2105);
  EXPECT_EQ(drawn.sizInUserDefPaperMM_cy, 2970);
  SetPictureOverride(&sheet.context, PICTURE_OVERRIDE_NUP, FALSE, 0);
  // A fresh copy is needed: the earlier one already holds the overridden 2, and with the override
  // off nothing would set it back to 1.
  drawn = *sheet.block;
  ApplyPictureOverrides(GetSheetUiState(&sheet.context)->view, &drawn);
  EXPECT_EQ(drawn.nNup, 1);
}

// Reads the pixel of a bitmap of the resource library.
COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
  // A bitmap can be selected into only one DC at a time, so it must not be in use elsewhere, and
  // the old object is put back to free it for the next call.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const COLORREF colour = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return colour;
}

TEST(PagePicturePaint, MarksLandOnTheCornersOfThePaper) {
  HMODULE library = Pictures();
  ASSERT_NE(library, nullptr);
  struct Case {
    const char* name;
    void (*set)(DocDMode&);
    int image;
    bool right;  // the mark's corner: P1's top-right, else its top-left
  } cases[] = {
      {"two holes on the left", [](DocDMode& d) { d.bPunch = 1; d.nPunchNum = 2; d.nBinding = 15; }, 10014, false},
      {"corner staple on the right", [](DocDMode& d) { d.bStaple = 1; d.nStapleMode = 1; d.nBinding = 16; }, 9994, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = Doc();
    doc->nOrientation = 1;
    c.set(*doc);
    // Here sizes and pixels both come from the loaded library, so the plan is laid out with the
    // very bitmaps that are drawn.
    PictureBitmaps bitmaps(library);
    auto record = Record(0);
    PicturePlan plan;
    SheetPlacement sheet{};
    RECT frame{};
    const RECT area{2, 2, 198, 218};
    PlanPagePicture(*doc, record.get(), nullptr, area, bitmaps, &plan, &sheet, &frame);
    const PictureOp* mark = plan.Find(c.image);
    ASSERT_NE(mark, nullptr);
    const SIZE s = bitmaps.Size(c.image);
    const RECT P1{sheet.paper.left + 1, sheet.paper.top + 1, sheet.paper.right - 1, sheet.paper.bottom - 1};
    EXPECT_EQ(mark->x, c.right ? P1.right - s.cx : P1.left);
    EXPECT_EQ(mark->y, P1.top);
    // Drawn: every pixel the mask keeps black shows the mark's own colour; the same place of a
    // picture without the mark shows the paper.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP surface = CreateCompatibleBitmap(screen, 200, 220);
    HGDIOBJ old = SelectObject(dc, surface);
    DrawPicturePlan(dc, plan, bitmaps);
    int inked = 0;
    for (int y = 0; y < s.cy; ++y)
      for (int x = 0; x < s.cx; ++x) {
        // Other mask pixels let the pictures beneath show through, so the mark's bitmap says
        // nothing about them.
        if (PixelOf(bitmaps.Bitmap(c.image + 1), x, y) != RGB(0, 0, 0)) continue;
        ++inked;
        // This also requires that nothing later in the plan covers the mark.
        EXPECT_EQ(GetPixel(dc, mark->x + x, mark->y + y), PixelOf(bitmaps.Bitmap(c.image), x, y)) << x << "," << y;
      }
    // Without this, a mask with no black pixel would skip every comparison and the test would pass
    // without checking anything.
    EXPECT_GT(inked, 0);
    // The same plan without the mark, drawn on a second surface. If the mark's pixels merely
    // matched what already lay beneath, the comparison above would succeed but no pixel would
    // differ here.
    PicturePlan bare;
    for (int i = 0; i < plan.count; ++i)
      if (plan.ops[i].image != c.image) bare.Add(plan.ops[i]);
    int differs = 0;
    HDC plain = CreateCompatibleDC(screen);
    HBITMAP plainSurface = CreateCompatibleBitmap(screen, 200, 220);
    HGDIOBJ oldPlain = SelectObject(plain, plainSurface);
    DrawPicturePlan(plain, bare, bitmaps);
    for (int y = 0; y < s.cy; ++y)
      for (int x = 0; x < s.cx; ++x)
        if (GetPixel(dc, mark->x + x, mark->y + y) != GetPixel(plain, mark->x + x, mark->y + y)) ++differs;
    EXPECT_GT(differs, 0);
    SelectObject(plain, oldPlain);
    DeleteObject(plainSurface);
    DeleteDC(plain);
    SelectObject(dc, old);
    DeleteObject(surface);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
  }
}

TEST(PagePictureCaptions, SizesInMillimetresAndInches) {
  struct Case {
    LONG code;
    BOOL inches;
    // The three pairs use different units: size is in 0.1 mm (2105 is 210.5 mm), exact in 0.001 mm
    // (215900 / 25400 = 8.5 inches), and inchPair in 1/1000 inch with the MFP figure but 1/100
    // inch without it, so 8500 and 850 both mean 8.5.
    LONG size[2], exact[2], inchPair[2];
    LONG mfp;
    const char16_t* shown;
  } cases[] = {
      {256, FALSE, {2100, 2970}, {0, 0}, {0, 0}, 0, u"User (210x297mm)"},
      {256, FALSE, {2105, 2970}, {0, 0}, {0, 0}, 0, u"User (210.5x297mm)"},
      {256, TRUE, {2159, 2794}, {0, 0}, {8500, 11000}, 1, u"User (8.5x11\")"},
      {256, TRUE, {2159, 2794}, {0, 0}, {850, 1100}, 0, u"User (8.5x11\")"},
      // A custom paper in inches: from the exact size with the MFP figure, from 0.1 mm without.
      {0x1001, TRUE, {2159, 2794}, {215900, 279400}, {0, 0}, 1, u"User (8.5x11\")"},
      {0x1001, TRUE, {2159, 2794}, {0, 0}, {0, 0}, 0, u"User (8.5x11\")"},
      {9, FALSE, {2100, 2970}, {0, 0}, {0, 0}, 0, u"User"},  // a model paper shows its name alone
  };
  for (const Case& c : cases) {
    auto record = Record(0);
    record->MfpFigure = c.mfp;
    CaptionSize paper{c.code, c.inches, {c.size[0], c.size[1]}, {c.exact[0], c.exact[1]}, {c.inchPair[0], c.inchPair[1]}};
    EXPECT_EQ(FormatCaptionLine(u"User", paper, record.get()), std::u16string(c.shown)) << c.code;
  }
  // Output paper 356 repeats the first line.
  Sheet sheet;
  sheet.block->nPaperSize = 256;
  sheet.block->sizInUserDefPaperMM_cx = 2105;
  sheet.block->sizInUserDefPaperMM_cy = 2970;
  sheet.block->nOutPaperSize = 356;
  std::u16string first, second;
  GetPaperCaptionLines(*sheet.block, &sheet.context, &first, &second);
  // Only the size part is searched for, because the paper name in front of it is not fixed by this
  // test.
  EXPECT_NE(first.find(u"(210.5x297mm)"), std::u16string::npos);
  EXPECT_EQ(first, second);
}

TEST(PagePictureStamps, GridsPartsAndColours) {
  const RECT frame{0, 0, 120, 80};
  auto doc = Doc();
  doc->bNup = 1;
  doc->nNup = 3;
  StampLayout l = GetStampLayout(*doc, frame, 1);
  EXPECT_EQ(l.columns, 3);
  EXPECT_EQ(l.rows, 2);
  // The point size falls with the space for each page: 4 on the whole frame, 2 on the booklet
  // halves and 1 on the quarters.
  EXPECT_EQ(l.points, 4);
  EXPECT_EQ(l.partCount, 1);
  doc->nDuplex = 3;  // a booklet halves the frame and turns the grid
  l = GetStampLayout(*doc, frame, 1);
  EXPECT_EQ(l.partCount, 2);
  EXPECT_EQ(l.parts[0].right, 60);
  EXPECT_EQ(l.columns, 2);
  EXPECT_EQ(l.rows, 3);
  EXPECT_EQ(l.points, 2);
  // Leaves the booklet first, so that the four parts below come from the quarter layout alone.
  doc->nDuplex = 1;
  doc->bLayout = 1;
  doc->nLayoutMode = 7;
  l = GetStampLayout(*doc, frame, 1);
  EXPECT_EQ(l.partCount, 4);
  EXPECT_EQ(l.points, 1);

  auto colour = Record(1);
  colour->WatermarkColor = 1;
  doc->WmkInfo_crColor = static_cast<int32_t>(RGB(200, 0, 100));
  doc->WmkInfo_bBkGrnd = 0;
  doc->nColorMode = 0;
  EXPECT_EQ(GetStampColour(*doc, colour.get()), RGB(200, 0, 100));
  doc->WmkInfo_bBkGrnd = 1;
  // As a background each channel becomes 125 plus half its value: 200 gives 225, 0 gives 125 and
  // 100 gives 175.
  EXPECT_EQ(GetStampColour(*doc, colour.get()), RGB(225, 125, 175));
  doc->nColorMode = 1;  // black and white: grey
  // The grey is computed from the lightened colour and not from the original one, with weights 30,
  // 59 and 11 for red, green and blue: (6750 + 7375 + 1925) / 100 = 160 in integer division.
  const int grey = (175 * 11 + 125 * 59 + 225 * 30) / 100;
  EXPECT_EQ(GetStampColour(*doc, colour.get()), RGB(grey, grey, grey));
}

TEST(FinishingAvailability, MarksWhatTheEdgeRulesOut) {
  // The rows as the loader fills them from the position table.
  auto record = Record(0);
  struct Row {
    const char* key;
    LONG value;
    // Three groups of four, for left, right and top binding in that order. The first entry of a
    // group is the flag that rules the row out for that edge.
    LONG positions[12];
  };
  const Row staples[] = {
      {"OneStapleLeftTop", 1, {0, 0, 0, 0, 1, 110, 4, 110, 0, 0, 0, 0}},
      {"OneStapleRightTop", 2, {1, 111, 3, 111, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"TwoStaplesLeft", 3, {0, 0, 0, 0, 1, 112, 6, 112, 1, 112, 7, 113}},
      {"TwoStaplesTop", 5, {1, 114, 5, 114, 1, 114, 6, 112, 0, 0, 0, 0}},
      {"TwoStaplesCenter", 8, {0}},
  };
  const Row holes[] = {
      {"TwoHolesLeft", 2, {0, 0, 0, 0, 1, 112, 5, 121, 1, 112, 6, 124}},
      {"TwoHolesTop", 4, {1, 114, 4, 118, 1, 114, 5, 121, 0, 0, 0, 0}},
      {"TwoHolesRight", 5, {1, 113, 4, 118, 0, 0, 0, 0, 1, 113, 6, 124}},
  };
  OptionRowS288 stapleRows[6] = {}, holeRows[4] = {};
  for (size_t i = 0; i < 5; ++i) {
    std::strcpy(stapleRows[i].head.key, staples[i].key);
    stapleRows[i].head.value = staples[i].value;
    // A raw copy, so the entries of the row must have the same type and order as the positions
    // above.
    std::memcpy(stapleRows[i].finishingPositions, staples[i].positions, sizeof staples[i].positions);
  }
  for (size_t i = 0; i < 3; ++i) {
    std::strcpy(holeRows[i].head.key, holes[i].key);
    holeRows[i].head.value = holes[i].value;
    std::memcpy(holeRows[i].finishingPositions, holes[i].positions, sizeof holes[i].positions);
  }
  record->StapleList = stapleRows;
  record->HolePunchList = holeRows;
  // Clears the marks between calls, so that each check sees only what its own call has set.
  auto reset = [&] {
    for (auto& r : stapleRows) r.head.iconShown = 0;
    for (auto& r : holeRows) r.head.iconShown = 0;
  };
  // Each key is followed by a space, the last one too, which is why the expected strings end in a
  // space.
  auto marked = [](const OptionRowS288* rows, int n) {
    std::string keys;
    for (int i = 0; i < n; ++i)
      if (rows[i].head.iconShown) keys += std::string(rows[i].head.key) + " ";
    return keys;
  };
  auto doc = Doc();
  doc->nOrientation = 1;
  doc->nBinding = 16;  // right binding
  // Control 0 covers both lists and returns 3; a staple control returns 1 and an unrelated one 0.
  // With right binding the flag read is positions[4], which is 1 for the first, third and fourth
  // staple rows and for the first two punch rows.
  EXPECT_EQ(MarkStaplePunchPositions(record.get(), *doc, 0), 3);
  EXPECT_EQ(marked(stapleRows, 5), "OneStapleLeftTop TwoStaplesLeft TwoStaplesTop ");
  EXPECT_EQ(marked(holeRows, 3), "TwoHolesLeft TwoHolesTop ");

  // A staple change leaves the punch rows untouched; another control marks nothing.
  reset();
  EXPECT_EQ(MarkStaplePunchPositions(record.get(), *doc, 1047), 1);
  EXPECT_EQ(marked(holeRows, 3), "");
  reset();
  EXPECT_EQ(MarkStaplePunchPositions(record.get(), *doc, 1234), 0);
  EXPECT_EQ(marked(stapleRows, 5), "");

  // Portrait, profile feed 2, top binding, staple on: "TwoStaplesTop" although the top edge allows it.
  reset();
  doc->nBinding = 17;
  doc->bStaple = 1;
  doc->InTrayPPFValue.nPPFFeedDirection = 2;
  MarkStaplePunchPositions(record.get(), *doc, 1026);
  // "TwoStaplesLeft" is marked by its own top-edge flag, positions[8]. "TwoStaplesTop" has 0
  // there, so its mark comes from the feed direction rule.
  EXPECT_EQ(marked(stapleRows, 5), "TwoStaplesLeft TwoStaplesTop ");
  // The same with punch on marks the top holes.
  reset();
  doc->bPunch = 1;
  MarkStaplePunchPositions(record.get(), *doc, 1050);
  // The left and right rows have their top-edge flag set; "TwoHolesTop" has 0 and is marked only
  // by the feed direction.
  EXPECT_EQ(marked(holeRows, 3), "TwoHolesLeft TwoHolesTop TwoHolesRight ");

  // A marked poster row of the N-up table tells the picture combos that no poster is offered.
  ResetOptionDisplayTables();
  // The result is 1 while no poster row is marked and turns to 0 once the "3x3" row is. The tables
  // are shared by the whole program, hence the resets before and after.
  EXPECT_EQ(HasNoPosterNupOption(), 1);
  // This points at the live row in the table, so setting iconShown changes what the next call
  // reads.
  OptionEntry* poster = FindOptionTableRow(*FindOptionDisplayTable("Nup"), "3x3");
  ASSERT_NE(poster, nullptr);
  poster->iconShown = 1;
  EXPECT_EQ(HasNoPosterNupOption(), 0);
  ResetOptionDisplayTables();
  EXPECT_EQ(HasNoPosterNupOption(), 1);

  // "4Bind" marks nothing.
  reset();
  // Binding, staple, punch and feed direction keep the values that marked rows above, so the empty
  // result is due to this flag alone.
  record->BindingEdge = 1;
  EXPECT_EQ(MarkStaplePunchPositions(record.get(), *doc, 0), 0);
  EXPECT_EQ(marked(stapleRows, 5) + marked(holeRows, 3), "");
}

}  // namespace
