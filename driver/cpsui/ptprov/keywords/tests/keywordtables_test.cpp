// The constant keyword tables: their sizes per group, their agreement with the private block's
// field table, and the rules that hold across the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "docdmode_layout.h"
#include "keywordtables.h"

namespace {

// Rows of a table before its terminator.
template <typename Row, typename IsEnd>
size_t CountRows(const Row* rows, size_t bound, IsEnd isEnd) {
  // Checks the bound before the row, so a table without a terminator stops at the bound rather
  // than being read past its end. It then returns the bound itself, and the "+ 1" comparisons in
  // RowCountsPerGroup fail.
  size_t n = 0;
  while (n < bound && !isEnd(rows[n])) ++n;
  return n;
}

// Like its four siblings below, it rescans the table on each call, and the loops here call it in
// their conditions. That is quadratic, but it keeps the terminator test for each row type in one
// place.
size_t Locations(const KeywordGroupTables& g) {
  return CountRows(g.locations, g.locationRows, [](const KeywordLocationRow& r) { return !r.keyword; });
}
size_t Types(const KeywordGroupTables& g) {
  return CountRows(g.types, g.typeRows, [](const KeywordTypeRow& r) { return !r.keyword; });
}
// An option table ends at a null name, not at a special value. Feature rows are counted too, since
// they share the table with the options they introduce.
size_t Options(const KeywordGroupTables& g) {
  return CountRows(g.options, g.optionRows, [](const KeywordOptionRow& r) { return !r.name; });
}
size_t ParameterDefs(const KeywordGroupTables& g) {
  return CountRows(g.parameterDefs, g.parameterDefRows, [](const ParameterDefRow& r) { return !r.cells[0]; });
}
size_t Nesting(const KeywordGroupTables& g) {
  return CountRows(g.nesting, g.nestingRows, [](const KeywordGroupRow& r) { return !r.keyword; });
}

// One location row with its keyword copied into a std::string, so that it can be compared and put
// in sets. The keyword covers the bytes [offset, offset + size) of the private block.
struct Located {
  std::string keyword;
  int32_t size;
  int32_t offset;
};

// Joins the location tables in group order, without removing duplicates, so the result's size is
// the sum of the per-group counts: 99 + 38 + 33 + 23 + 120 + 133 + 4 = 450.
std::vector<Located> AllLocated() {
  std::vector<Located> out;
  for (const KeywordGroupTables& g : kKeywordGroupTables)
    for (size_t i = 0; i < Locations(g); ++i)
      out.push_back({g.locations[i].keyword, g.locations[i].size, g.locations[i].offset});
  return out;
}

// Returns a pointer into the table rather than a copy, because callers walk on from the next row
// to read the feature's options, up to the next feature row or the terminator. The value is tested
// as well as the name, so an option row that happens to bear the keyword's name is passed over.
// Null when the group has no such feature.
const KeywordOptionRow* FeatureRow(const KeywordGroupTables& g, const char* keyword) {
  for (size_t i = 0; i < Options(g); ++i)
    if (g.options[i].value == kKeywordFeatureRow && std::strcmp(g.options[i].name, keyword) == 0)
      return &g.options[i];
  return nullptr;
}

// Searches the groups in order and returns the first match. TypeLocationAndFeatureRowsMatch checks
// that no keyword has two type rows, which makes the reported group unambiguous. On a miss *group
// is left as it was, so callers preset it to 99, an index no group has, and a later comparison
// with the expected group fails.
const KeywordTypeRow* TypeRow(const char* keyword, size_t* group = nullptr) {
  for (size_t gi = 0; gi < kKeywordGroupCount; ++gi) {
    const KeywordGroupTables& g = kKeywordGroupTables[gi];
    for (size_t i = 0; i < Types(g); ++i)
      if (std::strcmp(g.types[i].keyword, keyword) == 0) {
        if (group) *group = gi;
        return &g.types[i];
      }
  }
  return nullptr;
}

// The expectations are matched to the groups by position, so the rows of want must stand in the
// order of kKeywordGroupTables. The options figure includes the feature rows: the first group's
// 927 rows are 82 features and 845 options. Adding one keyword therefore usually changes several
// numbers of its row.
TEST(KeywordTables, RowCountsPerGroup) {
  struct Want {
    const char* handler;
    size_t locations, options, featureRows, types, parameterDefs, nesting;
  };
  const Want want[] = {
      {"CPaperKeywordGroup", 99, 927, 82, 101, 19, 101},
      {"CLayoutKeywordGroup", 38, 98, 24, 38, 14, 38},
      {"CFinishingKeywordGroup", 33, 142, 27, 33, 6, 33},
      {"CCoverKeywordGroup", 23, 260, 46, 65, 19, 37},
      {"CStampKeywordGroup", 120, 622, 98, 125, 28, 122},
      {"CQualityKeywordGroup", 133, 378, 80, 134, 54, 52},
      {"CNotifyKeywordGroup", 4, 9, 3, 4, 1, 4},
  };
  size_t derived = 0;
  for (size_t i = 0; i < kKeywordGroupCount; ++i) {
    const KeywordGroupTables& g = kKeywordGroupTables[i];
    SCOPED_TRACE(want[i].handler);
    EXPECT_STREQ(g.handler, want[i].handler);
    EXPECT_EQ(Locations(g), want[i].locations);
    EXPECT_EQ(Options(g), want[i].options);
    EXPECT_EQ(Types(g), want[i].types);
    EXPECT_EQ(ParameterDefs(g), want[i].parameterDefs);
    EXPECT_EQ(Nesting(g), want[i].nesting);
    size_t features = 0;
    // The comparison adds 1 for a feature row and 0 for an option row.
    for (size_t r = 0; r < Options(g); ++r) features += g.options[r].value == kKeywordFeatureRow;
    EXPECT_EQ(features, want[i].featureRows);
    // The bound handed to the loader is the row count with the terminator.
    EXPECT_EQ(g.locationRows, Locations(g) + 1);
    EXPECT_EQ(g.optionRows, Options(g) + 1);
    EXPECT_EQ(g.typeRows, Types(g) + 1);
    EXPECT_EQ(g.parameterDefRows, ParameterDefs(g) + 1);
    EXPECT_EQ(g.nestingRows, Nesting(g) + 1);
    for (size_t r = 0; r < Types(g); ++r) derived += g.types[r].kind == KEYWORD_KIND_DERIVED;
  }
  // Follows from the figures above: the groups have 500 type rows in total and 450 of those
  // keywords have a location, which leaves 50 derived ones.
  EXPECT_EQ(derived, 50u);
  EXPECT_EQ(AllLocated().size(), 450u);
}

// Keywords whose width or value type differs from the field they stand on, and how. Every
// other located keyword must agree with its field exactly.
struct FieldDifference {
  // The keyword is what lookups go by; the text in how only explains the entry in failure
  // messages.
  const char* keyword;
  const char* how;
};
// An entry must be a real difference. Once a keyword listed here agrees with its field again, the
// test below fails until the entry is removed, so the list cannot go stale.
const FieldDifference kFieldDifferences[] = {
    {"PageZVdmFullBleed", "reads the low byte of a 16-bit field"},
    {"JobZVdmOutlineArea", "reads the low byte of a 16-bit field"},
    {"JobZVdmOffsetSortOn", "spans an 8-bit field and the padding byte after it"},
    {"JobZVdmOffsetSortOnSheetsCopies", "spans an 8-bit field and the padding byte after it"},
    {"JobZVdmAuthenticationServerExpenseCodePasswordText", "narrow text over a raw byte field"},
    {"PageZVdmWatermarkTextFontName", "a feature whose stored value is the wide font name"},
};

// The result serves as both flag and message: null means that the keyword has to match its field
// exactly.
const char* KnownDifference(const std::string& keyword) {
  for (const FieldDifference& d : kFieldDifferences)
    if (keyword == d.keyword) return d.how;
  return nullptr;
}

// Whether the bytes [from, to) hold only unassigned fields.
bool OnlyPadding(size_t from, size_t to) {
  // Steps from field to field, so each step must land on the start of a field; otherwise the
  // lookup gives null and the answer is false. An empty range is true. The last field may reach
  // beyond the end of the range, since only its start is compared with it.
  for (size_t at = from; at < to;) {
    const StoredField* f = FindStoredFieldAt(kDocDModeFields, kDocDModeFieldCount, at);
    if (!f || f->kind != StoredField::kUnassigned) return false;
    at += f->size;
  }
  return true;
}

// Ties two separately kept descriptions of the same bytes together: the keyword tables' offsets
// and sizes, and the field table of the private block. Moving or resizing a field without changing
// its location row fails here under the keyword's name.
TEST(KeywordTables, LocatedKeywordsAgreeWithThePrivateBlockFields) {
  for (const Located& k : AllLocated()) {
    SCOPED_TRACE(k.keyword);
    const StoredField* f = FindStoredFieldAt(kDocDModeFields, kDocDModeFieldCount, k.offset);
    ASSERT_NE(f, nullptr) << "no field starts at " << k.offset;
    EXPECT_NE(f->kind, StoredField::kUnassigned) << "field " << f->cname();
    const KeywordTypeRow* t = TypeRow(k.keyword.c_str());
    ASSERT_NE(t, nullptr);
    bool typeAgrees = false;
    // Only the two text types ask for character fields. Everything else, including a feature with
    // its non-negative type, needs an integer field, because a feature stores its option's number.
    // That is why the feature PageZVdmWatermarkTextFontName, which stands on wide text, has to be
    // listed as a difference.
    if (t->type == KEYWORD_TYPE_WIDE_TEXT) typeAgrees = f->kind == StoredField::kWChar;
    else if (t->type == KEYWORD_TYPE_ANSI_TEXT) typeAgrees = f->kind == StoredField::kChar;
    else typeAgrees = f->IsInteger();
    const bool agrees = typeAgrees && f->size == k.size;
    if (const char* how = KnownDifference(k.keyword)) {
      EXPECT_FALSE(agrees) << "listed as differing (" << how << ") but agrees";
      // A wider integer keyword may only run into padding, never into another field.
      if (k.size > f->size) {
        // For a two-byte keyword on a one-byte field at offset n, this checks the single byte [n +
        // 1, n + 2).
        EXPECT_TRUE(OnlyPadding(k.offset + f->size, k.offset + k.size));
      } else if (k.size < f->size) {
        // Reading just the low byte makes sense only for a number, so a narrower keyword must
        // stand on an integer field. A listed keyword as wide as its field gets neither of these
        // two checks.
        EXPECT_TRUE(f->IsInteger());
      }
      continue;
    }
    EXPECT_TRUE(agrees) << "field " << f->cname() << " of " << f->size << " bytes, keyword of " << k.size;
  }
}

// Two keywords on the same bytes overwrite each other's value, so each such pair has to be listed
// here on purpose. Inner sets are used so that the order of the two names does not matter.
TEST(KeywordTables, FieldsOverlapOnlyInTheDocumentedPairs) {
  const std::set<std::set<std::string>> documented = {
      {"PageZVdmStapleType", "JobZVdmPerPageSettingStapleType"},
      {"PageZVdmHolePunchType", "JobZVdmPerPageSettingHolePunchType"},
      {"PageZVdmWatermarkTextFontBox", "PageZVdmWatermarkTextFontBoxType"},
      {"PageZVdmNumberPrintCoverType", "PageZVdmNumberSkipPagesType"},
  };
  std::vector<Located> all = AllLocated();
  std::set<std::set<std::string>> found;
  int32_t highestEnd = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    highestEnd = std::max(highestEnd, all[i].offset + all[i].size);
    for (size_t j = i + 1; j < all.size(); ++j) {
      const Located& a = all[i];
      const Located& b = all[j];
      // The spans are half-open: two overlap when each begins before the other ends. Neighbours
      // such as [0, 4) and [4, 8) do not, since 4 < 4 is false.
      if (a.offset < b.offset + b.size && b.offset < a.offset + a.size) {
        found.insert({a.keyword, b.keyword});
        // A shared place must be shared whole. A partial overlap would let one keyword change some
        // bytes of another's value.
        EXPECT_TRUE(a.offset == b.offset && a.size == b.size) << a.keyword << " and " << b.keyword;
      }
    }
  }
  EXPECT_EQ(found, documented);
  // The last keyword byte is at 11301, which leaves two bytes before the checksum at 11304 free of
  // keywords. A field added at the end moves this figure.
  EXPECT_EQ(highestEnd, 11302);
  EXPECT_LT(highestEnd, 11304) << "nothing may reach the checksum";
}

