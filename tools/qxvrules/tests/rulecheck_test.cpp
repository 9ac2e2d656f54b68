// The rule checks against the shipped model's feature items: each kind of fault in a small rule
// file is reported, a sound rule is not; faults of a control table are reported.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "qdt_binary.h"
#include "rulecheck.h"
#include "wstr.h"

namespace {

// The shipped model's items, built once.
struct Model {
  // Hands out one shared, mutable instance, so a change made through the reference is seen by
  // later tests in the same process and has to be undone by whoever made it. A failed load isn't
  // reported here; callers assert that items is not null before they use it.
  static ModelItems& Get() {
    static ModelItems model;
    // Being a function-local static, the load runs on the first call only. It must stay below the
    // declaration of model, which has to be constructed before the lambda fills it; the lambda
    // needs no capture because model has static storage.
    static const bool loaded = [] {
      const char* bin = std::getenv("QXV_BIN_DIR");
      // The null test comes first so that no path is built from an unset variable; in that case
      // loaded is false and model stays as constructed.
      return bin && LoadModelItems(std::filesystem::path(bin) / "QXVDDPRC.QDT", &model);
    }();
    (void)loaded;
    // The result of the load is deliberately dropped, and the cast to void above keeps the
    // compiler from warning about an unused variable.
    return model;
  }
};

// Takes rule source without its format line, which is prepended here, and sends it through
// compiler, disk and loader, so the checks run on a table read from a binary file rather than one
// built in memory. It uses EXPECT instead of ASSERT because gtest's fatal assertions return
// without a value and can't stand in a function that returns one.
std::vector<RuleFinding> CheckSource(const std::string& source) {
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(qdt::CompileSources({"format rules\n" + source}, &image, &error)) << error;
  const char* root = std::getenv("QXV_ROOT");
  const std::filesystem::path dir = root ? root : "/tmp";
  std::filesystem::create_directories(dir);
  const std::filesystem::path path = dir / "check.qdt";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // OpenDataFile reads the same path. Opening it truncates what the previous call left there, and
  // binary mode keeps the image's bytes unchanged.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  DataFilePtr file = OpenDataFile(path);
  ConstraintRuleTable rules{};
  EXPECT_TRUE(LoadConstraintRulesFromFile(file.get(), &rules));
  // The check has to come before ClearConstraintRules, since it reads the loaded table; callers
  // see only the returned findings.
  std::vector<RuleFinding> findings = CheckRules(rules, Model::Get().items, Model::Get().record);
  ClearConstraintRules(&rules);
  return findings;
}

}  // namespace

