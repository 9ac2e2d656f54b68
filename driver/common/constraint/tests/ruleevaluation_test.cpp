// Conditions, the postfix expression, the per-source passes and one rule's evaluation.
#include <gtest/gtest.h>

#include <iterator>

#include "rule_fixture.h"
#include "ruleevaluation.h"

namespace {

// The current value is the left operand: 4 against 5 is the "below" column. The last four operator
// numbers are not comparisons, and they must give false in all three columns instead of falling
// back to one of the known operators.
TEST(RuleOperators, TruthTable) {
  // current below, equal to and above the value 5.
  struct Case {
    LONG op;
    BOOL below, equal, above;
  } cases[] = {
      {RULE_OP_EQUAL, 0, 1, 0},         {RULE_OP_NOT_EQUAL, 1, 0, 1},    {RULE_OP_LESS, 1, 0, 0},
      {RULE_OP_GREATER, 0, 0, 1},       {RULE_OP_LESS_EQUAL, 1, 1, 0},   {RULE_OP_LESS_EQUAL_2, 1, 1, 0},
      {RULE_OP_GREATER_EQUAL, 0, 1, 1}, {RULE_OP_GREATER_EQUAL_2, 0, 1, 1},
      {1007, 0, 0, 0},                  {1008, 0, 0, 0},                 {1015, 0, 0, 0},
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareByOperator(c.op, 4, 5), c.below) << c.op;
    EXPECT_EQ(CompareByOperator(c.op, 5, 5), c.equal) << c.op;
    EXPECT_EQ(CompareByOperator(c.op, 6, 5), c.above) << c.op;
  }
}

// Calls the single-condition check directly with a ready option code, so no rule file, index or
// cache is involved. The field holds 11, the code of "On", and therefore equals 11 and differs
// from 1.
TEST(RuleOperators, ConditionNeedsABoundFieldAndNoFixedSettingOfTheForcedFeature) {
  FixtureItems items;
  const LONG staple = items.Add({u"Staple", u"", {"Off", "On"}, 11});
  ConstraintCondition eq{};
  eq.op = RULE_OP_EQUAL;
  ConstraintRule forcing{}, restriction{};
  forcing.kind = RULE_KIND_FORCING;
  restriction.kind = RULE_KIND_RESTRICTION;
  // The rules were zero-initialised, so copying only the characters still leaves a terminated
  // feature name.
  std::u16string nup = u"Nup";
  std::copy(nup.begin(), nup.end(), forcing.second.feature);
  std::copy(nup.begin(), nup.end(), restriction.second.feature);
  EXPECT_TRUE(ConditionHolds(items, forcing, eq, staple, 11));
  EXPECT_FALSE(ConditionHolds(items, forcing, eq, staple, 1));
  items.fixedKeys = {u"Duplex"};
  EXPECT_TRUE(ConditionHolds(items, forcing, eq, staple, 11));
  items.fixedKeys = {u"Nup"};
  EXPECT_FALSE(ConditionHolds(items, forcing, eq, staple, 11));  // the forced feature is fixed
  // The same fixed key has no effect here: only a forcing rule gives way to a fixed setting of its
  // second feature.
  EXPECT_TRUE(ConditionHolds(items, restriction, eq, staple, 11));
  items.fixedKeys.clear();
  items.items[staple].bound = false;
  EXPECT_FALSE(ConditionHolds(items, forcing, eq, staple, 11));
}

// The rule borrows the token storage, so the vector passed in must outlive the rule. The condition
// count limits which operand indexes the expression may use, independently of how long the truth
// array is.
ConstraintRule RuleOf(const std::vector<LONG>& tokens, LONG conditions) {
  ConstraintRule r{};
  r.kind = RULE_KIND_FORCING;
  r.conditionCount = conditions;
  r.tokenCount = static_cast<LONG>(tokens.size());
  r.tokens = tokens.data();
  return r;
}

