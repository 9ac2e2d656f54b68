/*
 * Re-checks the entries of ten per-page lists against the dependent-setting rules and a staple
 * check, and records corrections in each entry's slot copy or as pending item values.
 * RecheckPerPageLists binds the columns to one entry at a time, runs the rules on it, and runs the
 * staple check only if no rule corrected the staple column. Changed lists are flagged in the
 * shared PerPageState. Two file-level flags carry information between a rule's evaluation and the
 * code that acts on its result. The return value is nonzero when the changed control is tied to a
 * correction.
 */
#include "perpagerecheck.h"

#include <cstring>

#include "environmentchecks.h"
#include "perpageslots.h"
#include "qxvlibws_ids.h"
#include "ruleapply.h"
#include "walkitems.h"
#include "walkrun.h"
#include "winuser.h"

namespace {

// Raised just around RunEvaluate, and only in a change test with a nonzero control;
// PerPageRelevanceMode exposes it to code running during that call.
BOOL g_relevanceMode = FALSE;
// Cleared before each rule is evaluated. If raised by then through SetPerPageMediaMismatch, a
// column correction is still made but does not set the answer.
BOOL g_mediaMismatch = FALSE;

#define PERPAGE_LISTS 10

// The slot copy of an entry, locked for the time of one entry's re-check.
class SlotCopy {
 public:
  // Either pointer may end up null, when there is no slot, no entry handle or no lock, so users
  // test slot() and copy() separately.
  SlotCopy(DWORD list, DWORD entry) : slot_(PerPageSlot(list, entry)) {
    if (slot_ && slot_->entry) copy_ = static_cast<PerPageEntry*>(GlobalLock(slot_->entry));
  }
  ~SlotCopy() {
    if (copy_) GlobalUnlock(slot_->entry);
  }
  PerPageEditSlot* slot() { return slot_; }
  PerPageEntry* copy() { return copy_; }
  // Here ruleMarks is a list of distinct message numbers and spare counts those in use: adding 45,
  // 45 and 46 to an empty list leaves spare at 2. The rule count is the upper limit.
  void AddMessage(LONG number) {
    if (!slot_ || !slot_->ruleMarks || number <= 0) return;
    for (LONG k = 0; k < slot_->spare; ++k)
      if (slot_->ruleMarks[k] == number) return;
    if (slot_->spare < RunRuleCount()) slot_->ruleMarks[slot_->spare++] = number;
  }

 private:
  PerPageEditSlot* slot_;
  PerPageEntry* copy_ = nullptr;
};

// True when one of the rule's condition items belongs to the control. Only the low word of the
// control value is compared.
bool RuleNamesControl(LONG rule, UINT control) {
  const WalkRun& run = CurrentRun();
  const ConstraintRule& r = RunRule(rule);
  for (LONG c = 0; c < r.conditionCount; ++c) {
    LONG item = GetRuleConditionItem(*run.index, rule, c);
    if (item >= 0 && run.items->ControlId(item) == static_cast<LONG>(LOWORD(control))) return true;
  }
  return false;
}

// The dependent-setting rules over one entry; nonzero when the change concerns a corrected entry.
LONG RecheckEntryRules(UINT changedControl, PerPageEntry* entry, BOOL perPageDialog, LONG listNumber, DWORD list,
                       DWORD index, BOOL changeTest, BOOL* stapleMarked) {
  const WalkRun& run = CurrentRun();
  WalkItems& items = *run.items;
  PerPageDialogState& state = PerPageState();
  SlotCopy slot(list, index);
  // Overwrites the slot copy with the entry's current values, so corrections from an earlier pass
  // do not linger. RecheckEntryStaple does not repeat this, which keeps what the rules wrote.
  if (slot.copy()) *slot.copy() = *entry;
  LONG answer = 0;
  LONG first = 0, count = 0;
  RunRuleGroup(RULE_KIND_DEPENDENT, &first, &count);
  for (LONG rule = first; rule < first + count; ++rule) {
    g_relevanceMode = changeTest && LOWORD(changedControl) != 0;
    g_mediaMismatch = FALSE;
    LONG truth = 0, firstItem = -1;
    LONG result = RunEvaluate(rule, RunRule(rule).conditionCount, FALSE, &firstItem, &truth);
    g_relevanceMode = FALSE;
    if (result != RULE_EVAL_DONE || !truth) continue;
    LONG target = RunTargetItem(rule, FALSE);
    if (target < 0 || !items.BoundField(target)) continue;
    LONG option = RunOptionNumber(RunRule(rule).second.option, target);
    // Without a definite option number and a concrete code there is nothing to write, so the rule
    // is passed over.
    if (option == OPTION_NUMBER_UNKNOWN) continue;
    LONG value = items.OptionCode(target, option);
    if (value == OPTION_CODE_USER_OR_EMPTY || value == OPTION_CODE_NO_LIST) continue;
    // A value that is already right needs no correction, and the rule's messages are skipped with
    // it.
    if (ReadItem(items, target) == value) continue;
    // listNumber counts from 1 while list counts from 0; currentList is compared with the former.
    bool isEdited = perPageDialog && listNumber == state.currentList && static_cast<LONG>(index) == state.entryIndex;
    if (items.ControlType(target) == ITEM_TYPE_PERPAGE_COLUMN) {
      // Tells the caller to skip the separate staple check for this entry.
      if (wcscmp(items.ItemFeature(target), u"PerPageListStaple") == 0) *stapleMarked = TRUE;
      state.listChanged[list] = TRUE;
      if (isEdited) state.editedAdjusted = TRUE;
      if (slot.slot()) slot.slot()->state = 1;
      LONG width = 0;
      BOOL found = FALSE;
      // The correction goes into the slot copy; the entry itself is not written here.
      if (slot.copy()) {
        void* field = GetPerPageColumnField(target, slot.copy(), &width, &found);
        if (found) WriteBoundValue(field, width, value);
      }
      if (!perPageDialog && changeTest && RuleNamesControl(rule, changedControl) && !g_mediaMismatch) answer = 1;
    } else {
      state.listChanged[list] = TRUE;
      if (isEdited) state.editedAdjusted = TRUE;
      if (slot.slot() && !perPageDialog) slot.slot()->state = 1;
      UINT c = LOWORD(changedControl);
      // For targets outside the per-page columns, just these two controls can set the answer, and
      // only for the current list.
      if ((c == 1159 || c == 1222) && listNumber == state.currentList) answer = 1;
      items.SetPendingValue(target, value);
    }
    const ConstraintRule& r = RunRule(rule);
    // Reached only after a correction, so the messages recorded belong to rules that changed
    // something.
    for (LONG a = 0; a < r.actionCount; ++a)
      if (r.actions[a].code == RULE_ACTION_MESSAGE) slot.AddMessage(r.actions[a].value);
  }
  return answer;
}

// The per-page staple check of one entry: a staple position the sheet's edge does not allow
// is taken off.
LONG RecheckEntryStaple(UINT changedControl, PerPageEntry* entry, DWORD list, DWORD index, BOOL changeTest) {
  const WalkRun& run = CurrentRun();
  LONG newValue = 0, message = 0;
  if (!run.sheet || !CheckPerPageStaple(*run.sheet, run.record, 3, *entry, &message, &newValue)) return 0;
  LONG column = FindItemOfFeature(*run.items, u"PerPageListStaple");
  // Nothing is corrected when the column is absent or already holds the new value.
  if (column == ITEM_NONE || ReadItem(*run.items, column) == newValue) return 0;
  SlotCopy slot(list, index);
  PerPageState().listChanged[list] = TRUE;
  if (slot.slot()) slot.slot()->state = 1;
  if (slot.copy()) slot.copy()->nStaple = static_cast<int16_t>(newValue);
  slot.AddMessage(message);
  UINT c = LOWORD(changedControl);
  return changeTest && (IsBindingConditionalControl(run.record, c) || c == 1159) ? 1 : 0;
}

}  // namespace

