/*
 * Carries the outcome of the constraint rules into the items, the dialog controls and the option
 * lists. A value that a rule demands waits as an item's pending value until ApplyRuleToItem or
 * ApplyPerPageColumnPending consumes it and clears the conflict flag. Locks take two steps:
 * UpdateLocksAndIcons evaluates the rules and stores a flag per item, then EnableItemByLock or
 * EnableControlUnlessLocked turns that flag into an enabled or disabled control. Restricted
 * options are marked through iconShown in the shared option rows, with a registry of the rows that
 * rules have handled. Rules that read per-page columns need those columns bound to an entry first,
 * which BindPerPageColumns does.
 */
#include "ruleapply.h"

#include "builtin_option_lists.h"
#include "custompaperlimits.h"
#include "forcedchanges.h"
#include "pointerlist.h"
#include "qxvlibws_ids.h"
#include "walkicons.h"
#include "walkitems.h"
#include "walkrun.h"
#include "winuser.h"
#include "wstr.h"

namespace {

// May be null: the functions here that use it test it first, and locks are still computed without
// icons.
WalkIcons* g_icons = nullptr;

// Needs a current run with items; GetItemLockFlag, which can be called without one, does its own
// lookup instead.
WalkItems& Items() { return *CurrentRun().items; }

bool IsUserPaperNumber(LONG n) { return n >= OPTION_NUMBER_USER_LARGE && n <= OPTION_NUMBER_USER; }
// Numbers in these two ranges are not row positions in an option list, so EnableItemByLock must
// not look up a row with them and treats the whole radio group instead.
bool IsSpecialNumber(LONG n) {
  return (n >= OPTION_NUMBER_USER_LARGE && n <= OPTION_NUMBER_DEFAULT_PAPER) ||
         (n >= OPTION_CODE_USER_OR_EMPTY && n <= OPTION_NUMBER_UNKNOWN);
}
bool IsCustomListCode(LONG code) { return (code >= 512 && code <= 1021) || (code & 0x1000); }

// The item of the same feature whose radio option is `key`, -1 when none.
LONG FindRadioItem(const WalkItems& items, LONG item, LPCSTR key) {
  WCHAR wide[33];
  WidenKeyword(key, wide);
  // The item itself is tried first, so it wins over another item of the same feature with the same
  // option.
  if (_wcsicmp(items.ItemOption(item), wide) == 0) return item;
  for (LONG i = 0; i < items.ItemCount(); ++i)
    if (wcsncmp(items.ItemFeature(i), items.ItemFeature(item), 32) == 0 && _wcsicmp(items.ItemOption(i), wide) == 0)
      return i;
  return -1;
}

BOOL SelectListBoxOptionValue(HWND list, LONG value) {
  if (!list) return FALSE;
  LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    auto* entry = reinterpret_cast<const OptionEntry*>(SendMessageW(list, LB_GETITEMDATA, i, 0));
    // The item data is used as a pointer to an option row, so both a null and the LB_ERR result
    // must be ruled out before value is read. If no entry matches, the current selection stays.
    if (entry && entry != reinterpret_cast<const OptionEntry*>(LB_ERR) && entry->value == value) {
      SendMessageW(list, LB_SETCURSEL, i, 0);
      return TRUE;
    }
  }
  return FALSE;
}

// The class (1 user, 2 long-length, 3 large, 0 none) of a paper code of the "PaperSize" or
// "OutPaperSize" item.
LONG PaperClassOfCode(LPCWSTR feature, LONG code) {
  const WalkRun& run = CurrentRun();
  DocDMode* doc = run.sheet ? run.sheet->Doc() : nullptr;
  if (!run.record) return 0;
  bool output = wcscmp(feature, u"OutPaperSize") == 0;
  // Code 256 has no stored list entry: its size is read from the document, with separate fields
  // for the output and the input paper.
  if (code == 256) {
    if (!doc) return 0;
    return output ? ClassifyCustomPaperSize(run.record, doc->sizOutUserDefPaperMM_cx, doc->sizOutUserDefPaperMM_cy)
                  : ClassifyCustomPaperSize(run.record, doc->sizInUserDefPaperMM_cx, doc->sizInUserDefPaperMM_cy);
  }
  // These codes are looked up by feature and code in the sheet's papers; a code that is not found
  // there belongs to class 0.
  if (IsCustomListCode(code)) {
    SheetPaperSize size;
    if (!run.sheet || !run.sheet->FindSheetPaper(feature, code, &size)) return 0;
    return ClassifyCustomPaperSize(run.record, size.width, size.length);
  }
  return -1;  // not a custom paper: left alone
}

