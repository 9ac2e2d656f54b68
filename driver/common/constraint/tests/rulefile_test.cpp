// Loading the rule file: a well-formed file is read whole, a damaged one gives the empty set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "rule_fixture.h"

namespace {

// Three rules in the order of their kinds, with 2, 1 and 3 conditions, 4, 2 and 6 tokens (an end
// token closes each expression) and 2, 0 and 2 actions. The tests below lean on these numbers and
// on the totals 6 and 4, so a change to the text means new expectations there.
const char kTwoRules[] = R"(version Ver_Cst "5.20"
rule forcing Staple - Staple StapleOFF
  if PaperSize EnvDL eq
  if PaperSize Postcard eq
  expr 0 1 or
  action message 10
  action lock 0
rule restriction HolePunch - HolePunch Punch_4_Left
  if PaperSize A5 ne
  expr 0
rule hint DoubleSides - - -
  if DoubleSides Booklet eq
  if Nup Nup2 gt
  if Copies 3 ge
  expr 0 1 and 2 or
  action evaluate 0
  action icon 12
)";

// Copying into a string makes EXPECT_EQ compare the characters; two bare pointers would be
// compared as addresses.
std::u16string Text(const WCHAR* s) { return s; }

TEST(RuleFile, LoadsRulesWithTheirOwnConditionsTokensAndActions) {
  LoadedRules r;
  LoadRuleImage(&r, CompileRules(kTwoRules));
  ASSERT_TRUE(r.loaded);
  const ConstraintRuleTable& t = r.table;
  ASSERT_EQ(t.header.ruleCount, 3);
  EXPECT_EQ(t.header.conditionCount, 6);
  EXPECT_EQ(t.header.actionCount, 4);
  EXPECT_STREQ(t.header.versionKey, "Ver_Cst");
  EXPECT_STREQ(t.header.versionText, "5.20");

  const ConstraintRule& forcing = t.rules[0];
  EXPECT_EQ(forcing.kind, RULE_KIND_FORCING);
  EXPECT_EQ(Text(forcing.first.feature), u"Staple");
  // A dash in the rule source leaves the keyword empty.
  EXPECT_EQ(Text(forcing.first.option), u"");
  EXPECT_EQ(Text(forcing.second.option), u"StapleOFF");
  ASSERT_EQ(forcing.conditionCount, 2);
  EXPECT_EQ(Text(forcing.conditions[1].option), u"Postcard");
  // The expression is postfix: the condition indexes 0 and 1, then the operator that joins them,
  // then the end token that the source does not spell out. Three words in the text thus give four
  // tokens.
  ASSERT_EQ(forcing.tokenCount, 4);
  EXPECT_EQ(forcing.tokens[2], RULE_TOKEN_OR);
  EXPECT_EQ(forcing.tokens[3], RULE_TOKEN_END);
  ASSERT_EQ(forcing.actionCount, 2);
  EXPECT_EQ(forcing.actions[0].code, RULE_ACTION_MESSAGE);
  EXPECT_EQ(forcing.actions[0].value, 10);
  EXPECT_EQ(forcing.actions[1].code, RULE_ACTION_LOCK);

  // Later rules start where the earlier ones end.
  const ConstraintRule& restriction = t.rules[1];
  // The rules share one array for each sort of row, so a rule's pointer is the array's start plus
  // the counts of all rules before it: here the two conditions of the forcing rule.
  EXPECT_EQ(restriction.conditions, t.conditions + 2);
  EXPECT_EQ(restriction.conditions[0].op, RULE_OP_NOT_EQUAL);
  EXPECT_EQ(restriction.actionCount, 0);
  const ConstraintRule& hint = t.rules[2];
  EXPECT_EQ(hint.conditions, t.conditions + 3);
  // Four tokens of the forcing rule and two of the restriction, whose "expr 0" is the index and
  // the end token.
  EXPECT_EQ(hint.tokens, t.tokens + 4 + 2);
  EXPECT_EQ(hint.actions, t.actions + 2);
  EXPECT_EQ(Text(hint.conditions[2].feature), u"Copies");
  EXPECT_EQ(hint.conditions[2].op, RULE_OP_GREATER_EQUAL);
  EXPECT_EQ(hint.actions[1].code, RULE_ACTION_INFO_ICON);
  EXPECT_EQ(hint.actions[1].value, 12);
}

