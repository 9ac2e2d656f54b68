// The group rules of the job-command assembly as tables: one row per group name with the rule that
// chooses its keys and every key the rule can choose (those the model data names come from a
// second function), so that the templates can be checked against the rules without running them.
#pragma once

#include <string>
#include <vector>

#include "jobcommands.h"

typedef void (*GroupRuleFn)(JobCommandCall& call);
// Appends the keys a rule takes from the model (option keys, colour-mode pair values).
typedef void (*ModelKeysFn)(const FeatureRecord* record, const ColorSettingGroup* colors, LPCSTR group,
                            std::vector<std::string>* keys);

struct GroupRule {
  const char* group;
  GroupRuleFn choose;
  const char* const* keys;  // ended by null; may be null
  ModelKeysFn modelKeys;    // may be null
};

struct GroupRuleTable {
  const GroupRule* rules;
  size_t count;
};

// The rule tables by family; the colour-and-XPS table is the one EmitColorGroup serves.
GroupRuleTable IdentityGroupRules();
GroupRuleTable PaperGroupRules();
GroupRuleTable FinishingGroupRules();
GroupRuleTable StampGroupRules();
GroupRuleTable ColourGroupRules();
GroupRuleTable ColorHandlerGroupRules();
// The staple rule of the finishing family, which EmitColorGroup serves.
const GroupRule& StapleGroupRule();
// The resolution key of byResolution ("" without one) and every resolution key of the model.
std::string ResolutionKey(const JobCommandCall& call);
void ResolutionModelKeys(const FeatureRecord* record, const ColorSettingGroup*, LPCSTR, std::vector<std::string>* keys);

// The rule of a group name outside EmitColorGroup's names, or null.
const GroupRule* FindGroupRule(LPCSTR name);
// The rule of one of EmitColorGroup's names, or null.
const GroupRule* FindColorHandlerRule(LPCSTR name);
// Every table, in the order above.
std::vector<GroupRuleTable> AllGroupRuleTables();

// Every key a rule can choose, fixed ones first, then the model's; duplicates removed.
std::vector<std::string> RuleKeys(const GroupRule& rule, const FeatureRecord* record,
                                  const ColorSettingGroup* colors);

// The groups the per-page writer (handler of "Embeded_1") reads, with their keys.
struct PerPageGroup {
  const char* group;
  const char* key;
};
extern const PerPageGroup kPerPageWriterGroups[2];

// The template check: "missing GROUP KEY" for each key a rule of a group the file has can choose
// without a row, "unknown GROUP" for each group of the file that no rule knows.
struct TemplateCheck {
  std::vector<std::string> missing;  // "GROUP KEY"
  std::vector<std::string> unknown;  // "GROUP"
};
TemplateCheck CheckTemplatesAgainstRules(const JobCommandTable* table, const FeatureRecord* record,
                                         const ColorSettingGroup* colors);

// Helpers of the rule files.
namespace rules {

struct ValueKey {
  LONG value;
  const char* key;
};
// The key of value in a map ended by {0, nullptr}; `otherwise` when none matches.
const char* Pick(const ValueKey* map, LONG value, const char* otherwise);
// The colour-table values of every colour mode for a group name.
void ColorTableKeys(const FeatureRecord*, const ColorSettingGroup* colors, LPCSTR group,
                    std::vector<std::string>* keys);

}  // namespace rules
