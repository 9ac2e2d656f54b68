/*
 * Lookups that lead from a feature name, control id or option key to an item index or an option
 * row. Option lists are arrays whose row size differs from list to list; each row begins with an
 * OptionEntry, and an empty key ends the list.
 */
#include "walkitems.h"

#include "winnls.h"
#include "winuser.h"
#include "wstr.h"

// Not found is ITEM_NONE here but -1 in the searches by control, so callers must test for the
// matching one.
LONG FindItemOfFeature(const WalkItems& items, LPCWSTR feature) {
  if (!feature) return ITEM_NONE;
  for (LONG i = 0; i < items.ItemCount(); ++i)
    if (wcsncmp(items.ItemFeature(i), feature, 32) == 0) return i;
  return ITEM_NONE;
}

LONG FindItemOfControl(const WalkItems& items, LONG control) {
  for (LONG i = 0; i < items.ItemCount(); ++i)
    if (items.ControlId(i) == control) return i;
  return -1;
}

BOOL ItemIsOnPage(const WalkItems& items, LONG item, LONG pageId) {
  // Page 0 stands for any page.
  if (pageId == 0) return TRUE;
  const LONG* pages = items.PageIds(item);
  for (int k = 0; pages && k < ITEM_MAX_PAGES && pages[k]; ++k)
    if (pages[k] == pageId) return TRUE;
  return FALSE;
}

LONG FindItemOfControlOnPage(const WalkItems& items, LONG control, LONG pageId) {
  for (LONG i = 0; i < items.ItemCount(); ++i)
    if (items.ControlId(i) == control && ItemIsOnPage(items, i, pageId)) return i;
  return -1;
}

LONG ItemOptionCount(const WalkItems& items, LONG item) {
  DWORD rowSize = 0;
  auto* list = static_cast<const BYTE*>(items.OptionList(item, &rowSize));
  // Rows too small for an OptionEntry count as an empty list.
  if (!list || rowSize < sizeof(OptionEntry)) return 0;
  LONG n = 0;
  while (reinterpret_cast<const OptionEntry*>(list + n * rowSize)->key[0]) ++n;
  return n;
}

OptionEntry* ItemOptionRow(const WalkItems& items, LONG item, LONG position) {
  DWORD rowSize = 0;
  // The option lists are the process's writable tables: runs mark their rows restricted.
  auto* list = static_cast<BYTE*>(const_cast<void*>(items.OptionList(item, &rowSize)));
  // The position is checked against a fresh count, so each call scans the list up to its end.
  if (!list || rowSize < sizeof(OptionEntry) || position < 0 || position >= ItemOptionCount(items, item))
    return nullptr;
  return reinterpret_cast<OptionEntry*>(list + position * rowSize);
}

OptionEntry* FindItemOptionEntry(const WalkItems& items, LPCWSTR feature, LPCSTR option) {
  LONG item = FindItemOfFeature(items, feature);
  if (item == ITEM_NONE || !option) return nullptr;
  for (LONG p = 0, n = ItemOptionCount(items, item); p < n; ++p) {
    OptionEntry* row = ItemOptionRow(items, item, p);
    if (_stricmp(row->key, option) == 0) return row;
  }
  return nullptr;
}

BOOL ItemControlOnDialog(HWND dialog, const WalkItems& items, LONG item) {
  if (!dialog || item < 0 || item >= items.ItemCount()) return FALSE;
  LONG id = items.ControlId(item);
  return id > 0 && GetDlgItem(dialog, id) != nullptr;
}

void WidenKeyword(LPCSTR narrow, WCHAR (&wide)[33]) {
  wide[0] = 0;
  if (!narrow) return;
  int n = MultiByteToWideChar(CP_ACP, 0, narrow, -1, wide, 33);
  // The count includes the terminator, so 32 characters give 33 and just fit. A longer keyword
  // makes the conversion return 0 and yields an empty string.
  wide[n > 0 ? (n < 33 ? n : 32) : 0] = 0;
  wide[32] = 0;
}