// A rule count of 0 also stands after a refusal, so only the result of the load tells the two
// cases apart.
TEST(RuleFile, NoRulesIsAnEmptyButValidSet) {
  LoadedRules r;
  LoadRuleImage(&r, CompileRules("version Ver_Cst \"1.00\"\n"));
  EXPECT_TRUE(r.loaded);
  EXPECT_EQ(r.table.header.ruleCount, 0);
}

// Every way a header or a rule row can disagree with the file or the totals: the whole set is
// refused, the empty set (rule count 0, one zeroed row of each array) stands instead.
struct Damage {
  const char* what;
  // Byte offset of a 32-bit word in the image. The header takes the first 240 bytes and each rule
  // row 292, so 240 + 292 * 2 is the first word, the kind, of the third rule.
  size_t at;
  int32_t delta;  // added to the word
};
// Each entry spoils a single word and leaves the others in agreement. One more condition in the
// first rule makes the rows add up to 7 against the header's 6; the last entry turns the hint's
// kind into that of a forcing rule, which then stands behind a restriction.
const Damage kDamages[] = {
    {"rule count one more", 0, 1},
    {"rule count one less", 0, -1},
    {"rule count negative", 0, -100},
    {"rule count huge", 0, 0x10000000},
    {"rule offset past the end", 4, 100000},
    {"rule offset into the header", 4, -200},
    {"condition count one more", 12, 1},
    {"condition count one less", 12, -1},
    {"condition offset past the end", 16, 100000},
    {"token count one more", 24, 1},
    {"token count one less", 24, -1},
    {"token offset past the end", 28, 100000},
    {"action count one more", 36, 1},
    {"action count one less", 36, -1},
    {"action count negative", 36, -5},
    {"action offset past the end", 40, 100000},
    {"first rule's condition count", 240 + 4, 1},
    {"first rule's token count", 240 + 12, 1},
    {"first rule's action count", 240 + 284, 1},
    {"first rule's kind unknown", 240, 7},
    {"kinds out of order", 240 + 292 * 2, -2},
};

TEST(RuleFile, DamagedCountsAndOffsetsGiveTheEmptySet) {
  const std::vector<uint8_t> good = CompileRules(kTwoRules);
  std::vector<std::u16string> notes;
  QxvSetDebugTraceSink([&](const std::u16string& text) { notes.push_back(text); });
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> image = good;
    // The sum is unsigned and wraps, so a negative delta subtracts: a rule count of 3 with -100 is
    // read back as -97.
    Put32(image, d.at, Get32(image, d.at) + static_cast<uint32_t>(d.delta));
    LoadedRules r;
    notes.clear();
    LoadRuleImage(&r, image);
    EXPECT_FALSE(r.loaded);
    // The refusal leaves a note in the debug trace.
    ASSERT_EQ(notes.size(), 1u);
    // With a start position of 0, rfind tests only the beginning of the text, so whatever follows
    // the prefix may change freely.
    EXPECT_EQ(notes[0].rfind(u"Constraint rules refused", 0), 0u);
    EXPECT_EQ(r.table.header.ruleCount, 0);
    ASSERT_NE(r.table.rules, nullptr);
    // The placeholder row can be read like a real one: its pointer leads into the table's own
    // array and its count of 0 ends a loop at once.
    EXPECT_EQ(r.table.rules[0].conditions, r.table.conditions);
    EXPECT_EQ(r.table.rules[0].conditionCount, 0);
  }
  // A sound file leaves none.
  notes.clear();
  LoadedRules r;
  LoadRuleImage(&r, good);
  EXPECT_TRUE(r.loaded);
  EXPECT_TRUE(notes.empty());
  // The sink holds a reference to the local notes, so it must be gone before the vector is; a
  // later trace would write into a dead object.
  QxvSetDebugTraceSink(nullptr);
}

