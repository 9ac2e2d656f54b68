// The model's constraint rules: the flat rule file QXVPSUIP.QDT read into the process-wide rule
// table, the rule kinds, operators, tokens and action codes, the groups of rules per kind and the
// index that resolves every rule keyword to a feature item.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driverdatafile.h"
#include "windows.h"

// Rule kinds.
#define RULE_KIND_FORCING 1022
#define RULE_KIND_RESTRICTION 1023
#define RULE_KIND_HINT 1024
#define RULE_KIND_DEPENDENT 1025

// Expression tokens (below RULE_TOKEN_AND a token is a condition index of the same rule).
#define RULE_TOKEN_AND 1003
#define RULE_TOKEN_OR 1004
#define RULE_TOKEN_END 1017

// Condition operators.
#define RULE_OP_EQUAL 1005
#define RULE_OP_NOT_EQUAL 1006
#define RULE_OP_LESS 1009
#define RULE_OP_GREATER 1010
#define RULE_OP_LESS_EQUAL 1011
#define RULE_OP_LESS_EQUAL_2 1012
#define RULE_OP_GREATER_EQUAL 1013
#define RULE_OP_GREATER_EQUAL_2 1014

// Action codes.
#define RULE_ACTION_LOCK 1028
#define RULE_ACTION_MESSAGE 1029
// A restriction rule's warning when its greyed option is chosen (a "CstMessageStr" entry).
#define RULE_ACTION_WARNING 1030
#define RULE_ACTION_INFO_ICON 1031
#define RULE_ACTION_EVALUATE 1032

#define RULE_KEYWORD_CHARS 32

#pragma pack(push, 1)

struct RuleFileHeader {
  LONG ruleCount;
  LONG ruleOffset;
  LONG unread8;
  LONG conditionCount;
  LONG conditionOffset;
  LONG unread20;
  LONG tokenCount;
  LONG tokenOffset;
  LONG unread32;
  LONG actionCount;
  LONG actionOffset;
  LONG unread44;
  CHAR versionKey[64];
  CHAR versionText[128];
};
static_assert(sizeof(RuleFileHeader) == 240);
static_assert(offsetof(RuleFileHeader, versionKey) == 48);
static_assert(offsetof(RuleFileHeader, versionText) == 112);

struct RuleTarget {
  WCHAR feature[RULE_KEYWORD_CHARS];
  WCHAR option[RULE_KEYWORD_CHARS];
  BYTE unread[4];
};
static_assert(sizeof(RuleTarget) == 132);

struct ConstraintCondition {
  WCHAR feature[RULE_KEYWORD_CHARS];
  WCHAR option[RULE_KEYWORD_CHARS];
  LONG op;
};
static_assert(sizeof(ConstraintCondition) == 132);

struct RuleAction {
  LONG code;
  LONG value;
};
static_assert(sizeof(RuleAction) == 8);

// A rule row as it lies in the file.
struct RuleFileRow {
  LONG kind;
  BYTE conditionCount;
  BYTE pad5[3];
  BYTE ignored8[4];
  LONG tokenCount;
  BYTE ignored16[4];
  RuleTarget first;
  RuleTarget second;
  BYTE actionCount;
  BYTE pad285[3];
  BYTE ignored288[4];
};
static_assert(sizeof(RuleFileRow) == 292);
static_assert(offsetof(RuleFileRow, first) == 20);
static_assert(offsetof(RuleFileRow, second) == 152);
static_assert(offsetof(RuleFileRow, actionCount) == 284);

#pragma pack(pop)

// A rule in memory: the file's fields with its own conditions, tokens and actions.
struct ConstraintRule {
  LONG kind;
  LONG conditionCount;
  LONG tokenCount;
  RuleTarget first;
  RuleTarget second;
  LONG actionCount;
  const ConstraintCondition* conditions;
  const LONG* tokens;
  const RuleAction* actions;
};

// The process-wide rule set: the header copy (its rule count is the engine's rule count) and
// the four arrays.
struct ConstraintRuleTable {
  RuleFileHeader header;
  ConstraintRule* rules;
  ConstraintCondition* conditions;
  LONG* tokens;
  RuleAction* actions;
};

// Reads the rule file of the user-interface library's folder. Any inconsistency of a count, an
// offset or a token with the file or the header totals leaves the empty rule set. TRUE when
// rules were loaded.
BOOL LoadConstraintRules(HMODULE module, ConstraintRuleTable* table);
// The same from an open rule file (the caller closes it).
BOOL LoadConstraintRulesFromFile(DriverDataFile* file, ConstraintRuleTable* table);
// Replaces the rule set by the empty one: rule count 0, one zeroed row of each array.
void InitConstraintRuleSet(ConstraintRuleTable* table);
// Frees the arrays and zeroes the header.
void ClearConstraintRules(ConstraintRuleTable* table);

// The version text is read from the header by ReadConstraintVersion (modelmessages.h).