// Checks the three tables of a group against each other in both directions. The set seen spans the
// groups, so a keyword may have only one type row anywhere, while located is rebuilt for each
// group, so a location in another group does not count.
TEST(KeywordTables, TypeLocationAndFeatureRowsMatch) {
  std::set<std::string> seen;
  for (const KeywordGroupTables& g : kKeywordGroupTables) {
    std::set<std::string> located;
    for (size_t i = 0; i < Locations(g); ++i) located.insert(g.locations[i].keyword);
    for (size_t i = 0; i < Types(g); ++i) {
      const KeywordTypeRow& t = g.types[i];
      SCOPED_TRACE(t.keyword);
      EXPECT_TRUE(seen.insert(t.keyword).second) << "keyword in two type rows";
      // Compares two truth values, so it fails both ways: for a private keyword without a location
      // and for a derived keyword that has one.
      EXPECT_EQ(t.kind == KEYWORD_KIND_PRIVATE, located.count(t.keyword) == 1);
      EXPECT_TRUE(t.kind == KEYWORD_KIND_PRIVATE || t.kind == KEYWORD_KIND_DERIVED);
      // The sign of type tells two meanings apart: a negative number is one of the value type
      // constants, while zero or more marks a feature and gives its number of options.
      if (t.type < 0) {
        EXPECT_GE(t.type, KEYWORD_TYPE_UNSIGNED);
        EXPECT_LE(t.type, KEYWORD_TYPE_ANSI_TEXT);
        continue;
      }
      // A feature's type counts the option rows that follow its feature row.
      const KeywordOptionRow* f = FeatureRow(g, t.keyword);
      ASSERT_NE(f, nullptr) << "feature without feature row";
      size_t n = 0;
      // Counts by position, as option rows do not name their feature. PageZVdmNin1Type, with its
      // eight stored values, must therefore have type 8. An option inserted without raising the
      // type, or placed under the wrong feature row, shows up here.
      for (const KeywordOptionRow* r = f + 1; r->name && r->value != kKeywordFeatureRow; ++r) ++n;
      EXPECT_EQ(n, static_cast<size_t>(t.type));
    }
    // Every feature row belongs to a feature keyword of its own group.
    for (size_t i = 0; i < Options(g); ++i) {
      if (g.options[i].value != kKeywordFeatureRow) continue;
      bool own = false;
      for (size_t k = 0; k < Types(g); ++k)
        own |= std::strcmp(g.types[k].keyword, g.options[i].name) == 0 && g.types[k].type >= 0;
      EXPECT_TRUE(own) << g.options[i].name;
    }
  }
}

