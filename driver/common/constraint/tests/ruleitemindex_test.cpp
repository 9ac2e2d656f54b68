// Rule keywords resolved to feature items, the kind groups and the user-paper flag.
#include <gtest/gtest.h>

#include <iterator>

#include "rule_fixture.h"
#include "ruleitemindex.h"

namespace {

// The tests name items by their position in this list, so a new entry belongs at the end; one put
// in the middle would shift the expected numbers. Items that a test adds itself start at 9.
FixtureItems StandardItems() {
  FixtureItems f;
  f.Add({u"PaperSize", u"", {"A4", "A5"}});              // 0
  f.Add({u"Staple", u"", {"StapleOFF", "Staple_1"}});    // 1
  f.Add({u"DoubleSides", u"", {"Simplex", "Booklet"}});  // 2
  f.Add({u"Nup", u"", {"NupOFF", "Nup2"}});              // 3
  f.Add({u"Tray", u"Bypass", {"Off", "On"}});            // 4: an item bound to one option
  f.Add({u"Tray", u"Main", {"Off", "On"}});              // 5
  f.Add({u"FCoverTray", u"", {"FCover_Auto"}});          // 6
  f.Add({u"InTray", u"", {"InTrayManual"}});             // 7
  f.Add({u"BindingEdge", u"", {"Left"}});                // 8
  return f;
}

TEST(RuleItemIndex, GroupRangesFollowTheKinds) {
  std::string src;
  // The rules are written in the order of their kinds, since the loader refuses a set whose kinds
  // go down.
  for (const char* kind : {"forcing", "forcing", "forcing", "hint", "dependent", "dependent", "dependent"})
    src += std::string("rule ") + kind + " Staple - Staple StapleOFF\n  if PaperSize A5 eq\n  expr 0\n";
  LoadedRules r;
  LoadRuleImage(&r, CompileRules(src));
  ASSERT_TRUE(r.loaded);
  FixtureItems items = StandardItems();
  RuleItemIndex index;
  ASSERT_TRUE(BuildRuleItemIndex(&index, &r.table, &items));
  // Each row is a kind, its first rule and its rule count. The restriction kind 1023 has no rule
  // here and is still found, as an empty range starting at 0; the hint is rule 3, and the
  // dependent rules are 4 to 6.
  const LONG expected[4][3] = {{1022, 0, 3}, {1023, 0, 0}, {1024, 3, 1}, {1025, 4, 3}};
  for (const auto& e : expected) {
    const RuleGroupRange* g = FindRuleGroup(index, e[0]);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->firstRule, e[1]) << e[0];
    EXPECT_EQ(g->ruleCount, e[2]) << e[0];
  }
  // A kind beyond the four has no group, which differs from a group without rules.
  EXPECT_EQ(FindRuleGroup(index, 1026), nullptr);
}

TEST(RuleItemIndex, EmptyRuleSetHasFourEmptyGroupsAndNoEntries) {
  LoadedRules r;
  InitConstraintRuleSet(&r.table);
  FixtureItems items = StandardItems();
  RuleItemIndex index;
  ASSERT_TRUE(BuildRuleItemIndex(&index, &r.table, &items));
  // The placeholder row of an empty set must not be counted as a rule.
  for (const RuleGroupRange& g : index.groups) EXPECT_EQ(g.ruleCount, 0);
  EXPECT_EQ(GetRuleConditionItem(index, 0, 0), -1);
  EXPECT_EQ(GetRuleTargetItem(index, items, FALSE, 0), -1);
  // The index was built successfully just before, so these calls also cover a rebuild that lacks
  // one of its inputs.
  EXPECT_FALSE(BuildRuleItemIndex(&index, nullptr, &items));
  EXPECT_FALSE(BuildRuleItemIndex(&index, &r.table, nullptr));
}

