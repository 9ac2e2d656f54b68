// Tab geometry: the tab paper's sizes in page units, where a tab lies, the text block and its
// placement in the tab, the landscape turn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tablayout.h"
#include "wstr.h"
#include "xdexception.h"

namespace {

// Turns hundredths of a millimetre into page units of 1/96 inch: an inch is 2540 of them, so 1000
// (10 mm) becomes about 37.8.
constexpr double k = 96.0 / 2540.0;

// A list of one entry (element 7) on a tab paper of five tabs, as in the worked example: the
// printable height 6815 dots, free lengths 10 mm, gaps 2 mm, margins of 100 dots.
PerPageSettingList ExampleList(LONG position = 3, LONG orientation = kTabTextNormal) {
  PerPageSettingList list;
  list.enabled = 1;
  // Both papers are alike. The placement test sets a text shift on the first one only and expects
  // to see it, so a default InputBinSelection must lead to tabPapers[0].
  for (int i = 0; i < 2; ++i) {
    auto p = std::make_unique<TabPaperSetting>();
    // Zero-based: 4 stands for five tabs, which is why the expected heights below divide by 5.
    p->tabCountIndex = 4;
    // Spaces and gap are in hundredths of a millimetre and keep their length at any resolution;
    // the paper fields below are dots, whose length depends on it.
    p->spaceAbove = p->spaceBelow = 1000;
    p->gap = 200;
    p->paper.widthDots = 4960;
    p->paper.heightDots = 7015;
    p->paper.printableWidthDots = 4760;
    p->paper.printableHeightDots = 6815;
    p->paper.leftMarginDots = 100;
    p->paper.topMarginDots = 120;
    list.tabPapers.push_back(std::move(p));
  }
  auto e = std::make_unique<PerPageSettingEntry>();
  // Must equal the element number given to the CTabLayout constructor, which throws when no entry
  // matches.
  e->elementNumber = 7;
  e->pageNumberText = std::u16string(u"2");
  e->tab = std::make_unique<TabSetting>();
  e->tab->position = position;
  e->tab->textOrientation = orientation;
  e->tab->lineCount = 1;
  list.entries.push_back(std::move(e));
  return list;
}

TEST(TabLayout, WorkedExampleNumbers) {
  PerPageSettingList list = ExampleList();
  CTabLayout layout(1, &list, InputBinSelection{}, 0, 7, kPerPageBlank);
  // 6815 dots at 600 dpi are 28850.17 hundredths of a millimetre; less two free lengths of 1000
  // and four gaps of 200 leaves 26050.17, a fifth of which is 5210.03.
  EXPECT_NEAR(layout.TabHeight(), 5210.03, 0.005);
  LayoutPoint origin, box, strip;
  ASSERT_EQ(layout.GetTabOrigin(&origin), S_OK);
  // The tab box starts at the printable width and margin less the strip.
  EXPECT_NEAR(origin.x, 729.6, 1e-9);
  const double marginY = 120 / 600.0 * 2540;
  // The third tab has two tabs and two gaps above it: 1000 + 2 * (5210.03 + 200) = 11820.07. The
  // top margin is taken off first because the origin is measured from the paper's edge.
  EXPECT_NEAR(origin.y / k - marginY, 11820.07, 0.01);
  ASSERT_EQ(layout.GetTabBoxSize(&box), S_OK);
  EXPECT_NEAR(box.x, 48.0, 1e-9);
  EXPECT_NEAR(box.y, 5210.03 * k, 0.001);
  ASSERT_EQ(layout.GetStripSize(&strip), S_OK);
  // The strip runs the whole printable height, 1090.4 units, while the tab box above covers a
  // single tab of it.
  EXPECT_NEAR(strip.y, 6815 / 600.0 * 96, 1e-9);
  LayoutRect clip, content;
  ASSERT_EQ(layout.GetClipRect(&clip), S_OK);
  EXPECT_NEAR(clip.x, 16.0, 1e-9);
  EXPECT_NEAR(clip.y, 19.2, 1e-9);
  // The clip gives up the 48 units of the strip (761.6 - 48 = 713.6), so page content cannot print
  // on the tabs; the content box below keeps the full 761.6.
  EXPECT_NEAR(clip.width, 4760 / 600.0 * 96 - 48.0, 1e-9);
  EXPECT_NEAR(clip.height, 1090.4, 1e-9);
  ASSERT_EQ(layout.GetContentBox(&content), S_OK);
  EXPECT_NEAR(content.x, 16.0, 1e-9);
  EXPECT_NEAR(content.y, 19.2, 1e-9);
  EXPECT_NEAR(content.width, 761.6, 1e-9);
  EXPECT_NEAR(content.height, 1090.4, 1e-9);
  EXPECT_EQ(Utf16ToUtf8(layout.GetTabPaperWidthText()), "793.600000");
  EXPECT_EQ(Utf16ToUtf8(layout.GetTabPaperHeightText()), "1122.400000");
  EXPECT_NEAR(layout.LeadMargin(), 16.0, 1e-9);
}

TEST(TabLayout, TableOfPositionsResolutionsAndOrientations) {
  struct Case {
    LONG position, resolution, pageOrientation;
    double x, y, width, height, lead;
  };
  // Only the dots shrink at 1200 dpi; the 2800 of free lengths and gaps stays. A tab is therefore
  // about 2325 high there, less than half of the 5210 at 600 dpi.
  const double t600 = (6815 / 600.0 * 2540 - 2800) / 5, t1200 = (6815 / 1200.0 * 2540 - 2800) / 5;
  const double my600 = 120 / 600.0 * 2540, my1200 = 120 / 1200.0 * 2540;
  // Expected y uses position - 1 as the count of tabs and gaps above. In x, 1270 is the strip
  // width, 48 units at either resolution.
  const std::vector<Case> cases = {
      {1, 0, 1, 729.6, (1000 + my600) * k, 793.6, 1122.4, 16.0},
      {5, 0, 1, 729.6, (4 * (200 + t600) + 1000 + my600) * k, 793.6, 1122.4, 16.0},
      // At 1200 dpi the same dots are half the lengths.
      {1, 1, 1, (4860 / 1200.0 * 2540 - 1270) * k, (1000 + my1200) * k, 396.8, 561.2, 8.0},
      {3, 1, 1, (4860 / 1200.0 * 2540 - 1270) * k, (2 * (200 + t1200) + 1000 + my1200) * k, 396.8, 561.2, 8.0},
      // Landscape: the lead margin is the top margin.
      {2, 0, 0, 729.6, ((200 + t600) + 1000 + my600) * k, 793.6, 1122.4, 19.2},
  };
  for (const Case& c : cases) {
    PerPageSettingList list = ExampleList(c.position);
    CTabLayout layout(c.pageOrientation, &list, InputBinSelection{}, c.resolution, 7, kPerPageBlank);
    LayoutPoint origin;
    ASSERT_EQ(layout.GetTabOrigin(&origin), S_OK);
    EXPECT_NEAR(origin.x, c.x, 1e-9) << c.position << "/" << c.resolution;
    EXPECT_NEAR(origin.y, c.y, 1e-9) << c.position << "/" << c.resolution;
    EXPECT_NEAR(std::stod(Utf16ToUtf8(layout.GetTabPaperWidthText())), c.width, 1e-6);
    EXPECT_NEAR(layout.LeadMargin(), c.lead, 1e-9);
  }
}

TEST(TabLayout, RefusalsAndAngles) {
  // Position 0 names no tab. The constructor still accepts it, and the refusal comes only when the
  // origin is asked for.
  PerPageSettingList list = ExampleList(0);
  try {
    CTabLayout missing(1, &list, InputBinSelection{}, 0, 8, kPerPageBlank);
    ADD_FAILURE() << "an element that is not in the list made a layout";
  } catch (const CXDException& e) {
    // Win32 error 50, ERROR_NOT_SUPPORTED, as an HRESULT. The constructor has no return value, so
    // it reports by exception what the methods report by result.
    EXPECT_EQ(e.GetHResult(), static_cast<HRESULT>(0x80070032L));
  }
  try {
    CTabLayout none(1, nullptr, InputBinSelection{}, 0, 7, kPerPageBlank);
    ADD_FAILURE() << "no list made a layout";
  } catch (const CXDException& e) {
    EXPECT_EQ(e.GetHResult(), E_POINTER);
  }
  CTabLayout unresolved(1, &list, InputBinSelection{}, 0, 7, kPerPageBlank);
  LayoutPoint origin;
  EXPECT_EQ(unresolved.GetTabOrigin(&origin), static_cast<HRESULT>(0x80070032L));
  // The null pointer is reported ahead of the unusable position, although this layout has both
  // problems.
  EXPECT_EQ(unresolved.GetTabOrigin(nullptr), E_POINTER);
  // Vertical text shares the 90 degrees of normal text; the two differ in where PlaceLines puts
  // the lines.
  const std::vector<std::pair<LONG, double>> angles = {{kTabTextNormal, 90}, {kTabTextFlipped, 270}, {kTabTextVertical, 90}};
  for (const auto& [orientation, angle] : angles) {
    PerPageSettingList l = ExampleList(1, orientation);
    CTabLayout layout(1, &l, InputBinSelection{}, 0, 7, kPerPageBlank);
    double a = 0;
    ASSERT_EQ(layout.GetTextAngle(&a), S_OK);
    EXPECT_EQ(a, angle) << orientation;
  }
}

TEST(TabLayout, LineOriginsInTheBlock) {
  using Line = CTabLayout::MeasuredLine;
  // Width, height, then the offsets added to x and y. The widest line, 60, sets the block width.
  const std::vector<Line> lines = {{40, 10, 1, -2}, {60, 12, 0, -3}, {50, 11, 2, -1}};
  struct Case {
    LONG orientation, vertical;
    std::vector<double> x, y;
    double width, height;
  };
  // Position 1 centres a line: (60 - 40) / 2 + 1 = 11. Normal y is the line's bottom plus its
  // offset, 10 + 12 - 3 = 19 for the second. Vertical text instead expects the centres of three
  // equal slots of 12: 6, 18 and 30. In the block height the argument 14 replaces the last line's
  // own 11.
  const std::vector<Case> cases = {
      {kTabTextNormal, 0, {1, 0, 2}, {8, 19, 32}, 60, 10 + 12 + 14},
      {kTabTextNormal, 1, {11, 0, 7}, {8, 19, 32}, 60, 36},
      {kTabTextNormal, 2, {21, 0, 12}, {8, 19, 32}, 60, 36},
      // Flipped: Top and Bottom change sides, so the lines end at the top of the text as read.
      {kTabTextFlipped, 0, {21, 0, 12}, {8, 19, 32}, 60, 36},
      {kTabTextFlipped, 2, {1, 0, 2}, {8, 19, 32}, 60, 36},
      {kTabTextVertical, 0, {1, 0, 2}, {6 - 2, 18 - 3, 30 - 1}, 60, 36},
      {kTabTextVertical, 2, {21, 0, 12}, {4, 15, 29}, 60, 36},
  };
  for (const Case& c : cases) {
    PerPageSettingList list = ExampleList(1, c.orientation);
    list.entries[0]->tab->verticalPosition = c.vertical;
    CTabLayout layout(1, &list, InputBinSelection{}, 0, 7, kPerPageBlank);
    std::vector<LayoutPoint> origins;
    double w = 0, h = 0;
    ASSERT_EQ(layout.PlaceLines(lines, 14, &origins, &w, &h), S_OK);
    ASSERT_EQ(origins.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(origins[i].x, c.x[i], 1e-9) << c.orientation << "/" << c.vertical << " line " << i;
      EXPECT_NEAR(origins[i].y, c.y[i], 1e-9) << c.orientation << "/" << c.vertical << " line " << i;
    }
    EXPECT_NEAR(w, c.width, 1e-9);
    EXPECT_NEAR(h, c.height, 1e-9);
  }
  PerPageSettingList bad = ExampleList(1);
  // Valid positions are 0 to 2. The constructor lets 3 through and PlaceLines rejects it.
  bad.entries[0]->tab->verticalPosition = 3;
  CTabLayout layout(1, &bad, InputBinSelection{}, 0, 7, kPerPageBlank);
  std::vector<LayoutPoint> origins;
  double w = 0, h = 0;
  EXPECT_EQ(layout.PlaceLines(lines, 14, &origins, &w, &h), E_INVALIDARG);
}

// The turned block lands against the side of the tab box each position names.
TEST(TabLayout, TextPlacementInTheTabBox) {
  const double bw = 80, bh = 20;
  for (LONG orientation : {kTabTextNormal, kTabTextFlipped}) {
    for (LONG v = 0; v < 3; ++v) {
      for (LONG h = 0; h < 3; ++h) {
        PerPageSettingList list = ExampleList(2, orientation);
        list.entries[0]->tab->verticalPosition = v;
        list.entries[0]->tab->horizontalPosition = h;
        // A shift of 1 mm, about 3.78 units, which moves the block in x only.
        list.tabPapers[0]->textShift = 100;
        CTabLayout layout(1, &list, InputBinSelection{}, 0, 7, kPerPageBlank);
        AffineMatrix m;
        ASSERT_EQ(layout.TextTransform(bw, bh, &m), S_OK);
        double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
        // All four corners are mapped and their bounds taken, so the same check serves the 90 and
        // the 270 degree turn.
        for (AffinePoint p : {AffinePoint{0, 0}, AffinePoint{bw, 0}, AffinePoint{bw, bh}, AffinePoint{0, bh}}) {
          AffinePoint q = m.Transform(p);
          minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
          minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
        }
        LayoutPoint origin, box;
        layout.GetTabOrigin(&origin);
        layout.GetTabBoxSize(&box);
        const double shift = 100 * k;
        // Turned by a quarter, the block is bh wide and bw tall.
        EXPECT_NEAR(maxX - minX, bh, 1e-9);
        EXPECT_NEAR(maxY - minY, bw, 1e-9);
        const double wantY = v == 0 ? origin.y : v == 1 ? origin.y + (box.y - bw) / 2 : origin.y + box.y - bw;
        // Horizontal position 0 is the outer, right side: 729.6 + 48 - 20 = 757.6 before the
        // shift. Both orientations expect the same side, so flipping the text must not move the
        // block.
        const double wantX = (h == 0 ? origin.x + box.x - bh : h == 1 ? origin.x + (box.x - bh) / 2 : origin.x) + shift;
        EXPECT_NEAR(minY, wantY, 1e-9) << orientation << " v" << v << " h" << h;
        EXPECT_NEAR(minX, wantX, 1e-9) << orientation << " v" << v << " h" << h;
      }
    }
  }
}

TEST(TabLayout, LandscapeTurnsTheTabAsAWhole) {
  PerPageSettingList list = ExampleList(1);
  CTabLayout layout(0, &list, InputBinSelection{}, 0, 7, kPerPageBlank);
  AffineMatrix m;
  ASSERT_EQ(layout.LandscapeTransform(&m), S_OK);
  LayoutPoint origin;
  ASSERT_EQ(layout.GetTabOrigin(&origin), S_OK);
  // In landscape LeadMargin is the top margin, 19.2, so this point is the head of the strip; it
  // must land at x = 1090.4, the printable height.
  AffinePoint q = m.Transform({origin.x, layout.LeadMargin()});
  EXPECT_NEAR(q.x, 6815 / 600.0 * 96, 1e-9);
  EXPECT_NEAR(q.y, origin.x, 1e-9);
  // A quarter turn: along the strip becomes leftwards across the page.
  AffinePoint down = m.Transform({origin.x, layout.LeadMargin() + 10});
  EXPECT_NEAR(down.x, q.x - 10, 1e-9);
  EXPECT_NEAR(down.y, q.y, 1e-9);
}

}  // namespace