// Each source holds a single rule, which is why the loop below looks for findings on rule 0.
TEST(RuleCheck, EachFaultIsReported) {
  ASSERT_NE(Model::Get().items, nullptr);
  struct Case {
    const char* what;
    const char* source;
    RuleFinding::Kind kind;
    const char* text;  // part of the finding's text
  };
  // The expressions are postfix, and their numbers index the rule's "if" lines from 0. So "0 1
  // and" joins both conditions, "0 and" gives the operator one value where it needs two, "0 1"
  // ends with two values instead of one, and "0" beside two conditions leaves condition 1 unused.
  const Case cases[] = {
      {"condition feature", "rule forcing Staple - Staple StapleOFF\n if NoSuchFeature A4 eq\n expr 0\n",
       RuleFinding::kUnknownKeyword, "\"NoSuchFeature\" names no feature item"},
      {"condition option", "rule forcing Staple - Staple StapleOFF\n if PaperSize A9 eq\n expr 0\n",
       RuleFinding::kUnknownKeyword, "\"A9\" is no option of \"PaperSize\""},
      {"feature without a list", "rule forcing Staple - Staple StapleOFF\n if SetNupStyle On eq\n expr 0\n",
       RuleFinding::kUnknownKeyword, "no option list"},
      {"target", "rule forcing NoTarget - NoTarget X\n if PaperSize A4 eq\n expr 0\n", RuleFinding::kUnknownKeyword,
       "target \"NoTarget\""},
      {"target option", "rule forcing Staple - Staple StapleTwice\n if PaperSize A4 eq\n expr 0\n",
       RuleFinding::kUnknownKeyword, "\"StapleTwice\" is no option of \"Staple\""},
      {"operator pops too much", "rule forcing Staple - Staple StapleOFF\n if PaperSize A4 eq\n expr 0 and\n",
       RuleFinding::kUnreachableRule, "fewer than two values"},
      {"no end", "rule forcing Staple - Staple StapleOFF\n if PaperSize A4 eq\n expr 0 noend\n",
       RuleFinding::kUnreachableRule, "no end"},
      {"values left", "rule forcing Staple - Staple StapleOFF\n if PaperSize A4 eq\n if PaperSize A3 eq\n expr 0 1\n",
       RuleFinding::kUnreachableRule, "leaves 2 values"},
      {"unused condition", "rule forcing Staple - Staple StapleOFF\n if PaperSize A4 eq\n if PaperSize A3 eq\n expr 0\n",
       RuleFinding::kUnreachableRule, "condition 1 is not used"},
      {"two papers at once", "rule forcing Staple - Staple StapleOFF\n if PaperSize A4 eq\n if PaperSize A3 eq\n expr 0 1 and\n",
       RuleFinding::kUnreachableRule, "never hold together"},
      {"equal and unequal", "rule forcing Staple - Staple StapleOFF\n if Staple StapleON eq\n if Staple StapleON ne\n expr 0 1 and\n",
       RuleFinding::kUnreachableRule, "never hold together"},
      {"operator", "rule forcing Staple - Staple StapleOFF\n if PaperSize A4 1007\n expr 0\n", RuleFinding::kUnreachableRule,
       "operator 1007"},
      {"media compared", "rule forcing Staple - Staple StapleOFF\n if MediaWeight Weight210_244 gt\n expr 0\n",
       RuleFinding::kUnreachableRule, "holds only after a change of the paper source"},
      {"action", "rule forcing Staple - Staple StapleOFF\n if PaperSize A4 eq\n expr 0\n action 1027 1\n",
       RuleFinding::kUnknownKeyword, "action code 1027"},
      {"warning outside a restriction", "rule forcing Staple - Staple StapleOFF\n if PaperSize A4 eq\n expr 0\n action 1030 10\n",
       RuleFinding::kUnreachableRule, "read only in a restriction rule"},
      {"restriction without warning", "rule restriction Staple_op - Staple_op TwoStaplesCenter\n if PaperSize A5 eq\n expr 0\n",
       RuleFinding::kUnreachableRule, "chosen unwarned"},
      {"hint without evaluate", "rule hint Staple - - -\n if Staple StapleON eq\n expr 0\n action message 11\n",
       RuleFinding::kUnreachableRule, "never shown"},
      {"restriction of nothing", "rule restriction Staple_op - Staple_op -\n if PaperSize A4 eq\n expr 0\n",
       RuleFinding::kUnreachableRule, "no option to restrict"},
      {"empty condition feature", "rule forcing Staple - Staple StapleOFF\n if - A4 eq\n expr 0\n",
       RuleFinding::kUnreachableRule, "empty feature keyword"},
  };
  // A compile or load failure inside CheckSource is only an EXPECT, so the loop goes on to the
  // remaining cases; the trace tells which case a failure belongs to.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<RuleFinding> findings = CheckSource(c.source);
    bool found = false;
    for (const RuleFinding& f : findings) {
      // Kind, rule and text must match in the same finding. Further findings for the same source
      // are tolerated, because one fault may trip more than one check.
      found = found || (f.kind == c.kind && f.rule == 0 && f.text.find(c.text) != std::string::npos);
    }
    // On a mismatch only the first finding is printed, as a hint to what was reported instead.
    EXPECT_TRUE(found) << (findings.empty() ? std::string("no finding") : findings[0].text);
  }
}

