// Combos over the colour lists and the change protocol of the colour dialogs.
#include "colorlistcombo.h"

#include <cstring>

#include "doconstraints.h"
#include "winuser.h"

namespace {

// Index of the last entry slot. nLast is compared with it before a loop, because a list's nLast
// can be larger than its array.
constexpr int kMaxLast = kColorListEntries - 1;

// Compares up to and including the terminator, so leftovers behind it do not count. Two fields
// that are full without a terminator match when all their characters match.
bool SameName(const WCHAR* a, const WCHAR* b) {
  for (int i = 0; i < kColorListNameChars; ++i) {
    if (a[i] != b[i]) return false;
    if (!a[i]) return true;
  }
  return true;
}

// Clears the whole field first, so no tail of a longer old name remains and the last character is
// always 0.
void CopySelectionName(WCHAR* to, const WCHAR* from) {
  std::memset(to, 0, kColorListNameChars * sizeof(WCHAR));
  for (int i = 0; i < kColorListNameChars - 1 && from[i]; ++i) to[i] = from[i];
}

// Turns a combo index into the list entry whose address FillColorListCombo stored. A negative
// index, such as CB_ERR from CB_GETCURSEL, gives null.
const ColorListEntry* EntryAt(HWND dialog, int id, LRESULT index) {
  if (index < 0) return nullptr;
  const LRESULT data = SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  return data == CB_ERR ? nullptr : reinterpret_cast<const ColorListEntry*>(data);
}

}  // namespace

// The combo keeps pointers into the list, not copies. The list must outlive the combo's content,
// and a list rewritten in place needs a new fill.
void FillColorListCombo(HWND dialog, int id, const ColorResourceList& list) {
  SendDlgItemMessageW(dialog, id, CB_RESETCONTENT, 0, 0);
  const int last = list.nLast > kMaxLast ? kMaxLast : list.nLast;
  for (int i = 0; i <= last; ++i) {
    const ColorListEntry& entry = list.entries[i];
    const LRESULT at = SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.szName));
    // The data goes to the index CB_ADDSTRING returned, since a sorted combo may place the text
    // elsewhere than at i. CB_ERR and CB_ERRSPACE are negative and are skipped.
    if (at >= 0) SendDlgItemMessageW(dialog, id, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&entry));
  }
}

// The first entry with the number wins. Without a match the selection is cleared, so no stale
// choice stays visible.
BOOL SelectColorListNumber(HWND dialog, int id, int16_t number) {
  const LRESULT count = SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (const ColorListEntry* entry = EntryAt(dialog, id, i))
      if (entry->nNumber == number) {
        SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        return TRUE;
      }
  SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  return FALSE;
}

// With nothing selected the stored choice stays as it was.
BOOL StoreColorListSelection(HWND dialog, int id, NamedIndex* selection) {
  const ColorListEntry* entry = EntryAt(dialog, id, SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
  if (!entry || !selection) return FALSE;
  selection->nIndex = entry->nNumber;
  CopySelectionName(selection->szName, entry->szName);
  return TRUE;
}

// Changes the selection only if the name is in the list, so number and name always come from the
// same entry.
void TakeColorListDefaultName(const ColorResourceList& list, const WCHAR* name, NamedIndex* selection) {
  if (!selection || !name || SameName(selection->szName, name)) return;
  const int last = list.nLast > kMaxLast ? kMaxLast : list.nLast;
  for (int i = 0; i <= last; ++i)
    if (SameName(list.entries[i].szName, name)) {
      selection->nIndex = list.entries[i].nNumber;
      CopySelectionName(selection->szName, name);
      return;
    }
}

// Only the index decides; the result tells the caller whether anything was taken over.
bool TakeDefaultSelection(NamedIndex* selection, const NamedIndex& defaults) {
  if (selection->nIndex == defaults.nIndex) return false;
  selection->nIndex = defaults.nIndex;
  std::memcpy(selection->szName, defaults.szName, sizeof selection->szName);
  return true;
}

// Keeps the field, lets store write it, then has the constraints judge the new state. A refused or
// warned change is put back byte for byte and show redraws the controls. The field must be the one
// store writes and no larger than a NamedIndex; show may be empty, store may not.
LONG RunColorSettingChange(HWND dialog, HWND tooltip, int control, void* field, size_t bytes,
                           const std::function<void()>& store, const std::function<void()>& show) {
  BYTE kept[sizeof(NamedIndex)];
  const size_t n = bytes < sizeof kept ? bytes : sizeof kept;
  std::memcpy(kept, field, n);
  store();
  const LONG answer = DoConstraints(0, dialog, tooltip, control, -1, 0);
  if (answer == CONSTRAINT_REFUSED || answer == CONSTRAINT_WARNED) {
    std::memcpy(field, kept, n);
    if (show) show();
  }
  return answer;
}
