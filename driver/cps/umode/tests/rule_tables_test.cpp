// The rule tables against the templates: the check that qxvjobcmd runs, on the shipped files and
// on a file laid out by hand, and the rule rows' key lists against what the rules choose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "rndmodule.h"
#include "rulesupport.h"
#include "testsupport.h"

using namespace jobcmdtest;

namespace {

// Cases read Render() directly, so they rely on the suite having attached the shipped state before
// the first of them runs.
class RuleTables : public ShippedModelTest {
 protected:
};

TEST_F(RuleTables, TheShippedTemplatesHaveARowForEveryKey) {
  TemplateCheck check = CheckTemplatesAgainstRules(Render().templates.start, Render().record, Render().colorSettings);
  EXPECT_TRUE(check.missing.empty()) << Joined(check.missing);
  EXPECT_TRUE(check.unknown.empty()) << Joined(check.unknown);
}

TEST_F(RuleTables, AFileWithoutRowsOrWithStrangeGroupsFailsTheCheck) {
  // Each group probes one outcome. Collate lacks one of its keys, PPSInsertPage is complete, and
  // Staple has two of its keys. Embeded_1 passes without rows while Embeded_12 is reported, and
  // XPS_Whatever shows that the XPS_ prefix alone does not make a group known.
  const std::string source =
      "format compact\nsection PJL_StartCommand commands\n"
      "group Collate\n  CollateON \"r1\"\n  r1 \"\\\"<x/>\\\"\"\n"
      "group Mystery\n  Key \"r1\"\n"
      "group XPS_Whatever\n  Copies \"r1\"\n"
      "group Embeded_1\ngroup Embeded_12\n"
      "group PPSInsertPage\n  PPSInsertPage \"r1\"\n"
      "group Staple\n  StapleOFF \"r1\"\n  TwoStaplesLeft \"r1\"\n";
  std::u16string path = WriteFixture("check.QDT", Compile(source));
  DriverDataFile* file = OpenDriverDataFileW(path.c_str());
  ASSERT_NE(file, nullptr);
  JobCommandTable* table = LoadJobCommandSection(file, "PJL_StartCommand", JOBCMD_START_TEXT_CHARS, nullptr);
  // Closed before the assert on the table, so a failed load does not leave the file open; the
  // table is used after this and must be freed separately.
  CloseDriverDataFile(file);
  ASSERT_NE(table, nullptr);
  // Only the templates are hand-made. The record and colour settings are the shipped ones, so the
  // expected Staple keys change with the shipped model.
  TemplateCheck check = CheckTemplatesAgainstRules(table, Render().record, Render().colorSettings);
  FreeJobCommandTable(table);
  // Both lists are compared with their order: unknown groups come in file order, missing entries
  // as "group key".
  EXPECT_EQ(check.unknown, (std::vector<std::string>{"Mystery", "XPS_Whatever", "Embeded_12"}));
  // The staple keys are the model's option keys.
  EXPECT_EQ(check.missing,
            (std::vector<std::string>{"Collate CollateOFF", "Staple StapleON", "Staple OneStapleLeftTop",
                                      "Staple OneStapleRightTop", "Staple TwoStaplesRight", "Staple TwoStaplesTop",
                                      "Staple TwoStaplesCenter"}));
}

// Every rule of the walk's tables is found by its group name: the first of that name in the
// tables' order. Names of no rule, and of EmitColorGroup's rules only, find none.
TEST(GroupRuleLookup, EveryGroupOfTheTablesFindsItsFirstRule) {
  // The order here decides which rule counts as first when a name occurs twice, so it has to match
  // the order FindGroupRule searches.
  const std::vector<GroupRuleTable> tables = {IdentityGroupRules(), PaperGroupRules(), FinishingGroupRules(),
                                              StampGroupRules(), ColourGroupRules()};
  size_t rules = 0;
  for (const GroupRuleTable& t : tables) {
    for (size_t i = 0; i < t.count; ++i, ++rules) {
      const GroupRule* first = nullptr;
      for (const GroupRuleTable& u : tables)
        for (size_t j = 0; j < u.count && !first; ++j)
          if (std::strcmp(u.rules[j].group, t.rules[i].group) == 0) first = &u.rules[j];
      // Compares addresses, not names: the lookup must return the very row in the table, and for a
      // repeated name the earliest one.
      EXPECT_EQ(FindGroupRule(t.rules[i].group), first) << t.rules[i].group;
      // One character more must find nothing, which proves that the whole name is matched and not
      // just its beginning.
      EXPECT_EQ(FindGroupRule((std::string(t.rules[i].group) + "_").c_str()), nullptr) << t.rules[i].group;
    }
  }
  // Without this, empty tables would let the loops pass with nothing checked.
  EXPECT_GT(rules, 0u);
  EXPECT_EQ(FindGroupRule(nullptr), nullptr);
  EXPECT_EQ(FindGroupRule(""), nullptr);
}

TEST_F(RuleTables, KeysTakenFromTheModel) {
  const GroupRule* nonUi2 = FindGroupRule("NonUI2");
  ASSERT_NE(nonUi2, nullptr);
  std::vector<std::string> language = RuleKeys(*nonUi2, Render().record, Render().colorSettings);
  EXPECT_EQ(language.size(), 2u + 49u + 1u);  // the 49 language keys between the fixed ones
  const GroupRule* resolution = FindGroupRule("Resolution");
  ASSERT_NE(resolution, nullptr);
  // Passing null colour settings shows that this rule's keys come from the record alone.
  EXPECT_EQ(Joined(RuleKeys(*resolution, Render().record, nullptr)), "Reso600 Reso1200 Reso1200x2400 Reso600Mono");
  const GroupRule* match = FindGroupRule("Img_RGBColorMatch");
  ASSERT_NE(match, nullptr);
  std::vector<std::string> keys = RuleKeys(*match, Render().record, Render().colorSettings);
  EXPECT_NE(std::find(keys.begin(), keys.end(), "Img_Vivid"), keys.end());
  EXPECT_EQ(FindGroupRule("Staple"), nullptr);  // EmitColorGroup's
  EXPECT_NE(FindColorHandlerRule("Staple"), nullptr);
  EXPECT_TRUE(IsColorGroupName("XPS_Anything"));
  // The prefix test is case-sensitive: "Xps_" does not count as "XPS_".
  EXPECT_FALSE(IsColorGroupName("Xps_Copies"));
}

// Every key a rule chooses, over many blocks, switches and options, is one its row lists; so the
// check above sees every key the walk can write.
TEST_F(RuleTables, RulesChooseOnlyTheKeysTheirRowsList) {
  // Fixed seeds and plain remainders give the same sequence on each run, so a stray key found once
  // can be reproduced.
  std::mt19937 random(20261215);
  std::mt19937_64 wide(20261215);
  const OptionTable options({{"DevUserAuthentication",
                              {"DevUserAuthentic_Dis", "DevUserAuthentic_Engin", "DevUserAuthentic_GeneralSV",
                               "DevUserAuthentic_InterSV"}},
                             {"DevAccountTrack", {"DevAccountTrack_Dis", "DevAccountTrack_Ena"}}});
  // Pointers to members let one loop set all these switches; a switch not listed keeps the shipped
  // model's value.
  LONG FeatureRecord::*switches[] = {
      &FeatureRecord::ZVPJLVer, &FeatureRecord::DateTimePage_DlgType, &FeatureRecord::HeaderFooterNumber,
      &FeatureRecord::HeaderFooterNumber_Number, &FeatureRecord::EntryPaperType, &FeatureRecord::EntryPaperName,
      &FeatureRecord::UserAuthentication_M, &FeatureRecord::InterimAuthenticSetting, &FeatureRecord::Dlg_ColorAdjust_Type,
      &FeatureRecord::Outline, &FeatureRecord::FeedDirection, &FeatureRecord::ImageShiftPrint,
      &FeatureRecord::ImageShift_SwitchSetup, &FeatureRecord::ImageShiftType, &FeatureRecord::HDDSave,
      &FeatureRecord::SecurePrintId, &FeatureRecord::FCoverPrint, &FeatureRecord::CropMark, &FeatureRecord::Rotate180,
      &FeatureRecord::PageNumberType, &FeatureRecord::CopyProtect, &FeatureRecord::ColAdj_Smoothing};
  std::vector<std::string> strays;
  for (int round = 0; round < 300; ++round) {
    for (GroupRuleTable t : AllGroupRuleTables()) {
      for (size_t i = 0; i < t.count; ++i) {
        // A new call for each rule starts again from the default block and the model's switches,
        // so nothing random carries over in them. PerJob() is shared and does carry over.
        RuleCall rc;
        auto* bytes = reinterpret_cast<uint8_t*>(&rc.doc);
        // Small values hit the cases (about one byte in six is 1..19); the block's size fields stay
        // as they were. One 64-bit draw serves four bytes, 16 bits each.
        for (size_t b = 64; b < sizeof(DocDMode) - 4; b += 4) {
          // Of each 16 bits the low byte decides and the next gives the value. For 0x1905, 0x05 is
          // below 43 and 0x19 is 25, so the byte becomes 25 % 20 = 5; for 0x1940, 0x40 is 64, so
          // it becomes 0.
          uint64_t draw = wide();
          for (size_t k = 0; k < 4 && b + k < sizeof(DocDMode) - 4; ++k, draw >>= 16)
            bytes[b + k] = (uint8_t)((draw & 0xFF) < 43 ? ((draw >> 8) & 0xFF) % 20 : 0);
        }
        for (auto s : switches) rc.sw.*s = (LONG)(random() % 4);
        // Set before Select, so that the positions written into the block refer to the same table
        // the rule will read.
        rc.call.options = options.Get();
        // Select stores the value's position: "DevUserAuthentic_GeneralSV" puts 2 in slot 0, as
        // the option is the table's first.
        options.Select(&rc.call.devOption, "DevUserAuthentication",
                       std::vector<std::string>{"DevUserAuthentic_Dis", "DevUserAuthentic_Engin",
                                                "DevUserAuthentic_GeneralSV", "DevUserAuthentic_InterSV"}[random() % 4]);
        PerJob().loaded = (LONG)(random() % 2);
        PerJob().userAuth[0] = (BYTE)(random() % 2);
        auto* interim = reinterpret_cast<uint16_t*>(PerJob().middleServer + 36);
        *interim = (uint16_t)(random() % 4);
        // Four records of 440 bytes start at offset 40; for k = 1 the two bytes written are at 512
        // and 516.
        for (int k = 0; k < 4; ++k) {
          PerJob().middleServer[40 + k * 440 + 32] = (BYTE)(random() % 12);
          PerJob().middleServer[40 + k * 440 + 36] = (BYTE)(random() % 6);
        }
        const GroupRule& rule = t.rules[i];
        // The list is built from the call's own randomised switches, not the shipped record, so
        // both sides of the comparison see the same model.
        std::vector<std::string> allowed = RuleKeys(rule, rc.call.record, Render().colorSettings);
        std::set<std::string> listed(allowed.begin(), allowed.end());
        // Strays are gathered instead of asserted here, so one run reports all of them and not one
        // failure for each round.
        for (const std::string& k : rc.Keys(rule.group))
          if (!listed.count(k)) strays.push_back(std::string(rule.group) + " " + k);
      }
    }
  }
  // PerJob() outlives this test, so the loaded flag is cleared for the tests that follow.
  PerJob().loaded = 0;
  // std::unique drops only neighbouring duplicates, hence the sort first.
  std::sort(strays.begin(), strays.end());
  strays.erase(std::unique(strays.begin(), strays.end()), strays.end());
  EXPECT_TRUE(strays.empty()) << Joined(strays);
}

}  // namespace
