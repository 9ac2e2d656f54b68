// The pop-up dialog templates of the template library: each holds the controls its dialog
// procedure works on, with the kind and style the procedure expects, its up-down controls pair
// with the right edits, and the custom size dialog runs and draws as a user sees it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dialog_internal.h"
#include "qxvroot.h"
#include "qxvtesttool.h"
#include "templatekinds.h"
#include "windowpicture.h"
#include "windows.h"
#include "winmodule.h"

namespace {

// One row of the expectation table: a control id and the kind that KindProblem must accept for it.
// The id is 16 bits wide, so it is matched against the low word of a template item's id.
struct Expect {
  WORD id;
  Kind kind;
};

// A template and the controls it must hold. The list is a minimum: a control present in the
// template but missing here passes, unless its id occurs twice. A control that a dialog procedure
// starts to use therefore gets checked only once it has a row here.
struct TemplateCase {
  WORD id;
  std::vector<Expect> controls;
};

// The common buttons: OK, Cancel, Default, Help.
std::vector<Expect> WithButtons(std::vector<Expect> c, bool withDefault = true) {
  // These are IDOK, IDCANCEL and IDHELP. The fourth button, 1032, is left out on request: dialogs
  // 3151 and 3302 do so, and their rows for it stand under the tab pages 3154 and 3303 instead.
  for (WORD b : {1, 2, 9}) c.push_back({b, Push});
  if (withDefault) c.push_back({1032, Push});
  return c;
}

// The first list is taken by value and extended, so a shared list such as kMediaCombos can be
// passed as either argument and stays unchanged for the next template that uses it.
std::vector<Expect> Join(std::vector<Expect> a, const std::vector<Expect>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The four media combos with their labels, shared by the media-type dialogs and tabs.
const std::vector<Expect> kMediaCombos = {{1005, Text}, {1003, OwnerList}, {1084, Text}, {1086, OwnerList},
                                          {1089, Text}, {1091, OwnerList}, {1097, Text}, {1094, OwnerList}};

// The tab paper settings shared by templates 140 and 209.
const std::vector<Expect> kTabPaper = {
    {3144, Group}, {1635, Group}, {1637, Text}, {1000, OwnerList}, {1638, Text}, {1002, OwnerList},
    {1639, Group}, {1642, Text},  {1645, Edit}, {1646, UpDown},    {1647, Text}, {1648, Text},
    {1650, Edit},  {1651, UpDown}, {1652, Text}, {1653, Text},     {1654, Edit}, {1659, UpDown},
    {1655, Text},  {1657, Text},  {1656, Edit}, {1658, UpDown},    {1660, Text}, {1633, Picture}};

// Builds the rows of template 152 from its regular numbering: twelve blocks of four consecutive
// ids, each block holding text, text, progress bar and text.
std::vector<Expect> Consumables() {
  std::vector<Expect> c;
  for (WORD n = 0; n < 12; ++n) {
    // Block n starts at 1784 + 4 * n: the first covers 1784 to 1787 and the last, with n = 11,
    // covers 1828 to 1831. Renumbering one control in the template breaks the pattern and needs a
    // row of its own.
    const WORD b = (WORD)(1784 + 4 * n);
    // The sums are int after promotion, and list initialization refuses to narrow a non-constant
    // int to WORD, so the casts are needed for this to compile.
    c.insert(c.end(), {{b, Text}, {(WORD)(b + 1), Text}, {(WORD)(b + 2), Progress}, {(WORD)(b + 3), Text}});
  }
  // This dialog has Cancel but no row for OK, Help or 1032, which is why its list does not pass
  // through WithButtons.
  c.insert(c.end(), {{1782, Push}, {1783, Push}, {2, Push}, {1015, Picture}});
  return c;
}

// Each template's controls as the dialogs' descriptions list them.
const std::vector<TemplateCase>& Cases() {
  // Built on the first call and kept for the rest of the run, by which time the shared lists above
  // are initialized. Templates 3151 and 3302, 3154 and 3303, and 3155 and 3304 have equal rows
  // pair by pair, so a change to one of a pair usually concerns its partner as well.
  static const std::vector<TemplateCase> cases = {
      {151, WithButtons({{1379, Text}, {1336, Edit}, {1338, UpDown}, {1273, Text}, {1380, Text}, {1337, Edit},
                         {1339, UpDown}, {1411, Text}, {1409, Group}, {1240, Radio}, {1241, Radio}, {1015, Picture}})},
      {117, WithButtons({{1410, Group}, {1242, Radio}, {1243, Radio}, {1343, Text}, {1362, Edit}, {1364, UpDown},
                         {1347, Text}, {1345, Text}, {1365, Edit}, {1367, UpDown}, {1348, Text}, {1423, Check},
                         {1409, Group}, {1240, Radio}, {1241, Radio}, {1591, Picture}, {1399, Picture}})},
      {210, WithButtons({{3147, Push}, {1546, Text}, {1547, TabList}, {1548, Picture}, {1549, Push}, {1550, Push},
                         {1551, Group}, {1552, Text}, {1553, Edit}, {1554, Text}, {1555, Edit}, {1556, UpDown},
                         {1557, Text}, {1558, Text}, {1559, Edit}, {1560, UpDown}, {1561, Text}, {1409, Group},
                         {1240, Radio}, {1241, Radio}, {1015, Picture}})},
      {2309, WithButtons({{2310, Text}, {2311, OwnerList}, {2315, Picture}, {2312, Text}, {2313, OwnerList},
                          {2317, Picture}, {3099, Text}, {3017, OwnerList}, {3073, Picture}, {3325, Text},
                          {3324, OwnerList}, {3326, Picture}, {2314, Check}, {2316, Check}, {3297, Check},
                          {3461, Picture}, {2318, Text}, {2319, Edit}, {2320, UpDown}, {2321, Text}, {3296, Picture}})},
      {226, WithButtons({{3327, Text}, {3328, Edit}, {3329, UpDown}, {3330, Text}, {3331, Text}, {3332, Edit},
                         {3333, UpDown}, {3334, Text}, {3335, Group}, {3336, Radio}, {3337, Radio}, {1015, Picture},
                         {1016, Text}})},
      {2322, WithButtons({{2324, Text}, {2325, Edit}, {2326, UpDown}, {2327, Text}})},
      {193, WithButtons({{1705, Text}, {1706, OwnerList}, {1710, Text}, {1708, OwnerList}, {1712, Text},
                         {1714, Edit}, {1715, UpDown}, {1716, Text}, {1717, Text}, {1039, OwnerList}, {2341, Text},
                         {2342, OwnerList}, {2539, Picture}, {2540, Picture}, {2541, Picture}, {2542, Picture},
                         {2543, Picture}})},
      {224, WithButtons({{2613, Text}, {2614, DropList}, {1712, Text}, {1714, Edit}, {1715, UpDown}, {1716, Text},
                         {2619, Text}, {2620, DropList}})},
      {225, WithButtons({{2634, Text}, {2635, OwnerList}, {2636, Text}, {2637, OwnerList}, {2638, Picture},
                         {2639, Text}, {2640, Edit}, {2641, UpDown}, {2642, Text}, {2643, Picture}, {2644, Group},
                         {2645, Text}, {2646, Edit}, {2647, UpDown}, {2648, Text}, {2649, Text}, {2650, Edit},
                         {2661, UpDown}, {2662, Text}, {2663, Text}, {2664, OwnerList}, {2665, Picture},
                         {2666, Check}, {2667, Picture}, {3462, Picture}, {2670, Picture}})},
      {130, WithButtons(Join({{1845, Text}, {1844, OwnerReport}, {1899, Push}, {1846, Text}, {1848, OwnerReport}},
                             kMediaCombos))},
      {164, WithButtons(Join({{1845, Text}, {1844, OwnerReport}}, kMediaCombos))},
      {3151, WithButtons({{1845, Text}, {1844, OwnerReport}, {3153, Tabs}, {3152, Any}, {3252, Text},
                          {3253, OwnerList}, {3254, Text}},
                         false)},
      {3302, WithButtons({{1845, Text}, {1844, OwnerReport}, {3153, Tabs}, {3152, Any}, {3252, Text},
                          {3253, OwnerList}, {3254, Text}},
                         false)},
      {3154, Join({{1846, Text}, {1848, OwnerReport}, {1899, Push}, {3252, Text}, {3253, OwnerList}, {3305, Any},
                   {1015, Picture}, {1032, Push}},
                  kMediaCombos)},
      {3303, Join({{1846, Text}, {1848, OwnerReport}, {1899, Push}, {3252, Text}, {3253, OwnerList}, {3305, Any},
                   {1015, Picture}, {1032, Push}},
                  kMediaCombos)},
      {3155, Join({{3252, Text}, {3253, OwnerList}, {3305, Any}, {1015, Picture}}, kMediaCombos)},
      {3304, Join({{3252, Text}, {3253, OwnerList}, {3305, Any}, {1015, Picture}}, kMediaCombos)},
      {3002, WithButtons({{3007, Text}, {3008, Report}, {3146, Push}, {1069, Any}, {1015, Picture}, {1016, Text}},
                         false)},
      {217, WithButtons({{3247, Group}, {3233, Radio}, {3234, Edit}, {3235, UpDown}, {3243, Text}, {3244, Text},
                         {3236, Radio}, {3237, Edit}, {3238, UpDown}, {3245, Text}, {3246, Text}, {3239, Check},
                         {3248, Group}, {3249, Text}, {3240, Edit}, {3241, UpDown}, {3250, Text}, {3251, Text},
                         {3242, Check}})},
      {136, WithButtons({{1412, Group}, {1244, Radio}, {1245, Radio}, {1262, Group}, {1246, Radio}, {1247, Radio},
                         {1257, Text},  {1248, Radio}, {1249, Radio}, {1261, Text},  {1600, Text},  {1387, Text},
                         {1595, Text},  {1388, Text},  {1263, Group}, {1250, Radio}, {1251, Radio}, {1264, Text},
                         {1252, Radio}, {1253, Radio}, {1268, Text},  {1603, Text},  {1389, Text},  {1605, Text},
                         {1391, Text},  {1607, Check}, {1409, Group}, {1240, Radio}, {1241, Radio}, {1258, Edit},
                         {1269, Edit},  {1366, Edit},  {1368, Edit},  {1265, Edit},  {1363, Edit},  {1369, Edit},
                         {1371, Edit},  {1259, UpDown}, {1256, UpDown}, {1373, UpDown}, {1374, UpDown},
                         {1266, UpDown}, {1649, UpDown}, {1375, UpDown}, {1377, UpDown}, {1425, Picture},
                         {3161, Picture}, {3162, Picture}, {3163, Picture}, {3164, Picture}})},
      {3366, WithButtons({{1412, Group},  {1244, Radio},  {1245, Radio},  {1409, Group},  {1240, Radio},
                          {1241, Radio},  {1607, Check},  {1262, Group},  {3368, Text},   {3370, Text},
                          {1263, Group},  {3372, Text},   {3374, Text},   {1258, Edit},   {1269, Edit},
                          {1265, Edit},   {1363, Edit},   {1259, UpDown}, {1256, UpDown}, {1266, UpDown},
                          {1649, UpDown}, {1257, Text},   {1261, Text},   {1264, Text},   {1268, Text},
                          {3367, Picture}, {3369, Picture}, {3371, Picture}, {3373, Picture}, {3375, Tabs},
                          {3379, Any},    {1425, Picture}, {3161, Picture}, {3162, Picture}, {3163, Picture},
                          {3164, Picture}})},
      {3376, {{1600, Text}, {1366, Edit}, {1373, UpDown}, {1387, Text}, {1603, Text}, {1369, Edit}, {1375, UpDown},
              {1389, Text}, {1015, Picture}, {3161, Picture}, {3162, Picture}, {3391, Picture}}},
      {3377, {{3380, Text},    {3384, Edit},    {3386, UpDown},  {3388, Text},    {3378, Check},   {1595, Text},
              {1368, Edit},    {1374, UpDown},  {1388, Text},    {3381, Text},    {3385, Edit},    {3387, UpDown},
              {3389, Text},    {1605, Text},    {1371, Edit},    {1391, Text},    {1015, Picture}, {3163, Picture},
              {3164, Picture}, {3382, Picture}, {3383, Picture}, {3390, Picture}, {3458, Picture}}},
      {140, WithButtons(Join({{1631, Text}}, kTabPaper))},
      {209, WithButtons(Join({{2498, Text}, {2499, List}}, kTabPaper))},
      {141, WithButtons({{1662, Group}, {1663, Text}, {1666, Text}, {1641, Text}, {1667, Group}, {1668, Text},
                         {1670, Text}, {3294, Text}, {1644, Text}, {1664, OwnerList}, {1665, OwnerList},
                         {1004, OwnerList}, {1669, DropList}, {1671, OwnerList}, {3295, OwnerList}, {1672, Edit},
                         {1673, UpDown}, {1661, Picture}})},
      {163, WithButtons({{1892, Radio}, {1893, Radio}, {1894, Radio}, {1895, Text}, {1891, Picture}, {3455, Picture},
                         {3456, Picture}, {1896, Picture}, {1897, Picture}, {1015, Picture}})},
      {2297, {{1139, Group},   {1284, Group},   {1087, Text},    {1092, OwnerList}, {1095, Push},
              {1539, OwnerReport}, {1102, Push}, {1098, Push},   {1612, Push},      {1105, Push},
              {2298, Push},    {1613, Text},    {2234, Text},    {1614, Edit},      {1609, TabList},
              {1616, Text},    {1610, OwnerList}, {1674, Text},  {1676, OwnerList}, {1618, Text},
              {1146, Edit},    {1620, Push},    {1109, Push},    {1107, Push},      {1100, Push},
              {2299, Text},    {2300, Edit},    {2301, UpDown},  {2302, Text},      {1235, Picture},
              {1015, Picture}, {1123, Picture}, {2532, Picture}, {2538, Picture},   {2546, Picture},
              {3463, Picture}, {1, Push},       {2, Push}}},
      {3312, WithButtons({{3313, Text}, {3314, Edit}, {3315, UpDown}, {3316, Text}, {3317, Text}, {3318, Edit},
                          {3319, UpDown}, {3320, Text}, {3321, Group}, {3322, Radio}, {3323, Radio}, {1015, Picture}})},
      {138, WithButtons({{1623, Text}, {1626, Edit}})},
      {139, WithButtons({{1628, Text}, {1050, OwnerList}, {1015, Picture}})},
      {153, WithButtons({{1838, Text}, {1047, OwnerList}, {1015, Picture}})},
      {116, WithButtons({{1022, Text}, {1025, OwnerList}, {1404, Text}, {1405, OwnerList}, {1837, Check},
                         {1578, OwnerList}, {1580, Check}, {1235, Picture}, {1112, Picture}, {1407, Picture}})},
      {134, WithButtons({{1586, Text}, {1590, OwnerList}, {1406, Check}, {1235, Picture}})},
      {143, WithButtons({{1702, Group}, {1579, Check}, {1705, Text}, {1706, OwnerList}, {1710, Text},
                         {1708, OwnerList}, {1712, Text}, {1714, Edit}, {1715, UpDown}, {1716, Text}, {1717, Text},
                         {1039, OwnerList}, {1015, Picture}})},
      {186, {{1224, Any}, {1225, Text}, {1170, Text}, {2227, MultiEdit}, {1171, Text}, {1172, Text}, {1174, Text},
             {1176, Text}, {2265, Push}}},
      {158, WithButtons({{1871, Radio}, {1872, Radio}, {1873, Text}, {1874, Edit}, {1340, Text}, {2028, Password},
                         {1015, Picture}, {1016, Text}})},
      {159, WithButtons({{1881, Any}, {1879, Text}, {1880, Edit}, {1015, Picture}, {1016, Text}})},
      {160, WithButtons({{1876, Text}, {1870, Edit}, {1340, Text}, {2029, Password}, {1015, Picture}, {1016, Text}})},
      {152, Consumables()},
      {121, WithButtons({{1490, Text}, {1491, OwnerList}, {1492, Check}, {1493, Group}, {1494, Text}, {1495, Text},
                         {1496, List}, {1497, Group}, {1498, Text}, {1500, Text}, {1499, Text}, {1283, DropList},
                         {1069, Any}})},
      {2083, WithButtons({{2084, Text}, {2085, DropList}, {2086, Check}, {2087, DropList}, {2621, Text},
                          {2622, DropList}, {2623, Text}, {2624, DropList}, {2088, Text}, {2089, Text}})},
  };
  return cases;
}

// Tab pages: created as child dialogs inside a tab control of their dialog.
const std::set<WORD> kTabPages = {3154, 3155, 3303, 3304, 3376, 3377};

// Loads the template library once for the whole suite and shares the handle among its tests
// through a static member. If loading fails, the assertion in SetUp fails each test before its
// body runs, so the bodies use the handle without checking it.
struct Library : ::testing::Test {
  static void SetUpTestSuite() { templates = LoadLibraryW(u"QXVLIBWS.DLL"); }
  // Runs after the last test of the suite, also when loading failed, hence the check before
  // freeing. Dialogs made from the templates have to be destroyed by the tests themselves before
  // this point.
  static void TearDownTestSuite() {
    if (templates) FreeLibrary(templates);
    templates = nullptr;
  }
  void SetUp() override { ASSERT_NE(templates, nullptr); }
  // Finds a dialog resource and has it parsed into t. On false, why tells a missing resource ("no
  // template") from one that was found but did not parse, where the text is left to the parser;
  // callers print it with their assertion.
  static bool Parse(WORD id, qxvu::DialogTemplate* t, std::string* why) {
    HRSRC r = FindResourceW(templates, MAKEINTRESOURCEW(id), RT_DIALOG);
    if (!r) {
      *why = "no template";
      return false;
    }
    // The locked bytes belong to the loaded module, so nothing is released here. The resource size
    // goes along with the pointer because the bytes themselves carry no end mark that the parser
    // could rely on.
    return qxvu::ParseDialogTemplate(LockResource(LoadResource(templates, r)), SizeofResource(templates, r), t, why);
  }
  static HMODULE templates;
};
HMODULE Library::templates = nullptr;

// Indexes each template's items by id and then looks up the expected rows. A template that does
// not parse ends the whole test, while a wrong, missing or duplicate control is only recorded, so
// one run lists such problems across the templates.
TEST_F(Library, EachTemplateHoldsItsControlsWithTheirKindsAndNoIdTwice) {
  for (const TemplateCase& c : Cases()) {
    SCOPED_TRACE("template " + std::to_string(c.id));
    qxvu::DialogTemplate t;
    std::string why;
    ASSERT_TRUE(Parse(c.id, &t, &why)) << why;
    // The values point into t.items, so the template must stay alive and its item list unchanged
    // while this map is in use.
    std::map<DWORD, const qxvu::DialogItem*> byId;
    for (const auto& it : t.items) {
      // Ids are compared as 16-bit values. An id of -1 marks a control that no code addresses,
      // such as a plain label; it becomes 0xFFFF here whether it was stored in 16 or 32 bits, and
      // it may occur many times, so it is skipped before the duplicate check.
      const DWORD id = it.id & 0xFFFF;
      if (id == 0xFFFF) continue;
      // emplace keeps the first item with an id and reports false for a later one. GetDlgItem
      // would likewise find just one of the two, leaving the other out of the dialog procedure's
      // reach.
      EXPECT_TRUE(byId.emplace(id, &it).second) << "control " << id << " twice";
    }
    for (const Expect& e : c.controls) {
      auto found = byId.find(e.id);
      if (found == byId.end()) {
        ADD_FAILURE() << "control " << e.id << " missing";
        continue;
      }
      // An empty string counts as a match. Any other text describes the mismatch and appears in
      // the failure message through the comparison.
      EXPECT_EQ(KindProblem(*found->second, e.kind), "") << "control " << e.id;
    }
    // The window style expected depends on this set alone, so a new tab page has to be entered in
    // kTabPages too, or it is held to the rules for pop-ups and fails for want of a caption.
    if (kTabPages.count(c.id)) {
      EXPECT_TRUE(t.style & WS_CHILD) << "a tab page is a child dialog";
      // DS_CONTROL makes the page's controls take part in the keyboard navigation of the dialog
      // around it, so the Tab key moves between the page and its host.
      EXPECT_TRUE(t.style & DS_CONTROL);
      // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set for a caption. A
      // page with just a border gives a nonzero result for the mask but is not equal to it, and
      // passes.
      EXPECT_FALSE((t.style & WS_CAPTION) == WS_CAPTION);
    } else {
      EXPECT_TRUE(t.style & WS_POPUP) << "a pop-up is a top-level dialog";
      EXPECT_EQ(t.style & WS_CAPTION, (DWORD)WS_CAPTION);
      EXPECT_FALSE(t.title.empty()) << "a pop-up has a fallback caption";
    }
  }
}

// Dialogs that host tab pages: the pages are laid on the placeholder's rectangle, which lies in
// the tab control's display area, and each page fits there whole.
TEST_F(Library, TabPagesFitTheirPlaceholderInsideTheTabControl) {
  // The ids of one hosting dialog: its tab control, the placeholder in it, and the templates of
  // the pages that are laid on that placeholder.
  struct Host {
    WORD dialog, tab, placeholder;
    std::vector<WORD> pages;
  };
  for (const Host& c : std::vector<Host>{{3151, 3153, 3152, {3154, 3155}},
                                         {3302, 3153, 3152, {3303, 3304}},
                                         {3366, 3375, 3379, {3376, 3377}}}) {
    SCOPED_TRACE("template " + std::to_string(c.dialog));
    qxvu::DialogTemplate t;
    std::string why;
    ASSERT_TRUE(Parse(c.dialog, &t, &why)) << why;
    // Both stay null if the id is absent, and the assertion after the loop stops the test before
    // either is dereferenced.
    const qxvu::DialogItem *tab = nullptr, *place = nullptr;
    for (const auto& it : t.items) {
      if ((it.id & 0xFFFF) == c.tab) tab = &it;
      if ((it.id & 0xFFFF) == c.placeholder) place = &it;
    }
    ASSERT_TRUE(tab && place);
    // The placeholder only reserves a rectangle. If it were visible it would be drawn in the same
    // place as the page.
    EXPECT_FALSE(place->style & WS_VISIBLE) << "the placeholder itself is not shown";
    EXPECT_GE(place->x, tab->x);
    // All sizes here are dialog units straight from the templates, so no window is created. With a
    // tab control at y = 10 and 100 high, the placeholder may start at 22 at the earliest and must
    // end by 110.
    EXPECT_GE(place->y, tab->y + 12) << "below the tab strip";
    EXPECT_LE(place->x + place->cx, tab->x + tab->cx);
    EXPECT_LE(place->y + place->cy, tab->y + tab->cy);
    for (WORD page : c.pages) {
      qxvu::DialogTemplate p;
      ASSERT_TRUE(Parse(page, &p, &why)) << why;
      // Comparing units across two templates says something about pixels as long as page and host
      // use the same dialog font, because a dialog unit is derived from the font.
      EXPECT_LE(p.cx, place->cx) << "page " << page;
      EXPECT_LE(p.cy, place->cy) << "page " << page;
    }
  }
}

// A dialog procedure that does nothing beyond accepting the default focus. What the tests observe
// therefore comes from the template and the controls themselves, with no initialization or command
// handling in between.
INT_PTR CALLBACK Quiet(HWND, UINT m, WPARAM, LPARAM) { return m == WM_INITDIALOG; }

// Up-down controls and the edits they belong to. Only the numbering dialogs let the up-down
// control write its number into the edit; every other dialog writes its own texts (with
// decimals in the current unit), which an up-down control with integer display would overwrite.
struct BuddyCase {
  WORD dialog;
  WORD parent;  // the dialog a tab page is created in; 0 for a pop-up
  std::vector<std::pair<WORD, WORD>> pairs;  // up-down, edit
  // True expects a new position to replace the edit's text with the number, the effect of
  // UDS_SETBUDDYINT; false expects the text to survive it.
  bool integerDisplay;
};

// The pairs cannot be derived from the ids: 1256 goes with 1269 and 2661 with 2650. Pages 3376 and
// 3377 name 3366 as parent because a child dialog cannot be created without one.
const std::vector<BuddyCase> kBuddies = {
    {151, 0, {{1338, 1336}, {1339, 1337}}, false},
    {226, 0, {{3329, 3328}, {3333, 3332}}, false},
    {3312, 0, {{3315, 3314}, {3319, 3318}}, false},
    {117, 0, {{1364, 1362}, {1367, 1365}}, false},
    {210, 0, {{1556, 1555}, {1560, 1559}}, false},
    {2309, 0, {{2320, 2319}}, false},
    {2322, 0, {{2326, 2325}}, false},
    {225, 0, {{2641, 2640}, {2647, 2646}, {2661, 2650}}, false},
    {217, 0, {{3235, 3234}, {3238, 3237}, {3241, 3240}}, false},
    {136, 0, {{1259, 1258}, {1256, 1269}, {1373, 1366}, {1374, 1368}, {1266, 1265}, {1649, 1363}, {1375, 1369}, {1377, 1371}}, false},
    {3366, 0, {{1259, 1258}, {1256, 1269}, {1266, 1265}, {1649, 1363}}, false},
    {3376, 3366, {{1373, 1366}, {1375, 1369}}, false},
    {3377, 3366, {{3386, 3384}, {1374, 1368}, {3387, 3385}}, false},
    {140, 0, {{1646, 1645}, {1651, 1650}, {1659, 1654}, {1658, 1656}}, false},
    {209, 0, {{1646, 1645}, {1651, 1650}, {1659, 1654}, {1658, 1656}}, false},
    {141, 0, {{1673, 1672}}, false},
    {2297, 0, {{2301, 2300}}, false},
    {193, 0, {{1715, 1714}}, true},
    {224, 0, {{1715, 1714}}, true},
    {143, 0, {{1715, 1714}}, true},
};

// Reads at most 63 characters, ample for the short values the test writes. The buffer starts
// zeroed, so a window without text gives an empty string.
std::u16string TextOf(HWND w) {
  char16_t buf[64] = {};
  GetWindowTextW(w, buf, 64);
  return buf;
}

// No code assigns the buddies here, so the pairing has to come from the template. An automatic
// buddy is the window just before the up-down control in z-order, which follows item order; moving
// or inserting an item between the two in the template breaks the pair.
TEST_F(Library, UpDownControlsTakeTheirEditsAsBuddiesFromTheTemplate) {
  for (const BuddyCase& c : kBuddies) {
    SCOPED_TRACE("template " + std::to_string(c.dialog));
    HWND parent = c.parent ? CreateDialogParamW(templates, MAKEINTRESOURCEW(c.parent), nullptr, Quiet, 0) : nullptr;
    if (c.parent) {
      ASSERT_NE(parent, nullptr);
    }
    HWND d = CreateDialogParamW(templates, MAKEINTRESOURCEW(c.dialog), parent, Quiet, 0);
    ASSERT_NE(d, nullptr);
    for (auto [updown, edit] : c.pairs) {
      HWND ud = GetDlgItem(d, updown), ed = GetDlgItem(d, edit);
      ASSERT_NE(ud, nullptr) << updown;
      ASSERT_NE(ed, nullptr) << edit;
      EXPECT_EQ((HWND)SendMessageW(ud, UDM_GETBUDDY, 0, 0), ed) << "up-down " << updown;
      // The text is written first so that a later change can only come from the up-down control.
      // It is neither an integer nor equal to the position set below, so the two outcomes, "42"
      // and "1.25", cannot be confused.
      SetWindowTextW(ed, u"1.25");
      // The range comes before the position because a position outside the range is clamped to it;
      // 42 is then valid whatever range the control had.
      SendMessageW(ud, UDM_SETRANGE32, 0, 9999);
      SendMessageW(ud, UDM_SETPOS32, 0, 42);
      EXPECT_EQ(TextOf(ed), c.integerDisplay ? u"42" : u"1.25") << "up-down " << updown;
    }
    // The page goes before its parent, since destroying the parent first would destroy the page as
    // well and leave d a dead handle.
    DestroyWindow(d);
    if (parent) DestroyWindow(parent);
  }
}

// Radio buttons that choose one value together, per template: a click checks one member and
// clears the others of its set, and leaves every other set as it was.
const std::vector<std::pair<WORD, std::vector<std::vector<WORD>>>> kRadioSets = {
    {151, {{1240, 1241}}},
    {226, {{3336, 3337}}},
    {3312, {{3322, 3323}}},
    {117, {{1242, 1243}, {1240, 1241}}},
    {210, {{1240, 1241}}},
    {217, {{3233, 3236}}},
    {136, {{1244, 1245}, {1246, 1247}, {1248, 1249}, {1250, 1251}, {1252, 1253}, {1240, 1241}}},
    {3366, {{1244, 1245}, {1240, 1241}}},
    {163, {{1892, 1893, 1894}}},
    {158, {{1871, 1872}}},
};

// Clicks every listed member in order and checks all listed radios after each click. This tests
// where the groups begin and end in the template: a misplaced group start lets a click clear a
// radio of a neighbouring set or fail to clear one of its own.
TEST_F(Library, RadioClicksStayWithinTheirSet) {
  for (const auto& [dialog, sets] : kRadioSets) {
    SCOPED_TRACE("template " + std::to_string(dialog));
    HWND d = CreateDialogParamW(templates, MAKEINTRESOURCEW(dialog), nullptr, Quiet, 0);
    ASSERT_NE(d, nullptr);
    // CheckDlgButton sets just the named button and clears no other. Each set thus starts with its
    // first member checked, the state the expectation below assumes for sets not yet clicked.
    for (const auto& set : sets) CheckDlgButton(d, set.front(), BST_CHECKED);
    for (size_t i = 0; i < sets.size(); ++i) {
      for (WORD clicked : sets[i]) {
        // BM_CLICK acts like a user's click, so the clearing of the other members is done by the
        // automatic radio buttons and not by the test.
        SendDlgItemMessageW(d, clicked, BM_CLICK, 0, 0);
        for (size_t j = 0; j < sets.size(); ++j)
          for (WORD member : sets[j]) {
            // Sets before i have been clicked through and rest on their last member; sets after i
            // still have their first. In template 117, clicking 1240 expects 1240 checked, 1241
            // clear, and 1243 still checked from the earlier set; while 1242 was being clicked,
            // 1240 had to keep its initial check.
            const UINT want = j == i ? (member == clicked ? BST_CHECKED : BST_UNCHECKED)
                                     : (j < i ? (member == sets[j].back() ? BST_CHECKED : BST_UNCHECKED)
                                              : (member == sets[j].front() ? BST_CHECKED : BST_UNCHECKED));
            EXPECT_EQ(IsDlgButtonChecked(d, member), want) << "after clicking " << clicked << ": radio " << member;
          }
      }
    }
    DestroyWindow(d);
  }
}

// The custom size dialog as the tool shows it: typed width, inch chosen, OK.
TEST(CustomSizeDialog, ToolShowsTheTypedWidthAndTheCheckedUnit) {
  // The process id keeps test processes that run at the same time out of each other's files.
  const std::string dir = QxvRootDir() + "/popups-" + std::to_string(getpid());
  ASSERT_EQ(RunCommandLine("mkdir -p '" + dir + "'").code, 0);
  const std::string script = dir + "/s.txt", png = dir + "/151.png";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the tool opens it.
  std::ofstream(script) << "dialog 151\n  type 1336 150\n  click 1241\n  ok\n";
  ToolRun r = RunTool("qxvui", "template 151 --script '" + script + "' --png '" + png + "'");
  // From here on the checks are non-fatal, so a failure still reaches the removal of the directory
  // at the end.
  EXPECT_EQ(r.code, 0) << r.out;
  // The quotes and the line end are part of the match: a text of "1500", or further words after
  // the state, would not pass.
  EXPECT_NE(r.out.find("control 1336 Edit \"150\" enabled\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("control 1241 Button \"inch\" checked enabled\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("control 1240 Button \"mm\" unchecked enabled\n"), std::string::npos) << "the other unit is cleared";
  EXPECT_NE(r.out.find("result IDOK\n"), std::string::npos) << r.out;
  // The output is thrown away, as this step only shows that another program can decode the PNG.
  // The redirection puts mutool's messages into m.out for the failure text.
  ToolRun m = RunCommandLine("mutool draw -q -F pnm -c rgb -o /dev/null '" + png + "' 2>&1");
  EXPECT_EQ(m.code, 0) << m.out;
  RunCommandLine("rm -rf '" + dir + "'");
}

// The drawn dialog read back from its PNG: the chosen unit's radio shows its dot, the other
// is empty; the edit shows the typed digits.
TEST_F(Library, CustomSizeDialogDrawsTheChosenUnit) {
  HWND d = CreateDialogParamW(templates, MAKEINTRESOURCEW(151), nullptr, Quiet, 0);
  ASSERT_NE(d, nullptr);
  // Only edit 1336 gets text; 1337 is left alone to serve as the comparison for the digit count
  // below.
  SetDlgItemTextW(d, 1336, u"888");
  // Checks 1241 and clears the rest of the range 1240 to 1241 directly, without a click, so this
  // test depends on drawing and not on how clicks are handled.
  CheckRadioButton(d, 1240, 1241, 1241);
  RECT client;
  GetClientRect(d, &client);
  const WindowPicture picture = SnapWindow(d, QxvRootDir() + "/popup151");
  // Control rectangles are used below as pixel positions in the picture, which holds only if the
  // picture matches the client area one to one; hence a fatal check before any counting.
  ASSERT_EQ(picture.w, client.right);
  ASSERT_EQ(picture.h, client.bottom);
  // Dark pixels inside a control's rectangle, optionally only its left part (a radio's circle).
  auto dark = [&](int id, int leftPart) {
    RECT rc;
    GetWindowRect(GetDlgItem(d, id), &rc);
    // GetWindowRect gives screen coordinates. The rectangle is converted as two points, its top
    // left and bottom right corners, into the dialog's client coordinates.
    MapWindowPoints(nullptr, d, (POINT*)&rc, 2);
    // Zero means the full width. With a left edge of 20, a right edge of 80 and leftPart 13,
    // counting stops at 33; a control narrower than leftPart stops at its own right edge.
    const int x1 = leftPart ? std::min<int>(rc.right, rc.left + leftPart) : rc.right;
    // The rectangle is cut to the picture, so a control reaching past the client area never leads
    // to a read outside the pixels.
    return picture.CountDark(std::max<int>(rc.left, 0), std::max<int>(rc.top, 0), std::min(x1, picture.w),
                             std::min<int>(rc.bottom, picture.h));
  };
  // The captions "inch" and "mm" have different amounts of dark pixels, so only the leftmost 13
  // pixels, where the circle is drawn, are compared.
  const int inch = dark(1241, 13), mm = dark(1240, 13);
  // Both circles have an outline, so the test looks at the difference and not at a fixed count: if
  // the empty one has 20 dark pixels, the checked one needs at least 25.
  EXPECT_GT(inch, mm + 4) << "the checked radio shows a dot the other lacks";
  EXPECT_GT(dark(1336, 0), dark(1337, 0) + 10) << "the width edit shows its digits";
  DestroyWindow(d);
}

}  // namespace
