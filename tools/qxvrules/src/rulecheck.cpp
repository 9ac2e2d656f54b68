// Checks of the constraint rules and the control table.
#include "rulecheck.h"

#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "deviceoptions.h"
#include "featurebinding.h"
#include "featureconstraintitems.h"
#include "featurerecord.h"
#include "messagetables.h"
#include "privatedevmode.h"
#include "ruleevaluation.h"
#include "ruleitemindex.h"
#include "wstr.h"

namespace {

// Limits the values pending at one time. CheckExpression refuses a deeper expression, and Evaluate
// sizes its stack by the same number and pushes without a test, so the two must stay equal.
#define EXPRESSION_DEPTH 20
// The satisfiability search tries each combination of true and false conditions, 65,536 for 16
// conditions; each further condition would double that.
#define SATISFIABILITY_CONDITIONS 16

// Less-or-equal and greater-or-equal have two codes each, and both are accepted. An operator
// outside this list is reported as one that never holds.
bool IsKnownOperator(LONG op) {
  switch (op) {
    case RULE_OP_EQUAL:
    case RULE_OP_NOT_EQUAL:
    case RULE_OP_LESS:
    case RULE_OP_GREATER:
    case RULE_OP_LESS_EQUAL:
    case RULE_OP_LESS_EQUAL_2:
    case RULE_OP_GREATER_EQUAL:
    case RULE_OP_GREATER_EQUAL_2:
      return true;
    default:
      return false;
  }
}

bool IsKnownAction(LONG code) {
  return code == RULE_ACTION_LOCK || code == RULE_ACTION_MESSAGE || code == RULE_ACTION_WARNING ||
         code == RULE_ACTION_INFO_ICON || code == RULE_ACTION_EVALUATE;
}

// Media conditions are matched against the entry papers of the sources, by equality only.
bool IsMediaFeature(LPCWSTR feature) {
  // The comparison is exact, case included.
  const std::u16string f = feature;
  return f == u"MediaType" || f == u"MediaWeight" || f == u"MediaPrePunched";
}

// Both ends belong to the range, so it relies on OPTION_NUMBER_USER_LARGE being the smaller
// constant.
bool IsUserPaperNumber(LONG number) { return number >= OPTION_NUMBER_USER_LARGE && number <= OPTION_NUMBER_USER; }

// Checks one rule at a time and collects what it finds. CheckConditions leaves the item and option
// number of each condition in items_ and numbers_, and Consistent later compares conditions
// through them, so both hold data of the current rule only.
class RuleChecker {
 public:
  RuleChecker(FeatureItemTable* items, const FeatureRecord* record) : view_(items, record, nullptr, nullptr) {}

  // For each rule the keywords are resolved first, then the actions and the expression are
  // checked, and the search for a combination that fulfils the rule comes last, because it needs
  // the results of the earlier steps.
  void Check(const ConstraintRuleTable& rules) {
    LONG previousKind = RULE_KIND_FORCING;
    for (LONG i = 0; i < rules.header.ruleCount; ++i) {
      rule_ = i;
      const ConstraintRule& r = rules.rules[i];
      if (r.kind < RULE_KIND_FORCING || r.kind > RULE_KIND_DEPENDENT) {
        Add(RuleFinding::kUnreachableRule, "kind " + std::to_string(r.kind) + " is no rule kind; the walk stops here");
        // Later rules are still checked. previousKind keeps the last valid kind, so a bad one does
        // not disturb the order check.
        continue;
      }
      // Each rule is compared with the valid one before it, not with the highest kind so far: in
      // the order restriction, forcing, restriction only the forcing rule is reported.
      if (r.kind < previousKind) Add(RuleFinding::kUnreachableRule, "out of kind order: a later group of its kind replaces it");
      previousKind = r.kind;
      // Both lists are reset for each rule, so a condition that is not resolved keeps the unknown
      // number and item -1 and nothing of the previous rule remains.
      numbers_.assign(r.conditionCount, OPTION_NUMBER_UNKNOWN);
      items_.assign(r.conditionCount, -1);
      bool resolved = CheckConditions(r);
      // CheckTargets stands on the left of && so that it runs, and reports, even when a condition
      // has already failed.
      resolved = CheckTargets(r) && resolved;
      CheckActions(r);
      // CheckExpression runs for every rule of a valid kind. The search follows only if the
      // expression is well formed, since Evaluate does not test its stack, and if all keywords are
      // resolved, since Consistent compares their numbers.
      if (CheckExpression(r) && resolved) CheckSatisfiable(r);
    }
  }

