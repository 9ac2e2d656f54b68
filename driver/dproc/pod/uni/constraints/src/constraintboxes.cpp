/*
 * Shows the message boxes of a constraint run and turns the answers into results for it. Apart
 * from the notice about adjusted per-page entries, captions come from entry 0 of a message table,
 * and texts pass through UnescapeNewlines just before display. The functions read the shared run
 * and per-page state; a refused per-page question also records its refusal there, beyond the
 * return value.
 */
#include "constraintboxes.h"

#include <vector>

#include "collectedtext.h"
#include "messageboxes.h"
#include "messagetables.h"
#include "perpageslots.h"
#include "qxvlibws_ids.h"
#include "walkitems.h"
#include "walkrun.h"
#include "winuser.h"
#include "wstr.h"

namespace {

// Shows a collected text under entry 0 of a table, its line breaks unfolded.
int ShowCollected(HWND owner, HGLOBAL table, LPCWSTR text, UINT style) {
  WCHAR caption[MESSAGE_TABLE_STRIDE];
  CollectedText::ReadEntry(table, 0, caption);
  UnescapeNewlines(caption);
  std::vector<WCHAR> body(COLLECTED_TEXT_CHARS, 0);
  if (text) StringCchCopyW(body.data(), body.size(), text);
  UnescapeNewlines(body.data());
  return MessageBoxW(owner, body.data(), caption, style);
}

}  // namespace

BOOL AskConflictResolution(HWND dialog, LPCWSTR text) {
  return ShowCollected(dialog, GetChgMessageStrTable(), text, MB_ICONQUESTION | MB_YESNO) != IDNO;
}

// Returns 0xFFFF when the control maps to no item, 0 when no box is due and 101 after showing it.
// The box appears only when the changed item is this item, the option's row has iconShown set, and
// the item's present value is that option's or both are custom sizes.
LONG WarnRestrictedOption(HWND dialog, UINT changedControl, LONG item, LONG option, LPCWSTR text) {
  const WalkRun& run = CurrentRun();
  LONG changedItem = RunChangedItem(changedControl);
  if (changedItem == ITEM_NONE) return 0xFFFF;
  const OptionEntry* row = ItemOptionRow(*run.items, item, option);
  if (!row || !row->iconShown || changedItem != item) return 0;
  LONG current = ReadItem(*run.items, item);
  if (current != row->value && !AreBothCustomSizes(run.items->ItemFeature(item), current, row->value)) return 0;
  ShowCollected(dialog, GetCstMessageStrTable(), text, MB_ICONWARNING | MB_OK);
  return 101;
}

void ShowAvailabilityWarning(HWND dialog, LPCWSTR text) {
  ShowCollected(dialog, GetCstMessageStrTable(), text, MB_ICONWARNING | MB_OK);
}

BOOL ConfirmPerPageListChange(HWND dialog) {
  PerPageDialogState& state = PerPageState();
  HGLOBAL table = GetChgMessageStrTable();
  std::vector<WCHAR> text(COLLECTED_TEXT_CHARS, 0);
  WCHAR entry[MESSAGE_TABLE_STRIDE];
  CollectedText::ReadEntry(table, 147, entry);
  StringCchCopyW(text.data(), text.size(), entry);
  size_t n = wcslen(entry);
  // A text that ends in an escape of its own keeps its end as it stands.
  bool escapedEnd = n >= 2 && entry[n - 2] == u'\\' && entry[n - 1] != u'n';
  // A text ending in the escape \n still gets a further break, which sets the rule lines apart;
  // one ending in another escape gets none.
  if (!escapedEnd) StringCchCatW(text.data(), text.size(), u"\n");
  if (state.currentList >= 1 && state.entryIndex >= 0) {
    // currentList counts from 1 while the slots count from 0, so list 1 reads slot 0.
    PerPageEditSlot* slot = PerPageSlot(static_cast<DWORD>(state.currentList - 1), static_cast<DWORD>(state.entryIndex));
    for (LONG k = 0; slot && slot->ruleMarks && k < slot->spare; ++k) {
      CollectedText::ReadEntry(table, slot->ruleMarks[k], entry);
      // Stops before an entry that would not fit together with its line break and the terminator,
      // so no rule line is cut short.
      if (wcslen(text.data()) + wcslen(entry) + 1 >= COLLECTED_TEXT_CHARS - 1) break;
      StringCchCatW(text.data(), text.size(), entry);
      StringCchCatW(text.data(), text.size(), u"\n");
    }
  }
  WCHAR caption[MESSAGE_TABLE_STRIDE];
  CollectedText::ReadEntry(table, 0, caption);
  UnescapeNewlines(caption);
  UnescapeNewlines(text.data());
  if (MessageBoxW(dialog, text.data(), caption, MB_ICONQUESTION | MB_YESNO) == IDYES) return TRUE;
  state.entryRefused = TRUE;
  state.refused = TRUE;
  return FALSE;
}

void ShowPerPageAdjustedInfo(HWND dialog) {
  WCHAR caption[MESSAGE_TABLE_STRIDE], text[MESSAGE_TABLE_STRIDE];
  GetMessageText(8, caption, MESSAGE_TABLE_STRIDE);
  GetMessageText(400, text, MESSAGE_TABLE_STRIDE);
  MessageBoxW(dialog, text, caption, MB_ICONINFORMATION | MB_OK);
}

BOOL IsFlaggedPerPageEntryChange(HWND dialog, UINT changedControl) {
  const WalkRun& run = CurrentRun();
  const PerPageDialogState& state = PerPageState();
  if (!dialog || !GetDlgItem(dialog, IDC_PerPageSettingList) || LOWORD(changedControl) != 1539) return FALSE;
  PerPageEntryList* list = run.sheet ? run.sheet->PerPageList(state.currentList) : nullptr;
  return list && list->nCount > 0 && state.entryFlagged && state.questionArmed;
}