LONG ClassOfUserPaperNumber(LONG n) {
  // The fallback is -2 because PaperClassOfCode returns -1 for ordinary papers. If both used -1,
  // an unknown number would match every ordinary paper in MarkUserPaperOptionsRestricted.
  return n == OPTION_NUMBER_USER ? 1 : n == OPTION_NUMBER_USER_LONG ? 2 : n == OPTION_NUMBER_USER_LARGE ? 3 : -2;
}

bool IsPaperItem(const WalkItems& items, LONG item) {
  LPCWSTR f = items.ItemFeature(item);
  return wcscmp(f, u"PaperSize") == 0 || wcscmp(f, u"OutPaperSize") == 0;
}

// The rule names a per-page list column among its first n conditions.
bool HasColumnCondition(LONG rule, LONG n) {
  const WalkRun& run = CurrentRun();
  for (LONG c = 0; c < n; ++c) {
    LONG item = GetRuleConditionItem(*run.index, rule, c);
    if (item >= 0 && run.items->ControlType(item) == ITEM_TYPE_PERPAGE_COLUMN) return true;
  }
  return false;
}

// The rule's first n conditions, per per-page entry where the rule reads the list's columns.
LONG EvaluateForLocks(HWND dialog, LONG rule, LONG n, LONG* truth) {
  const WalkRun& run = CurrentRun();
  LONG first = -1;
  // Without column conditions one evaluation is enough, since the result does not depend on a
  // per-page entry.
  if (RunRule(rule).kind != RULE_KIND_DEPENDENT || !HasColumnCondition(rule, n))
    return RunEvaluate(rule, n, FALSE, &first, truth);
  // With the list dialog open, the entry being edited is what counts, not the entries stored in
  // the document.
  if (dialog && GetDlgItem(dialog, IDC_PerPageSettingList)) {
    BindPerPageColumns(&PerPageState().editedEntry);
    return RunEvaluate(rule, n, FALSE, &first, truth);
  }
  DocDMode* doc = run.sheet ? run.sheet->Doc() : nullptr;
  PerPageEntryList* list = doc ? run.sheet->PerPageList(doc->CoverMFP_nPerPageList) : nullptr;
  LONG result = RULE_EVAL_DONE;
  *truth = 0;
  // One entry that fulfils the conditions is enough, so the search stops there. With entries
  // giving 0, 1, 1 the third is never evaluated. A missing or empty list leaves truth at 0 with a
  // completed result. The columns stay bound to the last entry tried.
  for (uint32_t e = 0; list && e < list->nCount; ++e) {
    BindPerPageColumns(&list->pEntries[e]);
    LONG t = 0;
    result = RunEvaluate(rule, n, FALSE, &first, &t);
    if (result != RULE_EVAL_DONE) return result;
    if (t) {
      *truth = t;
      break;
    }
  }
  return result;
}

}  // namespace

void SetWalkIcons(WalkIcons* icons) { g_icons = icons; }
WalkIcons* GetWalkIcons() { return g_icons; }

void ClearRuleRestrictedEntries() { RuleRestrictedEntries().Clear(); }
// Remembers a row that a rule has handled, so that SetOptionRestricted and ClearEntryUnlessRuled
// do not take its mark away. ClearRuleRestrictedEntries ends this protection for all rows at once.
void AddRuleRestrictedEntry(OptionEntry* entry) {
  if (entry) RuleRestrictedEntries().AddUnique(entry);
}
BOOL IsRuleRestrictedEntry(const OptionEntry* entry) { return RuleRestrictedEntries().Find(entry) != nullptr; }

// Ids of 0 or less and controls absent from the dialog are ignored, so callers can pass an item's
// control id without checking it.
void EnableDialogControl(HWND dialog, LONG control, BOOL enable, UINT changedControl) {
  if (!dialog || control <= 0) return;
  HWND window = GetDlgItem(dialog, control);
  if (!window) return;
  // The control the user just changed loses its lock-free state: the keyboard goes to the dialog.
  if (!enable && static_cast<LONG>(LOWORD(changedControl)) == control) SetFocus(dialog);
  EnableWindow(window, enable);
}

