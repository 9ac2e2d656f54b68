// The shipped model's rules against its own feature items: each conflict the rule set describes
// holds for a sheet that has it and does not hold for one that has not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "deviceoptions.h"
#include "featurebinding.h"
#include "featureconstraintitems.h"
#include "featurerecord.h"
#include "privatedevmode.h"
#include "rule_fixture.h"
#include "ruleevaluation.h"
#include "ruleitemindex.h"
#include "wstr.h"

namespace {

// The shipped model's items and rules, loaded once.
struct Shipped {
  FeatureRecord* record = nullptr;
  DeviceOptionTable* options = nullptr;
  FeatureItemTable* items = nullptr;
  LoadedRules rules;
  // Stays false when the environment variable or a file is missing or a part fails to load. The
  // tests assert it before they build a sheet, because a sheet uses the pointers above without
  // checking them.
  bool ok = false;

  // The static local is built on the first call, so the files are read once and only if a test
  // asks for them. Every sheet then works on this same item table.
  static Shipped& Get() {
    static Shipped s;
    return s;
  }

 private:
  Shipped() {
    const char* bin = std::getenv("QXV_BIN_DIR");
    if (!bin) return;
    const std::u16string model = Utf8ToUtf16((std::filesystem::path(bin) / "QXVDDPRC.QDT").string());
    const std::u16string ruleFile = Utf8ToUtf16((std::filesystem::path(bin) / "QXVPSUIP.QDT").string());
    RuleFilePtr file(OpenDriverDataFileW(model.c_str()));
    RuleFilePtr rulesFile(OpenDriverDataFileW(ruleFile.c_str()));
    if (!file || !rulesFile) return;
    // The order matters: the option table is loaded with the record, and the item table is built
    // from both.
    record = LoadFeatureRecord(file.get());
    DevOption defaults{};
    options = LoadDeviceOptionTable(file.get(), record, &defaults);
    items = BuildFeatureItemTable({FeatureControlTable, record, options, nullptr});
    rules.loaded = LoadConstraintRulesFromFile(rulesFile.get(), &rules.table);
    ok = record && items && rules.loaded;
  }
};

struct Setting {
  const char16_t* feature;
  const char* option;  // an option keyword, or the number of a numeric edit
};

// One sheet: the default document and device blocks, bound again after every setting (a tray
// change moves the media items to another record).
class Sheet {
 public:
  // The view takes the document block's address, so that block must exist by now. Members are
  // built in the order of their declaration, which puts doc_ before view_ whatever the order in
  // this list.
  Sheet() : view_(Shipped::Get().items, Shipped::Get().record, doc_.get(), nullptr) {
    context_.record = Shipped::Get().record;
    context_.deviceOptions = Shipped::Get().options;
    context_.doc = doc_.get();
    context_.devOption = dev_.get();
    Bind();
  }
  DocDMode& Doc() { return *doc_; }
  // The item table is shared, so binding points it at this sheet's blocks and away from those of
  // an earlier one. Two sheets used in turn would write into whichever was bound last, so work
  // with one at a time.
  void Bind() { BindFeatureItems(Shipped::Get().items, context_); }

  // Changes one item the way a user's choice would: find the item, turn the option into the value
  // it stores, write that through the bound field and bind again. A failed assertion leaves only
  // this function; the caller goes on with the sheet as it was.
  void Set(const Setting& s) {
    const std::u16string option = Utf8ToUtf16(s.option);
    // The option takes part in the search because a feature may have several items, each tied to
    // one option.
    const LONG item = FindRuleItem(view_, s.feature, option.c_str());
    ASSERT_GE(item, 0) << Utf16ToUtf8(s.feature);
    FeatureItem& it = Shipped::Get().items->items[item];
    ASSERT_NE(it.boundField, nullptr) << Utf16ToUtf8(s.feature) << " is unbound";
    LONG value;
    // An edit field has no option list, so the text is the number itself: "250" is stored as 250.
    if (it.controlType == CONTROL_TYPE_EDIT) {
      value = atol(s.option);
    } else {
      // The keyword first becomes the option's number within this item, and that number then
      // becomes the code to store; the two need not be equal.
      const LONG number = LookupOptionNumber(view_, nullptr, option.c_str(), item);
      ASSERT_NE(number, OPTION_NUMBER_UNKNOWN) << s.option;
      value = GetOptionCode(Shipped::Get().items, item, number);
    }
    WriteItemValue(it, it.boundField, value);
    Bind();
  }

