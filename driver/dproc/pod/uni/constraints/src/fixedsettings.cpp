/*
 * Applies the run's fixed settings in two passes that share one iteration over settings and
 * matching items. ApplyFixedSettingsFirst sets the pending values and lets their rules run;
 * ApplyFixedSettingsLast locks the items and updates their enabled state. Without a current run
 * that has fixed settings and items, both do nothing.
 */
#include "perpagerecheck.h"
#include "ruleapply.h"
#include "walkitems.h"
#include "walkrun.h"
#include "wstr.h"

namespace {

// Calls `fn(item, optionNumber)` for every item of every fixed setting whose option is known.
template <typename Fn>
void ForEachFixedItem(Fn fn) {
  const WalkRun& run = CurrentRun();
  if (!run.fixed || !run.items) return;
  // At most seven entries are read, even if the stored count is higher.
  DWORD count = run.fixed->count < 7 ? run.fixed->count : 7;
  for (DWORD e = 0; e < count; ++e) {
    WCHAR feature[33], option[33];
    WidenKeyword(run.fixed->entries[e].key, feature);
    WidenKeyword(run.fixed->entries[e].value, option);
    for (LONG i = 0; i < run.items->ItemCount(); ++i) {
      if (_wcsicmp(run.items->ItemFeature(i), feature) != 0) continue;
      LONG number = RunOptionNumber(option, i);
      if (number == OPTION_NUMBER_UNKNOWN) continue;
      fn(i, number);
    }
  }
}

}  // namespace

void ApplyFixedSettingsFirst(HWND dialog, UINT changedControl) {
  (void)changedControl;
  WalkItems* items = CurrentRun().items;
  ForEachFixedItem([&](LONG item, LONG number) {
    LONG value = items->OptionCode(item, number);
    if (value == OPTION_CODE_USER_OR_EMPTY || value == OPTION_CODE_NO_LIST) return;
    // An item that already has the fixed value is left alone, so its rules do not run again.
    if (ReadItem(*items, item) == value) return;
    items->SetPendingValue(item, value);
    LONG flag = 1;
    ApplyRuleToItem(dialog, item, &flag);
  });
}

void ApplyFixedSettingsLast(HWND dialog, UINT changedControl) {
  WalkItems* items = CurrentRun().items;
  ForEachFixedItem([&](LONG item, LONG number) {
    items->SetLockFlag(item, TRUE);
    EnableItemByLock(dialog, item, number, changedControl);
  });
}
