#include "messagetables.h"

#include <atomic>
#include <cstring>
#include <mutex>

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

// A reader of the data file whose texts the tables still wait for (DeferMessageTables), taken at
// the first ask for a table; null when the tables hold what was loaded.
std::atomic<DriverDataFile*> g_pending{nullptr};
std::mutex g_pendingLock;

void DropPending();
HGLOBAL TableOf(int slot);
HGLOBAL LongTextOf(int slot);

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
  DropPending();
  for (auto& t : g_tables) {
    if (t.table) GlobalFree(t.table);
    if (t.longText) GlobalFree(t.longText);
    t.table = nullptr;
    t.longText = nullptr;
  }
}

HGLOBAL GetMessageStrTable() { return TableOf(kMessage); }
HGLOBAL GetChgMessageStrTable() { return TableOf(kChg); }
HGLOBAL GetCstMessageStrTable() { return TableOf(kCst); }
HGLOBAL GetToolChipStrTable() { return TableOf(kToolChip); }
HGLOBAL GetViewTipsStrTable() { return TableOf(kViewTips); }
HGLOBAL GetHintStrTable() { return TableOf(kHint); }
HGLOBAL GetHintStrLongText() { return LongTextOf(kHint); }
HGLOBAL GetToolChipStrLongText() { return LongTextOf(kToolChip); }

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

namespace {

void FillTables(DriverDataFile* file) {
  for (auto& t : g_tables) {
    if (!t.table) continue;
    WCHAR* table = static_cast<WCHAR*>(GlobalLock(t.table));
    if (!table) continue;
    LoadMessageTable(file, t.section, table, MESSAGE_TABLE_STRIDE);
    GlobalUnlock(t.table);
  }
}

// Drops a reader that waits to fill the tables, so that it cannot overwrite a later load.
void DropPending() {
  std::lock_guard<std::mutex> lock(g_pendingLock);
  if (DriverDataFile* file = g_pending.exchange(nullptr)) CloseDriverDataFile(file);
}

// Fills the tables from the waiting reader, once, whichever thread asks first.
void FillPending() {
  if (!g_pending.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(g_pendingLock);
  DriverDataFile* file = g_pending.load(std::memory_order_relaxed);
  if (!file) return;
  FillTables(file);
  CloseDriverDataFile(file);
  g_pending.store(nullptr, std::memory_order_release);
}

HGLOBAL TableOf(int slot) {
  FillPending();
  return g_tables[slot].table;
}

HGLOBAL LongTextOf(int slot) {
  FillPending();
  return g_tables[slot].longText;
}

}  // namespace

void LoadAllMessageTables(DriverDataFile* file) {
  DropPending();
  FillTables(file);
}

void DeferMessageTables(DriverDataFile* file) {
  DropPending();
  if (!file) return;
  DriverDataFile* own = OpenDriverDataFile(file->path.bytes, file->wide);
  if (!own) {
    // The file cannot be opened again (gone, or no handle left): fill from the open one now.
    FillTables(file);
    return;
  }
  // The waiting reader keeps the file's bytes, not the file: nothing stops its replacement.
  if (!CloseDriverDataHandle(own)) {
    FillTables(own);
    CloseDriverDataFile(own);
    return;
  }
  std::lock_guard<std::mutex> lock(g_pendingLock);
  g_pending.store(own, std::memory_order_release);
}