// These rules sit close to the faulty ones above. "0 1 or 2 and" reads as (A5 or A6) and StapleON,
// which can hold, whereas two paper sizes joined by "and" cannot. Likewise the restriction carries
// its 1030 action and the hint its evaluate action, whose absence is a fault in the cases above.
TEST(RuleCheck, SoundRulesAreClean) {
  ASSERT_NE(Model::Get().items, nullptr);
  // Either paper, a numeric edit, a device option, a user-paper size and a hint.
  const std::vector<RuleFinding> findings = CheckSource(
      "rule forcing Staple - Staple StapleOFF\n if PaperSize A5 eq\n if PaperSize A6 eq\n if Staple StapleON eq\n"
      " expr 0 1 or 2 and\n action message 10\n"
      "rule forcing HolePunch - HolePunch HolePunchOFF\n if OpPunchUnit DisOpPunchUnit eq\n if Copies 100 1014\n"
      " if UserPaper_Width 1000 lt\n expr 0 1 or 2 or\n action lock 0\n"
      "rule restriction Staple_op - Staple_op TwoStaplesCenter\n if PaperSize A5 eq\n expr 0\n action 1030 10\n"
      "rule hint Staple - - -\n if Staple StapleON eq\n expr 0\n action evaluate 11\n");
  for (const RuleFinding& f : findings) ADD_FAILURE() << f.rule << ": " << f.text;
}

TEST(RuleCheck, OptionsOfTheEmbossAndTextAngleListsAreKnown) {
  ASSERT_NE(Model::Get().items, nullptr);
  // The copy guard's emboss effect and text angle have built-in lists: rules may name their
  // options, as conditions and as targets.
  const std::vector<RuleFinding> findings = CheckSource(
      "rule forcing CSE_TextAngle - CSE_TextAngle CSE_TextAngle_0\n if CSE_CP_Effect CSE_CP_EmbossBackground eq\n"
      " expr 0\n"
      "rule forcing CSE_CP_Effect - CSE_CP_Effect CSE_CP_EmbossText\n if CSE_TextAngle CSE_TextAngle_M45 eq\n expr 0\n");
  for (const RuleFinding& f : findings) ADD_FAILURE() << f.rule << ": " << f.text;
}

TEST(RuleCheck, ControlTableFaults) {
  // Builds a row from a zeroed struct, so page and partner slots beyond the first stay 0. The
  // defaults mean no option, no info icon and no partner, and a row spells out only what its fault
  // needs.
  auto row = [](LONG page, LONG control, LONG type, const char* feature, const char* option = "", LONG icon = 0,
                LONG partner = 0) {
    FeatureControlRow r{};
    r.pageIds[0] = page;
    r.controlId = control;
    r.controlType = type;
    strcpy(r.feature, feature);
    strcpy(r.option, option);
    r.infoIconControl = icon;
    r.partners[0] = partner;
    return r;
  };
  // The checker gets a bare pointer with no length, so the zeroed last row has to stay at the end.
  // The eight rows before it are also the cause of the "rows, not 495" finding: that fault is the
  // table's size, not a row of its own.
  const std::vector<FeatureControlRow> rows = {
      row(100, 1020, CONTROL_TYPE_RADIO, "Orientation", "Portrait"),
      row(100, 1023, CONTROL_TYPE_RADIO, "Orientation", "Portrait"),  // two buttons, one option
      row(100, 1024, CONTROL_TYPE_RADIO, "Zoom"),                      // a radio without option
      row(100, 1000, CONTROL_TYPE_COMBO, "PaperSize", "", 1000),        // its own info icon
      row(100, 1000, CONTROL_TYPE_CHECK, "Other"),                     // another kind on the same place
      row(100, 1040, CONTROL_TYPE_COMBO, "OutPaperSize", "", 0, 1040),  // its own partner
      row(0, 1041, CONTROL_TYPE_COMBO, "Nowhere"),
      row(100, 1042, 9, "BadType"),
      FeatureControlRow{}};
  const std::vector<RuleFinding> findings = CheckControlTable(rows.data());
  const char* expected[] = {"stand for \"Portrait\"", "only radio buttons", "own info icon", "another kind", "own partner",
                            "on no page", "control type 9", "rows, not 495"};
  // The order of the findings doesn't matter here; each text only has to turn up somewhere among
  // them.
  for (const char* text : expected) {
    bool found = false;
    for (const RuleFinding& f : findings) found = found || f.text.find(text) != std::string::npos;
    EXPECT_TRUE(found) << text;
  }
  // Extra findings are allowed, but they too must be of the table kind. The built-in table,
  // checked next, must give none.
  for (const RuleFinding& f : findings) EXPECT_EQ(f.kind, RuleFinding::kTableInconsistency);
  EXPECT_TRUE(CheckControlTable(FeatureControlTable).empty());
}

