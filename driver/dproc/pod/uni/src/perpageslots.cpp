#include "perpageslots.h"

namespace {
PerPageEditSlot g_slots[PERPAGE_SLOT_LISTS][PERPAGE_SLOTS_PER_LIST] = {};
}

void AllocPerPageEditSlots(DWORD lines, DWORD ruleCount) {
  if (lines > PERPAGE_SLOTS_PER_LIST) lines = PERPAGE_SLOTS_PER_LIST;
  for (auto& list : g_slots)
    for (DWORD i = 0; i < lines; ++i) {
      PerPageEditSlot& slot = list[i];
      slot.state = 0;
      slot.spare = 0;
      slot.entry = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, PERPAGE_ENTRY_BYTES);
      slot.ruleMarks = ruleCount ? static_cast<LONG*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT,
                                                                  SIZE_T(ruleCount) * sizeof(LONG)))
                                 : nullptr;
    }
}

void FreePerPageEditSlots() {
  for (auto& list : g_slots)
    for (PerPageEditSlot& slot : list) {
      if (slot.entry) GlobalFree(slot.entry);
      if (slot.ruleMarks) GlobalFree(slot.ruleMarks);
      slot.entry = nullptr;
      slot.ruleMarks = nullptr;
    }
}

PerPageEditSlot* PerPageSlot(DWORD list, DWORD index) {
  if (list >= PERPAGE_SLOT_LISTS || index >= PERPAGE_SLOTS_PER_LIST) return nullptr;
  return &g_slots[list][index];
}
