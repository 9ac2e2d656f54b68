// Keeping a document block's watermark consistent with the sheet's watermark lists: the block's
// watermark is found again in the lists (its list position set), or replaced by the entry its
// position names.
#pragma once

#include "privatedevmode.h"
#include "watermarklists.h"
#include "windows.h"

#pragma pack(push, 1)
// One entry of the sheet's watermark order: which watermark of which list comes at a position.
struct WatermarkOrderEntry {
  CHAR key[32];
  LONG printerWatermark;  // 1: of the printer's list, 0: of the user's list
  WCHAR name[32];
};
#pragma pack(pop)
static_assert(sizeof(WatermarkOrderEntry) == 100);

// The sheet's watermark lists as the stamp dialogs keep them.
struct SheetWatermarkLists {
  LONG printerCount;
  const WatermarkRecord* printer;
  LONG userCount;
  const WatermarkRecord* user;
  LONG orderCount;
  const WatermarkOrderEntry* order;
};

// 1 when the block's watermark was found in the lists; 0 when it was replaced (or the order is
// empty and nothing changed).
BOOL SyncDModeWatermarkWithLists(const SheetWatermarkLists& lists, DocDMode* doc);