  std::vector<RuleFinding> findings;

 private:
  void Add(RuleFinding::Kind kind, const std::string& text) { findings.push_back({kind, rule_, text}); }

  // The option number of a keyword for an item; reports it when the item cannot take it.
  bool Option(LPCWSTR option, LONG item, LPCWSTR feature, const std::string& where, LONG* number) {
    *number = LookupOptionNumber(view_, nullptr, option, item);
    // These numbers are accepted without a look at the feature's option list: the empty keyword,
    // the user paper sizes and the default paper.
    if (*number == OPTION_NUMBER_EMPTY || IsUserPaperNumber(*number) || *number == OPTION_NUMBER_DEFAULT_PAPER) return true;
    if (*number == OPTION_NUMBER_UNKNOWN) {
      DWORD rowSize = 0;
      Add(RuleFinding::kUnknownKeyword, where + ": \"" + Utf16ToUtf8(option) + "\" is no option of \"" + Utf16ToUtf8(feature) + "\"" +
                                            (view_.OptionList(item, &rowSize) ? "" : " (the feature has no option list)"));
      return false;
    }
    // A keyword can have a number although the item has no list to hold it; that case is reported
    // apart from an unknown keyword.
    if (view_.OptionCode(item, *number) == OPTION_CODE_NO_LIST) {
      Add(RuleFinding::kUnknownKeyword, where + ": \"" + Utf16ToUtf8(feature) + "\" has no option list");
      return false;
    }
    return true;
  }

  // False when a condition has no feature keyword, no item or no valid option. The remaining
  // conditions are still checked, so one pass reports them all.
  bool CheckConditions(const ConstraintRule& r) {
    bool ok = true;
    for (LONG c = 0; c < r.conditionCount; ++c) {
      const ConstraintCondition& cond = r.conditions[c];
      const std::string where = "condition " + std::to_string(c);
      if (!cond.feature[0]) {
        Add(RuleFinding::kUnreachableRule, where + " has an empty feature keyword");
        ok = false;
        continue;
      }
      // An operator finding leaves ok as it is, because the item and option can still be resolved
      // and the rest of the rule checked.
      if (!IsKnownOperator(cond.op)) Add(RuleFinding::kUnreachableRule, where + ": operator " + std::to_string(cond.op) + " never holds");
      else if (IsMediaFeature(cond.feature) && cond.op != RULE_OP_EQUAL && cond.op != RULE_OP_NOT_EQUAL)
        Add(RuleFinding::kUnreachableRule, where + ": a media feature compared by operator " + std::to_string(cond.op) +
                                               " holds only after a change of the paper source or an entry paper");
      const LONG item = FindRuleItem(view_, cond.feature, cond.option);
      if (item < 0) {
        Add(RuleFinding::kUnknownKeyword, where + ": \"" + Utf16ToUtf8(cond.feature) + "\" names no feature item");
        ok = false;
        continue;
      }
      items_[c] = item;
      // Option is the left operand so that it runs after an earlier failure too; it also stores
      // the number Consistent needs.
      ok = Option(cond.option, item, cond.feature, where, &numbers_[c]) && ok;
    }
    return ok;
  }