// Spot checks of values that end up in stored settings, where a changed number would alter the
// meaning of existing ones. A value does not lead back to a single name: NorthAmericaLetter,
// P8HALFX11 and FBLETTERTAB all store 1. Nor does a name fix the value: AutoSelect is 7 for
// PageZVdmInputTray but 32767 for JobZVdmPerPageSettingListElementTray.
TEST(KeywordTables, StoredValuesOfChosenOptions) {
  struct Case {
    const char* keyword;
    const char* option;
    int32_t value;
    const char* uiName;
  };
  const Case cases[] = {
      {"PageZVdmPaperSize", "NorthAmericaLetter", 1, "Letter"},
      {"PageZVdmPaperSize", "P8HALFX11", 1, "8half11"},
      {"PageZVdmPaperSize", "FBLETTERTAB", 1, "8half11TAB"},
      {"PageZVdmPaperSize", "A3Wide", 266, "A3Wide"},
      {"PageZVdmInputTray", "AutoSelect", 7, "InTrayAuto"},
      {"PageZVdmInputTray", "TRAY6", 262, "InTray6"},
      {"PageZVdmInputTray", "LCT", 1000, "InTrayLCT"},
      {"PageZVdmInputTray", "Manual", 4, "InTrayManual"},
      {"JobZVdmPerPageSettingListElementTray", "AutoSelect", 32767, "PPSTraySameAsBody"},
      {"JobZVdmPerPageSettingListElementTray", "PITRAY2", 1002, "PPSPITray2"},
      {"JobZVdmPIFrontCoverTray", "PITray1", 1001, "PIFTray1"},
      {"JobZVdmOHPInterleaveTray", "TRAY5", 261, "OHPInt_Tray5"},
      {"JobZVdmOffsetSortOn", "ON", 2, ""},
      {"JobZVdmOverlayDevOvlSurfaceSelName", "DevSetting07", 7, "DevOvlDevSetting07"},
      {"JobZVdmOverlayDevOvlBackSelName", "DevSetting100", 100, "DevOvlDevSetting100"},
      {"JobZVdmHeaderFooterList", "List20", 20, "HFE_DevSetting20"},
      {"JobZVdmPerPageSettingListElementTabPosition", "15", 15, "15"},
      {"JobZVdmTray0009_MediaColor", "Green", 263, "Green"},
      {"JobZVdmDraftPrint", "ON", 1, "Dnst_DraftPrintON"},
      {"PageZVdmWatermarkTextFontColor", "Custom", -1, "WM_ColorSetting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + "/" + c.option);
    size_t gi = 0;
    ASSERT_NE(TypeRow(c.keyword, &gi), nullptr);
    const KeywordOptionRow* f = FeatureRow(kKeywordGroupTables[gi], c.keyword);
    ASSERT_NE(f, nullptr);
    const KeywordOptionRow* hit = nullptr;
    // Stops at the next feature row, so that an option of the same name under a later feature is
    // not taken. As Custom stores -1, the feature row marker has to be some other number, or the
    // walk would end on that option.
    for (const KeywordOptionRow* r = f + 1; r->name && r->value != kKeywordFeatureRow && !hit; ++r)
      if (std::strcmp(r->name, c.option) == 0) hit = r;
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->value, c.value);
    EXPECT_STREQ(hit->uiName, c.uiName);
  }
  // The N-in-1 types store 1 to 5 and 7 to 9; no option stores 6.
  const KeywordOptionRow* nup = FeatureRow(kKeywordGroupTables[1], "PageZVdmNin1Type");
  ASSERT_NE(nup, nullptr);
  std::vector<int32_t> values;
  for (const KeywordOptionRow* r = nup + 1; r->name && r->value != kKeywordFeatureRow; ++r) values.push_back(r->value);
  // Comparing whole vectors checks the order of the rows as well as the values.
  EXPECT_EQ(values, (std::vector<int32_t>{1, 2, 3, 4, 5, 7, 8, 9}));
}