TEST(RuleItemIndex, FindRuleItemMatchesFeatureExactlyAndOptionWhenBothHaveOne) {
  FixtureItems items = StandardItems();
  struct Case {
    const char16_t* feature;
    const char16_t* option;
    LONG item;
  } cases[] = {
      {u"Staple", u"", 1},         {u"Staple", u"Staple_1", 1},  // the item has no option keyword
      {u"staple", u"", -1},        // features are compared with their case
      {u"Tray", u"Main", 5},       {u"Tray", u"Bypass", 4},
      {u"Tray", u"", 4},           // no option: the first item of the feature
      {u"Tray", u"Other", -1},     {u"", u"", -1},
      {u"Unknown", u"", -1},       {u"BindingEdge_PS", u"", -1},  // aliases only with the switch on
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(FindRuleItem(items, cases[i].feature, cases[i].option), cases[i].item) << "case " << i;
  // The switch is the position of the binding edge item itself. Once it is set, the three aliases
  // lead to item 8, although "BindingEdge_PS" found nothing in the loop above.
  items.bindingEdge = 8;
  for (const char16_t* alias : {u"BindingEdge_PRN_Portrait", u"BindingEdge_PRN_Landscape", u"BindingEdge_PS"})
    EXPECT_EQ(FindRuleItem(items, alias, u""), 8);
}

TEST(RuleItemIndex, ConditionsAndTargetsResolveToItems) {
  LoadedRules r;
  LoadRuleImage(&r, CompileRules("rule forcing Staple - Staple StapleOFF\n"
                                 "  if PaperSize A5 eq\n  if Tray On eq\n  if Unknown X eq\n  expr 0 1 or 2 or\n"
                                 "rule restriction NoSuchFeature - Staple StapleOFF\n  if Nup Nup2 eq\n  expr 0\n"));
  ASSERT_TRUE(r.loaded);
  // A condition with an empty feature keyword: clear it in the loaded table.
  r.table.conditions[1].feature[0] = 0;
  FixtureItems items = StandardItems();
  items.items[1].printerSide = true;
  RuleItemIndex index;
  ASSERT_TRUE(BuildRuleItemIndex(&index, &r.table, &items));
  EXPECT_EQ(GetRuleConditionItem(index, 0, 0), 0);
  EXPECT_EQ(GetRuleConditionItem(index, 0, 1), -1);  // empty keyword
  EXPECT_EQ(GetRuleConditionItem(index, 0, 2), -1);  // no such item
  // Rule 0 has conditions 0 to 2. The table's fourth condition belongs to rule 1 and names "Nup",
  // item 3, so -1 shows that the bound is the rule's own count and not the total.
  EXPECT_EQ(GetRuleConditionItem(index, 0, 3), -1);  // out of range
  EXPECT_EQ(GetRuleConditionItem(index, 2, 0), -1);
  EXPECT_EQ(GetRuleTargetItem(index, items, FALSE, 0), 1);
  // With TRUE the answer depends on the item's printer-side mark. The mark is read at the time of
  // the query: taking it away below changes the result to -1 without a new build.
  EXPECT_EQ(GetRuleTargetItem(index, items, TRUE, 0), 1);
  EXPECT_EQ(GetRuleTargetItem(index, items, FALSE, 1), -1);  // target names no item
  items.items[1].printerSide = false;
  EXPECT_EQ(GetRuleTargetItem(index, items, TRUE, 0), -1);
  // A freed index can still be asked and answers as an empty one does.
  FreeRuleItemIndex(&index);
  EXPECT_EQ(GetRuleTargetItem(index, items, FALSE, 0), -1);
}

TEST(RuleItemIndex, NumberingTypeThreeGivesTheNumberingItemItsOwnControls) {
  for (LONG type : {2, 3}) {
    FixtureItems items = StandardItems();
    const LONG numbering = items.Add({u"Numbering", u"", {"Off", "On"}, 1, true, 1, false, false, 2600});
    items.numberingType = type;
    // The lookup is more than a query here: under numbering type 3 it writes the control numbers
    // into the item it passes, which is why they are checked only after this call.
    EXPECT_EQ(FindRuleItem(items, u"Numbering", u""), numbering);
    EXPECT_EQ(items.items[numbering].controlId, type == 3 ? 2629 : 2600);
    // Under type 2 both fields keep what the item was added with, 2600 and no info icon.
    EXPECT_EQ(items.items[numbering].infoIconControlId, type == 3 ? 2630 : 0);
  }
}

// Under numbering type 3 the "Numbering" items a lookup passes over take their own controls,
// as a walk of the items in order gives them: a rule that resolves to an item before them
// leaves them alone, one that resolves past the first or to no item reaches them.
TEST(RuleItemIndex, NumberingItemsTakeTheirControlsOnlyWhenALookupReachesThem) {
  struct Case {
    const char* rules;
    bool first, second;  // whether each "Numbering" item has its own controls after the build
  } cases[] = {
      {"rule forcing Staple - Staple StapleOFF\n  if PaperSize A5 eq\n  expr 0\n", false, false},
      {"rule forcing Staple - Staple StapleOFF\n  if Later On eq\n  expr 0\n", true, false},
      {"rule forcing Staple - Staple StapleOFF\n  if Unknown X eq\n  expr 0\n", true, true},
      {"rule forcing Staple - Staple StapleOFF\n  if Numbering On eq\n  expr 0\n", true, false},
  };
  for (const Case& c : cases) {
    LoadedRules r;
    LoadRuleImage(&r, CompileRules(c.rules));
    ASSERT_TRUE(r.loaded) << c.rules;
    // A build changes the items, so every case starts with a fresh set; otherwise controls given
    // in one case would still be there in the next.
    FixtureItems items = StandardItems();
    // The added items get positions 9, 10 and 11. "PaperSize" and "Staple" are found at 0 and 1,
    // before any of them; "Later" at 10 passes 9 but not 11; "Unknown" runs through the whole
    // list; "Numbering" is found at 9 and the walk stops there.
    const LONG first = items.Add({u"Numbering", u"", {"Off", "On"}, 1, true, 1, false, false, 2600});
    items.Add({u"Later", u"", {"Off", "On"}});
    const LONG second = items.Add({u"Numbering", u"", {"Off", "On"}, 1, true, 1, false, false, 2601});
    items.numberingType = 3;
    RuleItemIndex index;
    ASSERT_TRUE(BuildRuleItemIndex(&index, &r.table, &items));
    EXPECT_EQ(items.items[first].controlId, c.first ? 2629 : 2600) << c.rules;
    EXPECT_EQ(items.items[second].controlId, c.second ? 2629 : 2601) << c.rules;
    EXPECT_EQ(items.items[second].infoIconControlId, c.second ? 2630 : 0) << c.rules;
  }
}

// The forcing rule is there for contrast: its items "Nup" and "DoubleSides" must stay unmarked
// although they resolve just as well.
TEST(RuleItemIndex, DependentRulesMarkTheirItemsForRecheck) {
  LoadedRules r;
  LoadRuleImage(&r, CompileRules("rule forcing Nup - Nup NupOFF\n  if DoubleSides Booklet eq\n  expr 0\n"
                                 "rule dependent FCoverTray - Staple StapleOFF\n  if InTray InTrayManual eq\n"
                                 "  expr 0\n"));
  ASSERT_TRUE(r.loaded);
  FixtureItems items = StandardItems();
  RuleItemIndex index;
  ASSERT_TRUE(BuildRuleItemIndex(&index, &r.table, &items));
  std::vector<bool> marked;
  // The marks are gathered in item order, so the expected list has true at 1, 6 and 7.
  for (const FixtureItem& i : items.items) marked.push_back(i.recheck);
  // InTray (condition), FCoverTray (target) and Staple (second target) only.
  EXPECT_EQ(marked, (std::vector<bool>{false, true, false, false, false, false, true, true, false}));
}

// The flag follows the rule's keywords and needs no matching item: "OutPaperSize" and
// "UserPaper_Width" are not in the standard items and still set it. Feature and option must belong
// together, so "PaperSize" with "OutUserPaper" does not count. For a forcing rule the option
// beside the first target decides, and the second target's does not.
TEST(RuleItemIndex, UserPaperFlag) {
  struct Case {
    const char* rule;
    BOOL flag;
  } cases[] = {
      {"rule forcing Staple - Staple StapleOFF\n  if PaperSize UserPaper eq\n  expr 0\n", TRUE},
      {"rule forcing Staple - Staple StapleOFF\n  if OutPaperSize OutUserPaper eq\n  expr 0\n", TRUE},
      {"rule forcing Staple - Staple StapleOFF\n  if PaperSize OutUserPaper eq\n  expr 0\n", FALSE},
      {"rule forcing Staple - Staple StapleOFF\n  if UserPaper_Width 2000 gt\n  expr 0\n", TRUE},
      {"rule forcing Staple - Staple StapleOFF\n  if OutUserPaper_Length 100 lt\n  expr 0\n", TRUE},
      {"rule forcing PaperSize UserPaper Staple StapleOFF\n  if Nup Nup2 eq\n  expr 0\n", TRUE},
      {"rule forcing OutPaperSize OutUserPaper Staple StapleOFF\n  if Nup Nup2 eq\n  expr 0\n", TRUE},
      // A restriction names its option in the second target.
      {"rule restriction PaperSize - Staple UserPaper\n  if Nup Nup2 eq\n  expr 0\n", TRUE},
      {"rule restriction PaperSize UserPaper Staple A4\n  if Nup Nup2 eq\n  expr 0\n", FALSE},
      {"rule forcing PaperSize A4 Staple UserPaper\n  if Nup Nup2 eq\n  expr 0\n", FALSE},
      {"rule forcing Staple - Staple StapleOFF\n  if PaperSize A5 eq\n  expr 0\n", FALSE},
  };
  FixtureItems items = StandardItems();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    LoadedRules r;
    LoadRuleImage(&r, CompileRules(c.rule));
    ASSERT_TRUE(r.loaded);
    RuleItemIndex index;
    ASSERT_TRUE(BuildRuleItemIndex(&index, &r.table, &items));
    EXPECT_EQ(GetRuleUserPaperFlag(index, 0), c.flag);
    // Each source holds one rule, so index 1 is out of range and reads as no flag.
    EXPECT_FALSE(GetRuleUserPaperFlag(index, 1));
  }
}

}  // namespace