// The 2-sided combo's entries carry print types: the entry of the print type of the option that
// has the value and is available for its print type is selected. A list without print types
// (rows of another size) is shown by its options.
static void SelectDoubleSidesPrintType(const WalkItems& items, LONG item, HWND combo, LONG value) {
  DWORD rowSize = 0;
  // The cast to BuiltinRow53 below is valid only for rows of exactly this size, so the size
  // decides which way the combo is searched.
  if (!items.OptionList(item, &rowSize) || rowSize != sizeof(BuiltinRow53)) {
    SelectComboOptionValue(combo, value);
    return;
  }
  for (LONG p = 0, n = ItemOptionCount(items, item); p < n; ++p) {
    const auto* row = reinterpret_cast<const BuiltinRow53*>(ItemOptionRow(items, item, p));
    // Several rows can carry the same value, so an unavailable one is passed over and the search
    // goes on. If none is available, the combo keeps its selection.
    if (row->head.value != value || !row->available) continue;
    SelectComboItemData(combo, row->printType);
    return;
  }
}

// Consumes one conflict flag. Only a flag of exactly 1 is acted on; a null or other flag returns 1
// with nothing changed. Several rules may have flagged the same item: the first call writes the
// pending value and resets it, and later calls find nothing pending and just clear their own flag.
LONG ApplyRuleToItem(HWND dialog, LONG item, LONG* conflictFlag) {
  if (!conflictFlag || *conflictFlag != 1) return 1;
  WalkItems& items = Items();
  const WalkRun& run = CurrentRun();
  LONG result = 1;
  LONG pending = items.PendingValue(item);
  if (pending != ITEM_NO_PENDING) {
    // The item is written in any case; only the display update below depends on the control being
    // on the dialog and on the run not being for a single device option.
    WriteItem(items, item, pending);
    if (ItemControlOnDialog(dialog, items, item) && run.deviceOptionCode < 0) {
      HWND control = GetDlgItem(dialog, items.ControlId(item));
      switch (items.ControlType(item)) {
        case ITEM_TYPE_COMBO:
          if (wcscmp(items.ItemFeature(item), u"DoubleSides") == 0)
            SelectDoubleSidesPrintType(items, item, control, pending);
          else
            SelectComboOptionValue(control, pending);
          break;
        case ITEM_TYPE_LISTBOX:
          SelectListBoxOptionValue(control, pending);
          break;
        case ITEM_TYPE_RADIO:
          // Each option has its own button, held by a separate item of the same feature. All of
          // them are set, so the old choice is unchecked in the same pass that checks the new one.
          for (LONG p = 0, n = ItemOptionCount(items, item); p < n; ++p) {
            const OptionEntry* row = ItemOptionRow(items, item, p);
            LONG radio = FindRadioItem(items, item, row->key);
            if (radio < 0 || !ItemControlOnDialog(dialog, items, radio)) continue;
            CheckDlgButton(dialog, items.ControlId(radio), row->value == pending ? BST_CHECKED : BST_UNCHECKED);
          }
          break;
        case ITEM_TYPE_EDIT: {
          // Comes before the text is set, because SetDlgItemInt can make the edit control send its
          // change notification before it returns.
          if (run.sheet) run.sheet->MarkEditValueChanged();
          LPCWSTR f = items.ItemFeature(item);
          // For these two features the item gets the new value but the text in the control is left
          // as it is.
          if (wcscmp(f, u"Paper_Width") != 0 && wcscmp(f, u"Paper_Length") != 0)
            SetDlgItemInt(dialog, items.ControlId(item), static_cast<UINT>(pending), TRUE);
          break;
        }
        case ITEM_TYPE_CHECKBOX:
          CheckDlgButton(dialog, items.ControlId(item), pending ? BST_CHECKED : BST_UNCHECKED);
          break;
        default:
          // The value has already been written; 0 only reports that this control type has no
          // display update.
          result = 0;
          break;
      }
    }
    items.SetPendingValue(item, ITEM_NO_PENDING);
  }
  *conflictFlag = 0;
  return result;
}