  // The truth of the `nth` rule of that kind, target feature and target option.
  bool Holds(LONG kind, const char16_t* feature, const char16_t* option, int nth) {
    const ConstraintRuleTable& table = Shipped::Get().rules.table;
    RuleItemIndex index;
    // EXPECT is used because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns bool.
    EXPECT_TRUE(BuildRuleItemIndex(&index, &table, &view_));
    for (LONG r = 0; r < table.header.ruleCount; ++r) {
      const ConstraintRule& rule = table.rules[r];
      // The || stops at the first mismatch, so nth goes down only for rules that match in kind,
      // feature and option. With nth = 2 the first two matches see 2 and 1 and are skipped, and
      // the third sees 0 and is evaluated.
      if (rule.kind != kind || std::u16string(rule.first.feature) != feature ||
          std::u16string(rule.second.option) != option || nth-- != 0)
        continue;
      OptionLookupCache cache;
      CreateOptionLookupCache(&cache);
      LONG first = -1, truth = 0;
      // Two results come back: the status says whether the evaluation ran to its end, and truth
      // whether the conditions hold. A rule that could not be evaluated must not pass for one that
      // is false.
      EXPECT_EQ(EvaluateRuleConditions(view_, table, index, &cache, 0, 0, r, rule.conditionCount, FALSE, &first, &truth),
                RULE_EVAL_DONE);
      return truth != 0;
    }
    // Returning false alone would satisfy each case that expects the rule not to hold, so a rule
    // missing from the file has to fail the test here.
    ADD_FAILURE() << "no such rule";
    return false;
  }

 private:
  std::unique_ptr<DocDMode> doc_ = std::make_unique<DocDMode>(DefaultDocDMode());
  std::unique_ptr<DevOption> dev_ = std::make_unique<DevOption>(DefaultDevOption());
  FeatureBindingContext context_ = MakeFeatureBindingContext();
  // Keep this below doc_, whose pointer the constructor hands to it.
  FeatureItemConstraints view_;
};

// A sheet with some settings (and a user-defined size when `width` is not 0) and whether the
// `nth` rule of that kind, target feature and target option holds for it.
struct RuleCase {
  const char* what;
  LONG kind;
  const char16_t* feature;
  const char16_t* option;
  // Counted from 0 among the rules that share kind, feature and option. Inserting such a rule into
  // the shipped file ahead of another moves the later numbers.
  int nth;
  std::vector<Setting> settings;
  bool holds;
  // In tenths of a millimetre: 2970 by 4700 is a sheet of 297 by 470 mm. A width of 0 leaves the
  // default paper size alone.
  SHORT width = 0, length = 0;
};

void ExpectCases(const std::vector<RuleCase>& cases) {
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new sheet for each case starts from the default blocks, so no setting carries over to the
    // next.
    Sheet sheet;
    if (c.width) {
      sheet.Doc().nPaperSize = 256;  // the user-defined size
      sheet.Doc().sizInUserDefPaperMM_cx = c.width;
      sheet.Doc().sizInUserDefPaperMM_cy = c.length;
      // The size was written straight into the document block and not through Set, so the items
      // have to be bound again before the settings look at them.
      sheet.Bind();
    }
    // Applied in the listed order, each on the binding the one before has left.
    for (const Setting& s : c.settings) sheet.Set(s);
    EXPECT_EQ(sheet.Holds(c.kind, c.feature, c.option, c.nth), c.holds);
  }
}

}  // namespace

