// The shared duplex and binding rules where the two merges used to differ: without a feature
// record, and with an orientation that is neither portrait nor landscape; the colour rule.
#include <gtest/gtest.h>

#include "bindingrules.h"
#include "colorrules.h"
#include "duplexrules.h"

namespace {

DocDMode Block(BYTE duplex, BYTE binding, BYTE musenToji = 0) {
  DocDMode b = DefaultDocDMode();
  b.nDuplex = duplex;
  b.nBinding = binding;
  b.bMusenToji = musenToji;
  b.bNup = 0;
  return b;
}

TEST(DuplexRules, WithoutARecordTheDeviceMakesBookletsAndNothingElseHolds) {
  struct Case {
    BYTE duplex, musenToji;
    BOOL booklet;
  } cases[] = {{3, 0, TRUE}, {4, 0, TRUE}, {2, 0, FALSE}, {1, 1, FALSE}, {2, 1, FALSE}};
  for (const Case& c : cases) {
    DocDMode b = Block(c.duplex, BINDING_LEFT, c.musenToji);
    EXPECT_EQ(IsBookletRule(nullptr, &b), c.booklet) << int(c.duplex) << " " << int(c.musenToji);
  }
}

TEST(DuplexRules, BindingFollowsTheSheetOnlyForPortraitOrLandscape) {
  struct Case {
    LONG orientation;
    BYTE before, after;
  } cases[] = {
      {SHEET_LANDSCAPE, BINDING_LEFT, BINDING_TOP},  {SHEET_LANDSCAPE, BINDING_RIGHT, BINDING_TOP},
      {SHEET_PORTRAIT, BINDING_TOP, BINDING_LEFT},   {SHEET_PORTRAIT, BINDING_LEFT, BINDING_LEFT},
      {0, BINDING_TOP, BINDING_TOP},                 {3, BINDING_TOP, BINDING_TOP},
      {SHEET_LANDSCAPE, BINDING_AUTO, BINDING_AUTO},
  };
  for (const Case& c : cases) {
    DocDMode b = Block(2, c.before);
    EXPECT_EQ(AdjustBindingForCmnOrientation(&b, c.orientation), BOOL(c.before != c.after)) << c.orientation;
    const int binding = b.nBinding;
    EXPECT_EQ(binding, c.after) << c.orientation << " from " << int(c.before);
  }
}

TEST(DuplexRules, OneSidedAndFourEdgeSteps) {
  DocDMode b = Block(2, BINDING_LONG_EDGE_TOP);
  b.nOrientation = SHEET_PORTRAIT;
  EXPECT_TRUE(MergeDuplexOneSided(&b));
  EXPECT_EQ(int(b.nDuplex), 1);
  EXPECT_FALSE(MergeDuplexOneSided(&b));
  // Unrotated portrait: long-edge binding lies left, short-edge binding on top.
  EXPECT_TRUE(MergeDuplexBindingEdge(&b, DMDUP_VERTICAL));
  EXPECT_EQ(int(b.nBinding), BINDING_LONG_EDGE_LEFT);
  EXPECT_TRUE(MergeDuplexBindingEdge(&b, DMDUP_HORIZONTAL));
  EXPECT_EQ(int(b.nBinding), BINDING_SHORT_EDGE_TOP);
  EXPECT_FALSE(MergeDuplexBindingEdge(&b, DMDUP_SIMPLEX));
}

}  // namespace

// The public colour of a block: black and white for a black-only model or a block that asks for
// greyscale, colour otherwise.
TEST(ColorRules, PublicColorFollowsTheBlockAndTheModel) {
  FeatureRecord colourModel{}, blackModel{};
  blackModel.ColorKind = 2;
  struct Case {
    const FeatureRecord* model;
    BYTE colorMode;
    SHORT color;
  } const cases[] = {
      {nullptr, 0, DMCOLOR_COLOR},          {nullptr, 1, DMCOLOR_MONOCHROME},     {nullptr, 2, DMCOLOR_COLOR},
      {&colourModel, 0, DMCOLOR_COLOR},     {&colourModel, 1, DMCOLOR_MONOCHROME}, {&colourModel, 2, DMCOLOR_COLOR},
      {&blackModel, 0, DMCOLOR_MONOCHROME}, {&blackModel, 1, DMCOLOR_MONOCHROME},
  };
  for (const Case& c : cases) {
    DocDMode b = DefaultDocDMode();
    b.nColorMode = c.colorMode;
    EXPECT_EQ(GetPublicColor(c.model, &b), c.color) << (c.model ? c.model->ColorKind : -1) << " " << int(c.colorMode);
  }
  EXPECT_EQ(GetPublicColor(&blackModel, nullptr), DMCOLOR_MONOCHROME);
  EXPECT_EQ(GetPublicColor(nullptr, nullptr), DMCOLOR_COLOR);
}