  // A hint has no target to resolve and returns early. For the other kinds the first target must
  // name an item; its option may be empty. False means a keyword was not resolved, while a finding
  // about a missing option still returns true.
  bool CheckTargets(const ConstraintRule& r) {
    if (r.kind == RULE_KIND_HINT) {
      if (r.conditionCount == 0) Add(RuleFinding::kUnreachableRule, "a hint without conditions has no page to show on");
      return true;
    }
    const LONG target = FindRuleItem(view_, r.first.feature, r.first.option);
    if (target < 0) {
      Add(RuleFinding::kUnknownKeyword, "target \"" + Utf16ToUtf8(r.first.feature) + "\" names no feature item");
      return false;
    }
    LONG number = 0;
    if (r.first.option[0] && !Option(r.first.option, target, r.first.feature, "target", &number)) return false;
    if (!r.second.option[0]) {
      if (r.kind == RULE_KIND_RESTRICTION) Add(RuleFinding::kUnreachableRule, "a restriction names no option to restrict");
      return true;
    }
    if (r.second.feature[0] && FindRuleItem(view_, r.second.feature, r.first.option) < 0) {
      Add(RuleFinding::kUnknownKeyword, "second target \"" + Utf16ToUtf8(r.second.feature) + "\" names no feature item");
      return false;
    }
    return Option(r.second.option, target, r.first.feature, "target option", &number);
  }

  // The two flags are gathered over all actions and judged after the loop, so the order of the
  // actions and repeated codes make no difference.
  void CheckActions(const ConstraintRule& r) {
    bool evaluate = false, warning = false;
    for (LONG a = 0; a < r.actionCount; ++a) {
      const LONG code = r.actions[a].code;
      if (!IsKnownAction(code))
        Add(RuleFinding::kUnknownKeyword, "action code " + std::to_string(code) + " is no action");
      if (code == RULE_ACTION_WARNING && r.kind != RULE_KIND_RESTRICTION)
        Add(RuleFinding::kUnreachableRule, "a warning action is read only in a restriction rule");
      evaluate = evaluate || code == RULE_ACTION_EVALUATE;
      warning = warning || code == RULE_ACTION_WARNING;
    }
    if (r.kind == RULE_KIND_HINT && !evaluate)
      Add(RuleFinding::kUnreachableRule, "a hint without an evaluate action is never shown");
    // The greyed option stays selectable; only the warning stops the user from choosing it.
    if (r.kind == RULE_KIND_RESTRICTION && !warning)
      Add(RuleFinding::kUnreachableRule, "a restriction without a warning action lets its greyed option be chosen unwarned");
  }

  // The expression as the evaluation runs it: every token inside the rule, a bounded stack, one
  // value at the end; every condition used.
  bool CheckExpression(const ConstraintRule& r) {
    // The expression is postfix, and only the number of pending values is followed, not the
    // values. For the tokens 0, 1, AND, 2, OR, END the depth goes 1, 2, 1, 2, 1 and ends at 1 as
    // required.
    LONG depth = 0;
    bool ended = false;
    std::set<LONG> used;
    for (LONG t = 0; t < r.tokenCount && !ended; ++t) {
      const LONG token = r.tokens[t];
      // Tokens after the first end token are not looked at, as in Evaluate.
      if (token == RULE_TOKEN_END) {
        ended = true;
      } else if (token == RULE_TOKEN_AND || token == RULE_TOKEN_OR) {
        // An operator takes two values and puts one back, hence the net loss of one.
        if (depth < 2) return Malformed("an operator finds fewer than two values");
        --depth;
      } else if (token >= 0 && token < r.conditionCount) {
        // The twentieth pending value is still accepted, the twenty-first is refused.
        if (++depth > EXPRESSION_DEPTH) return Malformed("the expression is deeper than the evaluation allows");
        used.insert(token);
      } else {
        return Malformed("token " + std::to_string(token) + " is no condition of the rule");
      }
    }
    if (!ended) return Malformed("the expression has no end");
    // An end token alone leaves 0 values and is malformed too. A rule without conditions therefore
    // cannot pass, as no token could supply a value.
    if (depth != 1) return Malformed("the expression leaves " + std::to_string(depth) + " values");
    // An unused condition is reported but does not make the expression malformed, so the function
    // still returns true.
    for (LONG c = 0; c < r.conditionCount; ++c)
      if (!used.count(c)) Add(RuleFinding::kUnreachableRule, "condition " + std::to_string(c) + " is not used by the expression");
    return true;
  }
  // Returns false so that CheckExpression can report and leave in one statement.
  bool Malformed(const std::string& why) {
    Add(RuleFinding::kUnreachableRule, "malformed expression: " + why);
    return false;
  }

