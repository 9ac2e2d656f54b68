/*
 * Collects forced setting changes as rows and applies them to the bound fields and dialog
 * controls. A row carries a control, a target, a width, a value and an item; AddForItem looks up
 * the field while AddDirect takes it from the caller. ApplyForcedChanges walks the rows in order
 * and picks an action by control number, which also decides what type the target must point to.
 * The per-page actions additionally use the shared per-page dialog state and the current run's
 * sheet.
 */
#include "forcedchanges.h"

#include <cstddef>
#include <cstring>

#include "environmentchecks.h"
#include "qxvlibws_ids.h"
#include "walkitems.h"
#include "walkrun.h"
#include "winuser.h"

// Looks for the control on the current page first and then on any page, so the visible item wins
// when several share a control. Without an item or a bound field it adds nothing and returns
// FALSE.
BOOL ForcedChangeList::AddForItem(const WalkItems& items, LONG control, LONG value) {
  LONG item = FindItemOfControlOnPage(items, control, CurrentRun().pageId);
  if (item < 0) item = FindItemOfControl(items, control);
  if (item < 0 || !items.BoundField(item)) return FALSE;
  rows_.push_back({control, items.BoundField(item), items.WidthCode(item), value, item});
  return TRUE;
}

void ForcedChangeList::AddDirect(LONG control, void* target, LONG width, LONG value, LONG item) {
  // ApplyForcedChanges stops at the first row without a target, so a null one must not enter the
  // list.
  if (!target) return;
  rows_.push_back({control, target, width, value, item});
}

