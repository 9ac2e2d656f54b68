// The built-in display-string tables with their control ids and keys; texts start empty.
#include "dispstrings.h"
#include <cstring>
#include "keymatch.h"
#include "qxvlibws_ids.h"
#include "qxvlibws_ids_dialogs.h"
#include "qxvlibws_ids_pages.h"
#include "qxvlibws_ids_popups.h"
#include "wstr.h"

#define DISP_TABLE(id) DispStringRow g_Disp_##id[] = {
#define DISP_ROW(key, ...) {{__VA_ARGS__}, {}, key},
#define DISP_END() {{0}, {}, ""}};
#include "dispstringtables.def"
#undef DISP_TABLE
#undef DISP_ROW
#undef DISP_END

namespace {

#define DISP_TABLE(id) {#id, g_Disp_##id},
#define DISP_ROW(key, ...)
#define DISP_END()
const DispStringTableInfo kTables[] = {
#include "dispstringtables.def"
};
#undef DISP_TABLE
#undef DISP_ROW
#undef DISP_END

}  // namespace

const DispStringTableInfo* DispStringTables(DWORD* count) {
  if (count) *count = static_cast<DWORD>(sizeof kTables / sizeof kTables[0]);
  return kTables;
}

DWORD DispStringRowCount(const DispStringRow* table) {
  DWORD n = 0;
  if (!table) return 0;
  while (table[n].ids[0] != 0 || table[n].key[0] != '\0') ++n;
  return n;
}

const DispStringRow* FindDispStringRow(const DispStringRow* table, LPCSTR key) {
  if (!table || !key) return nullptr;
  const KeyProbe probe(key);
  for (const DispStringRow* row = table; row->key[0] != '\0'; ++row)
    if (probe.Matches(row->key, sizeof row->key)) return row;
  return nullptr;
}

namespace {
// The copy-protect edit table as built, so a reset can undo the driver-edit variant.
struct CopyProtectEditOriginal {
  DispStringRow rows[sizeof g_Disp_Dlg_CopyProtectEdit / sizeof(DispStringRow)];
  CopyProtectEditOriginal() { std::memcpy(rows, g_Disp_Dlg_CopyProtectEdit, sizeof rows); }
};
const CopyProtectEditOriginal kCopyProtectEditOriginal;
}  // namespace

void ResetDispStringTables() {
  std::memcpy(g_Disp_Dlg_CopyProtectEdit, kCopyProtectEditOriginal.rows,
              sizeof kCopyProtectEditOriginal.rows);
  for (const DispStringTableInfo& t : kTables)
    for (DispStringRow* row = t.rows; row->ids[0] != 0 || row->key[0] != '\0'; ++row)
      std::memset(row->text, 0, sizeof row->text);
  ResetDispPickups();
}