  // Computes the postfix expression for one combination, where bit c of truths is the truth of
  // condition c. With truths 5 (binary 101) the tokens 0, 1, AND, 2, OR give 1 & 0 = 0, then 0 | 1
  // = 1. Call it only after CheckExpression has accepted the rule: nothing here guards the stack
  // or the shift.
  static LONG Evaluate(const ConstraintRule& r, unsigned truths) {
    LONG stack[EXPRESSION_DEPTH];
    LONG depth = 0;
    for (LONG t = 0; t < r.tokenCount; ++t) {
      const LONG token = r.tokens[t];
      if (token == RULE_TOKEN_END) break;
      if (token == RULE_TOKEN_AND || token == RULE_TOKEN_OR) {
        // The declarators are evaluated from left to right, so b is the top value and a the one
        // below it.
        const LONG b = stack[--depth], a = stack[--depth];
        stack[depth++] = token == RULE_TOKEN_AND ? (a & b) : (a | b);
      } else {
        stack[depth++] = (truths >> token) & 1;
      }
    }
    return depth ? stack[depth - 1] : 0;
  }

  // Two equality conditions on one item cannot hold for different options, nor an equality and
  // an inequality for the same option.
  bool Consistent(const ConstraintRule& r, unsigned truths) const {
    // Compares each pair of conditions once. If condition 0 asks for one option of an item and
    // condition 1 for another, the combination with both true is ruled out; those with one of them
    // true remain, so joining them by OR can hold and joining them by AND cannot.
    for (LONG a = 0; a < r.conditionCount; ++a)
      for (LONG b = a + 1; b < r.conditionCount; ++b) {
        // Only two conditions on the same item that are both assumed true can clash. The ordering
        // operators are not examined below, so a contradiction between them gives no finding.
        if (items_[a] != items_[b] || !((truths >> a) & 1) || !((truths >> b) & 1)) continue;
        const LONG opA = r.conditions[a].op, opB = r.conditions[b].op;
        const bool same = numbers_[a] == numbers_[b];
        if (opA == RULE_OP_EQUAL && opB == RULE_OP_EQUAL && !same) return false;
        if (same && ((opA == RULE_OP_EQUAL && opB == RULE_OP_NOT_EQUAL) || (opA == RULE_OP_NOT_EQUAL && opB == RULE_OP_EQUAL)))
          return false;
      }
    return true;
  }

  // Tries the combinations from all false upwards and returns at the first that is consistent and
  // makes the expression true. The finding is added only when none is left.
  void CheckSatisfiable(const ConstraintRule& r) {
    // Longer rules are passed over without a finding. The limit also keeps the shift below within
    // the width of unsigned.
    if (r.conditionCount > SATISFIABILITY_CONDITIONS) return;
    for (unsigned truths = 0; truths < (1u << r.conditionCount); ++truths)
      if (Consistent(r, truths) && Evaluate(r, truths)) return;
    Add(RuleFinding::kUnreachableRule, "its conditions can never hold together");
  }

