// A rule file laid out byte by byte by a small writer of its own (fixtures/write_rules.py, from
// the documented layout, with junk in every word the reader ignores) loads into the same rule
// table as the same rules compiled from source, indexes into the same groups and checks clean
// against the shipped model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "featureconstraintitems.h"
#include "qdt_binary.h"
#include "rulecheck.h"
#include "ruleitemindex.h"
#include "wstr.h"

namespace {

// The writer's five rules as the rule source states them.
const char kSource[] =
    "format rules\n"
    "version Ver_Cst \"5.20\"\n"
    "rule forcing Collate - Collate CollateON\n if Staple StapleON eq\n expr 0\n"
    " action message 17\n action icon 133\n action lock 0\n"
    "rule forcing DoubleSides - DoubleSides Simplex\n if PaperSize UserPaper eq\n"
    " if PaperSize UserLongLengthPaper eq\n if PaperSize UserLargePaper eq\n if UserPaper_Length 4600 gt\n"
    " if DoubleSides Simplex ne\n expr 0 1 or 2 or 3 and 4 and\n action message 12\n"
    "rule restriction PaperSize - PaperSize SRA3\n if InTray InTray1 eq\n if InTray InTray2 eq\n expr 0 1 or\n"
    " action 1030 37\n"
    "rule hint OutputMethod - - -\n if OutputMethod SecurePrint eq\n expr 0\n action evaluate 55\n"
    "rule dependent PerPageListStaple - PerPageListStaple PPSStapleSameAsBody\n if Staple StapleOFF eq\n"
    " if PerPageListStaple PPSStaple_ON eq\n expr 0 1 and\n action message 147\n";

std::filesystem::path Bin() {
  const char* bin = std::getenv("QXV_BIN_DIR");
  return bin ? bin : ".";
}

struct LoadedRules {
  ConstraintRuleTable table{};
  bool loaded = false;
  explicit LoadedRules(const std::filesystem::path& path) {
    DataFilePtr file = OpenDataFile(path);
    loaded = file && LoadConstraintRulesFromFile(file.get(), &table);
  }
  ~LoadedRules() { ClearConstraintRules(&table); }
};

std::filesystem::path CompiledCopy() {
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(qdt::CompileSources({kSource}, &image, &error)) << error;
  const char* root = std::getenv("QXV_ROOT");
  const std::filesystem::path dir = root ? root : "/tmp";
  std::filesystem::create_directories(dir);
  const std::filesystem::path path = dir / "compiled_rules.qdt";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return path;
}

std::string Target(const RuleTarget& t) { return Utf16ToUtf8(t.feature) + "/" + Utf16ToUtf8(t.option); }

TEST(HandWrittenRuleFile, LoadsAsTheCompiledOne) {
  LoadedRules written(Bin() / "handwritten_rules.qdt");
  LoadedRules compiled(CompiledCopy());
  ASSERT_TRUE(written.loaded);
  ASSERT_TRUE(compiled.loaded);
  const ConstraintRuleTable& w = written.table;
  const ConstraintRuleTable& c = compiled.table;
  ASSERT_EQ(w.header.ruleCount, 5);
  ASSERT_EQ(c.header.ruleCount, w.header.ruleCount);
  EXPECT_EQ(w.header.conditionCount, c.header.conditionCount);
  EXPECT_EQ(w.header.tokenCount, c.header.tokenCount);
  EXPECT_EQ(w.header.actionCount, c.header.actionCount);
  EXPECT_STREQ(w.header.versionKey, "Ver_Cst");
  EXPECT_STREQ(w.header.versionText, c.header.versionText);
  for (LONG i = 0; i < w.header.ruleCount; ++i) {
    SCOPED_TRACE("rule " + std::to_string(i));
    const ConstraintRule& a = w.rules[i];
    const ConstraintRule& b = c.rules[i];
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(Target(a.first), Target(b.first));
    EXPECT_EQ(Target(a.second), Target(b.second));
    ASSERT_EQ(a.conditionCount, b.conditionCount);
    for (LONG k = 0; k < a.conditionCount; ++k) {
      EXPECT_EQ(Utf16ToUtf8(a.conditions[k].feature), Utf16ToUtf8(b.conditions[k].feature));
      EXPECT_EQ(Utf16ToUtf8(a.conditions[k].option), Utf16ToUtf8(b.conditions[k].option));
      EXPECT_EQ(a.conditions[k].op, b.conditions[k].op);
    }
    ASSERT_EQ(a.tokenCount, b.tokenCount);
    for (LONG k = 0; k < a.tokenCount; ++k) EXPECT_EQ(a.tokens[k], b.tokens[k]);
    ASSERT_EQ(a.actionCount, b.actionCount);
    for (LONG k = 0; k < a.actionCount; ++k) {
      EXPECT_EQ(a.actions[k].code, b.actions[k].code);
      EXPECT_EQ(a.actions[k].value, b.actions[k].value);
    }
  }
  // The later rules find their parts by the counts of the earlier ones, not by the junk the
  // writer put in the ignored words: the restriction's first condition is the tray.
  EXPECT_EQ(Utf16ToUtf8(w.rules[2].conditions[0].option), "InTray1");
  EXPECT_EQ(w.rules[4].actions[0].value, 147);
}

TEST(HandWrittenRuleFile, IndexesAndChecksCleanOnTheShippedModel) {
  LoadedRules written(Bin() / "handwritten_rules.qdt");
  ASSERT_TRUE(written.loaded);
  ModelItems model;
  ASSERT_TRUE(LoadModelItems(Bin() / "QXVDDPRC.QDT", &model));
  for (const RuleFinding& f : CheckRules(written.table, model.items, model.record))
    ADD_FAILURE() << f.rule << ": " << f.text;
  MessageNumbers messages;
  ASSERT_TRUE(LoadMessageNumbers(Bin() / "QXVDDPRC.QDT", &messages));
  for (const RuleFinding& f : CheckMessages(written.table, messages)) ADD_FAILURE() << f.rule << ": " << f.text;

  FeatureItemConstraints view(model.items, model.record, nullptr, nullptr);
  RuleItemIndex index{};
  ASSERT_TRUE(BuildRuleItemIndex(&index, &written.table, &view));
  const LONG groups[][3] = {{RULE_KIND_FORCING, 0, 2}, {RULE_KIND_RESTRICTION, 2, 1}, {RULE_KIND_HINT, 3, 1},
                            {RULE_KIND_DEPENDENT, 4, 1}};
  for (const auto& g : groups) {
    const RuleGroupRange* range = FindRuleGroup(index, g[0]);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->firstRule, g[1]) << g[0];
    EXPECT_EQ(range->ruleCount, g[2]) << g[0];
  }
  // Every keyword names an item of the model; the user-paper rule carries its flag.
  for (LONG r = 0; r < written.table.header.ruleCount; ++r)
    for (LONG k = 0; k < written.table.rules[r].conditionCount; ++k) EXPECT_GE(GetRuleConditionItem(index, r, k), 0);
  EXPECT_TRUE(GetRuleUserPaperFlag(index, 1));
  EXPECT_FALSE(GetRuleUserPaperFlag(index, 2));
  FreeRuleItemIndex(&index);
}

}  // namespace