// Each bit of the counter is the truth of one condition, which covers all eight combinations. With
// bits 3 (c0 and c1 true, c2 false) the two nested forms differ: (1|1)&0 is 0, while 1|(1&0) is 1,
// so a wrong operand order or grouping would show.
TEST(RuleExpression, AndOrTruthTablesAndNesting) {
  const std::vector<LONG> andExpr = {0, 1, RULE_TOKEN_AND, RULE_TOKEN_END};
  const std::vector<LONG> orExpr = {0, 1, RULE_TOKEN_OR, RULE_TOKEN_END};
  const std::vector<LONG> nested = {0, 1, RULE_TOKEN_OR, 2, RULE_TOKEN_AND, RULE_TOKEN_END};  // (c0|c1)&c2
  const std::vector<LONG> nested2 = {0, 1, 2, RULE_TOKEN_AND, RULE_TOKEN_OR, RULE_TOKEN_END};  // c0|(c1&c2)
  for (LONG bits = 0; bits < 8; ++bits) {
    const LONG t[3] = {bits & 1, (bits >> 1) & 1, (bits >> 2) & 1};
    SCOPED_TRACE(bits);
    EXPECT_EQ(EvaluateRuleExpression(RuleOf(andExpr, 2), t), t[0] & t[1]);
    EXPECT_EQ(EvaluateRuleExpression(RuleOf(orExpr, 2), t), t[0] | t[1]);
    EXPECT_EQ(EvaluateRuleExpression(RuleOf(nested, 3), t), (t[0] | t[1]) & t[2]);
    EXPECT_EQ(EvaluateRuleExpression(RuleOf(nested2, 3), t), t[0] | (t[1] & t[2]));
  }
}