  FeatureItemConstraints view_;
  // Index of the rule being checked; Add copies it into each finding.
  LONG rule_ = -1;
  // Option number of each condition, by condition index.
  std::vector<LONG> numbers_;
  // Feature item of each condition, by the same index; -1 when none was found.
  std::vector<LONG> items_;
};

// Rule -1 marks a finding that belongs to no rule, which the program prints as "control table".
void AddTable(std::vector<RuleFinding>* out, const std::string& text) {
  out->push_back({RuleFinding::kTableInconsistency, -1, text});
}

}  // namespace

const char* RuleFindingKindName(RuleFinding::Kind kind) {
  switch (kind) {
    case RuleFinding::kUnknownKeyword: return "unknown keyword";
    case RuleFinding::kUnreachableRule: return "unreachable rule";
    case RuleFinding::kTableInconsistency: return "table inconsistency";
  }
  // Reached only with a value outside the enumeration.
  return "finding";
}

// One pass over the rows checks each by itself and, through the two collections, against the rows
// before it. A contradiction between two rows is thus reported at the later one.
std::vector<RuleFinding> CheckControlTable(const FeatureControlRow* rows) {
  std::vector<RuleFinding> out;
  LONG count = 0;
  std::map<std::pair<LONG, LONG>, const FeatureControlRow*> placed;  // (page, control) → row
  std::set<std::tuple<std::string, std::string, LONG>> radioOptions;  // (feature, option, page)
  // The table ends at a row with an empty feature keyword. That row is not counted.
  for (; rows[count].feature[0]; ++count) {
    const FeatureControlRow& r = rows[count];
    const std::string name = "row " + std::to_string(count) + " \"" + r.feature + "\"";
    if (strnlen(r.feature, sizeof r.feature) == sizeof r.feature || strnlen(r.option, sizeof r.option) == sizeof r.option)
      AddTable(&out, name + ": keyword not terminated");
    if (r.controlType < CONTROL_TYPE_COMBO || r.controlType > CONTROL_TYPE_MEDIA_LIST)
      AddTable(&out, name + ": control type " + std::to_string(r.controlType));
    // The two sides differ both for a radio button without an option and for another control with
    // one, so one test covers both mistakes.
    if ((r.controlType == CONTROL_TYPE_RADIO) != (r.option[0] != 0))
      AddTable(&out, name + ": only radio buttons carry an option keyword, and each carries one");
    // The type test in the loop condition skips rows that are not radio buttons. The page is part
    // of the key, so the same feature and option may appear again on another page, but not twice
    // on one.
    for (LONG p = 0; r.controlType == CONTROL_TYPE_RADIO && p < FEATURE_PAGE_IDS && r.pageIds[p]; ++p)
      if (!radioOptions.emplace(r.feature, r.option, r.pageIds[p]).second)
        AddTable(&out, name + ": two radio buttons of the feature on page " + std::to_string(r.pageIds[p]) +
                           " stand for \"" + r.option + "\"");
    if (!r.pageIds[0]) AddTable(&out, name + ": on no page");
    // Both lists are read up to their first 0, so the last slot must stay 0 to mark the end.
    if (r.pageIds[FEATURE_PAGE_IDS - 1] || r.partners[FEATURE_PARTNERS - 1])
      AddTable(&out, name + ": page or partner list not ended by 0");
    for (LONG p = 0; p < FEATURE_PARTNERS && r.partners[p]; ++p)
      if (r.partners[p] == r.controlId) AddTable(&out, name + ": the control is its own partner");
    // The test for a nonzero id keeps out rows with 0 in both fields, which would otherwise count
    // as equal.
    if (r.controlId && r.infoIconControl == r.controlId) AddTable(&out, name + ": the control is its own info icon");
    if (r.controlType == CONTROL_TYPE_PER_PAGE_COLUMN && r.controlId != CONTROL_PER_PAGE_COLUMN &&
        strcmp(r.feature, "PerPageSettingList") != 0)
      AddTable(&out, name + ": a per-page list column outside the column control");
    // Rows without a control id all hold 0 and would seem to be one shared control in the map
    // below.
    if (!r.controlId) continue;
    for (LONG p = 0; p < FEATURE_PAGE_IDS && r.pageIds[p]; ++p) {
      // emplace keeps the first row for a page and control, so later rows are compared with that
      // one. Several rows may share a control as long as its type is the same.
      auto [it, fresh] = placed.emplace(std::make_pair(r.pageIds[p], r.controlId), &r);
      if (!fresh && it->second->controlType != r.controlType)
        AddTable(&out, name + ": control " + std::to_string(r.controlId) + " on page " + std::to_string(r.pageIds[p]) +
                           " is also a control of another kind (\"" + it->second->feature + "\")");
    }
  }
  if (count != FEATURE_CONTROL_ROWS)
    AddTable(&out, "the table has " + std::to_string(count) + " rows, not " + std::to_string(FEATURE_CONTROL_ROWS));
  return out;
}

