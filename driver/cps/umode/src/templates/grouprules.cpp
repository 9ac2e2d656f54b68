// The registry of the group rule tables and the check of a template file against them.
#include "grouprules.h"

#include <cstring>
#include <set>
#include <string_view>
#include <unordered_map>

// Maps template group names to the rules that say which row keys can be asked of them, and reports
// where a loaded template table falls short. CheckTemplatesAgainstRules finds the rule for each
// group, lets RuleKeys gather the fixed and model-dependent keys, and looks each key up in the
// group's rows. Groups without a rule go to one list, absent keys to another.
const PerPageGroup kPerPageWriterGroups[2] = {{"PPSUserMediaName", "PPSUserMediaName"},
                                              {"PPSInsertPage", "PPSInsertPage"}};

namespace rules {

// The map ends at a null key and the first row with the value wins; `otherwise` comes back
// untouched, null included.
const char* Pick(const ValueKey* map, LONG value, const char* otherwise) {
  for (const ValueKey* m = map; m->key; ++m)
    if (m->value == value) return m->key;
  return otherwise;
}

void ColorTableKeys(const FeatureRecord*, const ColorSettingGroup* colors, LPCSTR group,
                    std::vector<std::string>* keys) {
  if (!colors) return;
  // An empty name ends the groups and an empty key ends the pairs. Repeated values are pushed as
  // they come, since RuleKeys drops duplicates.
  for (const ColorSettingGroup* g = colors; g->name[0]; ++g) {
    if (!g->pairs) continue;
    for (const ColorSettingPair* p = g->pairs; p->key[0]; ++p)
      if (std::strcmp(p->key, group) == 0 && p->value[0]) keys->push_back(p->value);
  }
}

}  // namespace rules

std::vector<GroupRuleTable> AllGroupRuleTables() {
  return {IdentityGroupRules(), PaperGroupRules(),  FinishingGroupRules(),
          StampGroupRules(),    ColourGroupRules(), ColorHandlerGroupRules()};
}

const GroupRule* FindGroupRule(LPCSTR name) {
  if (!name) return nullptr;
  // The rules by group name, the first of the tables' order for a name two tables give; made
  // from the constant tables at the first look-up.
  static const std::unordered_map<std::string_view, const GroupRule*> byName = [] {
    std::unordered_map<std::string_view, const GroupRule*> rules;
    // The colour handler table is left out here; CheckTemplatesAgainstRules reaches those rules
    // through FindColorHandlerRule. The map's keys are views, so the tables' group strings must
    // outlive it.
    for (GroupRuleTable t : {IdentityGroupRules(), PaperGroupRules(), FinishingGroupRules(), StampGroupRules(),
                             ColourGroupRules()})
      for (size_t i = 0; i < t.count; ++i) rules.emplace(t.rules[i].group, &t.rules[i]);
    return rules;
  }();
  auto found = byName.find(std::string_view(name));
  return found == byName.end() ? nullptr : found->second;
}

std::vector<std::string> RuleKeys(const GroupRule& rule, const FeatureRecord* record,
                                  const ColorSettingGroup* colors) {
  std::vector<std::string> all;
  if (rule.keys)
    for (const char* const* k = rule.keys; *k; ++k) all.push_back(*k);
  if (rule.modelKeys) rule.modelKeys(record, colors, rule.group, &all);
  std::vector<std::string> unique;
  std::set<std::string> seen;
  // The set takes a copy before the string is moved out, and the first occurrence keeps its place:
  // "A", "", "B", "A" gives "A", "B".
  for (std::string& k : all)
    if (!k.empty() && seen.insert(k).second) unique.push_back(std::move(k));
  return unique;
}

namespace {

// 1 to 10 for "Embeded_N", else 0.
LONG EmbeddedNumber(LPCSTR name) {
  if (std::strncmp(name, "Embeded", 7) != 0) return 0;
  const char* underscore = std::strchr(name, '_');
  if (!underscore) return 0;
  LONG n = ParseDecimalDigits(underscore + 1);
  // A number out of range gives 0, so the group goes on to the other look-ups and may end as
  // unknown.
  return n >= 1 && n <= EMBEDDED_GROUP_HANDLERS ? n : 0;
}

}  // namespace

TemplateCheck CheckTemplatesAgainstRules(const JobCommandTable* table, const FeatureRecord* record,
                                         const ColorSettingGroup* colors) {
  TemplateCheck check;
  if (!table) return check;
  for (const JobCommandGroup& g : table->groups) {
    if (!g.name[0]) break;
    std::vector<std::string> keys;
    bool known = false;
    // These groups count as known but bring no keys, so none of their rows is checked.
    if (EmbeddedNumber(g.name)) {
      known = true;
    } else if (IsColorGroupName(g.name)) {
      // Every name of EmitColorGroup reaches it; only its own names choose keys.
      const GroupRule* rule = FindColorHandlerRule(g.name);
      if (rule) {
        known = true;
        keys = RuleKeys(*rule, record, colors);
      }
    } else if (const GroupRule* rule = FindGroupRule(g.name)) {
      known = true;
      keys = RuleKeys(*rule, record, colors);
    } else {
      for (const PerPageGroup& p : kPerPageWriterGroups)
        if (std::strcmp(p.group, g.name) == 0) {
          known = true;
          keys.push_back(p.key);
        }
    }
    if (!known) {
      check.unknown.push_back(g.name);
      continue;
    }
    for (const std::string& k : keys) {
      // A row with an empty key means not found. A group without rows gets an empty row here, so
      // all its keys are reported missing.
      const JobCommandRow& row = g.rows ? g.rows[FindJobCommandRow(g.rows, k.c_str())] : JobCommandRow{};
      if (!row.key[0]) check.missing.push_back(std::string(g.name) + " " + k);
    }
  }
  return check;
}
