/*
 * Runs the constraint rules of a driver dialog, either after one control changed or as a full
 * pass. DoConstraints enters through DoConstraintsEx, which takes the run guard, fills the shared
 * g_run from the host and sheet, and hands over to PrepareConstraintRun and RunConstraintRules.
 * The Run helpers read g_run, so they depend on that setup. A run warns and asks first, then
 * writes forced and dependent values, then refreshes locks, icons and restriction marks. Per-page
 * state lives outside g_run and survives from one run to the next.
 */
#include "doconstraints.h"

#include <atomic>
#include <vector>

#include "builtin_option_lists.h"

#include "collectedtext.h"
#include "constraintboxes.h"
#include "constraintchecks.h"
#include "environmentchecks.h"
#include "perpagerecheck.h"
#include "ruleapply.h"
#include "walkicons.h"
#include "walkitems.h"
#include "walkrun.h"
#include "winuser.h"

namespace {

WalkHost* g_host = nullptr;
WalkRun g_run;
PerPageDialogState g_perPage;
MediaDialogState g_mediaDialog;
std::atomic<bool> g_running{false};

struct ColumnKind {
  LPCWSTR keyword;
  LONG kind;
};
constexpr ColumnKind kPerPageColumnKinds[] = {
    {u"PerPageListPrintType", 1},      {u"PerPageListTabPaper", 6},       {u"PerPageListPaperSrc", 2},
    {u"PPSListEntryPaperName", 10},    {u"PerPageListOutPaperSize", 11},  {u"PerPageListPaperProfile", 12},
    {u"PerPageListFeedDirection", 14}, {u"PerPageListStaple", 3},         {u"PerPageListStapleEnd", 4},
    {u"PerPageListHolePunch", 5},      {u"PerPageListGlossyMode", 13},    {u"PerPageListCaption", 8},
    {u"PPSListInsertPage", 9},
};

// Marks the run as going on for its lifetime; a second run finds it taken.
class RunGuard {
 public:
  // exchange returns the earlier value, so just the first holder sees false and becomes the owner.
  // Message boxes pump window messages, so the dialog can call in again during a run; that inner
  // call must not start another run over the same g_run.
  RunGuard() : owned_(!g_running.exchange(true)) {}
  ~RunGuard() {
    // A guard that did not get the run must leave the flag alone, or the inner call would free it
    // while the outer run is still going.
    if (owned_) g_running.store(false);
  }
  bool owned() const { return owned_; }

 private:
  bool owned_;
};

// Numbers in this range are not used as positions in an option list: step 2 of a run swaps them
// for the current paper's position, and step 7 writes nothing for them.
bool IsUserPaperNumber(LONG n) { return n >= OPTION_NUMBER_USER_LARGE && n <= OPTION_NUMBER_USER; }

// The position of the item's option whose value is the current paper of "PaperSize" or
// "OutPaperSize", -1 when none.
LONG CurrentPaperPosition(LONG item) {
  DocDMode* doc = g_run.sheet ? g_run.sheet->Doc() : nullptr;
  if (!doc) return -1;
  LPCWSTR f = g_run.items->ItemFeature(item);
  LONG code;
  if (wcscmp(f, u"PaperSize") == 0) code = doc->nPaperSize;
  else if (wcscmp(f, u"OutPaperSize") == 0) code = doc->nOutPaperSize;
  else return -1;
  for (LONG p = 0, n = ItemOptionCount(*g_run.items, item); p < n; ++p)
    if (ItemOptionRow(*g_run.items, item, p)->value == code) return p;
  return -1;
}

// Accepts the result of a failed lookup, ITEM_NONE or a negative number, and does nothing for it.
void ClearPendingOf(LONG item) {
  if (item >= 0 && item != ITEM_NONE && item < g_run.items->ItemCount())
    g_run.items->SetPendingValue(item, ITEM_NO_PENDING);
}

}  // namespace

