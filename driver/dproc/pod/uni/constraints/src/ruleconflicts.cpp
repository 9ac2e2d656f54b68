/*
 * Finds the rules that the current settings break and records what each one demands. For a rule
 * that holds, the demanded option is turned into a code and compared with the target's value; a
 * difference becomes the target's pending value and sets the rule's conflict flag. Nothing is
 * changed for good here: ApplyRuleToItem or ApplyPerPageColumnPending later consumes the pending
 * values. Message texts are gathered along the way, each entry once. While the default-media-type
 * dialog is open, its values are put into the items for the length of one evaluation and then
 * taken back.
 */
#include <vector>

#include "constraintchecks.h"
#include "messagetables.h"
#include "perpagerecheck.h"
#include "qxvlibws_ids.h"
#include "walkitems.h"
#include "walkrun.h"
#include "winuser.h"

namespace {

bool IsMediaFeature(LPCWSTR f) {
  return wcscmp(f, u"MediaType") == 0 || wcscmp(f, u"MediaWeight") == 0 || wcscmp(f, u"MediaPrePunched") == 0;
}

// Values of items put in for one evaluation and taken back afterwards.
class Substitutions {
 public:
  explicit Substitutions(WalkItems& items) : items_(items) {}
  ~Substitutions() {
    // Runs backwards so that an item replaced twice gets its first value back: with 1 replaced by
    // 5 and then 7, the saved values 1 and 5 are restored as 5, then 1.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) WriteItem(items_, it->first, it->second);
  }
  bool Put(LONG item, LONG value) {
    // An item without a bound field can be neither read nor written, so it is left out and false
    // tells the caller that nothing was replaced.
    if (item < 0 || item == ITEM_NONE || !items_.BoundField(item)) return false;
    saved_.push_back({item, ReadItem(items_, item)});
    WriteItem(items_, item, value);
    return true;
  }

 private:
  WalkItems& items_;
  std::vector<std::pair<LONG, LONG>> saved_;
};

// The same control id can occur on several pages, so an item on the current page is preferred over
// a match elsewhere.
LONG ItemOfControl(const WalkItems& items, LONG control) {
  LONG item = FindItemOfControlOnPage(items, control, CurrentRun().pageId);
  return item >= 0 ? item : FindItemOfControl(items, control);
}

// A forcing rule while the default-media-type dialog is open: the dialog's media values stand
// in for the document's. FALSE when the rule sets nothing in this run.
bool EvaluateWithMediaDialog(LONG rule, UINT changed, BOOL change, LONG* evaluation, LONG* holds) {
  const WalkRun& run = CurrentRun();
  WalkItems& items = *run.items;
  DocDMode* doc = run.sheet->Doc();
  const MediaDialogState& dialog = MediaDialog();
  LONG target = RunTargetItem(rule, run.printerSheet);
  if (target < 0 || !doc) return false;
  LPCWSTR targetFeature = items.ItemFeature(target);
  bool entryPaper = run.record && run.record->EntryPaperName &&
                    doc->TrayEntryNameSetInfo_InTaryEntryName.nEntryNameIndex != 0;
  // A different tray counts only for targets outside the three media features.
  bool otherTray = !IsMediaFeature(targetFeature) && doc->nDefaultSource != dialog.tray;
  const ConstraintRule& r = RunRule(rule);
  LONG firstItem = -1;
  // Restores the items when the function returns, on the early exits too, so every evaluation has
  // to happen inside this scope.
  Substitutions put(items);
  switch (changed) {
    // With no single changed control, all media conditions of the rule see the dialog's values. A
    // condition on the tray cannot be judged while the dialog shows another tray, so the rule is
    // skipped.
    case 0: {
      bool substituted = false;
      for (LONG c = 0; c < r.conditionCount; ++c) {
        LONG item = GetRuleConditionItem(*run.index, rule, c);
        if (item < 0) continue;
        LPCWSTR f = items.ItemFeature(item);
        if (wcscmp(f, u"InTray") == 0 && otherTray) return false;
        if (wcscmp(f, u"MediaType") == 0) substituted |= put.Put(item, dialog.mediaType);
        else if (wcscmp(f, u"MediaWeight") == 0) substituted |= put.Put(item, dialog.mediaWeight);
        else if (wcscmp(f, u"MediaPrePunched") == 0) substituted |= put.Put(item, dialog.prePunched & 0xFF);
      }
      *evaluation = substituted ? RunEvaluateFor(0, rule, r.conditionCount, change, &firstItem, holds)
                                : RunEvaluate(rule, r.conditionCount, change, &firstItem, holds);
      return true;
    }
    case IDC_MediaType:
      // The changed value is not put in when the rule's target is that same feature, since the
      // target's own value is what gets compared afterwards.
      if ((otherTray || entryPaper) && wcscmp(targetFeature, u"MediaType") != 0)
        put.Put(ItemOfControl(items, 1003), dialog.mediaType);
      break;
    case IDC_MediaWeight:
      if ((doc->nDefaultSource != dialog.tray || entryPaper) && wcscmp(targetFeature, u"MediaWeight") != 0)
        put.Put(ItemOfControl(items, 1086), dialog.mediaWeight);
      break;
    case IDC_MediaPrePunched:
      if ((doc->nDefaultSource != dialog.tray || entryPaper) && wcscmp(targetFeature, u"MediaPrePunched") != 0)
        put.Put(ItemOfControl(items, 1094), dialog.prePunched & 0xFF);
      break;
    case IDC_InTray:
      return false;
    default:
      break;
  }
  *evaluation = RunEvaluate(rule, r.conditionCount, change, &firstItem, holds);
  return true;
}

bool SkipsConflict(LONG option) {
  return option == OPTION_NUMBER_UNKNOWN || option == OPTION_NUMBER_EMPTY ||
         (option >= OPTION_NUMBER_USER_LARGE && option <= OPTION_NUMBER_USER);
}
}  // namespace