TEST(RuleCheck, RadioButtonsStandForOptionsOfTheirFeature) {
  ModelItems& model = Model::Get();
  ASSERT_NE(model.items, nullptr);
  // Establishes that the untouched model gives no finding, so the single one expected further down
  // can only come from the edit.
  EXPECT_TRUE(CheckItems(model.items).empty());
  // A radio button whose option the feature's list does not hold.
  const LONG portrait = FindItemByFeature(model.items, u"Orientation");
  // 0xFFFF is the result for a feature that isn't found; stopping here keeps it from being used as
  // an array index.
  ASSERT_NE(portrait, 0xFFFF);
  FeatureItem& item = model.items->items[portrait];
  const std::u16string saved = item.option;
  // Eight units are the seven letters of "Upright" plus the terminating zero, without which the
  // tail of the old option would still be read as part of the name.
  std::copy_n(u"Upright", 8, item.option);
  const std::vector<RuleFinding> findings = CheckItems(model.items);
  // The option is put back before the assertions below, because a failing ASSERT leaves the test
  // at once and would hand the altered shared model to later tests.
  std::copy(saved.begin(), saved.end() + 1, item.option);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_NE(findings[0].text.find("\"Upright\""), std::string::npos);
}

TEST(RuleCheck, MessagesTheModelLacks) {
  const char* bin = std::getenv("QXV_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  MessageNumbers messages;
  ASSERT_TRUE(LoadMessageNumbers(std::filesystem::path(bin) / "QXVDDPRC.QDT", &messages));
  // Confirms the numbers the rules below rely on: 10 and 307 exist in the lists they are used
  // with, while 998 is missing from the conflict messages.
  EXPECT_TRUE(messages.conflicts[10]);
  EXPECT_TRUE(messages.warnings[10]);
  EXPECT_TRUE(messages.hints[307]);  // the long hint
  EXPECT_FALSE(messages.conflicts[998]);

  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(qdt::CompileSources({"format rules\n"
                                   "rule forcing Staple - Staple StapleOFF\n if PaperSize A5 eq\n expr 0\n"
                                   " action message 10\n action message 998\n action icon 997\n"
                                   "rule restriction Staple_op - Staple_op TwoStaplesCenter\n if PaperSize A5 eq\n"
                                   " expr 0\n action 1030 10\n action 1030 995\n"
                                   "rule hint Staple - - -\n if Staple StapleON eq\n expr 0\n action evaluate 0\n"
                                   " action message 307\n action message 996\n"},
                                  &image, &error))
      << error;
  const char* root = std::getenv("QXV_ROOT");
  const std::filesystem::path path = std::filesystem::path(root ? root : "/tmp") / "messages.qdt";
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  DataFilePtr file = OpenDataFile(path);
  ConstraintRuleTable rules{};
  ASSERT_TRUE(LoadConstraintRulesFromFile(file.get(), &rules));
  const std::vector<RuleFinding> findings = CheckMessages(rules, messages);
  ClearConstraintRules(&rules);
  std::vector<std::string> texts;
  // Prefixing the rule index makes the comparison below cover which rule a finding belongs to as
  // well as its wording.
  for (const RuleFinding& f : findings) texts.push_back(std::to_string(f.rule) + " " + f.text);
  const std::vector<std::string> expected = {"0 conflict message 998 is not in \"ChgMessageStr\"",
                                             "0 info-icon tip 997 is not in \"ToolChipStr\"",
                                             "1 warning 995 is not in \"CstMessageStr\"",
                                             // A hint's evaluate value is the first number of its list: 0 ends it.
                                             "2 hint message 0 is not in \"HintStr\"",
                                             "2 hint message 996 is not in \"HintStr\""};
  // Comparing whole vectors fixes the order, by rule and then by action within the rule, and also
  // proves silence: messages 10 and 307 must add no line. In rule 0, for instance, 10 passes and
  // only 998 and 997 are reported.
  EXPECT_EQ(texts, expected);
}
