// The captions of the consumables dialog: each control's text from its display-string row,
// indented by four blanks where the device library lists the row's key as a sub-item.
#include "consumablecaptions.h"

#include <cstring>

#include "ddprocbind.h"
#include "mibrequesttables.h"
#include "winuser.h"

namespace {

typedef const ConsumableItem* (*GetMrkSupItemListFn)();

constexpr LONG kLastItemKind = 3;  // kinds 0 to 3 are items; any other kind ends the list

BOOL IsSubItem(const ConsumableItem* items, LPCSTR key) {
  if (!items) return FALSE;
  for (const ConsumableItem* item = items; item->kind >= 0 && item->kind <= kLastItemKind; ++item) {
    char name[sizeof item->name + 1] = {};
    std::memcpy(name, item->name, sizeof item->name);
    if (std::strcmp(name, key) == 0) return item->captionFlag != 0;
  }
  return FALSE;
}

}  // namespace

int FillConsumableRows(HWND dialog, const DispStringRow* table) {
  if (!table) return 1;
  auto list = reinterpret_cast<GetMrkSupItemListFn>(DDProc().GET_MrkSupItemList);
  const ConsumableItem* items = list ? list() : nullptr;
  for (int r = 0; table[r].ids[0] != 0; ++r) {
    const DispStringRow& row = table[r];
    if (!row.text[0]) continue;
    char key[DISP_KEY_CHARS + 1] = {};
    std::memcpy(key, row.key, DISP_KEY_CHARS);
    WCHAR text[DISP_TEXT_CHARS + 5] = {};
    if (IsSubItem(items, key)) lstrcpyW(text, u"    ");
    const int used = lstrlenW(text);
    std::memcpy(text + used, row.text, sizeof row.text);
    text[used + DISP_TEXT_CHARS] = 0;
    if (r == 0) {
      SetWindowTextW(dialog, text);
      continue;
    }
    for (int i = 0; i < DISP_MAX_IDS && row.ids[i] != 0; ++i)
      if (row.ids[i] != -1)
        if (HWND control = GetDlgItem(dialog, static_cast<int>(row.ids[i]))) SetWindowTextW(control, text);
  }
  return 1;
}