// A null table gives no findings. Radio buttons without an option keyword, or whose feature has no
// option list, are passed over because there is nothing to compare.
std::vector<RuleFinding> CheckItems(const FeatureItemTable* items) {
  std::vector<RuleFinding> out;
  for (LONG i = 0; items && i < items->count; ++i) {
    const FeatureItem& item = items->items[i];
    if (item.controlType != CONTROL_TYPE_RADIO || !item.option[0] || !item.optionList) continue;
    const std::string option = Utf16ToUtf8(item.option);
    if (!FindOptionEntry(items, item.feature, option.c_str()))
      AddTable(&out, "radio button " + std::to_string(item.controlId) + " of \"" + Utf16ToUtf8(item.feature) + "\" stands for \"" +
                         option + "\", which is no option of the feature");
  }
  return out;
}

std::vector<RuleFinding> CheckRules(const ConstraintRuleTable& rules, FeatureItemTable* items, const FeatureRecord* record) {
  RuleChecker checker(items, record);
  checker.Check(rules);
  // std::move is needed because a member of a local object is not moved on return by itself;
  // without it the list would be copied.
  return std::move(checker.findings);
}

// Callers test the result for null, which stands for a file that did not open; unique_ptr does not
// call its closer for a null pointer.
DataFilePtr OpenDataFile(const std::filesystem::path& path) {
  const std::u16string wide = Utf8ToUtf16(path.string());
  return DataFilePtr(OpenDriverDataFileW(wide.c_str()));
}

// Frees in the reverse of the order in which LoadModelItems builds, the items first and the record
// they were built from last.
ModelItems::~ModelItems() {
  FreeFeatureItemTable(items);
  FreeDeviceOptionTable(options);
  FreeFeatureRecord(record);
}

// The record is loaded first because the options and the items are both built with it. Pass an
// empty ModelItems: its pointers are overwritten without being freed. After a failure it may hold
// a part of the tables, which its destructor releases.
bool LoadModelItems(const std::filesystem::path& deviceFile, ModelItems* out) {
  DataFilePtr file = OpenDataFile(deviceFile);
  if (!file) return false;
  out->record = LoadFeatureRecord(file.get());
  DevOption defaults{};
  out->options = LoadDeviceOptionTable(file.get(), out->record, &defaults);
  out->items = BuildFeatureItemTable({FeatureControlTable, out->record, out->options, nullptr});
  // Missing device options alone are not a failure; only the record and the items are required.
  if (!out->record || !out->items) return false;
  // The binding-edge item takes its variant for the default document, as at attach.
  FeatureBindingContext context = MakeFeatureBindingContext();
  context.record = out->record;
  context.doc = &DefaultDocDMode();
  SelectBindingEdgeItem(out->items, context);
  return true;
}