// With two conditions the valid indexes are 0 and 1, so 2 and -1 lie just outside on either side.
TEST(RuleFile, TokensOutsideTheirRuleAreRefused) {
  // Condition index 2 in a rule of two conditions, and a token that is no operator.
  for (const char* expr : {"expr 0 2 or", "expr 0 1 1099", "expr 0 -1 and"}) {
    SCOPED_TRACE(expr);
    LoadedRules r;
    LoadRuleImage(&r, CompileRules(std::string("rule forcing Staple - Staple StapleOFF\n"
                                               "  if PaperSize A5 eq\n  if PaperSize A6 eq\n  ") +
                                   expr + "\n"));
    EXPECT_FALSE(r.loaded);
    EXPECT_EQ(r.table.header.ruleCount, 0);
  }
}

TEST(RuleFile, ShortFilesAndNoFileGiveTheEmptySet) {
  const std::vector<uint8_t> good = CompileRules(kTwoRules);
  // Nothing at all, part of the header, the header without a single row, and a file that lacks
  // just its last byte.
  for (size_t keep : {size_t{0}, size_t{100}, size_t{240}, good.size() - 1}) {
    SCOPED_TRACE(keep);
    LoadedRules r;
    LoadRuleImage(&r, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(keep)));
    EXPECT_FALSE(r.loaded);
    EXPECT_EQ(r.table.header.ruleCount, 0);
  }
  LoadedRules none;
  EXPECT_FALSE(LoadConstraintRulesFromFile(nullptr, &none.table));
  EXPECT_EQ(none.table.header.ruleCount, 0);
  EXPECT_NE(none.table.rules, nullptr);
}

TEST(RuleFile, KeywordsFillingTheirFieldAreTerminated) {
  std::vector<uint8_t> image = CompileRules(kTwoRules);
  // Each step of 2 sets the low byte of one UTF-16 unit and leaves the high byte zero. All 32
  // units of the field become 'x', and the load gives back 31 because the last unit has to hold
  // the terminator.
  for (size_t i = 0; i < 64; i += 2) image[240 + 20 + i] = 'x';  // first target's feature, no terminator
  LoadedRules r;
  LoadRuleImage(&r, image);
  ASSERT_TRUE(r.loaded);
  EXPECT_EQ(Text(r.table.rules[0].first.feature), std::u16string(31, u'x'));
}

TEST(RuleFile, ReloadingReplacesTheEarlierSet) {
  LoadedRules r;
  LoadRuleImage(&r, CompileRules(kTwoRules));
  ASSERT_EQ(r.table.header.ruleCount, 3);
  LoadRuleImage(&r, CompileRules("rule dependent FCoverTray - FCoverTray FCover_Auto\n"
                                 "  if InTray InTrayManual eq\n  expr 0\n"),
                "second.qdt");
  ASSERT_TRUE(r.loaded);
  ASSERT_EQ(r.table.header.ruleCount, 1);
  EXPECT_EQ(r.table.rules[0].kind, RULE_KIND_DEPENDENT);
  // An explicit clear leaves no rows at all, unlike a refused load, which keeps a placeholder row
  // behind a non-null pointer.
  ClearConstraintRules(&r.table);
  EXPECT_EQ(r.table.rules, nullptr);
  EXPECT_EQ(r.table.header.ruleCount, 0);
}

TEST(RuleFile, TheShippedRuleFileLoads) {
  const char* bin = std::getenv("QXV_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  const std::filesystem::path path = std::filesystem::path(bin) / "QXVPSUIP.QDT";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LoadedRules r;
  LoadRuleImage(&r, image, "shipped.qdt");
  ASSERT_TRUE(r.loaded);
  // Found by the module's folder: the test program lies beside the shipped file.
  LoadedRules beside;
  ASSERT_TRUE(LoadConstraintRules(nullptr, &beside.table));
  EXPECT_EQ(beside.table.header.ruleCount, r.table.header.ruleCount);
  EXPECT_GT(r.table.header.ruleCount, 0);
  // Equal neighbours are fine, a falling kind is not: a kind group is one first rule and a count,
  // which works only when rules of a kind lie together.
  for (LONG i = 1; i < r.table.header.ruleCount; ++i) EXPECT_LE(r.table.rules[i - 1].kind, r.table.rules[i].kind);
}

}  // namespace