TEST(ShippedRules, EachConflictHoldsForTheSheetThatHasIt) {
  ASSERT_TRUE(Shipped::Get().ok);
  // Most conflicts come as a pair, one sheet that has it and a near neighbour that has not, so a
  // rule that is always true or always false fails one of the two. The nth value picks among rules
  // with the same target: for "DoubleSides" to "Simplex", 0 is the rule on heavy stock and 1 the
  // one on transparencies. The hint has no option in its second target, hence the empty string.
  ExpectCases({
      {"heavy stock and duplex", RULE_KIND_FORCING, u"DoubleSides", u"Simplex", 0,
       {{u"DoubleSides", "Duplex"}, {u"MediaWeight", "Weight245_300"}}, true},
      {"plain stock and duplex", RULE_KIND_FORCING, u"DoubleSides", u"Simplex", 0,
       {{u"DoubleSides", "Duplex"}, {u"MediaWeight", "Weight72_91"}, {u"MediaType", "Plain"}}, false},
      {"transparency", RULE_KIND_FORCING, u"DoubleSides", u"Simplex", 1, {{u"MediaType", "OHP"}}, true},
      {"plain paper", RULE_KIND_FORCING, u"DoubleSides", u"Simplex", 1, {{u"MediaType", "Plain"}}, false},
      {"stapled envelope", RULE_KIND_FORCING, u"Staple", u"StapleOFF", 0,
       {{u"Staple", "StapleON"}, {u"PaperSize", "EnvelopeDL"}}, true},
      {"unstapled envelope", RULE_KIND_FORCING, u"Staple", u"StapleOFF", 0,
       {{u"Staple", "StapleOFF"}, {u"PaperSize", "EnvelopeDL"}}, false},
      {"stapled A4", RULE_KIND_FORCING, u"Staple", u"StapleOFF", 0, {{u"Staple", "StapleON"}, {u"PaperSize", "A4"}}, false},
      {"booklet and N-in-1", RULE_KIND_FORCING, u"Nup", u"NupOFF", 0, {{u"Nup", "NupON"}, {u"DoubleSides", "Booklet"}}, true},
      {"duplex and N-in-1", RULE_KIND_FORCING, u"Nup", u"NupOFF", 0, {{u"Nup", "NupON"}, {u"DoubleSides", "Duplex"}}, false},
      {"punching without a punch unit", RULE_KIND_FORCING, u"HolePunch", u"HolePunchOFF", 1,
       {{u"OpPunchUnit", "DisOpPunchUnit"}, {u"HolePunch", "HolePunchON"}}, true},
      {"punching with a punch unit", RULE_KIND_FORCING, u"HolePunch", u"HolePunchOFF", 1,
       {{u"OpPunchUnit", "EnaOpPunch23"}, {u"HolePunch", "HolePunchON"}}, false},
      {"punching paper fed by hand", RULE_KIND_FORCING, u"HolePunch", u"HolePunchOFF", 2,
       {{u"HolePunch", "HolePunchON"}, {u"InTray", "InTrayManual"}}, true},
      {"N-in-1 with manual zoom", RULE_KIND_FORCING, u"Zoom", u"ZoomAuto", 0, {{u"Nup", "NupON"}, {u"Zoom", "ZoomManual"}},
       true},
      {"saddle stitch on A5", RULE_KIND_RESTRICTION, u"Staple_op", u"TwoStaplesCenter", 0, {{u"PaperSize", "A5"}}, true},
      {"saddle stitch on A4", RULE_KIND_RESTRICTION, u"Staple_op", u"TwoStaplesCenter", 0, {{u"PaperSize", "A4"}}, false},
      {"three holes on A4", RULE_KIND_RESTRICTION, u"HolePunch_op", u"ThreeHolesLeft", 0, {{u"PaperSize", "A4"}}, true},
      {"three holes on Letter", RULE_KIND_RESTRICTION, u"HolePunch_op", u"ThreeHolesLeft", 0, {{u"PaperSize", "Letter"}},
       false},
      {"booklet without the booklet finisher", RULE_KIND_RESTRICTION, u"DoubleSides", u"Booklet", 0,
       {{u"OpFinisher", "OpFinisherStaple"}, {u"Nup", "NupOFF"}}, true},
      {"booklet with the booklet finisher", RULE_KIND_RESTRICTION, u"DoubleSides", u"Booklet", 0,
       {{u"OpFinisher", "OpFinisherBooklet"}, {u"Nup", "NupOFF"}}, false},
      {"grouped collated copies", RULE_KIND_RESTRICTION, u"Combination_op", u"Combination_Group", 0,
       {{u"Collate", "CollateON"}, {u"Copies", "3"}}, true},
      {"one collated copy", RULE_KIND_RESTRICTION, u"Combination_op", u"Combination_Group", 0,
       {{u"Collate", "CollateON"}, {u"Copies", "1"}}, false},
      {"full bleed at 250 %", RULE_KIND_FORCING, u"FullBleed", u"FullBleedOFF", 0,
       {{u"Zoom", "ZoomManual"}, {u"ZoomValue", "250"}, {u"FullBleed", "FullBleedON"}}, true},
      {"full bleed at 100 %", RULE_KIND_FORCING, u"FullBleed", u"FullBleedOFF", 0,
       {{u"Zoom", "ZoomManual"}, {u"ZoomValue", "100"}, {u"FullBleed", "FullBleedON"}}, false},
      {"booklet hint", RULE_KIND_HINT, u"DoubleSides", u"", 0, {{u"DoubleSides", "Booklet"}}, true},
      {"covers of paper fed by hand", RULE_KIND_DEPENDENT, u"FCoverTray", u"FCover_Auto", 0,
       {{u"InTray", "InTrayManual"}, {u"FCoverTray", "FCover_Tray1"}}, true},
      {"covers of a tray", RULE_KIND_DEPENDENT, u"FCoverTray", u"FCover_Auto", 0,
       {{u"InTray", "InTray1"}, {u"FCoverTray", "FCover_Tray1"}}, false},
  });
}

