/*
 * Fills combo boxes from rows of options and turns a selection back into its row. An item's data
 * holds the row's address, not a copy, so the rows must outlive the combo's contents. Filling
 * empties the combo, then walks the rows up to one whose key starts with zero. Selecting and
 * storing go the other way, from item index through item data to the row's value.
 */
#include "optioncombo.h"

#include "optiondisplay.h"
#include "winuser.h"

const OptionEntry* NextOptionRow(const OptionEntry* row) {
  // The stride is the row's own size; one smaller than the structure ends the walk, so a zero size
  // cannot loop forever.
  if (!row || row->rowSize < static_cast<LONG>(sizeof(OptionEntry))) return nullptr;
  return reinterpret_cast<const OptionEntry*>(reinterpret_cast<const BYTE*>(row) + row->rowSize);
}

BOOL AddOptionComboRow(HWND dialog, int id, const OptionEntry* row) {
  if (!row) return FALSE;
  // The name may stand at an odd address (rows of odd strides): it is copied before it is read.
  WCHAR name[OPTION_NAME_CHARS];
  CopyOptionRowName(row, name, OPTION_NAME_CHARS);
  const LRESULT at = SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  // CB_ERR and CB_ERRSPACE are both negative. Otherwise the index says where the item landed,
  // which a sorted combo may choose itself.
  if (at < 0) return FALSE;
  SendDlgItemMessageW(dialog, id, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row));
  return TRUE;
}

int FillOptionCombo(HWND dialog, int id, const OptionEntry* first, const std::function<bool(const OptionEntry&)>& keep) {
  SendDlgItemMessageW(dialog, id, CB_RESETCONTENT, 0, 0);
  int added = 0;
  for (const OptionEntry* row = first; row && row->key[0]; row = NextOptionRow(row))
    if ((!keep || keep(*row)) && AddOptionComboRow(dialog, id, row)) ++added;
  return added;
}

// Here the caller gives one stride for the whole table, and the rows' own sizes are not read.
int FillOptionComboRows(HWND dialog, int id, const void* rows, LONG rowSize) {
  SendDlgItemMessageW(dialog, id, CB_RESETCONTENT, 0, 0);
  if (!rows || rowSize < static_cast<LONG>(sizeof(OptionEntry))) return 0;
  int added = 0;
  for (auto* at = static_cast<const BYTE*>(rows);; at += rowSize) {
    const auto* row = reinterpret_cast<const OptionEntry*>(at);
    if (!row->key[0]) break;
    if (AddOptionComboRow(dialog, id, row)) ++added;
  }
  return added;
}

int FillOptionComboFromTable(HWND dialog, int id, LPCSTR table) {
  const OptionDisplayTable* found = FindOptionDisplayTable(table);
  return FillOptionComboRows(dialog, id, found ? found->rows : nullptr, found ? static_cast<LONG>(found->rowSize) : 0);
}

const OptionEntry* GetOptionComboRow(HWND dialog, int id, LRESULT index) {
  if (index < 0) return nullptr;
  const LRESULT data = SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  return data == CB_ERR || data == 0 ? nullptr : reinterpret_cast<const OptionEntry*>(data);
}

const OptionEntry* GetSelectedOptionRow(HWND dialog, int id) {
  return GetOptionComboRow(dialog, id, SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
}

BOOL SelectOptionComboValue(HWND dialog, int id, LONG value) {
  const LRESULT count = SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (const OptionEntry* row = GetOptionComboRow(dialog, id, i); row && row->value == value) {
      SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return TRUE;
    }
  // No item has the value: index -1 clears the selection, so no earlier choice stays visible.
  SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  return FALSE;
}

// Only the low byte is kept, so 258 would be stored as 2. Without a selection the field is
// untouched.
BOOL StoreSelectedOptionValue(HWND dialog, int id, uint8_t* field) {
  const OptionEntry* row = GetSelectedOptionRow(dialog, id);
  if (!row || !field) return FALSE;
  *field = static_cast<uint8_t>(row->value);
  return TRUE;
}
