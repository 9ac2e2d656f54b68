// Loading the rule file. The file is a flat image of the rule table: a header with the totals
// and the offsets of four arrays. Everything is checked against the file before a rule is kept:
// a rule set that does not add up is refused whole, so the walk never reads past an array.
#include "constraintrules.h"

#include <cstring>
#include <new>
#include <string>

#include "wstr.h"

namespace {

template <class T>
T* AllocZeroed(LONG count) {
  const size_t n = count > 0 ? static_cast<size_t>(count) : 1;
  T* p = new (std::nothrow) T[n];
  if (p) std::memset(static_cast<void*>(p), 0, sizeof(T) * n);
  return p;
}

// The array of `count` elements of `size` bytes at `offset` lies inside the file.
bool ArrayFits(LONG count, LONG offset, size_t size, DWORD fileSize) {
  if (count < 0 || offset < 0) return false;
  if (count == 0) return true;
  const uint64_t end = static_cast<uint64_t>(offset) + static_cast<uint64_t>(count) * size;
  return offset >= static_cast<LONG>(sizeof(RuleFileHeader)) && end <= fileSize;
}

bool ReadArray(DriverDataFile* file, void* dest, LONG count, size_t size, LONG offset) {
  if (count == 0) return true;
  const DWORD bytes = static_cast<DWORD>(static_cast<size_t>(count) * size);
  return ReadDriverDataBytes(file, dest, bytes, static_cast<DWORD>(offset)) == static_cast<LONG>(bytes);
}

bool IsRuleKind(LONG kind) { return kind >= RULE_KIND_FORCING && kind <= RULE_KIND_DEPENDENT; }

// Every token is a condition index of its own rule or one of the three operators, and the
// expression ends with its end token.
bool TokensValid(const ConstraintRule& rule) {
  if (rule.tokenCount == 0) return true;  // an empty expression never holds
  for (LONG t = 0; t < rule.tokenCount; ++t) {
    const LONG token = rule.tokens[t];
    if (token >= 0 && token < rule.conditionCount) continue;
    if (token == RULE_TOKEN_AND || token == RULE_TOKEN_OR || token == RULE_TOKEN_END) continue;
    return false;
  }
  return true;
}

// Builds the in-memory rows from the file rows; false when the rules' own counts do not add
// up to the header totals, a kind is unknown or out of order, or a token is out of range.
bool LinkRules(const RuleFileRow* rows, ConstraintRuleTable* t, const char16_t** why) {
  const RuleFileHeader& h = t->header;
  LONG conditions = 0, tokens = 0, actions = 0, lastKind = 0;
  for (LONG i = 0; i < h.ruleCount; ++i) {
    const RuleFileRow& row = rows[i];
    ConstraintRule& rule = t->rules[i];
    *why = u"a rule of no kind, out of kind order or with a negative token count";
    if (!IsRuleKind(row.kind) || row.kind < lastKind || row.tokenCount < 0) return false;
    lastKind = row.kind;
    rule.kind = row.kind;
    rule.conditionCount = row.conditionCount;
    rule.tokenCount = row.tokenCount;
    rule.actionCount = row.actionCount;
    rule.first = row.first;
    rule.second = row.second;
    *why = u"the rules' own counts exceed the header totals";
    if (rule.conditionCount > h.conditionCount - conditions || rule.tokenCount > h.tokenCount - tokens ||
        rule.actionCount > h.actionCount - actions)
      return false;
    rule.conditions = t->conditions + conditions;
    rule.tokens = t->tokens + tokens;
    rule.actions = t->actions + actions;
    conditions += rule.conditionCount;
    tokens += rule.tokenCount;
    actions += rule.actionCount;
    *why = u"a token outside its rule";
    if (!TokensValid(rule)) return false;
  }
  *why = u"the rules' own counts fall short of the header totals";
  return conditions == h.conditionCount && tokens == h.tokenCount && actions == h.actionCount;
}

// The note in the debug trace of a rule file that was refused.
void TraceRefusal(const char16_t* why) {
  std::u16string note = u"Constraint rules refused, no rule is applied: ";
  note += why;
  note += u"\n";
  OutputDebugStringW(note.c_str());
}

void TerminateKeywords(RuleTarget* target) {
  target->feature[RULE_KEYWORD_CHARS - 1] = 0;
  target->option[RULE_KEYWORD_CHARS - 1] = 0;
}

}  // namespace

