// The untouched copies of the two stamp-text lists ("CPE_String", "CSE_String"): their display
// names and from-device flags as the attach left them, so that names applied from one device
// are undone before the next device's names go in.
#include <cstring>

#include "optiondisplay.h"

namespace {

constexpr LPCSTR kStampTextTables[kStampTextTableCount] = {"CPE_String", "CSE_String"};

struct KeptRow {
  BYTE name[OPTION_NAME_CHARS * sizeof(WCHAR)];
  BYTE fromDevice;
};

struct KeptTable {
  bool kept = false;
  KeptRow rows[kStampTextRows] = {};
};

KeptTable& Kept(int which) {
  static KeptTable kept[kStampTextTableCount];
  return kept[which];
}

// The row's bytes, or null when the table is missing or its rows have no flag bytes.
BYTE* RowBytes(const OptionDisplayTable* table, DWORD index) {
  if (!table || !table->rows || index >= table->capacity || table->rowSize < kStampTextRowBytes) return nullptr;
  return table->rows + SIZE_T(index) * table->rowSize;
}

void Keep(int which) {
  const OptionDisplayTable* table = StampTextTable(which);
  KeptTable& kept = Kept(which);
  std::memset(kept.rows, 0, sizeof kept.rows);
  for (DWORD i = 0; i < kStampTextRows; ++i) {
    const BYTE* row = RowBytes(table, i);
    if (!row) break;
    std::memcpy(kept.rows[i].name, row + OPTION_NAME_OFFSET, sizeof kept.rows[i].name);
    kept.rows[i].fromDevice = row[OPTION_FROM_DEVICE_OFFSET];
  }
  kept.kept = table != nullptr;
}

}  // namespace

const OptionDisplayTable* StampTextTable(int which) {
  return which >= 0 && which < kStampTextTableCount ? FindOptionDisplayTable(kStampTextTables[which]) : nullptr;
}

void KeepStampTextRows() {
  for (int which = 0; which < kStampTextTableCount; ++which) Keep(which);
}

void RestoreStampTextRows(int which) {
  if (which < 0 || which >= kStampTextTableCount) return;
  if (!Kept(which).kept) Keep(which);
  const KeptTable& kept = Kept(which);
  const OptionDisplayTable* table = StampTextTable(which);
  for (DWORD i = 0; i < kStampTextRows; ++i) {
    BYTE* row = RowBytes(table, i);
    if (!row) break;
    std::memcpy(row + OPTION_NAME_OFFSET, kept.rows[i].name, sizeof kept.rows[i].name);
    row[OPTION_FROM_DEVICE_OFFSET] = kept.rows[i].fromDevice;
  }
}