// Per-page counterpart of ApplyRuleToItem: it writes to the entry being edited instead of a
// document item, and accepts any nonzero flag. If the list dialog is not open or another control
// was changed, the pending value is dropped unwritten.
LONG ApplyPerPageColumnPending(HWND dialog, UINT changedControl, LONG item, LONG* conflictFlag) {
  if (!conflictFlag || *conflictFlag == 0) return 1;
  WalkItems& items = Items();
  const WalkRun& run = CurrentRun();
  LONG pending = items.PendingValue(item);
  if (pending != ITEM_NO_PENDING && dialog && GetDlgItem(dialog, IDC_PerPageSettingList) &&
      LOWORD(changedControl) == 1610) {
    PerPageDialogState& state = PerPageState();
    LONG width = 0;
    BOOL found = FALSE;
    void* field = GetPerPageColumnField(item, &state.editedEntry, &width, &found);
    if (found) {
      WriteBoundValue(field, width, pending);
      PerPageEntryList* list = run.sheet ? run.sheet->PerPageList(state.currentList) : nullptr;
      // The edited entry is a separate copy, so the whole of it is copied back to the list.
      // Without an existing entry at entryIndex the change stays in the edited copy alone.
      if (list && state.entryIndex >= 0 && static_cast<uint32_t>(state.entryIndex) < list->nCount)
        list->pEntries[state.entryIndex] = state.editedEntry;
    }
  }
  items.SetPendingValue(item, ITEM_NO_PENDING);
  *conflictFlag = 0;
  return 1;
}

void MarkOptionRestricted(HWND dialog, RestrictionWork* work, LONG item, LONG option, LONG truth, BOOL userPaper) {
  (void)userPaper;
  if (!work) return;
  size_t slot = 0;
  // Stops at the slot already used for this item and option, or at the first free one, marked by
  // -1. Slots must therefore be filled without gaps. When the table is full, the option is not
  // marked.
  for (; slot < work->item.size(); ++slot)
    if (work->item[slot] == -1 || (work->item[slot] == item && work->option[slot] == option)) break;
  if (slot == work->item.size()) return;
  work->item[slot] = item;
  work->option[slot] = option;
  // Only a nonzero truth is stored, so rules add up: if one rule gives 1 and a later one gives 0
  // for the same option, the slot stays at 1 and the icon stays on.
  if (truth) work->restricted[slot] = truth;
  // Such a number stands for a class of custom papers, not for a row, so all rows of that class
  // are marked and no single row is looked up.
  if (IsUserPaperNumber(option)) {
    MarkUserPaperOptionsRestricted(dialog, item, option, work->restricted[slot]);
    return;
  }
  OptionEntry* row = ItemOptionRow(Items(), item, option);
  if (!row) return;
  row->iconShown = work->restricted[slot] != 0;
  // The row is registered whichever way the mark came out: once a rule has handled it, the layout
  // code leaves the clearing to the rules.
  AddRuleRestrictedEntry(row);
}

void MarkUserPaperOptionsRestricted(HWND dialog, LONG item, LONG userPaperNumber, LONG flag) {
  (void)dialog;
  WalkItems& items = Items();
  if (!IsPaperItem(items, item)) return;
  LONG wanted = ClassOfUserPaperNumber(userPaperNumber);
  for (LONG p = 0, n = ItemOptionCount(items, item); p < n; ++p) {
    OptionEntry* row = ItemOptionRow(items, item, p);
    if (PaperClassOfCode(items.ItemFeature(item), row->value) == wanted) row->iconShown = flag != 0;
  }
}

BOOL IsUserPaperNumberOfCode(HWND dialog, LONG item, LONG userPaperNumber, LONG paperCode) {
  (void)dialog;
  WalkItems& items = Items();
  if (!IsPaperItem(items, item)) return FALSE;
  return PaperClassOfCode(items.ItemFeature(item), paperCode) == ClassOfUserPaperNumber(userPaperNumber);
}