TEST(KeywordTables, NestingTablesNameTheirOwnGroupsKeywords) {
  for (size_t gi = 0; gi < kKeywordGroupCount; ++gi) {
    const KeywordGroupTables& g = kKeywordGroupTables[gi];
    std::set<std::string> names;
    // The names are gathered before any parent is looked up, because a parent's row may come later
    // in the table than its child's.
    for (size_t i = 0; i < Nesting(g); ++i) names.insert(g.nesting[i].keyword);
    EXPECT_EQ(names.size(), Nesting(g)) << g.handler << ": a keyword twice";
    for (size_t i = 0; i < Nesting(g); ++i) {
      SCOPED_TRACE(g.nesting[i].keyword);
      size_t owner = 99;
      EXPECT_NE(TypeRow(g.nesting[i].keyword, &owner), nullptr);
      EXPECT_EQ(owner, gi);
      // An empty parent marks a keyword at the top level. Any other parent must be a row of the
      // same group's table, so nesting cannot cross groups.
      if (*g.nesting[i].parent) {
        EXPECT_EQ(names.count(g.nesting[i].parent), 1u);
      }
    }
  }
  // A child may stand before its parent.
  const KeywordGroupTables& stamp = kKeywordGroupTables[4];
  int effect = -1, composite = -1;
  for (size_t i = 0; i < Nesting(stamp); ++i) {
    if (!std::strcmp(stamp.nesting[i].keyword, "JobZVdmCopyProtectCopyProtectEffect")) effect = static_cast<int>(i);
    if (!std::strcmp(stamp.nesting[i].keyword, "JobZVdmCopyProtectComposite")) composite = static_cast<int>(i);
  }
  EXPECT_LT(effect, composite);
  EXPECT_STREQ(stamp.nesting[effect].parent, "JobZVdmCopyProtectComposite");
}

