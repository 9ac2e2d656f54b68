// The built-in display-string tables with their control ids and keys; texts start empty.
#include "dispstrings.h"
#include <cstring>
#include "keymatch.h"
#include "qxvlibws_ids.h"
#include "qxvlibws_ids_dialogs.h"
#include "qxvlibws_ids_pages.h"
#include "qxvlibws_ids_popups.h"
#include "wstr.h"

// The .def file is expanded twice, so the arrays and the list of them below stay in step. Here
// each table becomes a writable array with empty texts, and DISP_END adds the row of id 0 and
// empty key that the walks stop at.
#define DISP_TABLE(id) DispStringRow g_Disp_##id[] = {
#define DISP_ROW(key, ...) {{__VA_ARGS__}, {}, key},
#define DISP_END() {{0}, {}, ""}};
#include "dispstringtables.def"
#undef DISP_TABLE
#undef DISP_ROW
#undef DISP_END

namespace {

// In this second pass the rows vanish and each table gives one entry. The size is in bytes and
// counts the end row too.
#define DISP_TABLE(id) {#id, g_Disp_##id, static_cast<DWORD>(sizeof g_Disp_##id)},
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

// The end row is not counted. A row without a key still counts while its first id is not 0.
DWORD DispStringRowCount(const DispStringRow* table) {
  DWORD n = 0;
  if (!table) return 0;
  while (table[n].ids[0] != 0 || table[n].key[0] != '\0') ++n;
  return n;
}

const DispStringRow* FindDispStringRow(const DispStringRow* table, LPCSTR key) {
  if (!table || !key) return nullptr;
  const KeyProbe probe(key);
  // This walk ends at the first empty key, whatever the ids of that row are.
  for (const DispStringRow* row = table; row->key[0] != '\0'; ++row)
    if (probe.Matches(row->key, sizeof row->key)) return row;
  return nullptr;
}

namespace {
// The copy-protect edit table's rows as built, kept when the driver-edit variant first
// replaces them so that a reset can undo the variant; until then the table holds them itself.
DispStringRow g_copyProtectEditBuilt[sizeof g_Disp_Dlg_CopyProtectEdit / sizeof(DispStringRow)];
bool g_copyProtectEditReplaced = false;
}  // namespace

void UseCopyProtectEditVariant() {
  // Without the flag a second call would save the variant's rows as the built ones, and a reset
  // could not bring the built rows back.
  if (!g_copyProtectEditReplaced) {
    std::memcpy(g_copyProtectEditBuilt, g_Disp_Dlg_CopyProtectEdit, sizeof g_copyProtectEditBuilt);
    g_copyProtectEditReplaced = true;
  }
  // One more than the count, so that the variant's end row is copied too and hides longer
  // leftovers behind it.
  const DWORD rows = DispStringRowCount(g_Disp_Dlg_CopyProtectDrvEdit_Variant) + 1;
  std::memcpy(g_Disp_Dlg_CopyProtectEdit, g_Disp_Dlg_CopyProtectDrvEdit_Variant,
              rows * sizeof(DispStringRow));
}

void ResetDispStringTables() {
  // The rows go back before the texts are cleared, since the kept rows carry the texts they had
  // when they were saved.
  if (g_copyProtectEditReplaced) {
    std::memcpy(g_Disp_Dlg_CopyProtectEdit, g_copyProtectEditBuilt, sizeof g_copyProtectEditBuilt);
    g_copyProtectEditReplaced = false;
  }
  for (const DispStringTableInfo& t : kTables)
    for (DispStringRow* row = t.rows; row->ids[0] != 0 || row->key[0] != '\0'; ++row)
      std::memset(row->text, 0, sizeof row->text);
  ResetDispPickups();
}