// Only shows the stored lock flag and evaluates nothing, so UpdateLocksAndIcons has to have set
// the flag before. For a radio item, option is a row position or one of the special numbers.
void EnableItemByLock(HWND dialog, LONG item, LONG option, UINT changedControl) {
  WalkItems& items = Items();
  if (item < 0 || item >= items.ItemCount()) return;
  BOOL enable = !items.LockFlag(item);
  if (items.ControlType(item) == ITEM_TYPE_RADIO) {
    if (IsSpecialNumber(option)) {
      for (LONG i = 0; i < items.ItemCount(); ++i)
        if (wcsncmp(items.ItemFeature(i), items.ItemFeature(item), 32) == 0 &&
            items.ControlType(i) == ITEM_TYPE_RADIO)
          EnableDialogControl(dialog, items.ControlId(i), enable, changedControl);
    } else {
      const OptionEntry* row = ItemOptionRow(items, item, option);
      // The row's key leads to the item that owns the button; if there is none, the control of the
      // given item is used.
      LONG radio = row ? FindRadioItem(items, item, row->key) : -1;
      EnableDialogControl(dialog, items.ControlId(radio >= 0 ? radio : item), enable, changedControl);
    }
  } else if (items.ControlId(item) > 0) {
    EnableDialogControl(dialog, items.ControlId(item), enable, changedControl);
  }
  // Partner controls follow the same lock; their list ends at a 0 or after ITEM_MAX_PARTNERS
  // entries.
  const LONG* partners = items.PartnerControls(item);
  for (int k = 0; partners && k < ITEM_MAX_PARTNERS && partners[k]; ++k)
    EnableDialogControl(dialog, partners[k], enable, changedControl);
}

// Actions run in the order in which the rule lists them. An evaluation that fails or does not hold
// ends the call with 0, and lock actions before it stay carried out. The output values are written
// only when the conditions hold.
LONG ApplyRulePairActions(HWND dialog, UINT changedControl, LONG rule, LONG item, LONG option, BOOL* evaluatedHeld,
                          LONG* truth, LONG* firstItem) {
  const ConstraintRule& r = RunRule(rule);
  for (LONG a = 0; a < r.actionCount; ++a) {
    switch (r.actions[a].code) {
      case RULE_ACTION_LOCK:
        EnableItemByLock(dialog, item, option, changedControl);
        break;
      case RULE_ACTION_EVALUATE: {
        LONG t = 0, first = -1;
        if (RunEvaluate(rule, r.conditionCount, FALSE, &first, &t) != RULE_EVAL_DONE || !t) return 0;
        if (evaluatedHeld) *evaluatedHeld = TRUE;
        if (truth) *truth = t;
        if (firstItem) *firstItem = first;
        break;
      }
      default:
        break;
    }
  }
  return 1;
}

void UpdateLocksAndIcons(HWND dialog, UINT changedControl, BOOL printerSheet) {
  (void)changedControl;
  (void)printerSheet;
  const WalkRun& run = CurrentRun();
  WalkItems& items = Items();
  if (g_icons) g_icons->ResetInfoIconFlags(dialog);
  struct Slot {
    LONG item;
    BOOL lock, icon;
  };
  // One slot per target item collects the results of all rules, and the flags are written only
  // after the last rule. Writing them rule by rule would let a later rule that does not hold undo
  // an earlier lock.
  std::vector<Slot> slots;
  for (LONG kind : {RULE_KIND_FORCING, RULE_KIND_DEPENDENT}) {
    LONG first = 0, count = 0;
    RunRuleGroup(kind, &first, &count);
    for (LONG rule = first; rule < first + count; ++rule) {
      const ConstraintRule& r = RunRule(rule);
      for (LONG a = 0; a < r.actionCount; ++a) {
        LONG code = r.actions[a].code;
        if (code != RULE_ACTION_LOCK && code != RULE_ACTION_INFO_ICON) continue;
        LONG target = RunTargetItem(rule, TRUE);
        if (target < 0 || !ItemControlOnDialog(dialog, items, target)) continue;
        size_t s = 0;
        while (s < slots.size() && slots[s].item != target) ++s;
        // The slot is created before the evaluation, so a target for which no rule holds is
        // written back as unlocked. Items that are no target on this dialog keep their flag.
        if (s == slots.size()) slots.push_back({target, FALSE, FALSE});
        // When the rule's first part names an option, the last condition is left out: with three
        // conditions, only the first two are evaluated.
        LONG n = r.conditionCount - (r.first.option[0] ? 1 : 0);
        LONG truth = 0;
        LONG result = EvaluateForLocks(dialog, rule, n, &truth);
        if (result != RULE_EVAL_DONE || !truth) continue;
        // In a run for one device option, only rules aimed at that option's item may set a lock or
        // an icon.
        if (run.deviceOptionCode >= 0 && items.DeviceOptionItem(run.deviceOptionCode) != target) continue;
        if (code == RULE_ACTION_LOCK) slots[s].lock = TRUE;
        else slots[s].icon = TRUE;
      }
    }
  }
  for (const Slot& s : slots) {
    items.SetLockFlag(s.item, s.lock);
    if (g_icons && items.InfoIconControl(s.item)) g_icons->SetInfoIconShown(items.InfoIconControl(s.item), s.icon);
  }
}