// For combos whose item data are OptionEntry pointers; SelectComboItemData is for those that store
// the number itself.
BOOL SelectComboOptionValue(HWND combo, LONG value) {
  if (!combo) return FALSE;
  LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    auto* entry = reinterpret_cast<const OptionEntry*>(SendMessageW(combo, CB_GETITEMDATA, i, 0));
    // CB_ERR is -1, which would pass a plain null test, so it is excluded before the pointer is
    // dereferenced.
    if (entry && entry != reinterpret_cast<const OptionEntry*>(CB_ERR) && entry->value == value) {
      // CB_SETCURSEL sends no selection-change notification, so selecting the entry here does not
      // start another change by itself.
      SendMessageW(combo, CB_SETCURSEL, i, 0);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL SelectComboItemData(HWND combo, LONG value) {
  if (!combo) return FALSE;
  LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (static_cast<LONG>(SendMessageW(combo, CB_GETITEMDATA, i, 0)) == value) {
      SendMessageW(combo, CB_SETCURSEL, i, 0);
      return TRUE;
    }
  }
  return FALSE;
}

namespace {

// The action fixes how a row is written, not only which control is updated: some use the row's
// width, others assume a certain record behind the target.
enum class ForcedAction { WriteSelect, WriteSelectCopyProtect, WriteCheck, WriteZoom, StoreByteSelect,
                          EntryPaper, ProfileName, PerPageGroupTray, PerPageEntryPaper, PerPageCode,
                          PerPageProfile, None };

struct ForcedActionRow {
  LONG control;
  ForcedAction action;
};

// What a forced change of each control does.
constexpr ForcedActionRow kForcedActions[] = {
    {1025, ForcedAction::WriteSelect}, {1040, ForcedAction::WriteSelect}, {1047, ForcedAction::WriteSelect},
    {1050, ForcedAction::WriteSelect}, {1081, ForcedAction::WriteSelect}, {1272, ForcedAction::WriteSelect},
    {3104, ForcedAction::WriteSelect}, {3397, ForcedAction::WriteSelect}, {3445, ForcedAction::WriteSelect},
    {2157, ForcedAction::WriteSelectCopyProtect},
    {1026, ForcedAction::WriteCheck}, {1029, ForcedAction::WriteCheck}, {1037, ForcedAction::WriteCheck},
    {1159, ForcedAction::WriteCheck}, {1205, ForcedAction::WriteCheck}, {1276, ForcedAction::WriteCheck},
    {1779, ForcedAction::WriteCheck}, {1780, ForcedAction::WriteCheck}, {2189, ForcedAction::WriteCheck},
    {2190, ForcedAction::WriteCheck}, {2266, ForcedAction::WriteCheck}, {2585, ForcedAction::WriteCheck},
    {2500, ForcedAction::WriteCheck},
    {1227, ForcedAction::WriteZoom},
    {1046, ForcedAction::StoreByteSelect}, {1053, ForcedAction::StoreByteSelect},
    {2311, ForcedAction::StoreByteSelect}, {2313, ForcedAction::StoreByteSelect},
    {3014, ForcedAction::EntryPaper}, {3017, ForcedAction::EntryPaper}, {3020, ForcedAction::EntryPaper},
    {3023, ForcedAction::EntryPaper},
    {3339, ForcedAction::ProfileName},
    {1539, ForcedAction::PerPageGroupTray},
    {1610, ForcedAction::PerPageEntryPaper},
    {3459, ForcedAction::PerPageCode},
    {3460, ForcedAction::PerPageProfile},
};

// A control missing from the table gets None, and its row is then passed over without effect.
ForcedAction ActionOf(LONG control) {
  for (const auto& row : kForcedActions)
    if (row.control == control) return row.action;
  return ForcedAction::None;
}

// An entry-paper selection record: index (16-bit), name and attributes; clearing zeroes it.
constexpr size_t kEntryPaperRecordBytes = sizeof(TrayEntryName);
// The paper-profile selection of the input tray (its name, index, paper and media values).
constexpr size_t kProfileNameBytes = sizeof(PPFValue);

// The entry paper of a per-page entry: its index and, after it, its name.
constexpr size_t kPerPageEntryPaperName = offsetof(PerPageEntry, nTabEntryPaperTray) + sizeof(int16_t);
// The name fills the space between the index and nTabOutPaperSize: 128 characters of two bytes
// each, 256 bytes. The checks below stop the build if a layout change would make the raw clearing
// or copying hit other fields.
constexpr size_t kPerPageEntryPaperNameBytes = offsetof(PerPageEntry, nTabOutPaperSize) - kPerPageEntryPaperName;
static_assert(kPerPageEntryPaperNameBytes == 256, "the entry-paper name is 128 wide characters");
static_assert(offsetof(PerPageEntry, nPPFColor) - offsetof(PerPageEntry, szPPFName) == PERPAGE_PROFILE_BLOCK_BYTES,
              "the paper-profile block runs from the name to the weight");

// The index is narrowed to 16 bits and the name behind it is zeroed, so no old name remains beside
// a new index.
void SetPerPageEntryPaper(PerPageEntry& entry, LONG index) {
  entry.nTabEntryPaperTray = static_cast<int16_t>(index);
  ZeroMemory(reinterpret_cast<BYTE*>(&entry) + kPerPageEntryPaperName, kPerPageEntryPaperNameBytes);
}

// The per-page column kinds whose checks reset the edited entry's entry paper: a new tray, or
// a new entry paper under perfect binding.
bool ResetsEntryPaper(LONG columnKind) {
  return columnKind == PERPAGE_COLUMN_PAPER_SOURCE || columnKind == PERPAGE_COLUMN_ENTRY_PAPER;
}

}  // namespace

// Returns TRUE when a dialog control or a list row was updated. Writing a field alone does not
// count, so without a dialog most rows take effect but leave the result FALSE.
BOOL ApplyForcedChanges(HWND dialog, UINT changedControl, const ForcedChangeList& list) {
  (void)changedControl;
  const WalkRun& run = CurrentRun();
  BOOL updated = FALSE;
  for (const ForcedChange& row : list.Rows()) {
    ForcedAction action = ActionOf(row.control);
    // A row without its field ends the application: the rows after it depend on it.
    if (!row.target) break;
    // Without a dialog the control is null, and the actions still write their fields.
    HWND control = dialog ? GetDlgItem(dialog, row.control) : nullptr;
    switch (action) {
      case ForcedAction::WriteSelectCopyProtect:
        // When CopyProtect is not 256 this leaves the whole function, not just the row: earlier
        // rows stay applied and later ones are dropped.
        if (!run.record || run.record->CopyProtect != 256) return updated;
        [[fallthrough]];
      case ForcedAction::WriteSelect:
        WriteBoundValue(row.target, row.width, row.value);
        updated |= SelectComboOptionValue(control, row.value);
        break;
      case ForcedAction::WriteCheck:
        WriteBoundValue(row.target, row.width, row.value);
        if (control) {
          CheckDlgButton(dialog, row.control, row.value ? BST_CHECKED : BST_UNCHECKED);
          updated = TRUE;
        }
        break;
      case ForcedAction::WriteZoom:
        WriteBoundValue(row.target, row.width, row.value);
        if (control) {
          // The automatic button follows the value while the manual button is always cleared, so a
          // value of 0 leaves both unchecked.
          CheckDlgButton(dialog, IDC_ZoomAuto, row.value ? BST_CHECKED : BST_UNCHECKED);
          CheckDlgButton(dialog, IDC_ZoomManual, BST_UNCHECKED);
          updated = TRUE;
        }
        break;
      case ForcedAction::StoreByteSelect:
        // Exactly one byte is written and row.width is ignored.
        if (row.target) *static_cast<BYTE*>(row.target) = static_cast<BYTE>(row.value);
        updated |= SelectComboOptionValue(control, row.value);
        break;
      case ForcedAction::EntryPaper:
        // The whole record is cleared whatever the row's value is; the value only chooses the
        // combo entry to show. The target therefore has to be a complete TrayEntryName.
        if (row.target) ZeroMemory(row.target, kEntryPaperRecordBytes);
        updated |= SelectComboItemData(control, row.value);
        break;
      case ForcedAction::ProfileName:
        if (row.target) ZeroMemory(row.target, kProfileNameBytes);
        updated |= SelectComboItemData(control, row.value);
        break;
      case ForcedAction::PerPageGroupTray: {
        // Every entry of the edited entry's tab group takes the edited entry's tray.
        auto* list = static_cast<PerPageEntryList*>(row.target);
        const PerPageEntry& edited = PerPageState().editedEntry;
        // A bEntrySet of 0 means the edited entry belongs to no group, so the loop does not start.
        for (DWORD i = 0; edited.bEntrySet && i < list->nCount; ++i) {
          PerPageEntry& e = list->pEntries[i];
          // Entries that already use the tray are skipped, which avoids needless row refreshes and
          // keeps the result FALSE when nothing changes.
          if (e.bEntrySet != edited.bEntrySet || e.nPaperSource == row.value) continue;
          e.nPaperSource = row.value;
          RefreshPerPageListRow(dialog, static_cast<LONG>(i));
          updated = TRUE;
        }
        break;
      }
      case ForcedAction::PerPageEntryPaper: {
        // The edited entry and its row of the current list lose their entry paper.
        PerPageDialogState& state = PerPageState();
        if (!ResetsEntryPaper(state.columnKind)) break;
        SetPerPageEntryPaper(state.editedEntry, row.value);
        PerPageEntryList* current = run.sheet ? run.sheet->PerPageList(state.currentList) : nullptr;
        // The index is checked against the list before the stored row is cleared, because
        // entryIndex may be negative or lie past the end.
        if (current && state.entryIndex >= 0 && static_cast<DWORD>(state.entryIndex) < current->nCount)
          SetPerPageEntryPaper(current->pEntries[state.entryIndex], row.value);
        break;
      }
      case ForcedAction::PerPageCode:
        static_cast<PerPageEntry*>(row.target)->nTabOutPaperSize = static_cast<int16_t>(row.value);
        break;
      case ForcedAction::PerPageProfile: {
        // The output paper of the tab group carries the paper profile the sheet has chosen.
        auto* entry = static_cast<PerPageEntry*>(row.target);
        entry->nTabPaperProfile = static_cast<int16_t>(row.value);
        PerPageProfileFields fields;
        if (run.sheet) run.sheet->CurrentPaperProfile(&fields);
        // The block covers everything from szPPFName up to nPPFColor, as the size check above
        // guarantees. Colour and pre-punching lie outside it and are therefore set separately.
        memcpy(reinterpret_cast<BYTE*>(entry) + offsetof(PerPageEntry, szPPFName), fields.block, PERPAGE_PROFILE_BLOCK_BYTES);
        entry->nPPFColor = fields.color;
        entry->nPPFHole = fields.prePunched;
        break;
      }
      case ForcedAction::None:
        break;
    }
  }
  return updated;
}