TEST(ShippedRules, CustomSheetsByTheirSize) {
  ASSERT_TRUE(Shipped::Get().ok);
  const LONG F = RULE_KIND_FORCING;
  // The sizes lie on both sides of each rule's limit: stapling is refused at a length of 450 mm
  // but not at 400, and at a width of 110 mm but not at 150. In the last case the sheet is
  // narrower still and the rule does not hold, because a width of 90 mm does not count as a
  // user-defined size.
  ExpectCases({
      {"a 470 mm sheet and duplex", F, u"DoubleSides", u"Simplex", 2, {{u"DoubleSides", "Duplex"}}, true, 2970, 4700},
      {"an A4-size sheet and duplex", F, u"DoubleSides", u"Simplex", 2, {{u"DoubleSides", "Duplex"}}, false, 2100, 2970},
      {"a 470 mm sheet printed on one side", F, u"DoubleSides", u"Simplex", 2, {{u"DoubleSides", "Simplex"}}, false, 2970,
       4700},
      {"a stapled 450 mm sheet", F, u"Staple", u"StapleOFF", 2, {{u"Staple", "StapleON"}}, true, 2100, 4500},
      {"a stapled 400 mm sheet", F, u"Staple", u"StapleOFF", 2, {{u"Staple", "StapleON"}}, false, 2100, 4000},
      {"a stapled 110 mm wide sheet", F, u"Staple", u"StapleOFF", 3, {{u"Staple", "StapleON"}}, true, 1100, 2000},
      {"a stapled 150 mm wide sheet", F, u"Staple", u"StapleOFF", 3, {{u"Staple", "StapleON"}}, false, 1500, 2000},
      {"a 90 mm wide sheet is no user size", F, u"Staple", u"StapleOFF", 3, {{u"Staple", "StapleON"}}, false, 900, 2000},
  });
}