// Passes the values of all the rule's actions, whatever their code, to each page on which the item
// appears.
void AddRuleHintMessages(LONG rule, LONG item, LONG truth) {
  if (!truth || item < 0 || !g_icons) return;
  const ConstraintRule& r = RunRule(rule);
  std::vector<LONG> numbers;
  for (LONG a = 0; a < r.actionCount; ++a) numbers.push_back(r.actions[a].value);
  const LONG* pages = Items().PageIds(item);
  for (int k = 0; pages && k < ITEM_MAX_PAGES && pages[k]; ++k)
    g_icons->AddHintMessages(pages[k], numbers.data(), static_cast<LONG>(numbers.size()));
}

// Returns 1 only when an existing option was marked. Clearing returns 0, and it leaves the mark in
// place if a rule has handled the row.
LONG SetOptionRestricted(LPCWSTR feature, LPCSTR option, BOOL flag) {
  OptionEntry* entry = FindItemOptionEntry(Items(), feature, option);
  if (!entry) return 0;
  if (flag) {
    entry->iconShown = 1;
    return 1;
  }
  if (!IsRuleRestrictedEntry(entry)) entry->iconShown = 0;
  return 0;
}

namespace {
// Clears the mark even where a rule has set it, unlike ClearEntryUnlessRuled.
void ClearEntry(LPCWSTR feature, LPCSTR option) {
  if (OptionEntry* e = FindItemOptionEntry(Items(), feature, option)) e->iconShown = 0;
}
void ClearEntryUnlessRuled(LPCWSTR feature, LPCSTR option) {
  OptionEntry* e = FindItemOptionEntry(Items(), feature, option);
  if (e && !IsRuleRestrictedEntry(e)) e->iconShown = 0;
}
}  // namespace

void ClearLayoutRestrictions() {
  ClearEntry(u"DoubleSides", "Booklet");
  ClearEntry(u"Nup_op", "2x2");
  ClearEntry(u"Nup_op", "3x3");
  ClearEntry(u"Nup_op", "4x4");
}

void ClearHostOverlayRestrictions() {
  const FeatureRecord* record = CurrentRun().record;
  if (!record) return;
  if (record->Overlay_DlgType == 2) {
    ClearEntryUnlessRuled(u"Overlay_Switch", "Ovl_Host_Create");
    ClearEntryUnlessRuled(u"Overlay_Switch", "Ovl_Host_Print");
  }
  if (record->CopyProtect == 2) ClearEntryUnlessRuled(u"CopyProtect_op", "CP_PasswordCopy");
}

BOOL UpdateOverlayPageOptions(HWND dialog) {
  (void)dialog;
  const WalkRun& run = CurrentRun();
  DocDMode* doc = run.sheet ? run.sheet->Doc() : nullptr;
  if (!run.record || run.record->SoftOverlay_DlgType != 2 || !doc) return FALSE;
  BOOL flag = doc->bEnable2p != 0;
  BOOL any = FALSE;
  // The non-short-circuit |= matters here: each of the four options has to be updated even after
  // one has reported 1.
  for (LPCSTR option : {"Ovl_FirstPage", "Ovl_EvenPage", "Ovl_OddPage", "Ovl_FirstPageOnly"})
    any |= SetOptionRestricted(u"Ovl_Pages", option, flag) != 0;
  return any;
}

