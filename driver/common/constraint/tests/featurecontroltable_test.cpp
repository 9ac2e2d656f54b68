// The control table as shipped: its size, its keywords, its rows per control type, the rows
// whose every field is known, and the shape of every row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "featureitems.h"

namespace {

// Scans the rows in order and returns the first one whose control id, feature and option all match
// exactly, letter case included, or nullptr. The control id alone is not enough, since the
// per-page columns share 1610, and neither is the feature, since "Numbering" stands at controls
// 2338 and 2629. With the default option only a row with an empty option matches, so a radio row
// has to be asked for by its option, such as "Portrait".
const FeatureControlRow* Find(LONG control, const char* feature, const char* option = "") {
  for (LONG i = 0; i < FEATURE_CONTROL_ROWS; ++i) {
    const FeatureControlRow& r = FeatureControlTable[i];
    if (r.controlId == control && strcmp(r.feature, feature) == 0 && strcmp(r.option, option) == 0) return &r;
  }
  return nullptr;
}

// Copies a zero-terminated id array of at most n entries, without the zero: {100, 200, 0, ...}
// gives {100, 200}. Nothing behind the first 0 is seen.
std::vector<LONG> Ids(const LONG* ids, size_t n) {
  std::vector<LONG> out;
  for (size_t i = 0; i < n && ids[i]; ++i) out.push_back(ids[i]);
  return out;
}

}  // namespace

TEST(FeatureControlTable, RowsKeywordsAndTypeCounts) {
  std::set<std::string> keywords;
  std::map<LONG, int> perType;
  for (LONG i = 0; i < FEATURE_CONTROL_ROWS; ++i) {
    const FeatureControlRow& r = FeatureControlTable[i];
    // An empty keyword is what the end row has, so one inside the counted range stops the test
    // before the counts are compared.
    ASSERT_NE(r.feature[0], 0) << "row " << i;
    keywords.insert(r.feature);
    ++perType[r.controlType];
  }
  // The set folds rows of the same keyword into one, such as the Portrait and Landscape rows of
  // "Orientation", so this number is lower than the number of rows.
  EXPECT_EQ(keywords.size(), 458u);
  const std::map<LONG, int> expected = {{CONTROL_TYPE_COMBO, 169}, {CONTROL_TYPE_LIST, 5},
                                        {CONTROL_TYPE_RADIO, 50},  {CONTROL_TYPE_EDIT, 82},
                                        {CONTROL_TYPE_CHECK, 109}, {CONTROL_TYPE_BUTTON, 64},
                                        {CONTROL_TYPE_PER_PAGE_COLUMN, 15}, {CONTROL_TYPE_MEDIA_LIST, 1}};
  // Comparing whole maps also fails on a control type that is not listed. Each row adds one to its
  // type, so the counts fix the table at 169+5+50+82+109+64+15+1 = 495 rows.
  EXPECT_EQ(perType, expected);
  // The end row is all zero.
  const FeatureControlRow& end = FeatureControlTable[FEATURE_CONTROL_ROWS];
  const FeatureControlRow zero{};
  // The end row sits at index FEATURE_CONTROL_ROWS, so the array holds one element more than that
  // constant. memcmp covers its every byte, including fields that no test names.
  EXPECT_EQ(memcmp(&end, &zero, sizeof zero), 0);
}

TEST(FeatureControlTable, EveryRowIsWellFormedAndHasItsOrigin) {
  for (LONG i = 0; i < FEATURE_CONTROL_ROWS; ++i) {
    const FeatureControlRow& r = FeatureControlTable[i];
    SCOPED_TRACE(r.feature);
    // Has to be an ASSERT, because strlen on the next line must not be given a null pointer.
    ASSERT_NE(FeatureControlRowSource(i), nullptr);
    EXPECT_GT(strlen(FeatureControlRowSource(i)), 0u);
    // A length below the array size means that the terminating zero is inside the array, which the
    // strcmp calls in Find depend on.
    EXPECT_LT(strlen(r.feature), sizeof r.feature);
    EXPECT_LT(strlen(r.option), sizeof r.option);
    EXPECT_NE(r.pageIds[0], 0) << "a control appears somewhere";
    // With the last slot kept at 0 a row can name at most FEATURE_PAGE_IDS - 1 pages, and a loop
    // that stops at 0 stays inside the array. The partners follow the same rule.
    EXPECT_EQ(r.pageIds[FEATURE_PAGE_IDS - 1], 0) << "page ids end with 0";
    EXPECT_EQ(r.partners[FEATURE_PARTNERS - 1], 0) << "partners end with 0";
    EXPECT_EQ(r.deviceFeatureId, 0);
    // Only radio buttons carry an option keyword, and every radio button does.
    EXPECT_EQ(r.option[0] != 0, r.controlType == CONTROL_TYPE_RADIO);
  }
  // Valid indexes run from 0 to FEATURE_CONTROL_ROWS - 1. The end row has no source, although it
  // is a real element of the table.
  EXPECT_EQ(FeatureControlRowSource(FEATURE_CONTROL_ROWS), nullptr);
  EXPECT_EQ(FeatureControlRowSource(-1), nullptr);
}

