// Option numbers of rule keywords and the evaluation of a rule's conditions.
#pragma once

#include <vector>

#include "constraintitems.h"
#include "constraintrules.h"
#include "ruleitemindex.h"

// Option numbers beside an option's position in its list.
#define OPTION_NUMBER_USER_LARGE 0xFFEC
#define OPTION_NUMBER_USER_LONG 0xFFED
#define OPTION_NUMBER_USER 0xFFEE
#define OPTION_NUMBER_DEFAULT_PAPER 0xFFEF
#define OPTION_CODE_USER_OR_EMPTY 0xFFFC
#define OPTION_NUMBER_EMPTY 0xFFFD
#define OPTION_CODE_NO_LIST 0xFFFE
#define OPTION_NUMBER_UNKNOWN 0xFFFF

// Results of EvaluateRuleConditions.
#define RULE_EVAL_DONE 110
#define RULE_EVAL_NOT_CONCERNED 111
#define RULE_EVAL_NO_ITEM 0xFFFF
#define RULE_EVAL_NO_OPTION_LIST 0xFFFE

// Truth value of a condition that is not evaluated.
#define RULE_CONDITION_PRESET 0x01010101

#define OPTION_CACHE_SLOTS 32174
#define OPTION_CACHE_MODULUS 32173

struct OptionLookupSlot {
  WCHAR keyword[RULE_KEYWORD_CHARS];  // the first 32 characters, not necessarily terminated
  LONG item;
  LONG optionNumber;
  LONG length;
};
static_assert(sizeof(OptionLookupSlot) == 76);

// The per-run cache: one slot per (item, keyword) hash, filled only while empty.
struct OptionLookupCache {
  std::vector<OptionLookupSlot> slots;  // empty when it could not be allocated
};
BOOL CreateOptionLookupCache(OptionLookupCache* cache);

LONG LookupOptionNumber(const ConstraintItems& items, OptionLookupCache* cache, LPCWSTR keyword, LONG item);

// The comparison of a current value with an option code by a condition operator.
BOOL CompareByOperator(LONG op, LONG current, LONG value);
// One condition of a rule: FALSE when the item has no bound field, or when the rule forces a
// feature that the sheet's fixed settings hold.
BOOL ConditionHolds(const ConstraintItems& items, const ConstraintRule& rule, const ConstraintCondition& condition,
                    LONG item, LONG optionCode);
// A user-paper size condition ("UserPaper_Width", ...) against the selected custom list paper.
BOOL IsUserPaperSizeFeature(LPCWSTR feature);
BOOL UserPaperSizeHolds(const ConstraintItems& items, const ConstraintCondition& condition, LONG value);
// The item of a control shown on the page `pageId`, or 0xFFFF.
LONG FindChangedItem(const ConstraintItems& items, LONG pageId, UINT controlId);

// The rule's postfix expression over the truth values. A malformed expression (an index outside
// the rule's conditions, a stack deeper than 20 or popped empty, no end token) is false.
LONG EvaluateRuleExpression(const ConstraintRule& rule, const LONG* truths);
// The expression once per paper source (masks 1, 2, 4, 8, 0x80); `truths` is changed.
LONG EvaluateBySource(const ConstraintRule& rule, LONG* truths, const BYTE* mediaMarks, const DWORD* masks,
                      LONG count);

// True for the control changes that run the checks written in code.
BOOL IsConditionalControl(UINT controlId, BOOL printerSideBinding);
// Both codes are user or custom list papers of the "PaperSize" or "OutPaperSize" item.
BOOL AreBothCustomSizes(LPCWSTR itemFeature, LONG a, LONG b);
// The selected paper of a paper feature is of the class that a user-paper number names.
BOOL IsUserPaperKindSelected(const ConstraintItems& items, LPCWSTR feature, LONG number, BOOL* customListPaper);

// One evaluation of a rule's first `n` conditions after a change of `changedControl` on the page
// `pageId`. With `relevance`, a rule none of whose first n conditions names the changed item's
// feature answers 111 (0xFFFF when the control has no item). Media conditions are evaluated per
// paper source unless the change is one of the source or entry-paper controls. The truth value
// is written only with 110.
LONG EvaluateRuleConditions(const ConstraintItems& items, const ConstraintRuleTable& table,
                            const RuleItemIndex& index, OptionLookupCache* cache, LONG pageId,
                            UINT changedControl, LONG rule, LONG n, BOOL relevance, LONG* firstItem,
                            LONG* truth);