BOOL PerPageRelevanceMode() { return g_relevanceMode; }
BOOL PerPageMediaMismatch() { return g_mediaMismatch; }
void SetPerPageMediaMismatch() { g_mediaMismatch = TRUE; }

LONG RecheckPerPageLists(HWND dialog, UINT changedControl, BOOL changeTest) {
  const WalkRun& run = CurrentRun();
  if (!run.items || !run.sheet) return 0;
  WalkItems& items = *run.items;
  // A change test for a control with no item, or one not marked for re-checking, ends before any
  // state is reset. A low word of 0 skips this filter and checks everything.
  if (changeTest && LOWORD(changedControl) != 0) {
    LONG item = RunChangedItem(changedControl);
    if (item == ITEM_NONE || !items.RecheckMark(item)) return 0;
  }
  BOOL perPageDialog = dialog && GetDlgItem(dialog, IDC_PerPageSettingList);
  PerPageDialogState& state = PerPageState();
  if (run.record && run.record->PerPageSetting) {
    // Clears the results of the previous pass before the rules set them again.
    for (BOOL& changed : state.listChanged) changed = FALSE;
    for (LONG i = 0; i < items.ItemCount(); ++i) {
      if (items.ControlType(i) != ITEM_TYPE_PERPAGE_COLUMN) continue;
      for (LONG p = 0, n = ItemOptionCount(items, i); p < n; ++p) ItemOptionRow(items, i, p)->iconShown = 0;
    }
  }
  LONG answer = 0;
  for (DWORD list = 0; list < PERPAGE_LISTS; ++list) {
    // PerPageList takes numbers from 1, the slots and listChanged take indexes from 0: index 0
    // asks for list 1, index 9 for list 10.
    PerPageEntryList* entries = run.sheet->PerPageList(static_cast<LONG>(list + 1));
    for (DWORD j = 0; entries && j < entries->nCount; ++j) {
      PerPageEntry* entry = &entries->pEntries[j];
      // Empties the message list once per entry, before both checks add to it.
      if (PerPageEditSlot* slot = PerPageSlot(list, j)) slot->spare = 0;
      // Must come before the checks: they read values through the items, so the binding decides
      // which entry they see.
      BindPerPageColumns(entry);
      BOOL stapleMarked = FALSE;
      // Collecting with |= keeps the loop going after a hit, so later entries are corrected too.
      answer |= RecheckEntryRules(changedControl, entry, perPageDialog, static_cast<LONG>(list + 1), list, j,
                                  changeTest, &stapleMarked);
      if (run.record && run.record->PPS_Staple && !stapleMarked)
        answer |= RecheckEntryStaple(changedControl, entry, list, j, changeTest);
    }
  }
  return answer;
}
