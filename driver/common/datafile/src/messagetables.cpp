#include "messagetables.h"

#include <cstring>

namespace {

struct MessageTableSlot {
  const char* section;
  HGLOBAL table;
  HGLOBAL longText;    // only "ToolChipStr" and "HintStr"
  UINT longEntry;      // entry number kept in the long block, 0 for none
};

// In the order of allocation, loading and freeing.
MessageTableSlot g_tables[] = {
    {"MessageStr", nullptr, nullptr, 0},  {"ChgMessageStr", nullptr, nullptr, 0},
    {"CstMessageStr", nullptr, nullptr, 0}, {"ToolChipStr", nullptr, nullptr, 340},
    {"ViewTipsStr", nullptr, nullptr, 0}, {"HintStr", nullptr, nullptr, 307},
};
enum { kMessage, kChg, kCst, kToolChip, kViewTips, kHint };

WCHAR g_emptyText[1];

constexpr SIZE_T kTableBytes = SIZE_T(MESSAGE_TABLE_ENTRIES) * MESSAGE_TABLE_STRIDE * sizeof(WCHAR);
static_assert(kTableBytes == 579420);

bool SameNameNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
    if (!x) return true;
  }
}

}  // namespace

void AllocateMessageTables() {
  for (auto& t : g_tables) {
    t.table = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kTableBytes);
    if (t.longEntry) t.longText = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, MESSAGE_LONG_TEXT_BYTES);
  }
}

void FreeMessageTables() {
  for (auto& t : g_tables) {
    if (t.table) GlobalFree(t.table);
    if (t.longText) GlobalFree(t.longText);
    t.table = nullptr;
    t.longText = nullptr;
  }
}

HGLOBAL GetMessageStrTable() { return g_tables[kMessage].table; }
HGLOBAL GetChgMessageStrTable() { return g_tables[kChg].table; }
HGLOBAL GetCstMessageStrTable() { return g_tables[kCst].table; }
HGLOBAL GetToolChipStrTable() { return g_tables[kToolChip].table; }
HGLOBAL GetViewTipsStrTable() { return g_tables[kViewTips].table; }
HGLOBAL GetHintStrTable() { return g_tables[kHint].table; }
HGLOBAL GetHintStrLongText() { return g_tables[kHint].longText; }
HGLOBAL GetToolChipStrLongText() { return g_tables[kToolChip].longText; }

LPWSTR GetMessageTableEntry(LPWSTR table, UINT n) {
  if (!table || n >= MESSAGE_TABLE_ENTRIES) {
    g_emptyText[0] = 0;
    return g_emptyText;
  }
  return table + SIZE_T(n) * MESSAGE_TABLE_STRIDE;
}

int GetMessageTableEntryLength(LPWSTR table, UINT n) {
  const WCHAR* e = GetMessageTableEntry(table, n);
  int len = 0;
  while (len < MESSAGE_TABLE_STRIDE && e[len]) ++len;
  return len;
}

void LoadMessageTable(DriverDataFile* file, LPCSTR section, LPWSTR table, UINT stride) {
  if (!file || !section || !table) return;
  DWORD at = FindDriverDataSection(file, section);
  DriverDataSectionHeader header = {};
  DriverDataSectionDescriptor desc = {};
  if (!ReadSectionHeader(file, at, &header) || !ReadSectionDescriptor(file, at + sizeof header, &desc)) return;
  if (stride == 0 || stride > MESSAGE_TABLE_STRIDE) stride = MESSAGE_TABLE_STRIDE;
  HGLOBAL longBlock = nullptr;
  UINT longEntry = 0;
  for (auto& t : g_tables)
    if (t.longEntry && SameNameNoCase(t.section, section)) longBlock = t.longText, longEntry = t.longEntry;
  // A chain can name no more nodes than the file holds, so a damaged count (or a chain that
  // loops) ends after at most that many reads.
  DWORD count = desc.count;
  const DWORD fit = GetDriverDataFileSize(file) / sizeof(DriverDataListNode);
  if (count > fit) count = fit;
  DWORD node = header.firstNode;
  for (DWORD i = 0; i < count && node; ++i) {
    DriverDataListNode n = {};
    if (!ReadEntryNode(file, node, &n)) break;
    CHAR key[32];
    if (ReadDriverDataString(file, n.key, key, sizeof key)) {
      LONG number = ParseFirstNumber(key);
      if (longEntry && number == static_cast<LONG>(longEntry)) {
        if (longBlock) {
          if (WCHAR* block = static_cast<WCHAR*>(GlobalLock(longBlock))) {
            ReadDriverDataLongWString(file, n.value, block);
            GlobalUnlock(longBlock);
          }
        }
      } else if (number >= 0 && number < MESSAGE_TABLE_ENTRIES) {
        ReadDriverDataWString(file, n.value, table + SIZE_T(number) * MESSAGE_TABLE_STRIDE, stride);
      }
    }
    node = n.next;
  }
}

void LoadAllMessageTables(DriverDataFile* file) {
  for (auto& t : g_tables) {
    if (!t.table) continue;
    WCHAR* table = static_cast<WCHAR*>(GlobalLock(t.table));
    if (!table) continue;
    LoadMessageTable(file, t.section, table, MESSAGE_TABLE_STRIDE);
    GlobalUnlock(t.table);
  }
}
