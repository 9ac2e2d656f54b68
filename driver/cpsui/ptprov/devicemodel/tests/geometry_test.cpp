// Paper geometry at 600 and 1200 dpi, output-paper copies, half and quarter sizes, and the
// paper properties put into the keyword maps.
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

// Returns the first match as a pointer into the list, so it is valid only while that list is
// unchanged. A null list is treated like a missing name.
const PaperGeometry* Find(const PaperGeometryList* list, const std::string& name) {
  if (!list) return nullptr;
  for (const PaperGeometry& g : *list)
    if (g.name == name) return &g;
  return nullptr;
}

void ExpectFigures(const PaperGeometry* g, LONG w, LONG h, LONG wd, LONG hd, LONG margin, LONG pw, LONG ph) {
  // This ends only the helper and not the calling test, which carries on with its next check.
  ASSERT_NE(g, nullptr);
  SCOPED_TRACE(g->name);
  EXPECT_EQ(g->width, w);
  EXPECT_EQ(g->length, h);
  EXPECT_EQ(g->widthDot, wd);
  EXPECT_EQ(g->heightDot, hd);
  EXPECT_EQ(g->marginLeft, margin);
  EXPECT_EQ(g->marginBottom, margin);
  EXPECT_EQ(g->printableWidthDot, pw);
  EXPECT_EQ(g->printableHeightDot, ph);
  EXPECT_EQ(g->valid, 1);
}

// Each paper is the same A4 sheet with its margins given in another way, so differences in the
// figures come from the margin source alone. The second Plain has another size to show which
// record is used, and 357 matches no paper id.
const char kPapers[] = R"(
section Resolution resolution
R1200 "1200" dpi=1200,1200
section PaperSize paper
Plain "A4" id=9 size=2100,2970 command="ISOA4,ISOA4FullBleed"
Metric "A4" id=9 size=2100,2970 margins=42,42,42,42 marginflag=1
Points "A4" id=9 size=2100,2970 metrics2=12,12,12,12 metrics2flag=1
BadDots "A4" id=9 size=2100,2970 metrics=600,-1,0,0,0 metricsflag=1 margins=42,42,42,42 marginflag=1
Hi "A4" id=9 size=2100,2970 metrics=600,0,0,0,0,1200,10,10,10,10 metricsflag=1 command="A4"
Plain "again" id=10 size=1000,1000
NoSize "x" id=11
UserPaper "User" id=256 size=2100,2970 metrics=600,0,0,0,0,1200,0,0,0,0 metricsflag=1
section OutPaperSize outpaper
OutPlain "Out A4" value=9
UsePaperSize "Same" value=357
)";

TEST(PaperGeometry, PaperSizeRecordsAt600And1200) {
  auto m = ModelFrom("papers.QDT", kPapers);
  const PaperGeometryList *p600 = nullptr, *p1200 = nullptr;
  ASSERT_EQ(m->GetResolutionTables(&p600, nullptr, nullptr, nullptr, 600), S_OK);
  ASSERT_EQ(m->GetResolutionTables(&p1200, nullptr, nullptr, nullptr, 1200), S_OK);
  // Sizes go from tenths to hundredths of a millimetre, 2100 to 21000, and dots are cut: 210 mm at
  // 600 dpi is 4960.6 and gives 4960. Without margins 100 dots are assumed, leaving 4960 - 200 =
  // 4760 printable.
  ExpectFigures(Find(p600, "Plain"), 21000, 29700, 4960, 7015, 100, 4760, 6815);
  // 42 tenths of a millimetre are 99.2 dots, cut to 99, so 4960 - 198 = 4762 is printable.
  ExpectFigures(Find(p600, "Metric"), 21000, 29700, 4960, 7015, 99, 4762, 6817);
  // These margins are in points: 12/72 inch at 600 dpi is 100 dots.
  ExpectFigures(Find(p600, "Points"), 21000, 29700, 4960, 7015, 100, 4760, 6815);
  ExpectFigures(Find(p600, "BadDots"), 21000, 29700, 4960, 7015, 99, 4762, 6817);  // falls to millimetres
  ExpectFigures(Find(p1200, "Hi"), 21000, 29700, 9921, 14031, 10, 9901, 14011);
  EXPECT_EQ(Find(p1200, "Plain"), nullptr);  // no 1200-dpi margins
  EXPECT_EQ(Find(p600, "NoSize"), nullptr);
  // The first record of a name wins; both stay options.
  ModelOptionList papers;
  m->GetOptionList("PaperSize", &papers);
  // All eight records remain options, including the repeated name and the one without a size,
  // although neither adds a geometry of its own.
  ASSERT_EQ(papers.size(), 8u);
  EXPECT_EQ(Find(p600, "Plain")->width, 21000);
  EXPECT_EQ(papers[0].ticketName, "ISOA4");
  EXPECT_EQ(papers[0].ticketName2, "ISOA4FullBleed");
  // A command with a single name fills both ticket names, while "ISOA4,ISOA4FullBleed" is split
  // between them.
  EXPECT_EQ(papers[4].ticketName, "A4");
  EXPECT_EQ(papers[4].ticketName2, "A4");
  const PaperGeometryList* none = nullptr;
  EXPECT_EQ(m->GetResolutionTables(&none, nullptr, nullptr, nullptr, 300), E_FAIL);
}

