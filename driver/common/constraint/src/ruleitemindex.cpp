// Resolving rule keywords to feature items and dividing the rules into their four kind groups.
#include "ruleitemindex.h"

#include <new>

#include "ruleevaluation.h"
#include "wstr.h"

namespace {

bool SameKeyword(LPCWSTR a, LPCWSTR b) { return wcsncmp(a, b, RULE_KEYWORD_CHARS) == 0; }
bool Empty(LPCWSTR s) { return !s || !s[0]; }

#define NUMBERING_OWN_CONTROLS_TYPE 3
#define NUMBERING_CONTROL 2629
#define NUMBERING_INFO_ICON_CONTROL 2630

// The features by which the printer-side binding-edge item is also found.
const WCHAR* const kBindingEdgeAliases[] = {u"BindingEdge_PRN_Portrait", u"BindingEdge_PRN_Landscape",
                                            u"BindingEdge_PS"};

bool IsUserPaperChoice(LPCWSTR feature, LPCWSTR option) {
  return (SameKeyword(feature, u"PaperSize") && SameKeyword(option, u"UserPaper")) ||
         (SameKeyword(feature, u"OutPaperSize") && SameKeyword(option, u"OutUserPaper"));
}

void ResetGroups(RuleItemIndex* index) {
  const LONG kinds[4] = {RULE_KIND_FORCING, RULE_KIND_RESTRICTION, RULE_KIND_HINT, RULE_KIND_DEPENDENT};
  for (int g = 0; g < 4; ++g) index->groups[g] = {kinds[g], 0, 0};
}

RuleGroupRange* GroupOf(RuleItemIndex* index, LONG kind) {
  for (RuleGroupRange& g : index->groups)
    if (g.kind == kind) return &g;
  return nullptr;
}

void BuildGroups(RuleItemIndex* index, const ConstraintRuleTable& table) {
  const LONG count = table.header.ruleCount;
  RuleGroupRange* open = nullptr;
  for (LONG i = 0; i < count; ++i) {
    const LONG kind = table.rules[i].kind;
    if (!open || open->kind != kind) {
      if (open) open->ruleCount = i - open->firstRule;
      open = GroupOf(index, kind);
      if (!open) return;
      open->firstRule = i;
    }
    if (i == count - 1) open->ruleCount = i - open->firstRule + 1;
  }
}

}  // namespace

LONG FindRuleItem(ConstraintItems& items, LPCWSTR feature, LPCWSTR option) {
  if (Empty(feature)) return -1;
  const LONG edge = items.BindingEdgeItem();
  if (edge >= 0)
    for (LPCWSTR alias : kBindingEdgeAliases)
      if (SameKeyword(feature, alias)) return edge;
  const bool numberingControls = items.NumberingType() == NUMBERING_OWN_CONTROLS_TYPE;
  for (LONG i = 0; i < items.ItemCount(); ++i) {
    if (numberingControls && SameKeyword(items.ItemFeature(i), u"Numbering"))
      items.SetItemControls(i, NUMBERING_CONTROL, NUMBERING_INFO_ICON_CONTROL);
    if (!SameKeyword(items.ItemFeature(i), feature)) continue;
    LPCWSTR own = items.ItemOption(i);
    if (Empty(option) || Empty(own) || SameKeyword(own, option)) return i;
  }
  return -1;
}

BOOL RuleInvolvesUserPaper(const ConstraintRule& rule) {
  for (LONG c = 0; c < rule.conditionCount; ++c) {
    const ConstraintCondition& cond = rule.conditions[c];
    if (IsUserPaperChoice(cond.feature, cond.option) || IsUserPaperSizeFeature(cond.feature)) return TRUE;
  }
  LPCWSTR option = rule.kind == RULE_KIND_RESTRICTION ? rule.second.option : rule.first.option;
  return IsUserPaperChoice(rule.first.feature, option) ? TRUE : FALSE;
}

void FreeRuleItemIndex(RuleItemIndex* index) {
  if (!index) return;
  index->entries.clear();
  index->entries.shrink_to_fit();
  ResetGroups(index);
}

BOOL BuildRuleItemIndex(RuleItemIndex* index, const ConstraintRuleTable* table, ConstraintItems* items) {
  if (!index) return FALSE;
  FreeRuleItemIndex(index);
  if (!table || !items || (table->header.ruleCount > 0 && !table->rules)) return FALSE;
  const LONG count = table->header.ruleCount;
  try {
    index->entries.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    FreeRuleItemIndex(index);
    return FALSE;
  }
  for (LONG r = 0; r < count; ++r) {
    const ConstraintRule& rule = table->rules[r];
    const bool dependent = rule.kind == RULE_KIND_DEPENDENT;
    RuleIndexEntry& e = index->entries[static_cast<size_t>(r)];
    e.userPaper = RuleInvolvesUserPaper(rule);
    e.conditionItems.assign(static_cast<size_t>(rule.conditionCount), -1);
    for (LONG c = 0; c < rule.conditionCount; ++c) {
      const LONG item = FindRuleItem(*items, rule.conditions[c].feature, rule.conditions[c].option);
      e.conditionItems[static_cast<size_t>(c)] = item;
      if (dependent && item >= 0) items->MarkForRecheck(item);
    }
    e.targetItem = FindRuleItem(*items, rule.first.feature, rule.first.option);
    if (dependent) {
      if (e.targetItem >= 0) items->MarkForRecheck(e.targetItem);
      const LONG second = FindRuleItem(*items, rule.second.feature, rule.first.option);
      if (second >= 0) items->MarkForRecheck(second);
    }
  }
  BuildGroups(index, *table);
  return TRUE;
}

LONG GetRuleConditionItem(const RuleItemIndex& index, LONG rule, LONG n) {
  if (rule < 0 || static_cast<size_t>(rule) >= index.entries.size()) return -1;
  const auto& items = index.entries[static_cast<size_t>(rule)].conditionItems;
  if (n < 0 || static_cast<size_t>(n) >= items.size()) return -1;
  return items[static_cast<size_t>(n)];
}

LONG GetRuleTargetItem(const RuleItemIndex& index, const ConstraintItems& items, BOOL printerSideOnly,
                       LONG rule) {
  if (rule < 0 || static_cast<size_t>(rule) >= index.entries.size()) return -1;
  const LONG target = index.entries[static_cast<size_t>(rule)].targetItem;
  if (target < 0) return -1;
  if (printerSideOnly && !items.IsPrinterSideItem(target)) return -1;
  return target;
}

BOOL GetRuleUserPaperFlag(const RuleItemIndex& index, LONG rule) {
  if (rule < 0 || static_cast<size_t>(rule) >= index.entries.size()) return FALSE;
  return index.entries[static_cast<size_t>(rule)].userPaper;
}

const RuleGroupRange* FindRuleGroup(const RuleItemIndex& index, LONG kind) {
  return GroupOf(const_cast<RuleItemIndex*>(&index), kind);
}