namespace {

// The entries of a table that hold a text; the long entry lives in its own block.
std::vector<bool> EntriesWithText(HGLOBAL table, HGLOBAL longText, UINT longEntry) {
  // Every entry starts as absent, so a table that cannot be locked counts as one without texts.
  std::vector<bool> present(MESSAGE_TABLE_ENTRIES, false);
  if (auto* t = static_cast<LPWSTR>(GlobalLock(table))) {
    for (UINT n = 0; n < MESSAGE_TABLE_ENTRIES; ++n) present[n] = GetMessageTableEntryLength(t, n) > 0;
    GlobalUnlock(table);
  }
  // Entry 0 means that the table has no long text.
  if (longEntry && longText)
    if (auto* l = static_cast<const WCHAR*>(GlobalLock(longText))) {
      // The separate block decides for this entry and replaces what the table itself gave.
      present[longEntry] = l[0] != 0;
      GlobalUnlock(longText);
    }
  return present;
}

}  // namespace

// The message tables are shared by the process, so the steps keep a fixed order: allocate, load
// from the file, note which entries have a text, free. The result holds only flags and stays valid
// after the tables are gone.
bool LoadMessageNumbers(const std::filesystem::path& deviceFile, MessageNumbers* out) {
  DataFilePtr file = OpenDataFile(deviceFile);
  if (!file) return false;
  AllocateMessageTables();
  LoadAllMessageTables(file.get());
  out->conflicts = EntriesWithText(GetChgMessageStrTable(), nullptr, 0);
  out->warnings = EntriesWithText(GetCstMessageStrTable(), nullptr, 0);
  // 340 here and 307 for the hints are the entries whose text is kept in the separate block.
  out->tips = EntriesWithText(GetToolChipStrTable(), GetToolChipStrLongText(), 340);
  out->hints = EntriesWithText(GetHintStrTable(), GetHintStrLongText(), 307);
  FreeMessageTables();
  return true;
}

// Looks up each action's value in the table that fits the rule's kind and the action's code. An
// evaluate action outside a hint names no message and is passed over.
std::vector<RuleFinding> CheckMessages(const ConstraintRuleTable& rules, const MessageNumbers& messages) {
  std::vector<RuleFinding> out;
  // The sign is tested before the cast, as a negative number would turn into a huge index. A
  // number past the end of the table counts as missing.
  auto has = [](const std::vector<bool>& table, LONG n) {
    return n >= 0 && static_cast<size_t>(n) < table.size() && table[static_cast<size_t>(n)];
  };
  for (LONG i = 0; i < rules.header.ruleCount; ++i) {
    const ConstraintRule& r = rules.rules[i];
    for (LONG a = 0; a < r.actionCount; ++a) {
      const RuleAction& action = r.actions[a];
      const std::string n = std::to_string(action.value);
      // Hints come first because their values are looked up whatever the action code; the branches
      // below see only the other kinds.
      if (r.kind == RULE_KIND_HINT) {
        // Every action's value of a hint, the evaluate action's too, is a number of its hint
        // list, and the list ends at the first 0.
        if (!has(messages.hints, action.value))
          out.push_back({RuleFinding::kTableInconsistency, i, "hint message " + n + " is not in \"HintStr\""});
      } else if (action.code == RULE_ACTION_WARNING && !has(messages.warnings, action.value)) {
        out.push_back({RuleFinding::kTableInconsistency, i, "warning " + n + " is not in \"CstMessageStr\""});
      } else if (action.code == RULE_ACTION_MESSAGE && !has(messages.conflicts, action.value)) {
        out.push_back({RuleFinding::kTableInconsistency, i, "conflict message " + n + " is not in \"ChgMessageStr\""});
      } else if (action.code == RULE_ACTION_INFO_ICON && !has(messages.tips, action.value)) {
        out.push_back({RuleFinding::kTableInconsistency, i, "info-icon tip " + n + " is not in \"ToolChipStr\""});
      }
    }
  }
  return out;
}