TEST(KeywordTables, ParameterDefsNameKeywordsOfTheirGroup) {
  for (size_t gi = 0; gi < kKeywordGroupCount; ++gi) {
    const KeywordGroupTables& g = kKeywordGroupTables[gi];
    for (size_t i = 0; i < ParameterDefs(g); ++i) {
      const ParameterDefRow& p = g.parameterDefs[i];
      SCOPED_TRACE(p.cells[0]);
      // No cell of a real row may be null; an unused one holds an empty string. The terminator is
      // recognised by its null first cell alone.
      for (const char* cell : p.cells) EXPECT_NE(cell, nullptr);
      size_t owner = 99;
      const KeywordTypeRow* t = TypeRow(p.cells[0], &owner);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(owner, gi);
      EXPECT_STREQ(p.cells[2], "");  // no display name, mandatory or selection type anywhere
      EXPECT_STREQ(p.cells[8], "");
      EXPECT_STREQ(p.cells[9], "");
    }
  }
  const ParameterDefRow* out = nullptr;
  for (size_t i = 0; i < ParameterDefs(kKeywordGroupTables[0]); ++i)
    if (!std::strcmp(kKeywordGroupTables[0].parameterDefs[i].cells[0], "PageZVdmOutUserPaperSettingWidthMM"))
      out = &kKeywordGroupTables[0].parameterDefs[i];
  ASSERT_NE(out, nullptr);
  // Numbers are kept as text in these cells, so "0.1" is compared as a string and no rounding
  // comes into it.
  EXPECT_STREQ(out->cells[1], "UserPaper_Width");
  EXPECT_STREQ(out->cells[3], "_Undefined_");
  EXPECT_STREQ(out->cells[4], "100");
  EXPECT_STREQ(out->cells[5], "1000");
  EXPECT_STREQ(out->cells[6], "0.1");
  EXPECT_STREQ(out->cells[7], "mm");
}