void ClearConstraintRules(ConstraintRuleTable* table) {
  if (!table) return;
  delete[] table->rules;
  delete[] table->conditions;
  delete[] table->tokens;
  delete[] table->actions;
  table->rules = nullptr;
  table->conditions = nullptr;
  table->tokens = nullptr;
  table->actions = nullptr;
  std::memset(&table->header, 0, sizeof(table->header));
}

void InitConstraintRuleSet(ConstraintRuleTable* table) {
  if (!table) return;
  ClearConstraintRules(table);
  table->rules = AllocZeroed<ConstraintRule>(1);
  table->conditions = AllocZeroed<ConstraintCondition>(1);
  table->tokens = AllocZeroed<LONG>(1);
  table->actions = AllocZeroed<RuleAction>(1);
  if (table->rules) {
    table->rules[0].conditions = table->conditions;
    table->rules[0].tokens = table->tokens;
    table->rules[0].actions = table->actions;
  }
}

BOOL LoadConstraintRulesFromFile(DriverDataFile* file, ConstraintRuleTable* table) {
  if (!table) return FALSE;
  ClearConstraintRules(table);
  RuleFileHeader& h = table->header;
  const DWORD fileSize = file ? GetDriverDataFileSize(file) : 0;
  const bool headerRead =
      file && ReadDriverDataBytes(file, &h, sizeof(h), 0) == static_cast<LONG>(sizeof(h));
  const bool fits = headerRead && ArrayFits(h.ruleCount, h.ruleOffset, sizeof(RuleFileRow), fileSize) &&
                    ArrayFits(h.conditionCount, h.conditionOffset, sizeof(ConstraintCondition), fileSize) &&
                    ArrayFits(h.tokenCount, h.tokenOffset, sizeof(LONG), fileSize) &&
                    ArrayFits(h.actionCount, h.actionOffset, sizeof(RuleAction), fileSize);
  RuleFileRow* rows = fits ? AllocZeroed<RuleFileRow>(h.ruleCount) : nullptr;
  if (rows) {
    table->rules = AllocZeroed<ConstraintRule>(h.ruleCount);
    table->conditions = AllocZeroed<ConstraintCondition>(h.conditionCount);
    table->tokens = AllocZeroed<LONG>(h.tokenCount);
    table->actions = AllocZeroed<RuleAction>(h.actionCount);
  }
  const char16_t* why = !file       ? u"no file"
                        : !headerRead ? u"the file is shorter than its header"
                        : !fits       ? u"a count or offset of the header does not fit the file"
                                      : u"out of memory";
  const bool allocated = rows && table->rules && table->conditions && table->tokens && table->actions;
  bool ok = allocated;
  if (ok) {
    why = u"an array is shorter than its count";
    ok = ReadArray(file, rows, h.ruleCount, sizeof(RuleFileRow), h.ruleOffset) &&
         ReadArray(file, table->conditions, h.conditionCount, sizeof(ConstraintCondition), h.conditionOffset) &&
         ReadArray(file, table->tokens, h.tokenCount, sizeof(LONG), h.tokenOffset) &&
         ReadArray(file, table->actions, h.actionCount, sizeof(RuleAction), h.actionOffset) &&
         LinkRules(rows, table, &why);
  }
  delete[] rows;
  if (!ok) {
    if (file) TraceRefusal(why);
    InitConstraintRuleSet(table);
    return FALSE;
  }
  for (LONG i = 0; i < h.ruleCount; ++i) {
    TerminateKeywords(&table->rules[i].first);
    TerminateKeywords(&table->rules[i].second);
  }
  for (LONG i = 0; i < h.conditionCount; ++i) {
    table->conditions[i].feature[RULE_KEYWORD_CHARS - 1] = 0;
    table->conditions[i].option[RULE_KEYWORD_CHARS - 1] = 0;
  }
  h.versionKey[sizeof(h.versionKey) - 1] = 0;
  h.versionText[sizeof(h.versionText) - 1] = 0;
  return TRUE;
}

BOOL LoadConstraintRules(HMODULE module, ConstraintRuleTable* table) {
  DriverDataFile* file = OpenUiDataFile(module);
  if (!file) {
    InitConstraintRuleSet(table);
    return FALSE;
  }
  const BOOL loaded = LoadConstraintRulesFromFile(file, table);
  CloseDriverDataFile(file);
  return loaded;
}

