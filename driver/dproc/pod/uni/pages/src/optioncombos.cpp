/*
 * Looks up rows in option lists and binds such lists to list boxes. The three templates hold the
 * logic for filling, selecting by value and reading the selection back, with the control messages
 * as parameters; the list box functions at the end supply the LB_ codes. Filling stores each row's
 * address as item data, which the other two depend on, so the list must stay in memory while the
 * control shows it.
 */
#include "optioncombos.h"

#include "builtin_option_lists.h"
#include "dlgutils.h"
#include "ownerdraw.h"
#include "winuser.h"

namespace {

// A row's display name is read from the bytes directly behind its OptionEntry part.
constexpr size_t kNameOffset = sizeof(OptionEntry);

LRESULT Send(HWND window, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendDlgItemMessageW(window, id, message, wParam, lParam);
}

template <UINT kAdd, UINT kData>
void FillWith(HWND window, int id, OptionEntry* list, UINT reset) {
  if (!GetDlgItem(window, id)) return;
  Send(window, id, reset, 0, 0);
  const int n = CountOptionRows(list);
  for (int i = 0; i < n; ++i) {
    OptionEntry* row = OptionRowAt(list, i);
    const LRESULT at = Send(window, id, kAdd, 0, reinterpret_cast<LPARAM>(OptionRowDisplayName(row)));
    if (at >= 0) Send(window, id, kData, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(row));
  }
}

template <UINT kCount, UINT kData, UINT kSet>
int SelectWith(HWND window, int id, LONG value) {
  if (!GetDlgItem(window, id)) return -1;
  const LRESULT count = Send(window, id, kCount, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT data = Send(window, id, kData, static_cast<WPARAM>(i), 0);
    const auto* row = reinterpret_cast<const OptionEntry*>(data);
    // The test for -1 has to come before row->value: LB_GETITEMDATA reports failure as LB_ERR,
    // which is -1, and that is no address to read from.
    if (row && data != -1 && row->value == value) {
      Send(window, id, kSet, static_cast<WPARAM>(i), 0);
      return static_cast<int>(i);
    }
  }
  Send(window, id, kSet, static_cast<WPARAM>(-1), 0);
  return -1;
}

template <UINT kCur, UINT kData>
const OptionEntry* SelectedWith(HWND window, int id) {
  if (!GetDlgItem(window, id)) return nullptr;
  const LRESULT index = Send(window, id, kCur, 0, 0);
  if (index < 0) return nullptr;
  const LRESULT data = Send(window, id, kData, static_cast<WPARAM>(index), 0);
  return data == -1 ? nullptr : reinterpret_cast<const OptionEntry*>(data);
}

}  // namespace

int CountOptionRows(const OptionEntry* list) { return list ? CountBuiltinOptionRows(list) : 0; }

OptionEntry* OptionRowAt(OptionEntry* list, int index) {
  // Valid indexes run from 0 to the count less one; with 3 rows, index 3 already gives null.
  if (!list || index < 0 || index >= CountOptionRows(list)) return nullptr;
  return BuiltinOptionRow(list, index);
}

OptionEntry* FindOptionRowByValue(OptionEntry* list, LONG value) {
  // A null list counts as 0 rows, so the loop is skipped and null comes back. If two rows share a
  // value, the earlier one wins.
  const int n = CountOptionRows(list);
  for (int i = 0; i < n; ++i)
    if (OptionEntry* row = OptionRowAt(list, i); row->value == value) return row;
  return nullptr;
}

OptionEntry* FindOptionRowByKey(OptionEntry* list, LPCSTR key) {
  const int n = CountOptionRows(list);
  for (int i = 0; i < n; ++i)
    if (OptionEntry* row = OptionRowAt(list, i); lstrcmpA(row->key, key) == 0) return row;
  return nullptr;
}

LPCWSTR OptionRowDisplayName(const OptionEntry* row) {
  return row ? reinterpret_cast<LPCWSTR>(reinterpret_cast<const BYTE*>(row) + kNameOffset) : u"";
}

void FillOptionListBox(HWND window, int id, OptionEntry* list) {
  FillWith<LB_ADDSTRING, LB_SETITEMDATA>(window, id, list, LB_RESETCONTENT);
}
int SelectOptionListBoxValue(HWND window, int id, LONG value) {
  return SelectWith<LB_GETCOUNT, LB_GETITEMDATA, LB_SETCURSEL>(window, id, value);
}
const OptionEntry* SelectedOptionListBoxRow(HWND window, int id) {
  return SelectedWith<LB_GETCURSEL, LB_GETITEMDATA>(window, id);
}