WalkRun& CurrentRun() { return g_run; }
PerPageDialogState& PerPageState() { return g_perPage; }
MediaDialogState& MediaDialog() { return g_mediaDialog; }
void SetWalkHost(WalkHost* host) { g_host = host; }
WalkHost* GetWalkHost() { return g_host; }

LPCWSTR PerPageColumnKeyword(LONG kind) {
  for (const ColumnKind& k : kPerPageColumnKinds)
    if (k.kind == kind) return k.keyword;
  return nullptr;
}

LONG RunRuleCount() { return g_run.rules ? g_run.rules->header.ruleCount : 0; }
const ConstraintRule& RunRule(LONG rule) { return g_run.rules->rules[rule]; }

// Leaves an empty range when the group is missing, empty or reaches past the rule table, so the
// callers' loops just do not run. A group starting at rule 10 with 5 rules needs a table of at
// least 15.
void RunRuleGroup(LONG kind, LONG* first, LONG* count) {
  *first = 0;
  *count = 0;
  if (!g_run.index || !g_run.rules) return;
  const RuleGroupRange* group = FindRuleGroup(*g_run.index, kind);
  if (!group || group->firstRule < 0 || group->ruleCount <= 0) return;
  if (group->firstRule + group->ruleCount > RunRuleCount()) return;
  *first = group->firstRule;
  *count = group->ruleCount;
}

LONG RunTargetItem(LONG rule, BOOL printerFilter) {
  return GetRuleTargetItem(*g_run.index, *g_run.items, printerFilter ? g_run.printerSheet : FALSE, rule);
}

LONG RunOptionNumber(LPCWSTR keyword, LONG item) {
  return LookupOptionNumber(*g_run.items, g_run.cache, keyword, item);
}

LONG RunEvaluate(LONG rule, LONG n, BOOL relevance, LONG* firstItem, LONG* truth) {
  return RunEvaluateFor(g_run.changedControl, rule, n, relevance, firstItem, truth);
}

LONG RunEvaluateFor(UINT changedControl, LONG rule, LONG n, BOOL relevance, LONG* firstItem, LONG* truth) {
  return EvaluateRuleConditions(*g_run.items, *g_run.rules, *g_run.index, g_run.cache, g_run.pageId, changedControl,
                                rule, n, relevance, firstItem, truth);
}

// Finds the changed item from one of three sources: the device option code when no per-page column
// is active, the column's feature when a column is active without a code, and the control
// otherwise. With both a code and a column set, the control decides.
LONG RunChangedItem(UINT control) {
  if (!g_run.items) return ITEM_NONE;
  if (g_run.deviceOptionCode >= 0 && g_perPage.columnKind == PERPAGE_COLUMN_NONE) {
    LONG item = g_run.items->DeviceOptionItem(g_run.deviceOptionCode);
    return item >= 0 ? item : ITEM_NONE;
  }
  if (g_run.deviceOptionCode < 0 && g_perPage.columnKind != PERPAGE_COLUMN_NONE) {
    LPCWSTR keyword = PerPageColumnKeyword(g_perPage.columnKind);
    return keyword ? FindItemOfFeature(*g_run.items, keyword) : ITEM_NONE;
  }
  return FindChangedItem(*g_run.items, g_run.pageId, control);
}