TEST(KeywordTables, FeatureMapListsTypedKeywords) {
  std::set<std::string> names;
  for (const KeywordFeatureMapRow& r : kKeywordFeatureMap) {
    names.insert(r.keyword);
    if (std::strcmp(r.keyword, "JobZVdmSeparatePageTray") == 0) {
      EXPECT_EQ(TypeRow(r.keyword), nullptr);  // listed, but no table knows it
      continue;
    }
    const KeywordTypeRow* t = TypeRow(r.keyword);
    ASSERT_NE(t, nullptr) << r.keyword;
    EXPECT_GE(t->type, 0) << r.keyword;
  }
  // As the names are in a set, equal sizes mean that the map lists no keyword twice.
  EXPECT_EQ(names.size(), kKeywordFeatureMapRows);
  EXPECT_TRUE(IsKeywordInFeatureMap("JobZVdmTray0005_PrePunched"));
  EXPECT_FALSE(IsKeywordInFeatureMap("PageZVdmPaperOrientation"));
  // Null must be answered before the set is searched, because a string_view cannot be built from a
  // null pointer.
  EXPECT_FALSE(IsKeywordInFeatureMap(nullptr));
}

TEST(KeywordTables, OptionPropertyTableRowForms) {
  // Walk the headers: every header's count matches what follows it.
  std::map<std::string, int> featureHeaders;
  size_t i = 0;
  // The table is flat but has three row forms: a feature header whose count is its number of
  // options, an option header with an empty name whose count is its number of properties, and
  // property rows with count -1. The position of the next header is computed from these counts, so
  // the checks on them are ASSERTs: going on after a wrong count would read rows as the wrong
  // form.
  while (kOptionPropertyTable[i].name) {
    const OptionPropertyRow& f = kOptionPropertyTable[i];
    ASSERT_GT(f.count, 0);
    ASSERT_STREQ(f.value, "");
    ++featureHeaders[f.name];
    ++i;
    for (int o = 0; o < f.count; ++o, ++i) {
      const OptionPropertyRow& h = kOptionPropertyTable[i];
      ASSERT_STREQ(h.name, "");
      ASSERT_GT(h.count, 0);
      for (int p = 1; p <= h.count; ++p) {
        // The generator reads each value's number as the C library does ("20637.5" is 20637,
        // a name such as "Arial" is 0).
        const OptionPropertyRow& row = kOptionPropertyTable[i + p];
        ASSERT_EQ(row.count, -1);
        EXPECT_EQ(row.number, std::atoi(row.value)) << row.name << " " << row.value;
      }
      // Skips the properties, and the loop's own ++i then steps over the option header. An option
      // with 8 properties moves the index on by 9.
      i += h.count;
    }
  }
  // The walk ends on the terminator's index, so this constant leaves the terminator out, unlike
  // the row bounds of the keyword groups, which include it.
  EXPECT_EQ(i, kOptionPropertyRows);
  EXPECT_EQ(featureHeaders, (std::map<std::string, int>{{"PageZVdmPaperSize", 1},
                                                         {"PageZVdmOutputPaperSize", 1},
                                                         {"PageZVdmWatermarkTextFontColor", 2},
                                                         {"JobZVdmSeparatePage", 1},
                                                         {"JobZVdmPerPageSettingListElementTabTextFontColor", 1}}));
  // The paper figures follow from Width and Height at 600 dpi; tab sizes have no margins.
  for (size_t r = 0; r < kOptionPropertyRows; ++r) {
    const OptionPropertyRow& h = kOptionPropertyTable[r];
    // A count of 8 picks out the options that carry paper figures; other headers and the property
    // rows, with their -1, are passed over.
    if (h.count != 8) continue;
    std::map<std::string, double> p;
    // Parsed from the text because the number column has lost the fraction. 20637.5 * 600 / 2540
    // is exactly 4875, whereas the truncated 20637 would give 4874.
    for (int k = 1; k <= 8; ++k) p[kOptionPropertyTable[r + k].name] = std::stod(kOptionPropertyTable[r + k].value);
    SCOPED_TRACE(h.value);
    const bool tab = !std::strcmp(h.value, "FBA4TAB") || !std::strcmp(h.value, "FBLETTERTAB");
    const int margin = tab ? 0 : 100;
    // Sizes are in hundredths of a millimetre, 2540 to the inch, and the result is cut, not
    // rounded: a width of 21000 gives 4960.6 and so 4960 dots. With a margin of 100 on both sides,
    // 4760 of them are printable.
    EXPECT_EQ(p["WidthDot"], static_cast<int>(p["Width"] * 600 / 2540));
    EXPECT_EQ(p["HeightDot"], static_cast<int>(p["Height"] * 600 / 2540));
    EXPECT_EQ(p["MarginDotX"], margin);
    EXPECT_EQ(p["MarginDotY"], margin);
    EXPECT_EQ(p["PrintableWidthDot"], p["WidthDot"] - 2 * margin);
    EXPECT_EQ(p["PrintableHeightDot"], p["HeightDot"] - 2 * margin);
  }
}

