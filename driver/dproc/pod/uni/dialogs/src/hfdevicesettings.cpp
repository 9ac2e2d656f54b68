// Renaming the header/footer device-setting rows after the device of the page's sheet.
#include "hfdevicesettings.h"

#include <cstring>

#include "optiondisplay.h"
#include "winnls.h"

namespace {

constexpr int kKeptNameChars = 31;  // of a device name, in UTF-16 units
constexpr int kRowNameChars = OPTION_NAME_CHARS - 1;
constexpr BYTE kEntryOn[3] = {'O', 'n', 0};

// The entry's name widened from UTF-8 (at most 127 bytes, up to its terminator) and kept to 31
// units; a pair of surrogates is never split.
int WidenEntryName(const BYTE* entry, WCHAR* out) {
  const char* name = reinterpret_cast<const char*>(entry + kDeviceHeaderFooterNameOffset);
  const int bytes = static_cast<int>(strnlen(name, kDeviceHeaderFooterNameBytes - 1));
  WCHAR wide[kDeviceHeaderFooterNameBytes] = {};
  int n = bytes ? MultiByteToWideChar(CP_UTF8, 0, name, bytes, wide, kDeviceHeaderFooterNameBytes - 1) : 0;
  if (n < 0) n = 0;
  if (n > kKeptNameChars) {
    n = kKeptNameChars;
    if (wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
  }
  std::memcpy(out, wide, sizeof(WCHAR) * n);
  out[n] = 0;
  return n;
}

// The row's display text: at most 47 characters, zero-filled behind. The field may sit at an odd
// offset of the row, so it is written as bytes.
void SetRowName(BYTE* row, const WCHAR* name, int chars) {
  if (chars > kRowNameChars) chars = kRowNameChars;
  BYTE* field = row + OPTION_NAME_OFFSET;
  std::memset(field, 0, OPTION_NAME_CHARS * sizeof(WCHAR));
  std::memcpy(field, name, sizeof(WCHAR) * chars);
}

}  // namespace

void ApplyDeviceHeaderFooterSettings(HWND window, const PageContext* context) {
  // The table is shared by every sheet of the process: its names go back to the kept ones first,
  // whether or not this sheet has device settings, so no sheet shows another device's names.
  RestoreHeaderFooterDeviceRows();
  if (!context) context = GetPagePropSheetPage(window);
  SheetUiState* ui = GetSheetUiState(context);
  if (!ui || !ui->bHeaderFooterValid) return;
  const DeviceHeaderFooterRecord& record = ui->deviceHeaderFooter;
  ui->bNoDeviceHeaderFooter = record.nCount <= 0 ? 1 : 0;

  const OptionDisplayTable* table = HeaderFooterDeviceTable();
  if (!table || !table->rows || table->rowSize <= OPTION_SHOWN_OFFSET) return;
  const int count = record.nCount < kDeviceHeaderFooterEntries ? record.nCount : kDeviceHeaderFooterEntries;
  bool endMet = false;
  for (int i = 0; i < count && !endMet; ++i) {
    const BYTE* entry = record.entries[i];
    if (std::memcmp(entry, kEntryOn, sizeof kEntryOn) != 0) continue;
    WCHAR name[kKeptNameChars + 1];
    const int chars = WidenEntryName(entry, name);
    OptionEntry* row = OptionTableRow(*table, static_cast<DWORD>(i));
    if (!row || !row->key[0]) {
      endMet = true;
      continue;
    }
    BYTE* bytes = reinterpret_cast<BYTE*>(row);
    SetRowName(bytes, name, chars);
    bytes[OPTION_SHOWN_OFFSET] = 1;
  }
}
