// Resolving rule keywords to feature items and dividing the rules into their four kind groups.
#include "ruleitemindex.h"

#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// A keyword as the rule comparisons see it: its characters before the terminator, at most
// RULE_KEYWORD_CHARS of them.
std::u16string_view KeywordView(LPCWSTR s) {
  size_t n = 0;
  while (n < RULE_KEYWORD_CHARS && s[n]) ++n;
  return {s, n};
}

// The lookups of one index build. A lookup answers the first item, in item order, of the
// feature (compared with its case) whose option is empty or equals the rule's, or -1; the
// binding-edge aliases answer the printer-side binding-edge item while that binding is on.
// The features to be looked up are named first; one pass over the items then chains the items
// of each, so that a lookup visits only the items of its own feature instead of every item.
// A walk of the items in order would give each "Numbering" item it passes its own controls
// under numbering type 3; the finder gives them to the "Numbering" items of the same reach:
// those before the item found, or all when none is.
class RuleItemFinder {
 public:
  explicit RuleItemFinder(ConstraintItems& items)
      : items_(items),
        count_(items.ItemCount()),
        edge_(items.BindingEdgeItem()),
        numberingControls_(items.NumberingType() == NUMBERING_OWN_CONTROLS_TYPE) {
    if (numberingControls_) Want(kNumbering);
  }

  // Names a feature that Find will be asked for (before Chain).
  void Want(LPCWSTR feature) {
    if (!Empty(feature)) byFeature_.try_emplace(KeywordView(feature), Chain{-1, -1});
  }

  // Chains the items of the features named.
  void ChainItems() {
    next_.assign(static_cast<size_t>(count_ > 0 ? count_ : 0), -1);
    for (LONG i = 0; i < count_; ++i) {
      const auto at = byFeature_.find(KeywordView(items_.ItemFeature(i)));
      if (at == byFeature_.end()) continue;
      Chain& chain = at->second;
      if (chain.last >= 0)
        next_[static_cast<size_t>(chain.last)] = i;
      else
        chain.first = i;
      chain.last = i;
    }
  }

  LONG Find(LPCWSTR feature, LPCWSTR option) {
    if (Empty(feature)) return -1;
    if (edge_ >= 0)
      for (LPCWSTR alias : kBindingEdgeAliases)
        if (SameKeyword(feature, alias)) return edge_;
    LONG found = -1;
    for (LONG i = First(feature); i >= 0; i = next_[static_cast<size_t>(i)]) {
      LPCWSTR own = items_.ItemOption(i);
      if (Empty(option) || Empty(own) || SameKeyword(own, option)) {
        found = i;
        break;
      }
    }
    Reach(found >= 0 ? found + 1 : count_);
    return found;
  }

 private:
  struct Chain {
    LONG first;
    LONG last;
  };
  static constexpr const char16_t* kNumbering = u"Numbering";

  LONG First(LPCWSTR feature) const {
    const auto at = byFeature_.find(KeywordView(feature));
    return at == byFeature_.end() ? -1 : at->second.first;
  }

  // The "Numbering" items before `end` take their own controls (each once: the controls are
  // the same every time).
  void Reach(LONG end) {
    if (!numberingControls_ || end <= reached_) return;
    for (LONG i = First(kNumbering); i >= 0 && i < end; i = next_[static_cast<size_t>(i)])
      if (i >= reached_) items_.SetItemControls(i, NUMBERING_CONTROL, NUMBERING_INFO_ICON_CONTROL);
    reached_ = end;
  }

  ConstraintItems& items_;
  const LONG count_;
  const LONG edge_;
  const bool numberingControls_;
  std::unordered_map<std::u16string_view, Chain> byFeature_;
  std::vector<LONG> next_;  // the next item of the same feature, -1 after the last
  LONG reached_ = 0;
};

}  // namespace

LONG FindRuleItem(ConstraintItems& items, LPCWSTR feature, LPCWSTR option) {
  RuleItemFinder finder(items);
  finder.Want(feature);
  finder.ChainItems();
  return finder.Find(feature, option);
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
  RuleItemFinder finder(*items);
  for (LONG r = 0; r < count; ++r) {
    const ConstraintRule& rule = table->rules[r];
    for (LONG c = 0; c < rule.conditionCount; ++c) finder.Want(rule.conditions[c].feature);
    finder.Want(rule.first.feature);
    if (rule.kind == RULE_KIND_DEPENDENT) finder.Want(rule.second.feature);
  }
  finder.ChainItems();
  for (LONG r = 0; r < count; ++r) {
    const ConstraintRule& rule = table->rules[r];
    const bool dependent = rule.kind == RULE_KIND_DEPENDENT;
    RuleIndexEntry& e = index->entries[static_cast<size_t>(r)];
    e.userPaper = RuleInvolvesUserPaper(rule);
    e.conditionItems.assign(static_cast<size_t>(rule.conditionCount), -1);
    for (LONG c = 0; c < rule.conditionCount; ++c) {
      const LONG item = finder.Find(rule.conditions[c].feature, rule.conditions[c].option);
      e.conditionItems[static_cast<size_t>(c)] = item;
      if (dependent && item >= 0) items->MarkForRecheck(item);
    }
    e.targetItem = finder.Find(rule.first.feature, rule.first.option);
    if (dependent) {
      if (e.targetItem >= 0) items->MarkForRecheck(e.targetItem);
      const LONG second = finder.Find(rule.second.feature, rule.first.option);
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