// Reads the table as a small state machine: a setting row opens a block, option rows divide it,
// and withheld or kept keywords belong to the option last seen.
TEST(KeywordTables, AvailabilityBlocksAreWellFormed) {
  size_t settings = 0, options = 0;
  std::string current;
  bool inOption = false;
  for (const KeywordAvailabilityRow& r : kKeywordAvailabilityTable) {
    switch (r.marker) {
      // Clearing inOption makes a keyword that directly follows a setting row fail, instead of
      // being counted to the previous setting's last option.
      case kAvailabilitySetting: ++settings; inOption = false; current = r.name; break;
      case kAvailabilityOption: ++options; inOption = true; break;
      case kAvailabilityWithheld:
      case kAvailabilityKept:
        EXPECT_TRUE(inOption) << current << ": keyword outside an option";
        EXPECT_NE(TypeRow(r.name), nullptr) << current << ": " << r.name;
        break;
      default: ADD_FAILURE() << "marker " << r.marker;
    }
  }
  EXPECT_EQ(settings, 48u);
  EXPECT_EQ(options, 168u);
}

// A ticket names an option by a QName, whose local part cannot begin with a digit or a hyphen
// nor hold anything but letters, digits, '_', '-' and '.': a merge or an application drops any
// other name, and with it the setting. Every option of the tables is such a name, but for the
// families the filters read by their digit-led names (listed here, so that none is added).
TEST(KeywordTables, EveryOptionNameIsTheLocalPartOfAQName) {
  auto isLocalName = [](const std::string& name) {
    // The empty test comes first so that name[0] is a real character. The casts matter because the
    // character functions are undefined for negative values, which a plain char can hold.
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    for (char c : name)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
    return true;
  };
  const std::set<std::string> readByFilters = {
      "PageZVdmNin1Type", "JobZVdmCombinationType", "JobZVdmOverlayPrintPages",
      "JobZVdmPerPageSettingListElementTabPosition", "JobZVdmPerPageSettingTabCountIndex1",
      "JobZVdmPerPageSettingTabCountIndex2"};
  std::set<std::string> digitLed;
  size_t options = 0;
  for (const KeywordGroupTables& g : kKeywordGroupTables) {
    // Option rows do not name their feature, so the latest feature row is remembered while walking
    // the table.
    std::string feature;
    for (size_t i = 0; i < Options(g); ++i) {
      const KeywordOptionRow& r = g.options[i];
      if (r.value == kKeywordFeatureRow) {
        feature = r.name;
        EXPECT_TRUE(isLocalName(feature)) << feature;
        continue;
      }
      ++options;
      if (isLocalName(r.name)) continue;
      digitLed.insert(feature);
      EXPECT_TRUE(readByFilters.count(feature)) << feature << ": option " << r.name;
    }
  }
  // Equality works both ways: a new family with digit-led names fails, and so does a listed family
  // that no longer has any.
  EXPECT_EQ(digitLed, readByFilters);
  // Guards against the loop passing because it saw few or no rows. By the counts in
  // RowCountsPerGroup there are 2436 rows less 360 feature rows, that is 2076 options.
  EXPECT_GT(options, 1000u);
}

}  // namespace
