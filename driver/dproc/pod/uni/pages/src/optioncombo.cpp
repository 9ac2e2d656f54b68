/*
 * Fills dialog combo boxes from tables of option rows and maps between a combo's selection and the
 * row behind it. Each added item carries the address of its row as item data, so the table has to
 * outlive the combo's contents; SelectedOptionRow hands that same pointer back.
 */
#include "optioncombo.h"

#include "forcedchanges.h"
#include "optiondisplay.h"
#include "winuser.h"

void FillOptionCombo(HWND dialog, int control, const void* rows, LONG rowSize) {
  HWND combo = GetDlgItem(dialog, control);
  if (!combo) return;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  if (!rows || rowSize < static_cast<LONG>(sizeof(OptionEntry))) return;
  // The walk uses the caller's stride, so a row may carry more bytes after its OptionEntry part.
  // An empty key ends the table, which makes that closing row a requirement.
  for (auto* at = static_cast<const BYTE*>(rows);; at += rowSize) {
    auto* row = reinterpret_cast<OptionEntry*>(const_cast<BYTE*>(at));
    if (!row->key[0]) break;
    WCHAR name[OPTION_NAME_CHARS];
    CopyOptionRowName(row, name, OPTION_NAME_CHARS);
    const LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    if (index >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(row));
  }
}

void FillOptionComboFromTable(HWND dialog, int control, LPCSTR table) {
  const OptionDisplayTable* found = FindOptionDisplayTable(table);
  FillOptionCombo(dialog, control, found ? found->rows : nullptr, found ? static_cast<LONG>(found->rowSize) : 0);
}

void SelectOptionComboValue(HWND dialog, int control, LONG value) {
  HWND combo = GetDlgItem(dialog, control);
  // When no item can be selected for the value, the selection is cleared so that an earlier choice
  // does not stay on show.
  if (combo && !SelectComboOptionValue(combo, value)) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

OptionEntry* SelectedOptionRow(HWND dialog, int control) {
  HWND combo = GetDlgItem(dialog, control);
  const LRESULT at = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (at == CB_ERR) return nullptr;
  const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
  return data && data != CB_ERR ? reinterpret_cast<OptionEntry*>(data) : nullptr;
}
