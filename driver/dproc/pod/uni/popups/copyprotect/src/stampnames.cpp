/*
 * Overlays the stamp names read from the device on the registered rows of the stamp-text tables. A
 * refresh queries the device into a temporary list, then restores each table before renaming rows,
 * so names from an earlier query do not linger. The tables outlive the call, while the list is
 * freed at its end.
 */
#include "stampnames.h"

#include <cstring>
#include <memory>
#include <new>

#include "attach.h"
#include "devicerefresh.h"
#include "optiondisplay.h"
#include "vxlkversion.h"
#include "waitcursor.h"

namespace {

constexpr int kDeviceNameChars = 31;

bool Flag(const OptionEntry* row, int offset) { return reinterpret_cast<const BYTE*>(row)[offset] != 0; }

void NameRow(OptionEntry* row, const VxlkFileInfoEntry& entry) {
  char utf8[kVxlkFileNameBytes + 1] = {};
  std::memcpy(utf8, entry.name, kVxlkFileNameBytes);  // a full field has no terminator of its own
  WCHAR wide[kDeviceNameChars + 1] = {};
  WCHAR all[kVxlkFileNameBytes + 1] = {};
  // The whole name is converted first and cut afterwards, because the conversion fails instead of
  // truncating when its buffer is too small. UTF-8 never yields more UTF-16 units than it has
  // bytes, so this buffer is large enough.
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, all, kVxlkFileNameBytes + 1);
  lstrcpynW(wide, all, kDeviceNameChars + 1);
  BYTE* bytes = reinterpret_cast<BYTE*>(row);
  bytes[OPTION_FROM_DEVICE_OFFSET] = 1;
  // Clearing the full field keeps the tail of a longer old name from surviving behind the new one.
  std::memset(bytes + OPTION_NAME_OFFSET, 0, OPTION_NAME_CHARS * sizeof(WCHAR));
  std::memcpy(bytes + OPTION_NAME_OFFSET, wide, sizeof wide);
}

void Apply(const OptionDisplayTable& table, const VxlkFileInfoList& list) {
  // NameRow writes at fixed offsets, so a table with shorter rows is left alone.
  if (table.rowSize < kStampTextRowBytes) return;
  const int count = list.count < 0 ? 0 : list.count > kVxlkFileEntries ? kVxlkFileEntries : list.count;
  for (int e = 0; e < count; ++e) {
    const VxlkFileInfoEntry& entry = list.entries[e];
    if (!entry.valid) continue;
    int32_t registered = 0;
    for (DWORD i = 0; i < OptionTableRowCount(table); ++i) {
      OptionEntry* row = OptionTableRow(table, i);
      if (!Flag(row, OPTION_FLAG_OFFSET)) continue;
      // Stamp numbers count flagged rows from 1: with flags 0, 1, 0, 1, number 2 names the row at
      // index 3. A number of 0 or beyond the last flagged row names nothing, and of two entries
      // with the same number the later one wins.
      if (++registered == entry.number) {
        NameRow(row, entry);
        break;
      }
    }
  }
}

}  // namespace

void ApplyDeviceStampNames(const VxlkFileInfoList& list) {
  for (int which = 0; which < kStampTextTableCount; ++which) {
    RestoreStampTextRows(which);
    if (const OptionDisplayTable* table = StampTextTable(which)) Apply(*table, list);
  }
}

BOOL RefreshDeviceStampNames(HWND dialog, PageContext* context, BOOL loud) {
  // A failed allocation returns before the tables are touched, so the names shown stay as they
  // are.
  auto list = std::unique_ptr<VxlkFileInfoList>(new (std::nothrow) VxlkFileInfoList{});
  if (!list) return FALSE;
  SheetUiState* state = GetSheetUiState(context);
  auto* record = state ? static_cast<VxlkComRecord*>(state->pVxlkComRecord) : nullptr;
  const HANDLE printer = GetSheetPrinterHandle(context);
  const BOOL result =
      loud ? RefreshFileInfoListFromDeviceWithMessages(dialog, printer, record, GetDevOption(context),
                                                       GetDocDMode(context), state, list.get())
           : RefreshFileInfoListFromDevice(dialog, printer, record, GetDevOption(context), GetDocDMode(context), state,
                                           list.get());
  // Applied whatever the result, so a failed query still clears names left by an earlier one.
  ApplyDeviceStampNames(*list);
  return result;
}

void RefreshDeviceStampNamesAtOpening(HWND dialog, PageContext* context) {
  const DevOption* dev = GetDevOption(context);
  if (!dev || !dev->nAutoAcquisition) return;
  WaitCursor wait;
  wait.Add(1);
  RefreshDeviceStampNames(dialog, context, FALSE);
  wait.Add(-1);
}

BOOL DeviceOffersStampRefresh(PageContext* context) {
  return GetDeviceVxlkVersion(GetFeatureRecord(), GetDevOption(context), GetDeviceOptionTable()) != 0 ? TRUE : FALSE;
}
