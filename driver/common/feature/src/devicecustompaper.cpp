// The device's custom papers: building the block from the device's answer, recording trays,
// and keeping the block in printer data.
#include "devicecustompaper.h"

#include <algorithm>
#include <cstring>

#include "sectionaccess.h"

namespace {

DeviceCustomPaperData g_block;

// The item's name as a terminated text of at most 127 characters.
void ItemName(const DeviceCustomPaperItem& item, CHAR (&out)[128]) {
  feature::CopyText(out, sizeof(out), item.name, sizeof(item.name));
}

// Names of the block's entries compared within their 48 bytes, whether or not they end there.
bool EntryNameEquals(const DeviceCustomPaperEntry& entry, LPCSTR name) {
  size_t n = std::strlen(name);
  if (n >= sizeof(entry.name)) return false;
  return std::memcmp(entry.name, name, n + 1) == 0;
}

}  // namespace

DeviceCustomPaperData* GetDeviceCustomPaperData() { return &g_block; }

void BuildDeviceCustomPaperData(const DeviceCustomPaperItem* items) {
  std::memset(&g_block, 0, sizeof(g_block));
  if (!items) return;
  // The used items, stably sorted by their order: of several items with one order the first
  // in item order comes first, and the walk takes only that one.
  const DeviceCustomPaperItem* used[DEVICE_CUSTOM_PAPER_COUNT];
  DWORD usedCount = 0;
  for (DWORD i = 0; i < DEVICE_CUSTOM_PAPER_COUNT; ++i)
    if (items[i].name[0]) used[usedCount++] = &items[i];
  std::stable_sort(used, used + usedCount,
                   [](const DeviceCustomPaperItem* a, const DeviceCustomPaperItem* b) {
                     return a->order < b->order;
                   });
  for (DWORD i = 0; i < usedCount; ++i) {
    if (i > 0 && used[i]->order == used[i - 1]->order) continue;
    CHAR name[128];
    ItemName(*used[i], name);
    CHAR cut[48];
    feature::CopyText(cut, sizeof(cut), name, sizeof(name));
    bool known = false;
    for (DWORD k = 0; k < g_block.count && !known; ++k) known = EntryNameEquals(g_block.entries[k], cut);
    if (known || g_block.count >= DEVICE_CUSTOM_PAPER_COUNT) continue;
    DeviceCustomPaperEntry& entry = g_block.entries[g_block.count];
    entry.used = 1;
    std::memcpy(entry.name, cut, sizeof(cut));
    entry.width = used[i]->width;
    entry.length = used[i]->length;
    entry.paperId = static_cast<WORD>(DEVICE_CUSTOM_PAPER_FIRST_ID + g_block.count);
    ++g_block.count;
    ++g_block.count2;
  }
}

BOOL AddTrayToDeviceCustomPaper(LONG trayNumber, LPCSTR paperName) {
  if (trayNumber < 1 || trayNumber > 20 || !paperName || !paperName[0]) return FALSE;
  for (DeviceCustomPaperEntry& entry : g_block.entries) {
    if (!EntryNameEquals(entry, paperName)) continue;
    for (LONG& slot : entry.trays)
      if (slot == 0) {
        slot = trayNumber;
        return TRUE;
      }
  }
  return FALSE;
}

BOOL GetDeviceCustomPaperForTray(LONG trayNumber, LPSTR name48) {
  if (trayNumber == 0) return FALSE;
  for (const DeviceCustomPaperEntry& entry : g_block.entries)
    for (LONG slot : entry.trays)
      if (slot == trayNumber) {
        if (name48) std::memcpy(name48, entry.name, sizeof(entry.name));
        return TRUE;
      }
  return FALSE;
}

