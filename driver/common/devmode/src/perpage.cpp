/*
 * Keeps a growable array of per-page entries on the process heap, with editing, searching and deep
 * copying. A list owns its entry array, and freeing the list frees both. An append reallocates to
 * exactly one entry more, while a removal only lowers the count. Apart from the lists, one
 * process-wide pointer names an edit buffer that is neither allocated nor freed here.
 */
#include "perpage.h"

#include <cstring>

namespace {
// Zeroed memory makes a new list header valid at once: nCount is 0 and pEntries is null.
void* Alloc(size_t n) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, n ? n : 1); }
void Free(void* p) {
  if (p) HeapFree(GetProcessHeap(), 0, p);
}
}  // namespace

PerPageEntryList* CreatePerPageEntryList() { return static_cast<PerPageEntryList*>(Alloc(sizeof(PerPageEntryList))); }

int AppendPerPageEntry(PerPageEntryList* list, const PerPageEntry* entry) {
  if (!list || !entry) return 0;
  // The old array is released only after the larger one exists, so a failed allocation returns 0
  // and leaves the list as it was.
  auto* grown = static_cast<PerPageEntry*>(Alloc(sizeof(PerPageEntry) * (list->nCount + 1)));
  if (!grown) return 0;
  if (list->nCount && list->pEntries) memcpy(grown, list->pEntries, sizeof(PerPageEntry) * list->nCount);
  Free(list->pEntries);
  memcpy(&grown[list->nCount], entry, sizeof(PerPageEntry));
  list->pEntries = grown;
  ++list->nCount;
  return 1;
}

void RemovePerPageEntry(PerPageEntryList* list, int index) {
  if (!list || index < 0 || (uint32_t)index >= list->nCount) return;
  // The ranges overlap, hence memmove. With nCount 5 and index 1, 5 - 1 - 1 = 3 entries move down;
  // removing the last entry moves none.
  memmove(&list->pEntries[index], &list->pEntries[index + 1], sizeof(PerPageEntry) * (list->nCount - index - 1));
  --list->nCount;
}

void SwapPerPageEntries(PerPageEntryList* list, int i, int j) {
  if (!list || i == j || i < 0 || j < 0 || (uint32_t)i >= list->nCount || (uint32_t)j >= list->nCount) return;
  PerPageEntry tmp;
  memcpy(&tmp, &list->pEntries[i], sizeof(tmp));
  memcpy(&list->pEntries[i], &list->pEntries[j], sizeof(tmp));
  memcpy(&list->pEntries[j], &tmp, sizeof(tmp));
}

int HasPerPageEntries(const PerPageEntryList* list, int needText) {
  if (!list) return 0;
  for (uint32_t k = 0; k < list->nCount; ++k) {
    const PerPageEntry& e = list->pEntries[k];
    if (!e.bEntrySet) continue;
    if (!needText || e.szEntryText[0]) return 1;
  }
  return 0;
}

PerPageEntryList* ClonePerPageEntryList(const PerPageEntryList* list) {
  if (!list) return nullptr;
  PerPageEntryList* copy = CreatePerPageEntryList();
  if (!copy) return nullptr;
  memcpy(copy, list, sizeof(PerPageEntryList));
  // The header copy brought the source's pointer along; clearing it keeps the two lists from
  // sharing one array.
  copy->pEntries = nullptr;
  if (list->nCount) {
    copy->pEntries = static_cast<PerPageEntry*>(Alloc(sizeof(PerPageEntry) * list->nCount));
    if (!copy->pEntries) {
      Free(copy);
      return nullptr;
    }
    memcpy(copy->pEntries, list->pEntries, sizeof(PerPageEntry) * list->nCount);
  }
  return copy;
}

void FreePerPageEntryList(PerPageEntryList* list) {
  if (!list) return;
  Free(list->pEntries);
  Free(list);
}

namespace {
PerPageEntry* g_editBuffer = nullptr;
}  // namespace

void SetPerPageEditBuffer(PerPageEntry* buffer) { g_editBuffer = buffer; }
PerPageEntry* GetPerPageEditBuffer() { return g_editBuffer; }
