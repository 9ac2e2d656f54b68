// The orientation, binding-edge and tray rules as tables over the fixture model.
#include <gtest/gtest.h>

#include "bindingrules.h"
#include "caps_fixture.h"
#include "outpaper.h"
#include "units.h"

namespace {

class BindingRules : public testing::Test {
 protected:
  void SetUp() override {
    ResetSwitches();
    doc = DefaultDoc();
  }
  FeatureRecord* rec() { return Model().record; }
  std::unique_ptr<DocDMode> doc;
};

struct Layout {
  int orientation, bNup, nNup, duplex, bLayout, layoutMode, bookletPrint;
};
void Apply(DocDMode* d, FeatureRecord* r, const Layout& l) {
  d->nOrientation = static_cast<uint8_t>(l.orientation);
  d->bNup = static_cast<uint8_t>(l.bNup);
  d->nNup = static_cast<uint8_t>(l.nNup);
  d->nDuplex = static_cast<uint8_t>(l.duplex);
  d->bLayout = static_cast<uint8_t>(l.bLayout);
  d->nLayoutMode = static_cast<uint8_t>(l.layoutMode);
  r->BookletPrint = l.bookletPrint;
}

TEST_F(BindingRules, OrientationOfThePrintedSheet) {
  struct Row {
    Layout l;
    LONG effective, forNup, sheetClass;
  } rows[] = {
      {{1, 0, 1, 1, 0, 0, 0}, 1, 1, 0},   // one page per sheet
      {{2, 0, 1, 1, 0, 0, 0}, 2, 2, 1},
      {{1, 1, 1, 1, 0, 0, 0}, 2, 2, 1},   // 2-up turns the sheet
      {{1, 1, 1, 1, 1, 3, 0}, 1, 2, 1},   // a half-sheet layout turns it back
      {{1, 1, 1, 1, 1, 7, 0}, 2, 2, 1},   // layout mode 7 does not
      {{2, 1, 3, 1, 0, 0, 0}, 1, 1, 0},   // 6-up on landscape
      {{1, 1, 2, 1, 1, 3, 0}, 2, 1, 0},   // 4-up keeps, the layout turns
      {{1, 1, 8, 1, 1, 3, 0}, 1, 1, 0},   // poster: no layout flip
      {{2, 1, 9, 1, 1, 3, 0}, 2, 2, 1},
      {{5, 1, 6, 1, 1, 3, 0}, 5, 5, -1},  // further N-in-1: the orientation passes through
      {{1, 1, 6, 1, 0, 0, 0}, 1, 1, -1},
      {{1, 0, 1, 3, 0, 0, 1}, 2, 2, 0},   // booklet the driver makes turns the sheet
      {{1, 0, 1, 3, 0, 0, 0}, 1, 1, 0},   // booklet of the device does not
      {{3, 0, 1, 1, 0, 0, 0}, 2, 2, 1},   // an unknown orientation counts as landscape
  };
  for (const Row& r : rows) {
    Apply(doc.get(), rec(), r.l);
    SCOPED_TRACE(testing::Message() << "orientation " << r.l.orientation << " nup " << r.l.bNup << "/" << r.l.nNup
                                    << " duplex " << r.l.duplex << " layout " << r.l.bLayout << "/" << r.l.layoutMode);
    EXPECT_EQ(GetEffectiveOrientation(rec(), r.l.orientation, doc.get()), r.effective);
    EXPECT_EQ(GetSheetOrientationForNup(rec(), r.l.orientation, doc.get()), r.forNup);
    EXPECT_EQ(GetSheetOrientationClass(doc.get()), r.sheetClass);
  }
}

TEST_F(BindingRules, BindingEdgeRewrittenForTheSheetClass) {
  struct Row {
    LONG fourBind, orientation, nNup, before, after;
  } rows[] = {
      {1, 2, 0, 9, 2},  {1, 1, 0, 9, 0},  {1, 2, 0, 0, 2},  {1, 2, 0, 1, 3},   {1, 2, 0, 6, 4},
      {1, 2, 0, 7, 5},  {1, 2, 0, 4, 4},  {1, 1, 0, 2, 0},  {1, 1, 0, 3, 1},   {1, 1, 0, 4, 6},
      {1, 1, 0, 5, 7},  {1, 1, 0, 7, 7},  {1, 1, 6, 9, 9},  {1, 1, 1, 0, 2},   {1, 1, 0, 15, 0},
      {0, 1, 0, 3, 14}, {0, 1, 0, 16, 16}, {0, 1, 0, 14, 14}, {0, 2, 0, 17, 17}, {0, 1, 0, 18, 14},
  };
  for (const Row& r : rows) {
    rec()->BindingEdge = r.fourBind;
    doc->nOrientation = static_cast<uint8_t>(r.orientation);
    doc->bNup = r.nNup != 0;
    doc->nNup = static_cast<uint8_t>(r.nNup);
    doc->nBinding = static_cast<uint8_t>(r.before);
    BOOL changed = ConvertBindingEdgeForSheet(rec(), doc.get());
    EXPECT_EQ(doc->nBinding, r.after) << r.fourBind << " " << r.orientation << " " << r.nNup << " " << r.before;
    EXPECT_EQ(changed, r.before != r.after);
  }
}

TEST_F(BindingRules, AutomaticAndFeedBindingEdges) {
  // Booklets of the device bind on the left of a portrait sheet and the top of a landscape one,
  // whatever the paper.
  doc->nDuplex = 3;
  rec()->BookletPrint = 0;
  for (LONG paper : {9L, 1L, 0x1005L, 3000L}) {
    EXPECT_EQ(GetAutoBindingEdge(rec(), paper, 1, doc.get()), 15);
    EXPECT_EQ(GetAutoBindingEdge(rec(), paper, 2, doc.get()), 17);
  }
  doc->nDuplex = 1;
  doc->bMusenToji = 1;
  rec()->AdhesiveBind = 1;
  EXPECT_EQ(GetAutoBindingEdge(rec(), 9, 2, doc.get()), 17);
  doc->bMusenToji = 0;

  struct Row {
    LONG feedSwitch, paper, sheet, feedDirection, edge;
  } rows[] = {
      {0, 9, 1, 0, 15},   {0, 9, 2, 0, 17},   // no feed switch: by the sheet orientation
      {0, 1, 1, 0, 17},   {0, 1, 2, 0, 15},   // Letter has its feed flag set
      {1, 1, 1, 1, 17},                       // a set feed flag wins over the direction
      {1, 9, 1, 0, 15},   {1, 9, 1, 2, 15},   {1, 9, 1, 1, 17},
      {1, 9, 2, 0, 17},   {1, 9, 2, 1, 15},   {1, 9, 2, 5, 0},   {1, 9, 3, 0, 0},
      {1, 3000, 1, 1, 15},                    // a paper the model does not list
      {1, 0x1005, 1, 1, 17},                  // custom codes are looked up as the user size
  };
  for (const Row& r : rows) {
    rec()->FeedDirection = r.feedSwitch;
    doc->nFeedDirection = static_cast<int16_t>(r.feedDirection);
    EXPECT_EQ(GetAutoBindingEdge(rec(), r.paper, r.sheet, doc.get()), r.edge)
        << r.feedSwitch << " " << r.paper << " " << r.sheet << " " << r.feedDirection;
  }
  // With a paper profile the profile's feed direction counts.
  rec()->FeedDirection = 1;
  doc->nFeedDirection = 0;
  doc->nOutPaperSize = OUT_PAPER_PROFILE;
  doc->InTrayPPFValue.nPPFIndex = 2;
  doc->InTrayPPFValue.nPPFPaper = 9;
  doc->InTrayPPFValue.nPPFFeedDirection = 1;
  EXPECT_EQ(GetFeedBindingEdge(rec(), 0, 1, doc.get()), 17);
}

TEST_F(BindingRules, LongAndShortEdgeBinding) {
  rec()->FeedDirection = 0;
  struct Row {
    LONG orientation, nNup, binding, duplex;
    BOOL longEdge, duplexLong, duplexShort, bookletLong;
  } rows[] = {
      {1, 0, 15, 2, 1, 1, 0, 0}, {1, 0, 16, 2, 1, 1, 0, 0}, {1, 0, 17, 2, 0, 0, 1, 0},
      {2, 0, 17, 2, 1, 1, 0, 0}, {2, 0, 15, 2, 0, 0, 1, 0}, {1, 1, 15, 2, 0, 0, 1, 0},
      {1, 0, 2, 2, 1, 1, 0, 0},  {1, 0, 10, 1, 1, 0, 0, 0}, {1, 0, 12, 2, 1, 1, 0, 0},
      {1, 0, 11, 2, 0, 0, 1, 0}, {1, 0, 14, 2, 1, 1, 0, 0}, {1, 0, 15, 4, 1, 0, 0, 1},
  };
  for (const Row& r : rows) {
    doc->nOrientation = static_cast<uint8_t>(r.orientation);
    doc->bNup = r.nNup != 0;
    doc->nNup = static_cast<uint8_t>(r.nNup);
    doc->nBinding = static_cast<uint8_t>(r.binding);
    doc->nDuplex = static_cast<uint8_t>(r.duplex);
    SCOPED_TRACE(testing::Message() << r.orientation << " " << r.nNup << " " << r.binding << " " << r.duplex);
    EXPECT_EQ(IsLongEdgeBinding(rec(), r.orientation, doc.get()), r.longEdge);
    EXPECT_EQ(IsDuplexLongEdgeBinding(rec(), r.orientation, doc.get()), r.duplexLong);
    EXPECT_EQ(IsDuplexShortEdgeBinding(rec(), r.orientation, doc.get()), r.duplexShort);
    EXPECT_EQ(IsBookletLongEdgeBinding(rec(), r.orientation, doc.get()), r.bookletLong);
  }
  // The automatic edge of A4 portrait is the left one.
  doc->nOrientation = 1, doc->bNup = 0, doc->nBinding = 14, doc->nDuplex = 1;
  doc->nPaperSize = 9, doc->nOutPaperSize = OUT_PAPER_USE_PAPER_SIZE;
  EXPECT_EQ(GetEffectiveBindingEdge(rec(), 1, doc.get()), 15);
}

TEST_F(BindingRules, TrayMediaTypeAndIndex) {
  doc->nDefaultSource = 258;
  doc->nMediaType = 4;
  doc->PTInfoAuto.nPaperType2 = 33;
  doc->PTInfoEach[3].nValue = 258;
  doc->PTInfoEach[3].nPaperType2 = 21;
  doc->PTInfoEach[5].nValue = 258;
  doc->PTInfoEach[5].nPaperType2 = 22;
  EXPECT_EQ(GetTrayMediaType(rec(), TRAY_OF_DOCUMENT, doc.get()), 21);
  EXPECT_EQ(GetTrayIndex(rec(), 258, doc.get()), 3);
  EXPECT_EQ(GetTrayMediaType(rec(), 999, doc.get()), 0);
  EXPECT_EQ(GetTrayIndex(rec(), 999, doc.get()), 10);
  rec()->MediaTypeDetail = 0;
  EXPECT_EQ(GetTrayMediaType(rec(), TRAY_AUTO, doc.get()), 4);
  EXPECT_EQ(GetTrayIndex(rec(), TRAY_AUTO, doc.get()), 10);
  rec()->MediaTypeDetail = 1;
  EXPECT_EQ(GetTrayMediaType(rec(), TRAY_AUTO, doc.get()), 33);
  EXPECT_EQ(ConvertMm10ToInch1000(2100), 8268);
  EXPECT_EQ(ConvertMm10ToInch1000(254), 1000);
}

}  // namespace