// conflictFlags is indexed by rule number across both groups, so it needs room for each of them.
// The return value is 1 only if a message action was met with showMessages set; conflicts alone
// show up in the flags.
LONG CollectRuleConflicts(HWND dialog, UINT changedControl, BOOL printerSheet, LONG* conflictFlags, LPWSTR text,
                          int size, BOOL showMessages, BOOL change) {
  const WalkRun& run = CurrentRun();
  WalkItems& items = *run.items;
  CollectedText out(text, size, GetChgMessageStrTable());
  std::vector<LONG> collected;
  LONG result = 0;
  UINT changed = LOWORD(changedControl);
  bool perPageDialog = dialog && GetDlgItem(dialog, IDC_PerPageSettingList);

  for (LONG kind : {RULE_KIND_FORCING, RULE_KIND_DEPENDENT}) {
    // The dependent group comes last, so leaving the loop skips just that group.
    if (kind == RULE_KIND_DEPENDENT && !change) break;
    LONG first = 0, count = 0;
    RunRuleGroup(kind, &first, &count);
    for (LONG rule = first; rule < first + count; ++rule) {
      const ConstraintRule& r = RunRule(rule);
      LONG evaluation = RULE_EVAL_DONE, holds = 0, firstItem = -1;
      if (kind == RULE_KIND_DEPENDENT) {
        // Dependent rules count only after per-page changes: in the list dialog they are evaluated
        // directly, on the sheet through a recheck of the lists, and then only for targets that
        // are not columns.
        if (perPageDialog && changed == IDC_PerPageListPrintType) {
          evaluation = RunEvaluate(rule, r.conditionCount, change, &firstItem, &holds);
        } else if (!perPageDialog && (changed == IDC_PerPageSetting || changed == IDC_PerPageSetting_op)) {
          LONG target = RunTargetItem(rule, printerSheet);
          if (target < 0 || items.ControlType(target) == ITEM_TYPE_PERPAGE_COLUMN) continue;
          holds = RecheckPerPageLists(dialog, changedControl, FALSE);
        } else {
          continue;
        }
      } else if (run.sheet->DefaultMediaTypeDialogOpen() && dialog && GetDlgItem(dialog, IDC_MediaType)) {
        if (!EvaluateWithMediaDialog(rule, changed, change, &evaluation, &holds)) continue;
      } else {
        evaluation = RunEvaluate(rule, r.conditionCount, change, &firstItem, &holds);
      }
      if (evaluation != RULE_EVAL_DONE) continue;
      LONG target = RunTargetItem(rule, printerSheet);
      // Per-page columns without a field in the bound entry drop out here.
      if (target < 0 || !items.BoundField(target)) continue;
      LONG option = RunOptionNumber(r.second.option, target);
      // These numbers name no single option, so there is no value that could be forced.
      if (SkipsConflict(option)) continue;
      LONG value = items.OptionCode(target, option);
      if (value == OPTION_CODE_USER_OR_EMPTY || value == OPTION_CODE_NO_LIST) continue;
      if (!holds) continue;
      // The demand is already met, so a pending value left by an earlier rule is withdrawn.
      if (ReadItem(items, target) == value) {
        items.SetPendingValue(target, ITEM_NO_PENDING);
        continue;
      }
      // The last rule wins: if one demands 2 and a later one 3 for the same target, 3 stays
      // pending and both rules are flagged.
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
        // Only the first message is added together with a heading line.
        if (collected.empty()) out.AddInlineHeadingLine(entry);
        else out.AddEntry(entry);
        collected.push_back(entry);
      }
    }
  }
  return result;
}