TEST(PaperGeometry, OutputPapersCopyTheirPaper) {
  auto m = ModelFrom("outpapers.QDT", kPapers);
  const PaperGeometryList *o600 = nullptr, *o1200 = nullptr;
  m->GetResolutionTables(nullptr, &o600, nullptr, nullptr, 600);
  m->GetResolutionTables(nullptr, &o1200, nullptr, nullptr, 1200);
  // The output paper carries only the value 9; its figures come from the paper with that id.
  ExpectFigures(Find(o600, "OutPlain"), 21000, 29700, 4960, 7015, 100, 4760, 6815);
  const PaperGeometry* same = Find(o600, "UsePaperSize");
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->valid, 0);  // no size of its own
  EXPECT_EQ(same->marginLeft, 100);
  const PaperGeometry* same1200 = Find(o1200, "UsePaperSize");
  ASSERT_NE(same1200, nullptr);
  EXPECT_EQ(same1200->widthDot, 0);
  // The margin of an unmatched output paper is 1/6 inch at either resolution, 100 dots at 600 dpi
  // and 200 at 1200.
  EXPECT_EQ(same1200->marginTop, 200);
  // The output options carry the paper's ticket names, or the private namespace marker.
  const ModelOptionList& out = m->OptionLists().at("OutPaperSize");
  EXPECT_EQ(out[0].ticketName, "ISOA4");
  EXPECT_EQ(out[0].ticketName2, "ISOA4FullBleed");
  EXPECT_EQ(out[1].ticketName, "%s{NS(zvpse)}UsePaperSize");
}

