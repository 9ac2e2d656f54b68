// The kept copy of the header/footer device-setting rows: their display texts (48 characters)
// and shown flags as the attach left them.
#include <cstring>

#include "optiondisplay.h"

namespace {

struct KeptRow {
  BYTE name[OPTION_NAME_CHARS * sizeof(WCHAR)];
  BYTE shown;
};

struct KeptRows {
  bool kept = false;
  KeptRow rows[kHeaderFooterDeviceRows] = {};
};

KeptRows& Kept() {
  static KeptRows kept;
  return kept;
}

// The row's bytes, or null when the table is missing or too small for the row or its flag.
BYTE* RowBytes(const OptionDisplayTable* table, DWORD index) {
  if (!table || !table->rows || index >= table->capacity || table->rowSize <= OPTION_SHOWN_OFFSET) return nullptr;
  return table->rows + SIZE_T(index) * table->rowSize;
}

}  // namespace

const OptionDisplayTable* HeaderFooterDeviceTable() { return FindOptionDisplayTable("HFE_SelectDevSetting"); }

void KeepHeaderFooterDeviceRows() {
  const OptionDisplayTable* table = HeaderFooterDeviceTable();
  KeptRows& kept = Kept();
  std::memset(kept.rows, 0, sizeof kept.rows);
  for (DWORD i = 0; i < kHeaderFooterDeviceRows; ++i) {
    const BYTE* row = RowBytes(table, i);
    if (!row) break;
    std::memcpy(kept.rows[i].name, row + OPTION_NAME_OFFSET, sizeof kept.rows[i].name);
    kept.rows[i].shown = row[OPTION_SHOWN_OFFSET];
  }
  kept.kept = table != nullptr;
}

void RestoreHeaderFooterDeviceRows() {
  KeptRows& kept = Kept();
  // Without a load the table holds its built-in rows: those are the ones to keep.
  if (!kept.kept) {
    RestoreOptionTable("HFE_SelectDevSetting");
    KeepHeaderFooterDeviceRows();
    return;
  }
  const OptionDisplayTable* table = HeaderFooterDeviceTable();
  for (DWORD i = 0; i < kHeaderFooterDeviceRows; ++i) {
    BYTE* row = RowBytes(table, i);
    if (!row) break;
    std::memcpy(row + OPTION_NAME_OFFSET, kept.rows[i].name, sizeof kept.rows[i].name);
    row[OPTION_SHOWN_OFFSET] = kept.rows[i].shown;
  }
}