// Bad expressions must give 0 even though every truth value is 1, so a 0 can only come from the
// expression itself. The last two cases mark the border of what is still accepted: a stack filled
// exactly to its limit, and tokens after the end token, which are not read.
TEST(RuleExpression, MalformedExpressionsNeverHold) {
  const LONG allTrue[4] = {1, 1, 1, 1};
  std::vector<LONG> deep;
  // Pushing all operands before the first operator makes the stack as deep as the number of
  // operands, here 21, one more than it may hold.
  for (int i = 0; i < 21; ++i) deep.push_back(0);
  for (int i = 0; i < 20; ++i) deep.push_back(RULE_TOKEN_OR);
  deep.push_back(RULE_TOKEN_END);
  // Dropping one operand and then one operator keeps the expression balanced: 20 operands need 19
  // operators to leave a single result.
  std::vector<LONG> deepest20(deep.begin() + 1, deep.end() - 0);
  deepest20.erase(deepest20.begin() + 20);  // 20 operands, 19 operators
  struct Case {
    const char* what;
    std::vector<LONG> tokens;
    LONG value;
  } cases[] = {
      {"no end token", {0, 1, RULE_TOKEN_OR}, 0},
      {"empty", {}, 0},
      {"end on an empty stack", {RULE_TOKEN_END}, 0},
      {"operator with one operand", {0, RULE_TOKEN_AND, RULE_TOKEN_END}, 0},
      {"index beyond the rule's conditions", {0, 2, RULE_TOKEN_OR, RULE_TOKEN_END}, 0},
      {"negative index", {-1, RULE_TOKEN_END}, 0},
      {"21 values on the stack", deep, 0},
      {"20 values on the stack", deepest20, 1},
      {"end before the rest", {0, RULE_TOKEN_END, 1, RULE_TOKEN_AND}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(EvaluateRuleExpression(RuleOf(c.tokens, 2), allTrue), c.value) << c.what;
}

// A condition that was not evaluated carries the preset value instead of 1. The result is only
// required to be nonzero, so callers should test it against zero and not compare it with 1.
TEST(RuleExpression, PresetTruthValuesCountAsTrue) {
  const std::vector<LONG> tokens = {0, 1, RULE_TOKEN_AND, RULE_TOKEN_END};
  const LONG t[2] = {1, RULE_CONDITION_PRESET};
  EXPECT_NE(EvaluateRuleExpression(RuleOf(tokens, 2), t), 0);
}

// In each pass a media condition is true only if its mask has the bit of that source, while the
// other conditions keep their truth value. The marks tell the two kinds apart. With mask 8 and a
// true plain condition, the pass for bit 8 sees 1 and 1 and holds; with mask 0 no bit can make the
// media condition true.
TEST(RuleExpression, BySourceHoldsWhenOneSourceAloneMatches) {
  // c0: MediaType = X (a media condition), c1: a plain condition; expression c0 and c1.
  const std::vector<LONG> tokens = {0, 1, RULE_TOKEN_AND, RULE_TOKEN_END};
  const ConstraintRule rule = RuleOf(tokens, 2);
  const BYTE marks[2] = {1, 0};
  struct Case {
    DWORD mask;
    LONG plain;
    LONG value;
  } cases[] = {
      {8, 1, 1},     // only the back cover matches
      {4, 1, 1},     // only the front cover
      {0x80, 1, 1},  // the plain settings
      {0, 1, 0},     // no source matches: no pass evaluated
      {8, 0, 0},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so no case depends on what an earlier call left in the array.
    LONG truths[2] = {0, c.plain};
    const DWORD masks[2] = {c.mask, 0};
    EXPECT_EQ(EvaluateBySource(rule, truths, marks, masks, 2), c.value) << c.mask;
  }
  // Two media conditions that match different sources never hold together.
  const BYTE both[2] = {1, 1};
  LONG truths[2] = {0, 0};
  const DWORD apart[2] = {1, 8};
  EXPECT_EQ(EvaluateBySource(rule, truths, both, apart, 2), 0);
  // 5 and 4 share bit 4, so one single pass sees both conditions true; 1 and 8 above share none.
  const DWORD together[2] = {5, 4};
  EXPECT_EQ(EvaluateBySource(rule, truths, both, together, 2), 1);
}

// The flag narrows the set: the six ids of the second loop count only when it is FALSE. The id
// with 0x20000 added shows that the low 16 bits decide, here 1006.
TEST(RuleChecks, ConditionalControls) {
  for (UINT id : {1000u, 1086u, 1610u, 3353u, 0x20000u + 1006u}) EXPECT_TRUE(IsConditionalControl(id, TRUE)) << id;
  for (UINT id : {1020u, 1023u, 1025u, 1031u, 1046u, 1296u}) {
    EXPECT_FALSE(IsConditionalControl(id, TRUE)) << id;
    EXPECT_TRUE(IsConditionalControl(id, FALSE)) << id;
  }
  for (UINT id : {0u, 1001u, 1003u, 3014u}) EXPECT_FALSE(IsConditionalControl(id, FALSE)) << id;
}

// Both codes must be custom sizes and the feature must be a paper feature. The first row shows
// that 256 and 512 are custom, so the rows with 1022 and 511 fail because of those codes, and the
// Staple row fails because of its feature alone.
TEST(RuleChecks, BothCustomSizes) {
  struct Case {
    const char16_t* feature;
    LONG a, b;
    BOOL both;
  } cases[] = {
      {u"PaperSize", 256, 512, TRUE},   {u"OutPaperSize", 1021, 0x1009, TRUE}, {u"PaperSize", 256, 9, FALSE},
      {u"PaperSize", 1022, 256, FALSE}, {u"Staple", 256, 256, FALSE},          {u"PaperSize", 511, 512, FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(AreBothCustomSizes(c.feature, c.a, c.b), c.both) << c.a << " " << c.b;
}

// One rule evaluated against fixture items.
class RuleEvaluation : public ::testing::Test {
 protected:
  // The order matters: the index is built from the loaded table and the items present at this
  // moment, which is why tests add their extra items before calling this. A failed assertion only
  // leaves this helper, not the calling test.
  void Load(const std::string& rules) {
    LoadRuleImage(&rules_, CompileRules(rules));
    ASSERT_TRUE(rules_.loaded);
    ASSERT_TRUE(BuildRuleItemIndex(&index_, &rules_.table, &items));
    ASSERT_TRUE(CreateOptionLookupCache(&cache_));
  }
  // A change of `control` on page 7; with `relevance` the rule must mention the control's item.
  LONG Evaluate(LONG rule, LONG n, LONG* truth, UINT control = 0, BOOL relevance = FALSE, LONG* first = nullptr) {
    return EvaluateRuleConditions(items, rules_.table, index_, &cache_, 7, control, rule, n, relevance, first,
                                  truth);
  }
  // Each item starts with the stored value 1, the code of its first option, except the width,
  // which is a numeric edit and holds the number itself. The last two numbers are control id and
  // page; a change is matched to an item through both.
  void SetUp() override {
    paper = items.Add({u"PaperSize", u"", {"A4", "A5", "EnvDL"}, 1, true, 1, false, false, 1006, 7});
    staple = items.Add({u"Staple", u"", {"StapleOFF", "Staple_1"}, 1, true, 1, false, false, 1040, 7});
    duplex = items.Add({u"DoubleSides", u"", {"Simplex", "Booklet"}, 1, true, 1, false, false, 1020, 7});
    nup = items.Add({u"Nup", u"", {"NupOFF", "Nup2", "Nup4"}, 1, true, 1, false, false, 1030, 7});
    media = items.Add({u"MediaType", u"", {"Plain", "Labels"}, 1, true, 1, false, false, 1094, 7});
    comment = items.Add({u"Comment", u"", {}});
    width = items.Add({u"UserPaper_Width", u"", {}, 2100, true, 4, false, false, 1100, 7});
    items.Add({u"Nup", u"", {"NupOFF"}, 1, true, 1, false, false, 1031, 8});  // the same feature elsewhere
  }
  // The test framework creates a new fixture object for each test, so option numbers cached in one
  // test cannot answer in another.
  FixtureItems items;
  LONG paper = 0, staple = 0, duplex = 0, nup = 0, media = 0, comment = 0, width = 0;
  LoadedRules rules_;
  RuleItemIndex index_;
  OptionLookupCache cache_;
};

// Option codes of the fixture: position p is stored as 10p+1.
TEST_F(RuleEvaluation, ConditionsCompareTheBoundFieldsWithTheOptionCodes) {
  // Order comparisons work on the stored codes, not on the keywords. Nup2 has code 11, so a field
  // of 21 (Nup4) satisfies "ge" and a field of 1 (NupOFF) does not. EnvDL has code 21, so a paper
  // value of 11 fails the first condition.
  Load("rule forcing Staple - Staple StapleOFF\n"
       "  if PaperSize EnvDL eq\n  if Nup Nup2 ge\n  expr 0 1 and\n");
  struct Case {
    LONG paperValue, nupValue, truth;
  } cases[] = {{21, 11, 1}, {21, 21, 1}, {21, 1, 0}, {11, 21, 0}};
  for (const Case& c : cases) {
    items.items[paper].current = c.paperValue;
    items.items[nup].current = c.nupValue;
    // -7 is a value no evaluation produces; if it is still there after the call, the output was
    // not written.
    LONG truth = -7, first = -7;
    EXPECT_EQ(Evaluate(0, 2, &truth, 0, FALSE, &first), RULE_EVAL_DONE);
    EXPECT_EQ(truth, c.truth) << c.paperValue << " " << c.nupValue;
    // The item of the first condition is reported whether or not that condition holds.
    EXPECT_EQ(first, paper);
  }
}

// The count passed in says how many conditions to evaluate; the rest keep a preset that counts as
// true. The first three compare 1 with 1 and hold. The fourth compares 1 with 11, the code of
// Labels, and turns the result to 0 only once the count includes it.
TEST_F(RuleEvaluation, ConditionsLeftOutStayTrue) {
  Load("rule forcing Staple - Staple StapleOFF\n"
       "  if PaperSize A4 eq\n  if Nup NupOFF eq\n  if DoubleSides Simplex eq\n  if MediaType Labels eq\n"
       "  expr 0 1 and 2 and 3 and\n");
  LONG truth = -7;
  EXPECT_EQ(Evaluate(0, 3, &truth), RULE_EVAL_DONE);
  EXPECT_NE(truth, 0);  // the fourth condition does not hold but is not evaluated
  EXPECT_EQ(Evaluate(0, 4, &truth), RULE_EVAL_DONE);
  EXPECT_EQ(truth, 0);
}

// With the relevance flag the evaluator first finds the item of the changed control on the given
// page, then looks for its feature among the counted conditions. The two refusals differ: a
// feature the rule does not mention is "not concerned", while a control with no item on the page
// is "no item".
TEST_F(RuleEvaluation, RelevanceToTheChangedFeature) {
  Load("rule forcing Staple - Staple StapleOFF\n  if PaperSize A4 eq\n  if Nup NupOFF eq\n  expr 0 1 and\n");
  LONG truth = -7;
  EXPECT_EQ(Evaluate(0, 2, &truth, 1020, TRUE), RULE_EVAL_NOT_CONCERNED);  // DoubleSides
  EXPECT_EQ(truth, -7);
  EXPECT_EQ(Evaluate(0, 1, &truth, 1030, TRUE), RULE_EVAL_NOT_CONCERNED);  // only the first n count
  EXPECT_EQ(Evaluate(0, 2, &truth, 0x50000 + 1030, TRUE), RULE_EVAL_DONE);  // low 16 bits of the id
  EXPECT_EQ(truth, 1);
  EXPECT_EQ(Evaluate(0, 2, &truth, 1031, TRUE), RULE_EVAL_NO_ITEM);  // that control is on another page
  EXPECT_EQ(Evaluate(0, 2, &truth, 1031, FALSE), RULE_EVAL_DONE);     // no relevance test, no item needed
}

// Decides only whether a rule is looked at, not whether it holds, so the truth value is not
// checked. A media type change reaches weight rules only with the entry-paper switch on, and even
// then not a rule that forces the weight itself. While the tray differs, a media change is passed
// on only to rules whose target is a media feature.
TEST_F(RuleEvaluation, MediaAndEntryPaperChangesConcernTheirRules) {
  items.Add({u"MediaWeight", u"", {"W1", "W2"}, 1, true, 1, false, false, 1095, 7});
  items.Add({u"InTray", u"", {"Tray1", "Tray2"}, 1, true, 1, false, false, 1003, 7});
  items.Add({u"PPSListEntryPaperName", u"", {"P1"}, 1, true, 1, false, false, 3014, 7});
  items.Add({u"PerPageListMediaType", u"", {"Plain"}, 1, true, 1, false, false, 1611, 7});
  // Rules are addressed by their position in the source text, so the order of these lines must
  // match the rule numbers in the cases.
  Load("rule forcing Staple - Staple StapleOFF\n  if MediaWeight W2 eq\n  expr 0\n"            // 0
       "rule forcing MediaWeight - MediaWeight W1\n  if MediaWeight W2 eq\n  expr 0\n"        // 1
       "rule forcing Staple - Staple StapleOFF\n  if PerPageListMediaType Plain eq\n  expr 0\n"  // 2
       "rule forcing Staple - Staple StapleOFF\n  if MediaType Labels eq\n  expr 0\n"         // 3
       "rule forcing MediaType - MediaType Plain\n  if MediaType Labels eq\n  expr 0\n");     // 4
  struct Case {
    const char* what;
    LONG rule;
    UINT control;
    BOOL entryPaperName, trayDiffers, trayMediaFlag;
    LONG answer;
  } cases[] = {
      {"weight rule, type changed, switch off", 0, 1094, FALSE, FALSE, FALSE, RULE_EVAL_NOT_CONCERNED},
      {"weight rule, type changed, switch on", 0, 1094, TRUE, FALSE, FALSE, RULE_EVAL_DONE},
      {"rule forcing the weight itself", 1, 1094, TRUE, FALSE, FALSE, RULE_EVAL_NOT_CONCERNED},
      {"per-page media, entry paper changed", 2, 3014, TRUE, FALSE, FALSE, RULE_EVAL_DONE},
      {"per-page media, switch off", 2, 3014, FALSE, FALSE, FALSE, RULE_EVAL_NOT_CONCERNED},
      {"type rule, type changed", 3, 1094, FALSE, FALSE, FALSE, RULE_EVAL_DONE},
      {"tray changed meanwhile, non-media target", 3, 1094, FALSE, TRUE, FALSE, RULE_EVAL_NOT_CONCERNED},
      {"tray changed meanwhile, media target", 4, 1094, FALSE, TRUE, FALSE, RULE_EVAL_DONE},
      {"tray change with tray-media flag, no InTray condition", 3, 1003, FALSE, TRUE, TRUE,
       RULE_EVAL_NOT_CONCERNED},
  };
  for (const Case& c : cases) {
    items.entryPaperName = c.entryPaperName;
    items.trayDiffers = c.trayDiffers;
    items.trayMediaFlag = c.trayMediaFlag;
    LONG truth = -7;
    EXPECT_EQ(Evaluate(c.rule, 1, &truth, c.control, TRUE), c.answer) << c.what;
  }
}

// The per-page re-check's relevance mode: every evaluation needs the changed control's item,
// a change for another paper source is noted instead of refused, and the rule need not name
// the changed feature.
TEST_F(RuleEvaluation, RelevanceModeOfThePerPageRecheck) {
  items.Add({u"MediaWeight", u"", {"W1", "W2"}, 1, true, 1, false, false, 1095, 7});
  Load("rule forcing Staple - Staple StapleOFF\n  if MediaWeight W2 eq\n  expr 0\n"
       "rule forcing Staple - Staple StapleOFF\n  if PaperSize A4 eq\n  expr 0\n");
  LONG truth = -7;
  // The tray differs and the rule's target, Staple, is no media feature: the combination that
  // ordinary relevance turns down.
  items.trayDiffers = TRUE;
  EXPECT_EQ(Evaluate(0, 1, &truth, 1095, TRUE), RULE_EVAL_NOT_CONCERNED) << "plain relevance refuses";
  EXPECT_EQ(items.mismatchesNoted, 0);
  items.relevanceMode = TRUE;
  // The flag is FALSE here, so the media check and the note come from the mode alone.
  EXPECT_EQ(Evaluate(0, 1, &truth, 1095, FALSE), RULE_EVAL_DONE);
  EXPECT_EQ(items.mismatchesNoted, 1);
  EXPECT_EQ(Evaluate(1, 1, &truth, 1095, FALSE), RULE_EVAL_DONE) << "no condition test without the flag";
  EXPECT_EQ(Evaluate(1, 1, &truth, 4242, FALSE), RULE_EVAL_NO_ITEM) << "a change without item";
  items.relevanceMode = FALSE;
  // Without the mode and without the flag the changed control is not looked up, so an id that
  // belongs to no item does no harm.
  EXPECT_EQ(Evaluate(1, 1, &truth, 4242, FALSE), RULE_EVAL_DONE);
}

// For control 1610 the value compared is the profile's, not the field's: the field stays at 1
// throughout, yet the condition on Labels (11) holds as soon as the profile says 11. Control 1611
// goes back to the field and fails again.
TEST_F(RuleEvaluation, PerPageColumnChangesCompareThePaperProfile) {
  const LONG column = items.Add({u"PerPageListMediaType", u"", {"Plain", "Labels"}, 1, true, 1, false, false, 1610, 7});
  Load("rule forcing Staple - Staple StapleOFF\n  if PerPageListMediaType Labels eq\n  expr 0\n");
  items.items[column].current = 1;  // the column's own field says Plain
  LONG truth = -7;
  EXPECT_EQ(Evaluate(0, 1, &truth, 1610), RULE_EVAL_DONE);
  EXPECT_EQ(truth, 0);
  items.profileValues = {{u"PerPageListMediaType", 11}};  // the entry's profile has Labels
  EXPECT_EQ(Evaluate(0, 1, &truth, 1610), RULE_EVAL_DONE);
  EXPECT_EQ(truth, 1);
  EXPECT_EQ(Evaluate(0, 1, &truth, 1611), RULE_EVAL_DONE);  // other changes read the field
  EXPECT_EQ(truth, 0);
}

// A missing feature, an option keyword that is not in the list, an item without a list and a rule
// number past the end all give the same answer, and none of them writes the truth value. A caller
// cannot tell them apart by the return value.
TEST_F(RuleEvaluation, UnresolvedConditionsStopTheEvaluation) {
  Load("rule forcing Staple - Staple StapleOFF\n  if NoSuchFeature A4 eq\n  expr 0\n"
       "rule forcing Staple - Staple StapleOFF\n  if PaperSize B9 eq\n  expr 0\n"
       "rule forcing Staple - Staple StapleOFF\n  if Comment Yes eq\n  expr 0\n");
  // The comment item gets a list-less option code.
  items.items[comment].options = {};
  LONG truth = -7;
  EXPECT_EQ(Evaluate(0, 1, &truth), RULE_EVAL_NO_ITEM);
  EXPECT_EQ(Evaluate(1, 1, &truth), RULE_EVAL_NO_ITEM);  // unknown option
  EXPECT_EQ(Evaluate(2, 1, &truth), RULE_EVAL_NO_ITEM);  // no list: unknown option
  EXPECT_EQ(Evaluate(3, 1, &truth), RULE_EVAL_NO_ITEM);  // no such rule
  EXPECT_EQ(truth, -7);
}

// The dash stands for an empty keyword, which is not treated as unknown. The evaluation therefore
// gets as far as the option code, where the fixture answers 0xFFFE for an item without a list, and
// that has its own return value.
TEST_F(RuleEvaluation, EmptyOptionKeywordGivesAListlessCode) {
  Load("rule forcing Staple - Staple StapleOFF\n  if Comment - eq\n  expr 0\n");
  LONG truth = -7;
  EXPECT_EQ(Evaluate(0, 1, &truth), RULE_EVAL_NO_OPTION_LIST);
  EXPECT_EQ(truth, -7);
}

TEST_F(RuleEvaluation, UserPaperClasses) {
  Load("rule forcing Staple - Staple StapleOFF\n  if PaperSize UserPaper eq\n  expr 0\n"
       "rule forcing Staple - Staple StapleOFF\n  if PaperSize UserLongLengthPaper eq\n  expr 0\n"
       "rule forcing Staple - Staple StapleOFF\n  if PaperSize UserLargePaper eq\n  expr 0\n"
       "rule forcing Staple - Staple StapleOFF\n  if Nup UserPaper eq\n  expr 0\n");
  // The three special keywords match the classes 1, 2 and 3 in rule order, so class 2 satisfies
  // only rule 1, and class 0 satisfies none. The condition depends on the class alone; the stored
  // paper value stays at 1 all the time.
  for (LONG cls = 0; cls <= 3; ++cls) {
    items.paperClass = cls;
    for (LONG rule = 0; rule < 3; ++rule) {
      LONG truth = -7;
      EXPECT_EQ(Evaluate(rule, 1, &truth), RULE_EVAL_DONE);
      EXPECT_EQ(truth, cls == rule + 1 ? 1 : 0) << "class " << cls << " rule " << rule;
    }
    LONG truth = -7;
    EXPECT_EQ(Evaluate(3, 1, &truth), RULE_EVAL_DONE);
    EXPECT_EQ(truth, 0);  // only the paper features have user papers
  }
  // A custom list paper of the user class holds too, on the second round.
  items.paperClass = 1;
  items.customListPaper = TRUE;
  LONG truth = -7;
  EXPECT_EQ(Evaluate(0, 1, &truth), RULE_EVAL_DONE);
  EXPECT_EQ(truth, 1);
}

// The rule needs labels and NupOFF together. The Nup field holds 1 and satisfies its condition
// from start to end, so each change of the result comes from the media side: first the entry
// papers' masks, then the plain setting.
TEST_F(RuleEvaluation, MediaConditionsAreEvaluatedPerSource) {
  Load("rule forcing DoubleSides - DoubleSides Simplex\n  if MediaType Labels eq\n  if Nup NupOFF eq\n"
       "  expr 0 1 and\n");
  items.items[nup].current = 1;
  items.items[media].current = 1;  // the plain settings say Plain
  LONG truth = -7;
  EXPECT_EQ(Evaluate(0, 2, &truth, 1030), RULE_EVAL_DONE);
  EXPECT_EQ(truth, 0);
  items.mediaMasks = {{u"MediaType", 8}};  // only the back cover carries labels
  EXPECT_EQ(Evaluate(0, 2, &truth, 1030), RULE_EVAL_DONE);
  EXPECT_EQ(truth, 1);
  // No entry paper has labels but the plain settings do, and a source takes them.
  items.mediaMasks.clear();
  items.items[media].current = 11;
  EXPECT_EQ(Evaluate(0, 2, &truth, 1030), RULE_EVAL_DONE);
  EXPECT_EQ(truth, 1);
  // The plain media setting still says Labels, but no source falls back on it any more, so it
  // cannot make the condition true.
  items.sourceWithoutPaper = FALSE;  // every source has its own entry paper
  EXPECT_EQ(Evaluate(0, 2, &truth, 1030), RULE_EVAL_DONE);
  EXPECT_EQ(truth, 0);
  items.items[media].current = 1;
  items.sourceWithoutPaper = TRUE;
  // After a change of the paper source or an entry paper only the plain settings count.
  for (UINT control : {1003u, 1086u, 1094u, 1610u, 3014u, 3020u, 3023u}) {
    truth = -7;
    EXPECT_EQ(Evaluate(0, 2, &truth, control), RULE_EVAL_DONE);
    EXPECT_EQ(truth, 0) << control;
  }
}

// Sizes are in tenths of a millimetre. The selected paper class stays 0, so the UserPaper
// condition is false and the "or" rests on the width alone. The field's 1000 fails against 2000,
// then the list paper's 2970 is tried and holds; with 1500 both rounds fail.
TEST_F(RuleEvaluation, UserPaperSizesOfAListPaperCountOnTheSecondRound) {
  Load("rule forcing Staple - Staple StapleOFF\n  if PaperSize UserPaper eq\n  if UserPaper_Width 2000 gt\n"
       "  expr 0 1 or\n"
       "rule forcing Staple - Staple StapleOFF\n  if UserPaper_Width 2000 gt\n  expr 0\n");
  items.items[width].current = 1000;  // the user size field says 100 mm
  items.listPaperSelected = true;     // the selected list paper is 297 mm wide
  items.listPaperWidth = 2970;
  items.listPaperLength = 4200;
  LONG truth = -7;
  EXPECT_EQ(Evaluate(0, 2, &truth), RULE_EVAL_DONE);
  EXPECT_EQ(truth, 1);
  items.listPaperWidth = 1500;
  EXPECT_EQ(Evaluate(0, 2, &truth), RULE_EVAL_DONE);
  EXPECT_EQ(truth, 0);
  items.listPaperWidth = 0;  // a list paper without a size never holds
  EXPECT_EQ(Evaluate(0, 2, &truth), RULE_EVAL_DONE);
  EXPECT_EQ(truth, 0);
  // The user size field above the limit makes the rule hold on the first round already.
  items.items[width].current = 2500;
  EXPECT_EQ(Evaluate(1, 1, &truth), RULE_EVAL_DONE);
  EXPECT_EQ(truth, 1);
}

// Checks the list paper comparison without the surrounding evaluation. The feature name selects
// width or length, and the names with and without "Out" read the same selected paper. PaperSize
// fails although 2100 equals the width, because it is not a size feature.
TEST(RuleChecks, UserPaperSizeConditions) {
  FixtureItems items;
  items.listPaperSelected = true;
  items.listPaperWidth = 2100;
  items.listPaperLength = 2970;
  struct Case {
    const char16_t* feature;
    LONG op, value;
    BOOL holds;
  } cases[] = {
      {u"UserPaper_Width", RULE_OP_EQUAL, 2100, TRUE},     {u"UserPaper_Length", RULE_OP_LESS, 3000, TRUE},
      {u"OutUserPaper_Width", RULE_OP_GREATER, 2100, FALSE}, {u"OutUserPaper_Length", RULE_OP_GREATER_EQUAL, 2970, TRUE},
      {u"PaperSize", RULE_OP_EQUAL, 2100, FALSE},
  };
  for (const Case& c : cases) {
    ConstraintCondition cond{};
    std::u16string f = c.feature;
    std::copy(f.begin(), f.end(), cond.feature);
    cond.op = c.op;
    EXPECT_EQ(UserPaperSizeHolds(items, cond, c.value), c.holds) << c.value;
  }
  items.listPaperSelected = false;
  ConstraintCondition cond{};
  std::u16string f = u"UserPaper_Width";
  std::copy(f.begin(), f.end(), cond.feature);
  cond.op = RULE_OP_EQUAL;
  // The same condition and value held in the first case; without a selected list paper there is no
  // size to compare.
  EXPECT_FALSE(UserPaperSizeHolds(items, cond, 2100));
}

}  // namespace
