// The rules' keywords resolved to feature items, and the range of rules of each kind.
#pragma once

#include <vector>

#include "constraintitems.h"
#include "constraintrules.h"

struct RuleGroupRange {
  LONG kind;
  LONG firstRule;
  LONG ruleCount;
};

struct RuleIndexEntry {
  std::vector<LONG> conditionItems;  // -1 for an empty keyword or one that names no item
  LONG targetItem;
  BOOL userPaper;
};

struct RuleItemIndex {
  std::vector<RuleIndexEntry> entries;  // empty when there is no index
  RuleGroupRange groups[4];
};

// Builds the index and the four groups; FALSE (with no index) when an argument is missing.
BOOL BuildRuleItemIndex(RuleItemIndex* index, const ConstraintRuleTable* table, ConstraintItems* items);
void FreeRuleItemIndex(RuleItemIndex* index);

// The first item whose feature equals `feature` and whose option matches `option` (either empty,
// or equal), -1 when none. A "Numbering" item met on the way takes its own controls when the
// model's numbering type asks for them.
LONG FindRuleItem(ConstraintItems& items, LPCWSTR feature, LPCWSTR option);
BOOL RuleInvolvesUserPaper(const ConstraintRule& rule);

LONG GetRuleConditionItem(const RuleItemIndex& index, LONG rule, LONG n);
LONG GetRuleTargetItem(const RuleItemIndex& index, const ConstraintItems& items, BOOL printerSideOnly,
                       LONG rule);
BOOL GetRuleUserPaperFlag(const RuleItemIndex& index, LONG rule);
// The group entry of a kind, null for a kind that is not a rule kind.
const RuleGroupRange* FindRuleGroup(const RuleItemIndex& index, LONG kind);