// Returns early on a warning or a refusal, before steps 7 to 11 write values or refresh the
// dialog. Otherwise the result is CONSTRAINT_PERPAGE_CONFIRMED if the per-page question was
// answered with yes, and CONSTRAINT_NOTHING_REFUSED if it was not asked.
LONG RunConstraintRules(const ConstraintRunRecord& record) {
  LONG result = CONSTRAINT_NOTHING_REFUSED;
  HWND dialog = record.dialog;
  UINT changed = record.changedControl;
  UINT low = LOWORD(changed);
  WalkItems& items = *g_run.items;
  const LONG rules = RunRuleCount();
  WalkIcons* icons = GetWalkIcons();
  bool documentSheet = !record.printerSheet;

  // 1. Working storage of the run.
  std::vector<WCHAR> warning(COLLECTED_TEXT_CHARS, 0), conflict(COLLECTED_TEXT_CHARS, 0);
  // One flag per rule, indexed by rule number. Step 5 receives the whole array and step 7 passes
  // single flags on, so it must cover the full table, not one group.
  std::vector<LONG> conflictFlags(rules, 0);
  RestrictionWork work(rules);
  ForcedChangeList hardCoded, environment;
  // The active column is kept for these two controls alone; dropping it otherwise keeps
  // RunChangedItem from naming a stale column.
  if (low != 1610 && low != 1539) g_perPage.columnKind = PERPAGE_COLUMN_NONE;
  if (!record.change) ClearRuleRestrictedEntries();
  ClearHostOverlayRestrictions();

  // 2. A change first meets the restriction warnings and the availability checks.
  if (record.change) {
    LONG mayWarn = PrecheckMediaPaperChange(dialog, changed, record.printerSheet, warning.data(), COLLECTED_TEXT_CHARS);
    // Checked even when no restriction warning is possible, but its box waits until the
    // restriction rules have been tried, since a restriction warning ends the run first.
    LONG unavailable = CheckOptionAvailability(dialog, changed, warning.data(), COLLECTED_TEXT_CHARS, TRUE);
    if (mayWarn) {
      LONG first = 0, count = 0;
      RunRuleGroup(RULE_KIND_RESTRICTION, &first, &count);
      for (LONG rule = first; rule < first + count; ++rule) {
        LONG target = RunTargetItem(rule, TRUE);
        if (target < 0) continue;
        LONG option = RunOptionNumber(RunRule(rule).second.option, target);
        if (option == OPTION_NUMBER_UNKNOWN || option == OPTION_NUMBER_EMPTY || option == OPTION_NUMBER_DEFAULT_PAPER)
          continue;
        if (IsUserPaperNumber(option)) {
          // WarnRestrictedOption needs a row position, so a user paper number is replaced by the
          // position of the current paper; when none is found the rule is skipped.
          option = CurrentPaperPosition(target);
          if (option < 0) continue;
        }
        if (WarnRestrictedOption(dialog, changed, target, option, warning.data()) == CONSTRAINT_WARNED)
          return CONSTRAINT_WARNED;
      }
    }
    if (unavailable) {
      ShowAvailabilityWarning(dialog, warning.data());
      return CONSTRAINT_WARNED;
    }
  }

  // 3. A full pass pushes the printer's fixed settings first.
  if (!record.change) {
    ApplyFixedSettingsFirst(dialog, changed);
    ClearLayoutRestrictions();
  }

  // 4. The per-page list question.
  if (documentSheet && IsFlaggedPerPageEntryChange(dialog, changed)) {
    if (!ConfirmPerPageListChange(dialog)) return CONSTRAINT_PERPAGE_REFUSED;
    result = CONSTRAINT_PERPAGE_CONFIRMED;
    LONG first = 0, count = 0;
    RunRuleGroup(RULE_KIND_DEPENDENT, &first, &count);
    for (LONG rule = first; rule < first + count; ++rule) {
      LONG target = RunTargetItem(rule, FALSE);
      if (target < 0 || items.ControlType(target) == ITEM_TYPE_PERPAGE_COLUMN) continue;
      // Values held as pending are written now, before step 5 collects conflicts, and their
      // pending mark is cleared along with it.
      LONG pending = items.PendingValue(target);
      if (pending == ITEM_NO_PENDING) continue;
      WriteItem(items, target, pending);
      items.SetPendingValue(target, ITEM_NO_PENDING);
    }
  }

  // 5. Conflicts of the rules and of the checks written in code.
  LONG ruleConflict = CollectRuleConflicts(dialog, changed, record.printerSheet, conflictFlags.data(), conflict.data(),
                                           COLLECTED_TEXT_CHARS, record.showMessages, record.change);
  LONG codeConflict = 0;
  BOOL hardCodedListed = FALSE;
  const FeatureRecord* featureRecord = g_run.record;
  // Both collectors get the same conflict buffer, so a single question covers rule conflicts and
  // coded ones.
  if (IsConditionalControl(changed, featureRecord && featureRecord->BindingEdge))
    codeConflict = CollectHardCodedConflicts(dialog, changed, &hardCoded, conflict.data(), COLLECTED_TEXT_CHARS,
                                             record.showMessages, &hardCodedListed);

  // 6. The user decides about a conflict.
  if (record.change && (ruleConflict || codeConflict) && !AskConflictResolution(dialog, conflict.data())) {
    // Withdraws the pending values so that a later run does not write a change the user has just
    // refused. A full pass never gets here, since it asks no question.
    ClearPendingOf(FindItemOfFeature(items, u"Staple_op"));
    ClearPendingOf(FindItemOfFeature(items, u"HolePunch_op"));
    for (LONG control : {1026, 1029, 1040}) {
      LONG item = FindChangedItem(items, g_run.pageId, static_cast<UINT>(control));
      if (item != ITEM_NONE) ClearPendingOf(item);
    }
    // The per-page list that the refused change would have switched on is free again.
    DocDMode* doc = g_run.sheet->Doc();
    if (low == 1159 && doc) {
      OptionEntry* lists = FindBuiltinOptionList("PerPageList");
      for (int r = 0, n = CountBuiltinOptionRows(lists); r < n; ++r) {
        OptionEntry* row = BuiltinOptionRow(lists, r);
        // iconShown is the flag WarnRestrictedOption tests before it warns about an option.
        if (row && row->value == doc->CoverMFP_nPerPageList) row->iconShown = 0;
      }
    }
    return CONSTRAINT_REFUSED;
  }

  // 7. The forcing and dependent-setting rules write their values.
  for (LONG kind : {RULE_KIND_FORCING, RULE_KIND_DEPENDENT}) {
    LONG first = 0, count = 0;
    RunRuleGroup(kind, &first, &count);
    for (LONG rule = first; rule < first + count; ++rule) {
      LONG target = RunTargetItem(rule, TRUE);
      if (target < 0) continue;
      if (items.ControlType(target) == ITEM_TYPE_PERPAGE_COLUMN) {
        ApplyPerPageColumnPending(dialog, changed, target, &conflictFlags[rule]);
        continue;
      }
      LONG option = RunOptionNumber(RunRule(rule).second.option, target);
      // The numbers for empty and default paper pass here, unlike in step 2; just unknown and user
      // paper are left out.
      if (option == OPTION_NUMBER_UNKNOWN || IsUserPaperNumber(option)) continue;
      ApplyRuleToItem(dialog, target, &conflictFlags[rule]);
    }
  }

  // 8. Forced changes of the checks and of the environment.
  if (hardCodedListed && !hardCoded.Empty()) ApplyForcedChanges(dialog, changed, hardCoded);
  if (CollectEnvironmentForcedChanges(dialog, changed, &environment)) ApplyForcedChanges(dialog, changed, environment);

  // 9. The per-page lists follow the change.
  if (documentSheet && (record.change || g_run.sheet->PerPageRecheckRequested())) {
    // A full pass gets here only when the sheet asked for a recheck, and it stays silent; the
    // notice is for a change the user made.
    if (RecheckPerPageLists(dialog, changed, TRUE) && record.change) ShowPerPageAdjustedInfo(dialog);
  }

  // 10. Locks and icons.
  UpdateLocksAndIcons(dialog, changed, record.printerSheet);
  if (icons) icons->ResetHintLists();

  // 11. What the rules show on the dialog.
  for (LONG kind : {RULE_KIND_FORCING, RULE_KIND_DEPENDENT}) {
    // Dependent rules come second in the list, so leaving the loop here skips just them; on a
    // printer sheet the forcing rules have already been handled.
    if (kind == RULE_KIND_DEPENDENT && !documentSheet) break;
    LONG first = 0, count = 0;
    RunRuleGroup(kind, &first, &count);
    for (LONG rule = first; rule < first + count; ++rule) {
      LONG target = RunTargetItem(rule, kind == RULE_KIND_FORCING);
      if (target < 0 || !ItemControlOnDialog(dialog, items, target)) continue;
      LONG option = RunOptionNumber(RunRule(rule).second.option, target);
      if (option == OPTION_NUMBER_UNKNOWN || IsUserPaperNumber(option)) continue;
      ApplyRulePairActions(dialog, changed, rule, target, option, nullptr, nullptr, nullptr);
    }
  }
  UpdateOverlayPageOptions(dialog);
  {
    LONG first = 0, count = 0;
    RunRuleGroup(RULE_KIND_RESTRICTION, &first, &count);
    for (LONG rule = first; rule < first + count; ++rule) {
      LONG target = RunTargetItem(rule, TRUE);
      if (target < 0) continue;
      if (record.printerSheet && !items.IsPrinterSideItem(target)) continue;
      LONG option = RunOptionNumber(RunRule(rule).second.option, target);
      if (option == OPTION_NUMBER_UNKNOWN) continue;
      if (icons) icons->ClearDropListTipTexts();
      // The column items are bound to the entry being edited before the rule is evaluated, because
      // its conditions may read them.
      if (items.ControlType(target) == ITEM_TYPE_PERPAGE_COLUMN) BindPerPageColumns(&g_perPage.editedEntry);
      LONG truth = 0, firstItem = -1;
      // A rule whose evaluation did not finish leaves the option's mark alone. The truth value is
      // passed along, so a rule that does not hold is reported as well.
      if (RunEvaluate(rule, RunRule(rule).conditionCount, FALSE, &firstItem, &truth) == RULE_EVAL_DONE)
        MarkOptionRestricted(dialog, &work, target, option, truth, GetRuleUserPaperFlag(*g_run.index, rule));
    }
  }
  {
    LONG first = 0, count = 0;
    RunRuleGroup(RULE_KIND_HINT, &first, &count);
    for (LONG rule = first; rule < first + count; ++rule) {
      BOOL held = FALSE;
      LONG truth = 0, firstItem = -1;
      // With no target and no option, the call serves to evaluate the rule and report held, truth
      // and the first item for the hint.
      ApplyRulePairActions(dialog, changed, rule, -1, OPTION_NUMBER_UNKNOWN, &held, &truth, &firstItem);
      if (held) AddRuleHintMessages(rule, firstItem, truth);
    }
  }
  CheckOptionAvailability(dialog, changed, nullptr, 0, FALSE);
  ApplyFixedSettingsLast(dialog, changed);
  if (icons) icons->UpdateInfoIcons(dialog, record.tooltip, changed, record.printerSheet);
  if (dialog) InvalidateRect(dialog, nullptr, FALSE);
  return result;
}