TEST(PaperGeometry, HalfAndQuarterSizes) {
  auto m = ModelFrom("halves.QDT", R"(
section Resolution resolution
R1200 "1200" dpi=1200,1200
section PaperSize paper
A3 "A3" id=8 size=2970,4200 halfkey=A4 half=9,2100,2970 halfcommand="ISOA4" link2key=A5 link2=11,1480,2100
NoHalf "x" id=99 size=1000,1000
UserPaper "User" id=256 size=2100,2970 metrics=600,0,0,0,0,1200,0,0,0,0 metricsflag=1
)");
  ModelOptionList half;
  ASSERT_EQ(m->GetHalfOutPaperSizes(&half), S_OK);
  // The two entries are the A4 named by the A3 record's half key and the user paper, which gets a
  // half size without having such a key.
  ASSERT_EQ(half.size(), 2u);  // the record without half key gives nothing
  EXPECT_EQ(half[0].key, "A4");
  EXPECT_EQ(half[0].value, 9);
  EXPECT_EQ(half[0].ticketName, "ISOA4");
  const PaperGeometryList *h600 = nullptr, *h1200 = nullptr;
  m->GetResolutionTables(nullptr, nullptr, &h600, nullptr, 600);
  m->GetResolutionTables(nullptr, nullptr, &h1200, nullptr, 1200);
  ExpectFigures(Find(h600, "A4"), 21000, 29700, 4960, 7015, 0, 4960, 7015);
  // Halving turns the sheet: half of the 297 mm length becomes the width, 148.5 mm, and the old
  // width 210 mm becomes the length.
  ExpectFigures(Find(h600, "UserPaper"), 14850, 21000, 3507, 4960, 0, 3507, 4960);
  // The width is not twice the 600-dpi figure: 148.5 mm is 7015.7 dots and 7016 is expected here,
  // while 3507.9 gives 3507 above.
  ExpectFigures(Find(h1200, "UserPaper"), 14850, 21000, 7016, 9921, 0, 7016, 9921);
  LONG v = 0;
  ASSERT_EQ(m->GetHalfPaperValue(8, &v), S_OK);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(m->GetHalfPaperValue(256, &v), E_FAIL);  // no pair for the user paper
  // A second call adds no geometry and no pair, and returns the options again.
  ASSERT_EQ(m->GetHalfOutPaperSizes(&half), S_OK);
  // The caller's list is appended to and not cleared, so two entries become four.
  EXPECT_EQ(half.size(), 4u);
  m->GetResolutionTables(nullptr, nullptr, &h600, nullptr, 600);
  EXPECT_EQ(h600->size(), 2u);
  ModelOptionList quarter;
  ASSERT_EQ(m->GetQuarterOutPaperSizes(&quarter), S_OK);
  LONG q = 0;
  ASSERT_EQ(m->GetQuarterPaperValue(8, &q), S_OK);
  // The quarter pair comes from the A3 record's link2 entry, 8 to 11, separate from its half pair
  // 8 to 9.
  EXPECT_EQ(q, 11);
  EXPECT_EQ(m->OptionLists().count("XPS_OutHalfPaperSize"), 1u);
}

TEST(PaperGeometry, BuildPaperSizeParameters) {
  auto m = ModelFrom("params.QDT", kPapers);
  KeywordTypeMap types;
  OptionPropertyMap props;
  // The ticket name ISOA4 is tied to its paper record through the model name "Plain", which is how
  // the sizes below are found.
  types["PageZVdmPaperSize"].options = {{"ISOA4", 9, "Plain", "", ""}};
  // Known property names are overwritten in place, while "Other" keeps its 5 and the order stays
  // as given.
  props["PageZVdmPaperSize"]["ISOA4"] = {{"Width", 1}, {"Other", 5}, {"HeightDot", 2}};
  ASSERT_EQ(m->BuildPaperSizeParameters(&types, &props), S_OK);
  const OptionPropertyList& a4 = props["PageZVdmPaperSize"]["ISOA4"];
  EXPECT_EQ(a4[0].value, 21000);
  EXPECT_EQ(a4[1].value, 5);
  EXPECT_EQ(a4[2].value, 7015);
  EXPECT_EQ(props["PageZVdmPaperSize"]["Metric"].size(), 8u);  // a model size without a record
  // A keyword missing from the maps gets every record of its list.
  ASSERT_EQ(props.count("PageZVdmOutputPaperSize"), 1u);
  EXPECT_EQ(props["PageZVdmOutputPaperSize"].count("UsePaperSize"), 1u);
  EXPECT_EQ(m->BuildPaperSizeParameters(nullptr, &props), E_INVALIDARG);
}

TEST(PaperGeometry, ShippedModelA4) {
  auto m = ShippedModel();
  ASSERT_TRUE(m->HasDataFile());
  const PaperGeometryList* p600 = nullptr;
  ASSERT_EQ(m->GetResolutionTables(&p600, nullptr, nullptr, nullptr, 600), S_OK);
  const PaperGeometry* a4 = Find(p600, "A4");
  ASSERT_NE(a4, nullptr);
  EXPECT_EQ(a4->width, 21000);
  EXPECT_EQ(a4->widthDot, 4960);
  EXPECT_EQ(a4->heightDot, 7015);
  // 99 dots is what a 4.2 mm margin gives; a record without margins would show 100.
  EXPECT_EQ(a4->marginLeft, 99);
}

}  // namespace
