// The per-page edit slots of the constraint engine: 10 lists of up to 256 slots, of which the
// first "PPS_LVEditLines" of each list are allocated at attach.
#pragma once

#include "windows.h"

#define PERPAGE_SLOT_LISTS 10
#define PERPAGE_SLOTS_PER_LIST 256
#define PERPAGE_ENTRY_BYTES 1232

struct PerPageEditSlot {
  LONG state;
  HGLOBAL entry;     // movable zero-filled block of one per-page entry
  LONG* ruleMarks;   // one zero-filled value per constraint rule (null when there are none)
  LONG spare;
};

// Allocates `lines` slots of each list (clamped to the list size); a failed allocation leaves
// that field null.
void AllocPerPageEditSlots(DWORD lines, DWORD ruleCount);
void FreePerPageEditSlots();
PerPageEditSlot* PerPageSlot(DWORD list, DWORD index);  // null outside the lists
