/*
 * Checks the option table through its lookup functions and through raw row access. One group of
 * tests pins counts and sample values, one swaps a list in the table, and one compares the hashed
 * lookup with a plain walk. They all work on the same global table, so a test that changes a pair
 * has to restore it before it ends.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "builtin_option_lists.h"

namespace {
// Matches the option with exact case, unlike the feature lookup, which ignores case. A missing
// list and a missing option both give -9999, a value no case below expects, so either one fails
// the comparison.
LONG ValueOf(const char* feature, const char* option) {
  OptionEntry* list = FindBuiltinOptionList(feature);
  for (int i = 0; list && i < CountBuiltinOptionRows(list); ++i) {
    OptionEntry* row = BuiltinOptionRow(list, i);
    if (std::string(row->key) == option) return row->value;
  }
  return -9999;
}
}  // namespace

TEST(BuiltinOptionLists, TableShape) {
  size_t pairs = 0, empty = 0, noList = 0;
  std::set<std::string> seen;
  // Unused pairs count towards the total, because only a null keyword ends the walk; an empty one
  // does not.
  for (BuiltinOptionListPair* p = g_builtinOptionLists; p->keyword; ++p, ++pairs) {
    if (!*p->keyword) {
      ++empty;
      continue;
    }
    EXPECT_TRUE(seen.insert(p->keyword).second) << "duplicate " << p->keyword;
    if (!p->list) ++noList;
  }
  EXPECT_EQ(pairs, g_builtinOptionListCount);
  EXPECT_EQ(empty, 4u);
  EXPECT_EQ(noList, 7u);  // the features whose options come from the device data file
  for (const char* f : {"PaperSize", "OutPaperSize", "MediaType", "InTray", "Resolution", "DeviceOption", "SelectColor"})
    EXPECT_EQ(FindBuiltinOptionList(f), nullptr) << f;
  EXPECT_EQ(FindBuiltinOptionList("Copies"), nullptr);
  EXPECT_EQ(FindBuiltinOptionListW(u"orientation"), FindBuiltinOptionList("Orientation"));
  // Rules out that the two lookups above agreed only because both gave null.
  EXPECT_NE(FindBuiltinOptionList("ORIENTATION"), nullptr);
}

TEST(BuiltinOptionLists, RowsAndValues) {
  struct Case {
    const char* feature;
    const char* option;
    LONG value;
  } cases[] = {
      {"Orientation", "Landscape", 2},         {"Nup_op", "16up", 5},
      {"Nup_op", "2x2", 7},                    {"FontSubstitute", "FontSubstituteOFF", 1},
      {"FontSubstitute", "FontSubstituteON", 0}, {"WM_Color", "WM_Red", 255},
      {"WM_Color", "WM_ColorSetting", -1},     {"WM_Color", "WM_Cyan", 16776960},
      {"ServerSetting", "Server20", 20},       {"DevOvlSurfaceSelName", "DevOvlDevSetting07", 7},
      {"DevOvlSurfaceSelName", "DevOvlDevSetting100", 100}, {"BindingEdge", "LongEdge", 10},
      {"ColAdj_RGBProf", "ColAdj_RGBProf_DL10", 265}, {"PerPageListHolePunch", "PPSHolePunchSameAsBody", 255},
  };
  // The colour values keep red in the low byte: WM_Red is 255 (0x0000FF), and WM_Cyan is 16776960
  // (0xFFFF00), blue and green full.
  for (const auto& c : cases) EXPECT_EQ(ValueOf(c.feature, c.option), c.value) << c.feature << "/" << c.option;
  for (int i = 0; i < CountBuiltinOptionRows(FindBuiltinOptionList("Nup_op")); ++i)
    EXPECT_NE(BuiltinOptionRow(FindBuiltinOptionList("Nup_op"), i)->value, 6);
  EXPECT_EQ(CountBuiltinOptionRows(FindBuiltinOptionList("DevOvlBackSelName")), 100);
  EXPECT_EQ(CountBuiltinOptionRows(FindBuiltinOptionList("ServerSetting")), 20);

  OptionEntry* nup = FindBuiltinOptionList("Nup_op");
  EXPECT_EQ(nup->rowSize, 146);
  EXPECT_EQ(nup->iconId, 32515);
  EXPECT_EQ(nup->iconShown, 0);

  // Plain indexing works here because the packed struct is exactly as long as the list's stride,
  // 53 bytes.
  auto* sides = reinterpret_cast<BuiltinRow53*>(FindBuiltinOptionList("DoubleSides"));
  EXPECT_EQ(sides[3].printType, 4);
  EXPECT_EQ(sides[3].available, 1);
  EXPECT_STREQ(sides[3].head.key, "Booklet_Noreduction");

  auto* prof = reinterpret_cast<BuiltinRow241*>(FindBuiltinOptionList("ColAdj_RGBProf"));
  EXPECT_STREQ(prof[1].textKey, "Text_sRGB");
  EXPECT_STREQ(prof[1].graphicsKey, "Graph_sRGB");
  EXPECT_STREQ(prof[6].imageKey, "");  // downloaded profiles have no fixed counterpart

  OptionEntry* cols = FindBuiltinOptionList("SelectViewName");
  ASSERT_NE(cols, nullptr);
  EXPECT_EQ(cols->rowSize, 144);
  EXPECT_EQ(BuiltinOptionRowStride(cols), 240);
  EXPECT_EQ(CountBuiltinOptionRows(cols), 7);
  // Row 6 starts at byte 6 * 240 = 1440. Stepping by the row-size field would give 6 * 144 = 864,
  // which is the heading inside row 3.
  auto* col = reinterpret_cast<SelectViewColumnRow*>(BuiltinOptionRow(cols, 6));
  EXPECT_STREQ(col->head.key, "SelectList_Tray");
  EXPECT_EQ(col->head.value, 40);
  EXPECT_EQ(std::u16string(col->heading), u"Tray Information");
}

TEST(BuiltinOptionLists, ListsCanBeReplacedInTheTable) {
  BuiltinOptionListPair* p = FindBuiltinOptionListPair("FrontCover_op");
  ASSERT_NE(p, nullptr);
  void* saved = p->list;
  // The second, zeroed row has an empty key and so ends the list for code that counts rows.
  static OptionEntry replacement[] = {{48, "Other", 9, 0, 32515}, {}};
  p->list = replacement;
  // A failed EXPECT carries on, so the list is still put back; an ASSERT would return first and
  // leave the replacement in the shared table.
  EXPECT_EQ(FindBuiltinOptionList("FrontCover_op"), replacement);
  p->list = saved;
}

// Every keyword of the table, in its own case, upper case, lower case and cut or extended,
// finds the pair a walk of the table finds (the first equal without regard to case); the
// unused pairs answer no keyword.
TEST(BuiltinOptionLists, PairsFoundAsTheWalkOfTheTableFindsThem) {
  auto walk = [](const std::string& keyword) -> BuiltinOptionListPair* {
    for (BuiltinOptionListPair* p = g_builtinOptionLists; p->keyword; ++p)
      if (*p->keyword && _stricmp(p->keyword, keyword.c_str()) == 0) return p;
    return nullptr;
  };
  size_t keywords = 0;
  for (BuiltinOptionListPair* p = g_builtinOptionLists; p->keyword; ++p) {
    if (!*p->keyword) continue;
    ++keywords;
    std::string upper = p->keyword, lower = p->keyword;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string own = p->keyword;
    // A cut or extended keyword may happen to be another feature's keyword, so the walk's answer
    // is expected rather than null.
    for (const std::string& k : {own, upper, lower, own + "_", own.substr(0, own.size() - 1)}) {
      EXPECT_EQ(FindBuiltinOptionListPair(k.c_str()), walk(k)) << k;
    }
    // Demands this very pair, so it also fails if an earlier keyword differs from this one only in
    // case.
    EXPECT_EQ(FindBuiltinOptionListPair(upper.c_str()), p) << upper;
  }
  // With an empty table the loop above would pass without checking anything.
  ASSERT_GT(keywords, 0u);
  EXPECT_EQ(FindBuiltinOptionListPair(""), nullptr);
  EXPECT_EQ(FindBuiltinOptionListPair(nullptr), nullptr);
  EXPECT_EQ(FindBuiltinOptionListPair("NoSuchFeature"), nullptr);
}
