// Keeping a document block's watermark consistent with the sheet's watermark lists: the block's
// watermark is found again in the lists (its list position set), or replaced by the entry its
// position names.
#pragma once

#include "privatedevmode.h"
#include "watermarklists.h"
#include "windows.h"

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
