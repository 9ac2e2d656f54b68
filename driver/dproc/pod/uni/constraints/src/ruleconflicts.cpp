#include <vector>

#include "constraintchecks.h"
#include "messagetables.h"
#include "perpagerecheck.h"
#include "walkitems.h"
#include "walkrun.h"
#include "winuser.h"

namespace {
bool SkipsConflict(LONG option) {
  return option == OPTION_NUMBER_UNKNOWN || option == OPTION_NUMBER_EMPTY ||
         (option >= OPTION_NUMBER_USER_LARGE && option <= OPTION_NUMBER_USER);
}
}  // namespace

LONG CollectRuleConflicts(HWND dialog, UINT changedControl, BOOL printerSheet, LONG* conflictFlags, LPWSTR text,
                          int size, BOOL showMessages, BOOL change) {
  const WalkRun& run = CurrentRun();
  WalkItems& items = *run.items;
  CollectedText out(text, size, GetChgMessageStrTable());
  std::vector<LONG> collected;
  LONG result = 0;
  UINT changed = LOWORD(changedControl);
  bool perPageDialog = dialog && GetDlgItem(dialog, 1539);

  for (LONG kind : {RULE_KIND_FORCING, RULE_KIND_DEPENDENT}) {
    if (kind == RULE_KIND_DEPENDENT && !change) break;
    LONG first = 0, count = 0;
    RunRuleGroup(kind, &first, &count);
    for (LONG rule = first; rule < first + count; ++rule) {
      const ConstraintRule& r = RunRule(rule);
      LONG evaluation = RULE_EVAL_DONE, holds = 0, firstItem = -1;
      if (kind == RULE_KIND_DEPENDENT) {
        if (perPageDialog && changed == 1610) {
          evaluation = RunEvaluate(rule, r.conditionCount, change, &firstItem, &holds);
        } else if (!perPageDialog && (changed == 1159 || changed == 1222)) {
          LONG target = RunTargetItem(rule, printerSheet);
          if (target < 0 || items.ControlType(target) == ITEM_TYPE_PERPAGE_COLUMN) continue;
          holds = RecheckPerPageLists(dialog, changedControl, FALSE);
        } else {
          continue;
        }
      } else {
        evaluation = RunEvaluate(rule, r.conditionCount, change, &firstItem, &holds);
      }
      if (evaluation != RULE_EVAL_DONE) continue;
      LONG target = RunTargetItem(rule, printerSheet);
      if (target < 0 || !items.BoundField(target)) continue;
      LONG option = RunOptionNumber(r.second.option, target);
      if (SkipsConflict(option)) continue;
      LONG value = items.OptionCode(target, option);
      if (value == OPTION_CODE_USER_OR_EMPTY || value == OPTION_CODE_NO_LIST) continue;
      if (!holds) continue;
      if (ReadItem(items, target) == value) {
        items.SetPendingValue(target, ITEM_NO_PENDING);
        continue;
      }
      items.SetPendingValue(target, value);
      if (conflictFlags) conflictFlags[rule] = 1;
      if (!showMessages) continue;
      for (LONG a = 0; a < r.actionCount; ++a) {
        if (r.actions[a].code != RULE_ACTION_MESSAGE) continue;
        result = 1;
        LONG entry = r.actions[a].value;
        bool seen = false;
        for (LONG e : collected) seen |= e == entry;
        if (seen) continue;
        if (collected.empty()) out.AddInlineHeadingLine(entry);
        else out.AddEntry(entry);
        collected.push_back(entry);
      }
    }
  }
  return result;
}
