// Evaluating a rule's conditions against the current values of the items.
#include "ruleevaluation.h"

#include <algorithm>
#include <new>

#include "qxvlibws_ids.h"
#include "wstr.h"

namespace {

// Operands an expression may hold at once; EvaluateRuleExpression answers 0 when a 21st would be
// pushed.
#define RULE_STACK_DEPTH 20

bool SameKeyword(LPCWSTR a, LPCWSTR b) { return wcsncmp(a, b, RULE_KEYWORD_CHARS) == 0; }

bool IsPaperFeature(LPCWSTR feature) {
  return SameKeyword(feature, u"PaperSize") || SameKeyword(feature, u"OutPaperSize");
}

// The user paper numbers must form one range with OPTION_NUMBER_USER_LARGE at the bottom and
// OPTION_NUMBER_USER at the top; another number placed between them would be taken for a user
// paper.
bool IsUserPaperNumber(LONG number) {
  return number >= OPTION_NUMBER_USER_LARGE && number <= OPTION_NUMBER_USER;
}

// Code 600 passes by the range and 4097 by the 0x1000 bit, while 9 and 1022 do not pass.
bool IsCustomPaperCode(LONG code) { return code == 256 || (code >= 512 && code <= 1021) || (code & 0x1000); }

// Controls whose changes run the checks written in code; the second list only while the
// printer-side binding is off.
const UINT kConditionalControls[] = {IDC_PaperSize,
                                     IDC_InTray,
                                     IDC_OutPaperSize,
                                     IDC_FullColor,
                                     IDC_Grayscale,
                                     IDC_DEVICE_OPTION_LIST,
                                     IDC_OptionSetting,
                                     IDC_MediaWeight,
                                     IDC_MediaPrePunched,
                                     IDC_OutputMethod,
                                     1149,  // no template or control table describes this control
                                     IDC_CopyProtect,
                                     IDC_Watermark,
                                     IDC_ZoomAuto,
                                     IDC_ZoomManual,
                                     IDC_AdhesiveBind,
                                     IDC_FCoverTray,
                                     IDC_BCoverTray,
                                     IDC_PerPageListPrintType,
                                     IDC_Nup,
                                     IDC_SelectColor,
                                     IDC_VerifyAuthentic,
                                     IDC_PopupAuthenticDlg,
                                     IDC_EMFSpool,
                                     IDC_PerfectBinding,
                                     IDC_PBCoverMode,
                                     IDC_PBCoverTray,
                                     IDC_FullBleed,
                                     IDC_FixSecurePrint,
                                     IDC_PopupUserSettingDlg,
                                     IDC_Ovl_OtherPages,
                                     IDC_IN_TRAY_PAPER_PROFILE,
                                     IDC_FeedDirection};
const UINT kBindingControls[] = {IDC_Portrait,       IDC_Landscape,   IDC_Nup_op,
                                 IDC_Combination_op, IDC_BindingEdge, IDC_Combination};

#define PLAIN_SETTINGS_SOURCE 0x80
// Each value is one bit of a media source mask and stands for one evaluation pass; the plain
// settings come last.
const DWORD kSourcePasses[] = {1, 2, 4, 8, PLAIN_SETTINGS_SOURCE};

// Changes after which media conditions are taken from the plain settings only: the paper
// source, the per-page list and the entry papers.
const UINT kSingleSourceControls[] = {IDC_MediaType,
                                      IDC_MediaWeight,
                                      IDC_MediaPrePunched,
                                      IDC_PerPageListPrintType,
                                      IDC_ENTRY_NAME_IN_TRAY,
                                      IDC_ENTRY_NAME_FRONT_COVER_TRAY,
                                      IDC_ENTRY_NAME_BACK_COVER_TRAY};

#define PER_PAGE_COLUMN_CONTROL IDC_PerPageListPrintType

// Changes of the entry papers keep a rule in play when the tray was changed meanwhile.
const UINT kEntryPaperControls[] = {IDC_ENTRY_NAME_IN_TRAY, IDC_ENTRY_NAME_PB_COVER_TRAY,
                                    IDC_ENTRY_NAME_FRONT_COVER_TRAY, IDC_ENTRY_NAME_BACK_COVER_TRAY};

const WCHAR* const kMediaFeatures[] = {u"MediaType", u"MediaWeight", u"MediaPrePunched"};
const WCHAR* const kPerPageMediaFeatures[] = {u"PerPageListMediaType", u"PerPageListMediaWeight",
                                              u"PerPageListMediaPrePunched"};

template <size_t N>
bool OneOf(LPCWSTR feature, const WCHAR* const (&list)[N]) {
  for (LPCWSTR f : list)
    if (SameKeyword(feature, f)) return true;
  return false;
}

template <size_t N>
bool Contains(const UINT (&list)[N], UINT id) {
  return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

// Ties a user size feature to the paper feature whose selected list paper supplies the measure;
// width tells which side is compared.
struct UserPaperSizeFeature {
  const WCHAR* feature;
  const WCHAR* paperFeature;
  bool width;
};
const UserPaperSizeFeature kUserPaperSizeFeatures[] = {
    {u"UserPaper_Width", u"PaperSize", true},
    {u"UserPaper_Length", u"PaperSize", false},
    {u"OutUserPaper_Width", u"OutPaperSize", true},
    {u"OutUserPaper_Length", u"OutPaperSize", false},
};

}  // namespace

// Less-or-equal and greater-or-equal have two operator codes each. An unknown operator makes the
// condition false instead of failing the rule.
BOOL CompareByOperator(LONG op, LONG current, LONG value) {
  switch (op) {
    case RULE_OP_EQUAL: return current == value;
    case RULE_OP_NOT_EQUAL: return current != value;
    case RULE_OP_LESS: return current < value;
    case RULE_OP_GREATER: return current > value;
    case RULE_OP_LESS_EQUAL:
    case RULE_OP_LESS_EQUAL_2: return current <= value;
    case RULE_OP_GREATER_EQUAL:
    case RULE_OP_GREATER_EQUAL_2: return current >= value;
    default: return FALSE;
  }
}

// A value that cannot be read makes the condition false even for not-equal. A forcing rule whose
// second feature is a fixed setting key gets false before the value is read.
BOOL ConditionHolds(const ConstraintItems& items, const ConstraintRule& rule, const ConstraintCondition& condition,
                    LONG item, LONG optionCode) {
  if (rule.kind == RULE_KIND_FORCING && items.IsFixedSettingKey(rule.second.feature)) return FALSE;
  LONG current = 0;
  if (!items.ReadCurrentValue(item, &current)) return FALSE;
  return CompareByOperator(condition.op, current, optionCode);
}

BOOL IsUserPaperSizeFeature(LPCWSTR feature) {
  for (const UserPaperSizeFeature& f : kUserPaperSizeFeatures)
    if (SameKeyword(feature, f.feature)) return TRUE;
  return FALSE;
}

// A side of 0 fails whatever the operator, so an absent measure cannot satisfy a less-than
// condition. A list paper 1000 wide meets "less than 2100" for a width feature.
BOOL UserPaperSizeHolds(const ConstraintItems& items, const ConstraintCondition& condition, LONG value) {
  for (const UserPaperSizeFeature& f : kUserPaperSizeFeatures) {
    if (!SameKeyword(condition.feature, f.feature)) continue;
    LONG width = 0, length = 0;
    if (!items.SelectedListPaperSize(f.paperFeature, &width, &length)) return FALSE;
    const LONG size = f.width ? width : length;
    return size != 0 && CompareByOperator(condition.op, size, value);
  }
  return FALSE;
}

// Only the low 16 bits of the control id count. When several items on the page share the control,
// the first in item order answers.
LONG FindChangedItem(const ConstraintItems& items, LONG pageId, UINT controlId) {
  const LONG id = static_cast<LONG>(controlId & 0xFFFF);
  for (LONG i = 0; i < items.ItemCount(); ++i)
    if (items.ControlId(i) == id && items.IsOnPage(i, pageId)) return i;
  return RULE_EVAL_NO_ITEM;
}

// The tokens are in postfix order: a condition index pushes its truth, AND and OR replace the top
// two operands by one. With truths 1, 0, 1 the tokens 0 1 AND 2 OR END give (1 & 0) | 1 = 1. Too
// few operands, a bad index or a missing end token answer 0.
LONG EvaluateRuleExpression(const ConstraintRule& rule, const LONG* truths) {
  LONG stack[RULE_STACK_DEPTH];
  int depth = 0;
  for (LONG t = 0; t < rule.tokenCount; ++t) {
    const LONG token = rule.tokens[t];
    if (token == RULE_TOKEN_END) return depth > 0 ? stack[depth - 1] : 0;
    if (token == RULE_TOKEN_AND || token == RULE_TOKEN_OR) {
      if (depth < 2) return 0;
      const LONG b = stack[--depth], a = stack[--depth];
      stack[depth++] = token == RULE_TOKEN_AND ? (a & b) : (a | b);
      continue;
    }
    if (token < 0 || token >= rule.conditionCount || depth == RULE_STACK_DEPTH) return 0;
    stack[depth++] = truths[token];
  }
  return 0;
}

// Media conditions have to hold for the same paper source, so the marked truths are refilled from
// one mask bit per pass. With masks 3 and 2 under AND, the pass for bit 1 gives 1 & 0 = 0 and the
// pass for bit 2 gives 1 & 1 = 1. The result is that of the last pass evaluated, and truths is
// left changed.
LONG EvaluateBySource(const ConstraintRule& rule, LONG* truths, const BYTE* mediaMarks, const DWORD* masks,
                      LONG count) {
  LONG value = 0;
  for (DWORD bit : kSourcePasses) {
    bool any = false;
    for (LONG c = 0; c < count; ++c) {
      if (!mediaMarks[c]) continue;
      truths[c] = (masks[c] & bit) ? 1 : 0;
      any = any || truths[c];
    }
    // A source that satisfies no media condition is skipped, so an OR with another condition
    // cannot make the rule true through it; with all masks 0 the answer is 0.
    if (!any) continue;
    value = EvaluateRuleExpression(rule, truths);
    if (value == 1) break;
  }
  return value;
}

BOOL IsConditionalControl(UINT controlId, BOOL printerSideBinding) {
  const UINT id = controlId & 0xFFFF;
  return Contains(kConditionalControls, id) || (!printerSideBinding && Contains(kBindingControls, id));
}

// Different custom codes count as alike here: 256 and 600 on PaperSize give TRUE.
BOOL AreBothCustomSizes(LPCWSTR itemFeature, LONG a, LONG b) {
  return itemFeature && IsPaperFeature(itemFeature) && IsCustomPaperCode(a) && IsCustomPaperCode(b);
}

// customListPaper is written whether or not the kind matches. The number pairs with class 1 for
// the user paper, 2 for the long and 3 for the large one.
BOOL IsUserPaperKindSelected(const ConstraintItems& items, LPCWSTR feature, LONG number, BOOL* customListPaper) {
  BOOL custom = FALSE;
  const LONG cls = items.SelectedPaperClass(feature, &custom);
  if (customListPaper) *customListPaper = custom;
  return (number == OPTION_NUMBER_USER && cls == 1) || (number == OPTION_NUMBER_USER_LONG && cls == 2) ||
         (number == OPTION_NUMBER_USER_LARGE && cls == 3);
}

namespace {

// Whether the change concerns the rule: RULE_EVAL_DONE when it does, else the answer to give.
// With `conditionTest` the change must name one of the first n conditions; in the re-check's
// relevance mode a change for another paper source is noted instead of refused.
LONG RelevanceOfChange(const ConstraintItems& items, const RuleItemIndex& index, const ConstraintRule& rule,
                       LONG ruleIndex, LONG n, LONG pageId, UINT changedControl, bool conditionTest,
                       bool relevanceMode) {
  const LONG changed = FindChangedItem(items, pageId, changedControl);
  if (changed == RULE_EVAL_NO_ITEM) return RULE_EVAL_NO_ITEM;
  LPCWSTR feature = items.ItemFeature(changed);
  const bool trayMode =
      OneOf(feature, kMediaFeatures) || (items.TrayMediaFlag() && SameKeyword(feature, u"InTray"));
  const bool perPagePaperMode = SameKeyword(feature, u"PPSListEntryPaperName");

  // A rule whose target is itself a media feature stays in play despite the tray mismatch; one
  // with an unresolved target (-1) does too.
  if (trayMode && items.TrayDiffersFromMediaDialog()) {
    const LONG target = GetRuleTargetItem(index, items, FALSE, ruleIndex);
    if (target >= 0 && !OneOf(items.ItemFeature(target), kMediaFeatures)) {
      if (relevanceMode)
        items.NoteMediaMismatch();
      else if (!Contains(kEntryPaperControls, changedControl & 0xFFFF))
        return RULE_EVAL_NOT_CONCERNED;
    }
  }
  if (!conditionTest) return RULE_EVAL_DONE;

  // With the switch off only a condition on the changed feature itself makes the rule relevant.
  const bool entryPapers = items.EntryPaperNameSwitch() != FALSE;
  for (LONG c = 0; c < n; ++c) {
    LPCWSTR cond = rule.conditions[c].feature;
    if (SameKeyword(cond, feature)) return RULE_EVAL_DONE;
    if (!entryPapers) continue;
    // A media type chosen for an entry paper brings that paper's weight and punching with it.
    if (trayMode && SameKeyword(feature, u"MediaType") &&
        (SameKeyword(cond, u"MediaWeight") || SameKeyword(cond, u"MediaPrePunched")) &&
        !SameKeyword(rule.first.feature, cond))
      return RULE_EVAL_DONE;
    if (perPagePaperMode && OneOf(cond, kPerPageMediaFeatures)) return RULE_EVAL_DONE;
  }
  return RULE_EVAL_NOT_CONCERNED;
}

}  // namespace

// Each condition is resolved to an item, an option number and an option code, turned into a truth
// value, and the rule's expression is then evaluated over them. truth is written only with
// RULE_EVAL_DONE, but that result also comes back without a value when memory runs out, so the
// caller must preset it. A missing item or unknown option ends with RULE_EVAL_NO_ITEM.
LONG EvaluateRuleConditions(const ConstraintItems& items, const ConstraintRuleTable& table,
                            const RuleItemIndex& index, OptionLookupCache* cache, LONG pageId,
                            UINT changedControl, LONG ruleIndex, LONG n, BOOL relevance, LONG* firstItem,
                            LONG* truth) {
  if (ruleIndex < 0 || ruleIndex >= table.header.ruleCount) return RULE_EVAL_NO_ITEM;
  const ConstraintRule& rule = table.rules[ruleIndex];
  // n may cover only the leading conditions; the others keep RULE_CONDITION_PRESET in the
  // expression.
  n = std::clamp<LONG>(n, 0, rule.conditionCount);

  const bool relevanceMode = items.RelevanceMode() != FALSE;
  if (relevance || relevanceMode) {
    const LONG answer =
        RelevanceOfChange(items, index, rule, ruleIndex, n, pageId, changedControl, relevance != FALSE, relevanceMode);
    if (answer != RULE_EVAL_DONE) return answer;
  }
  const UINT id = changedControl & 0xFFFF;
  const bool multiSource = !Contains(kSingleSourceControls, id);

  std::vector<LONG> truths;
  std::vector<BYTE> media;
  std::vector<DWORD> masks;
  try {
    truths.assign(static_cast<size_t>(std::max<LONG>(rule.conditionCount, 1)), RULE_CONDITION_PRESET);
    media.assign(truths.size(), 0);
    masks.assign(truths.size(), 0);
  } catch (const std::bad_alloc&) {
    return RULE_EVAL_DONE;  // no truth value written: the caller's value stands
  }

  // A rule about user sizes first leaves papers of the custom list out; when it then does not
  // hold, a second round takes them in, with the sizes of the selected list paper.
  bool exemption = GetRuleUserPaperFlag(index, ruleIndex) != FALSE;
  // At most two rounds run, since a first one that fails clears the exemption; a rule without the
  // user paper flag has one.
  for (bool secondRound = false;; secondRound = true) {
    bool anyMedia = false;
    for (LONG c = 0; c < n; ++c) {
      const ConstraintCondition& cond = rule.conditions[c];
      const LONG item = GetRuleConditionItem(index, ruleIndex, c);
      if (item < 0) return RULE_EVAL_NO_ITEM;
      // Written as soon as the first condition's item is known, so it may be set although a later
      // condition ends the evaluation with an error code.
      if (c == 0 && firstItem) *firstItem = item;
      const LONG number = LookupOptionNumber(items, cache, cond.option, item);
      if (number == OPTION_NUMBER_UNKNOWN) return RULE_EVAL_NO_ITEM;
      // User paper numbers are no rows of an option list, so they are settled here and do not
      // reach OptionCode.
      if (IsUserPaperNumber(number)) {
        BOOL customList = FALSE;
        const bool holds = IsPaperFeature(cond.feature) &&
                           IsUserPaperKindSelected(items, cond.feature, number, &customList);
        // In the first round a custom list paper does not count as a user paper; after the
        // exemption is cleared it does.
        truths[c] = holds && !(exemption && customList) ? 1 : 0;
        continue;
      }
      const LONG code = items.OptionCode(item, number);
      if (code == OPTION_CODE_NO_LIST) return RULE_EVAL_NO_OPTION_LIST;
      // Only the second round compares the size of the selected list paper; in the first the
      // item's current value is compared by ConditionHolds.
      if (secondRound && IsUserPaperSizeFeature(cond.feature)) {
        truths[c] = UserPaperSizeHolds(items, cond, code) ? 1 : 0;
        continue;
      }
      LONG profileValue = 0;
      // For a change in the per-page list the profile's value, when there is one, replaces the
      // item's current value.
      if (id == PER_PAGE_COLUMN_CONTROL && OneOf(cond.feature, kPerPageMediaFeatures) &&
          items.PerPageProfileValue(cond.feature, &profileValue)) {
        truths[c] = profileValue == code ? 1 : 0;
        continue;
      }
      const BOOL holds = ConditionHolds(items, rule, cond, item, code);
      if (multiSource && OneOf(cond.feature, kMediaFeatures)) {
        BOOL withoutPaper = FALSE;
        DWORD mask = 0;
        if (cond.op == RULE_OP_EQUAL || cond.op == RULE_OP_NOT_EQUAL)
          mask = items.MediaSourceMask(cond.feature, cond.op, item, code, &withoutPaper);
        // The item's own value counts only in the plain settings pass, and only when
        // MediaSourceMask reports withoutPaper; the truth itself is filled in by EvaluateBySource.
        if (withoutPaper && holds) mask |= PLAIN_SETTINGS_SOURCE;
        media[c] = 1;
        masks[c] = mask;
        anyMedia = true;
        continue;
      }
      truths[c] = holds ? 1 : 0;
    }
    const LONG value = anyMedia ? EvaluateBySource(rule, truths.data(), media.data(), masks.data(), rule.conditionCount)
                                : EvaluateRuleExpression(rule, truths.data());
    // A rule that holds ends at once; 0 is final only when no exemption is left to lift.
    if (value != 0 || !exemption) {
      if (truth) *truth = value;
      return RULE_EVAL_DONE;
    }
    exemption = false;
  }
}