LONG GetItemLockFlag(LONG pageId, LONG control) {
  // Outside a run the host's items are used. A control without an item, or no items at all, counts
  // as unlocked.
  WalkItems* items = CurrentRun().items ? CurrentRun().items : (GetWalkHost() ? GetWalkHost()->Items() : nullptr);
  if (!items) return 0;
  LONG item = FindItemOfControlOnPage(*items, control, pageId);
  return item >= 0 ? items->LockFlag(item) : 0;
}

// Returns the computed state even if the control is not on the dialog. The changed control is
// passed as 0, which matches no control, so disabling does not move the focus.
BOOL EnableControlUnlessLocked(HWND dialog, LONG pageId, LONG control, BOOL allow) {
  BOOL enabled = allow && !GetItemLockFlag(pageId, control);
  EnableDialogControl(dialog, control, enabled, 0);
  return enabled;
}

namespace {
// Offsets rather than pointers let one table serve any entry. The width is the code handed to
// WriteBoundValue and BindField, so it has to fit the field at that offset.
struct ColumnField {
  LPCWSTR feature;
  size_t offset;
  LONG width;
};
constexpr ColumnField kColumnFields[] = {
    {u"PerPageListPrintType", offsetof(PerPageEntry, nPrintType), 8},
    {u"PerPageListTabPaper", offsetof(PerPageEntry, bEntrySet), 8},
    {u"PerPageListPaperSrc", offsetof(PerPageEntry, nPaperSource), 8},
    {u"PerPageListFeedDirection", offsetof(PerPageEntry, nFeedDirection), 8},
    {u"PerPageListStaple", offsetof(PerPageEntry, nStaple), 5},
    {u"PerPageListStapleEnd", offsetof(PerPageEntry, nStapleStop), 8},
    {u"PerPageListHolePunch", offsetof(PerPageEntry, nHolePunch), 5},
    {u"PerPageListGlossyMode", offsetof(PerPageEntry, nGlossyMode), 8},
    {u"PerPageListOutPaperSize", offsetof(PerPageEntry, nTabOutPaperSize), 5},
    {u"PerPageListPaperProfile", offsetof(PerPageEntry, nTabPaperProfile), 5},
};
// The media of an entry's paper profile, with entry papers on and a profile chosen.
constexpr ColumnField kProfileMediaFields[] = {
    {u"PerPageListMediaType", offsetof(PerPageEntry, nPPFType), 5},
    {u"PerPageListMediaWeight", offsetof(PerPageEntry, nPPFWeight), 5},
    {u"PerPageListMediaPrePunched", offsetof(PerPageEntry, nPPFHole), 4},
};
}  // namespace

// Returns a pointer into the entry itself, valid only as long as the entry is. The media columns
// exist only while the entry has a paper profile, so the answer for one item can change with the
// entry's contents. On failure widthCode is left untouched.
void* GetPerPageColumnField(LONG item, PerPageEntry* entry, LONG* widthCode, BOOL* found) {
  if (found) *found = FALSE;
  if (!entry || item < 0) return nullptr;
  LPCWSTR feature = Items().ItemFeature(item);
  for (const ColumnField& f : kColumnFields) {
    if (wcscmp(feature, f.feature) != 0) continue;
    if (widthCode) *widthCode = f.width;
    if (found) *found = TRUE;
    return reinterpret_cast<BYTE*>(entry) + f.offset;
  }
  const FeatureRecord* record = CurrentRun().record;
  if (!record || !record->EntryPaperName || entry->nTabPaperProfile == 0) return nullptr;
  for (const ColumnField& f : kProfileMediaFields) {
    if (wcscmp(feature, f.feature) != 0) continue;
    if (widthCode) *widthCode = f.width;
    if (found) *found = TRUE;
    return reinterpret_cast<BYTE*>(entry) + f.offset;
  }
  return nullptr;
}

void BindPerPageColumns(PerPageEntry* entry) {
  WalkItems& items = Items();
  for (LONG i = 0; i < items.ItemCount(); ++i) {
    if (items.ControlType(i) != ITEM_TYPE_PERPAGE_COLUMN) continue;
    LONG width = 0;
    BOOL found = FALSE;
    void* field = GetPerPageColumnField(i, entry, &width, &found);
    // Columns without a field in this entry are bound to null, so that they do not keep pointing
    // into the entry bound before. A null entry unbinds them all. The entry has to outlive the
    // binding.
    items.BindField(i, found ? field : nullptr, found ? width : 0);
  }
}