// A low word of 0 in changedControl means a full pass; 0x10000 counts as one too, since the high
// word is ignored for this choice.
LONG PrepareConstraintRun(HWND dialog, HWND tooltip, UINT changedControl, BOOL printerSheet, BOOL showMessages,
                          LONG partnerControl) {
  g_run.env = g_run.sheet->Environment();
  BOOL change = LOWORD(changedControl) != 0;
  g_run.change = change;
  if (change && dialog) InvalidateRect(dialog, nullptr, FALSE);
  HWND partner = partnerControl && dialog ? GetDlgItem(dialog, partnerControl) : nullptr;
  if (partner) InvalidateRect(partner, nullptr, TRUE);
  LONG result = RunConstraintRules({dialog, tooltip, changedControl, printerSheet, showMessages, change});
  if (!g_run.env.standalone && !printerSheet) g_run.sheet->PushPaperSettingsToCommonUi(dialog);
  if (partner) InvalidateRect(partner, nullptr, TRUE);
  return result;
}

// Gives CONSTRAINT_NO_RUN for a nested call, for a missing host, dialog, sheet or item table, and
// for a mode other than 0. Such a mode still fills g_run and binds the items to the sheet.
LONG DoConstraintsEx(LONG mode, HWND dialog, HWND tooltip, LONG changedControl, LONG deviceOptionCode, LONG reserved,
                     LONG partnerControl) {
  (void)reserved;
  RunGuard guard;
  if (!guard.owned()) return CONSTRAINT_NO_RUN;
  WalkHost* host = g_host;
  WalkSheet* sheet = host && dialog ? host->SheetOfDialog(dialog) : nullptr;
  WalkItems* items = host ? host->Items() : nullptr;
  if (!sheet || !items) return CONSTRAINT_NO_RUN;

  g_run = WalkRun{};
  g_run.deviceOptionCode = deviceOptionCode < 0 ? -1 : deviceOptionCode;
  g_run.dialog = dialog;
  g_run.tooltip = tooltip;
  g_run.changedControl = static_cast<UINT>(changedControl);
  g_run.pageId = static_cast<LONG>(GetWindowLongPtrW(dialog, GWLP_ID));
  g_run.sheet = sheet;
  g_run.items = items;
  g_run.record = host->Record();
  g_run.deviceOptions = host->DeviceOptions();
  // Empty tables let the helpers follow rules and index without null checks. They are static
  // because g_run keeps pointing at them after the call returns.
  static const ConstraintRuleTable kNoRules{};
  static const RuleItemIndex kNoIndex{};
  g_run.rules = host->Rules() ? host->Rules() : &kNoRules;
  g_run.index = host->RuleIndex() ? host->RuleIndex() : &kNoIndex;
  // The index is consulted by rule number, so it needs an entry for each rule. With 120 rules and
  // 100 entries both tables are replaced by the empty ones, and the run goes on without rules.
  if (g_run.index->entries.size() < static_cast<size_t>(RunRuleCount())) g_run.index = &kNoIndex;
  if (g_run.index == &kNoIndex) g_run.rules = &kNoRules;

  // Lives on this stack frame, so the pointer in g_run must be cleared before returning. If the
  // cache cannot be created, lookups get a null one.
  OptionLookupCache cache;
  g_run.cache = CreateOptionLookupCache(&cache) ? &cache : nullptr;
  items->BindToSheet(dialog, static_cast<UINT>(changedControl), g_run.deviceOptionCode);
  if (LOWORD(changedControl) == 1610) BindPerPageColumns(&g_perPage.editedEntry);
  g_run.printerSheet = sheet->Kind() == SHEET_KIND_PRINTER ||
                       (sheet->Kind() == SHEET_KIND_STANDALONE && sheet->KindValue() != 0);
  g_run.showMessages = sheet->Dev() ? sheet->Dev()->nDisplayConstMsg != 0 : FALSE;
  g_run.fixed = sheet->FixedSettings();

  LONG result = CONSTRAINT_NO_RUN;
  if (mode == 0)
    result = PrepareConstraintRun(dialog, tooltip, static_cast<UINT>(changedControl), g_run.printerSheet,
                                  g_run.showMessages, partnerControl);
  g_run.cache = nullptr;
  g_run.fixed = nullptr;
  return result;
}

QXVUIPRC_EXPORT LONG DoConstraints(LONG mode, HWND dialog, HWND tooltip, LONG changedControl, LONG deviceOptionCode,
                                   LONG reserved) {
  return DoConstraintsEx(mode, dialog, tooltip, changedControl, deviceOptionCode, reserved, 0);
}
