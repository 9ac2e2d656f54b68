#include "perpageslots.h"

namespace {
// Held by slot number, then list: the slots the attach allocates (the first ones of every
// list) lie together, on a few pages.
PerPageEditSlot g_slots[PERPAGE_SLOTS_PER_LIST][PERPAGE_SLOT_LISTS] = {};
// One zero-filled block holds the rule marks of every allocated slot, each slot its own run of
// one value per rule: one allocation instead of one per slot.
LONG* g_ruleMarkBlock = nullptr;
// The slots of each list allocated since the last free (the rest have no blocks).
DWORD g_allocatedLines = 0;
}  // namespace

void AllocPerPageEditSlots(DWORD lines, DWORD ruleCount) {
  if (lines > PERPAGE_SLOTS_PER_LIST) lines = PERPAGE_SLOTS_PER_LIST;
  if (lines > g_allocatedLines) g_allocatedLines = lines;
  LONG* marks = nullptr;
  if (ruleCount && lines) {
    const SIZE_T perSlot = SIZE_T(ruleCount) * sizeof(LONG);
    marks = static_cast<LONG*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT,
                                           perSlot * PERPAGE_SLOT_LISTS * lines));
    if (marks) g_ruleMarkBlock = marks;
  }
  DWORD n = 0;
  for (DWORD list = 0; list < PERPAGE_SLOT_LISTS; ++list)
    for (DWORD i = 0; i < lines; ++i, ++n) {
      PerPageEditSlot& slot = g_slots[i][list];
      slot.state = 0;
      slot.spare = 0;
      slot.entry = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, PERPAGE_ENTRY_BYTES);
      slot.ruleMarks = marks ? marks + SIZE_T(n) * ruleCount : nullptr;
    }
}

void FreePerPageEditSlots() {
  for (DWORD list = 0; list < PERPAGE_SLOT_LISTS; ++list)
    for (DWORD i = 0; i < g_allocatedLines; ++i) {
      PerPageEditSlot& slot = g_slots[i][list];
      if (slot.entry) GlobalFree(slot.entry);
      slot.entry = nullptr;
      slot.ruleMarks = nullptr;
    }
  if (g_ruleMarkBlock) GlobalFree(g_ruleMarkBlock);
  g_ruleMarkBlock = nullptr;
  g_allocatedLines = 0;
}

PerPageEditSlot* PerPageSlot(DWORD list, DWORD index) {
  if (list >= PERPAGE_SLOT_LISTS || index >= PERPAGE_SLOTS_PER_LIST) return nullptr;
  return &g_slots[index][list];
}