// The sources are kept apart from the rows, each found by the row's index: every row gets its
// own, not a neighbour's (the rows picked stand between rows of other sources).
TEST(FeatureControlTable, EachRowHasItsOwnSource) {
  const struct {
    // A position in the table, so a row inserted or removed further up shifts the cases behind it
    // and their numbers have to follow.
    LONG row;
    const char* feature;
    const char* source;
  } cases[] = {
      {0, "OutputMethod", "page Basic"},
      {2, "Orientation", "given"},
      {9, "HDDSave", "open: save-to-disk choice of the user setting dialog, a list of the model"},
      {249, "WM_Pos_X", "dialog watermark"},
      {FEATURE_CONTROL_ROWS - 1, "Overlay_Shared", "given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // Checking the feature as well tells a shifted table, where this line fails, from a source
    // attached to the wrong row, where only the next one does.
    EXPECT_STREQ(FeatureControlTable[c.row].feature, c.feature);
    EXPECT_STREQ(FeatureControlRowSource(c.row), c.source);
  }
}

TEST(FeatureControlTable, RowsKnownInFull) {
  struct Known {
    // The expected page ids in table order without the closing 0, as Ids returns them; partners
    // below is written the same way.
    std::vector<LONG> pages;
    LONG control;
    LONG type;
    const char* feature;
    const char* option;
    LONG icon;
    std::vector<LONG> partners;
  };
  const Known known[] = {
      {{100, 200}, 1000, CONTROL_TYPE_COMBO, "PaperSize", "", 0, {1001}},
      {{100, 200}, 1020, CONTROL_TYPE_RADIO, "Orientation", "Portrait", 0, {1063}},
      {{100, 200}, 1023, CONTROL_TYPE_RADIO, "Orientation", "Landscape", 0, {1063}},
      {{200}, 2500, CONTROL_TYPE_CHECK, "FullBleed", "", 2600, {}},
      {{101, 201}, 1046, CONTROL_TYPE_COMBO, "BindingEdge", "", 2223, {1049}},
      {{156, 207}, 1081, CONTROL_TYPE_COMBO, "OptionSetting", "", 2502, {1079}},
      {{156, 207}, 1844, CONTROL_TYPE_MEDIA_LIST, "MediaTypeList_Tray", "", 0, {1845}},
      {{137}, 1539, CONTROL_TYPE_PER_PAGE_COLUMN, "PerPageSettingList", "", 0, {}},
      {{137}, 1610, CONTROL_TYPE_PER_PAGE_COLUMN, "PerPageListMediaType", "", 0, {1616}},
      {{2297}, 1610, CONTROL_TYPE_PER_PAGE_COLUMN, "PerPageListFeedDirection", "", 0, {1616}},
      {{104, 204}, 2338, CONTROL_TYPE_CHECK, "Numbering", "", 2340, {2339}},
      {{104, 204}, 2629, CONTROL_TYPE_CHECK, "Numbering", "", 2630, {2115}},
      {{157, 208}, 2583, CONTROL_TYPE_CHECK, "FixSecurePrint", "", 2584, {}},
      {{121}, 1491, CONTROL_TYPE_COMBO, "FontDownload", "", 0, {1490}},
  };
  for (const Known& k : known) {
    SCOPED_TRACE(k.feature);
    const FeatureControlRow* r = Find(k.control, k.feature, k.option);
    ASSERT_NE(r, nullptr);
    // The vectors must agree in length and order, so {200, 100} or an additional page fails where
    // {100, 200} is expected.
    EXPECT_EQ(Ids(r->pageIds, FEATURE_PAGE_IDS), k.pages);
    EXPECT_EQ(r->controlType, k.type);
    EXPECT_EQ(r->infoIconControl, k.icon);
    EXPECT_EQ(Ids(r->partners, FEATURE_PARTNERS), k.partners);
  }
  // The fourteen per-page list columns share control 1610 and partner 1616.
  int columns = 0;
  // Goes by control id and then checks the type. The type count of 15 in the first test is these
  // 14 columns plus "PerPageSettingList", which has the same type but control 1539.
  for (LONG i = 0; i < FEATURE_CONTROL_ROWS; ++i)
    if (FeatureControlTable[i].controlId == CONTROL_PER_PAGE_COLUMN) {
      ++columns;
      EXPECT_EQ(FeatureControlTable[i].controlType, CONTROL_TYPE_PER_PAGE_COLUMN);
      EXPECT_EQ(FeatureControlTable[i].partners[0], 1616);
    }
  EXPECT_EQ(columns, 14);
}

// Rows as the dialogs' own control lists give them (control, feature, info icon): the colour
// setting dialog's catalogue, the booklet dialog's order list, and the copy-guard dialog, whose
// settings live on its two pages rather than on the frame.
TEST(FeatureControlTable, RowsOfTheDialogsControlLists) {
  struct Listed {
    // One page the row must be on, not its full page list.
    LONG page;
    LONG control;
    const char* feature;
    LONG icon;
  };
  const Listed listed[] = {
      {122, 1504, "Img_RGBProf", 1503},        {122, 1509, "Text_RGBProf", 1508},
      {122, 1513, "Graph_RGBProf", 1512},      {122, 1634, "RGBProf", 1636},
      {122, 1353, "Text_RGBColorMatch", 1400}, {122, 1354, "Img_RGBColorMatch", 1402},
      {122, 1516, "Graph_RGBColorMatch", 1515}, {122, 1334, "Text_RGBGray", 1401},
      {122, 1335, "Img_RGBGray", 1403},        {122, 1519, "Graph_RGBGray", 1518},
      {122, 1330, "Text_Halftone", 1510},      {122, 1332, "Img_Halftone", 1505},
      {122, 1522, "Graph_Halftone", 1521},     {122, 1524, "SimulationProf", 1482},
      {122, 1627, "Simu_CMYKGray", 1629},      {122, 1525, "DestinationProf", 1486},
      {122, 1592, "Text_Destination", 1594},   {122, 1599, "Img_Destination", 1601},
      {122, 1584, "Graph_Destination", 1587},  {122, 1526, "MatchPaperColor", 1527},
      {122, 2510, "Text_Edge", 2514},          {122, 2509, "Img_Edge", 2513},
      {122, 2511, "Graph_Edge", 2515},         {134, 1590, "BookletBinding", 0},
      {213, 3180, "CSE_String", 0},            {213, 3181, "CSE_String_op", 0},
      {213, 3188, "CSE_DistributionNumber", 3187}, {214, 3195, "CSE_TextAngle", 3261},
      {214, 3200, "CSE_CP_Color", 3198},       {214, 3204, "CSE_CP_Placement", 0},
      {214, 3210, "CSE_CP_Effect", 3208},      {215, 3175, "CopyProtect_op", 3176},
  };
  for (const Listed& l : listed) {
    SCOPED_TRACE(l.feature);
    // No option is passed, so this list can only hold rows with an empty option, which leaves out
    // radio buttons.
    const FeatureControlRow* r = Find(l.control, l.feature);
    ASSERT_NE(r, nullptr);
    const std::vector<LONG> pages = Ids(r->pageIds, FEATURE_PAGE_IDS);
    // Membership is enough here: the row may appear on further pages, and the position of the page
    // in its list does not matter.
    EXPECT_NE(std::find(pages.begin(), pages.end(), l.page), pages.end());
    EXPECT_EQ(r->infoIconControl, l.icon);
  }
  // Info-icon ids are not controls of a feature, and the copy-protect dialog's date and time
  // rows are not its stamp lists.
  for (LONG i = 0; i < FEATURE_CONTROL_ROWS; ++i) {
    const FeatureControlRow& r = FeatureControlTable[i];
    SCOPED_TRACE(r.feature);
    // 1587 is the info icon of "Graph_Destination", whose control is 1584, so it belongs in
    // infoIconControl and not in controlId.
    EXPECT_NE(r.controlId, 1587);
    bool copyProtectDialog = r.pageIds[0] == 144;
    EXPECT_FALSE(copyProtectDialog && (r.controlId == 1724 || r.controlId == 1725));
    // Only the first page id is looked at. The listed CSE_ rows are on pages 213 and 214, while
    // 215 carries "CopyProtect_op".
    EXPECT_FALSE(strncmp(r.feature, "CSE_", 4) == 0 && r.pageIds[0] == 215) << "on the pages, not the frame";
  }
}

TEST(FeatureControlTable, FindControlRowIndex) {
  EXPECT_EQ(strcmp(FeatureControlTable[FindControlRowIndex(FeatureControlTable, 1000)].feature, "PaperSize"), 0);
  // A miss gives 0, which is also the index of the first row, "OutputMethod". A caller that must
  // tell the two apart has to compare the controlId of the row it gets.
  EXPECT_EQ(FindControlRowIndex(FeatureControlTable, 99999), 0);
  EXPECT_EQ(FindControlRowIndex(nullptr, 1000), 0);
}
