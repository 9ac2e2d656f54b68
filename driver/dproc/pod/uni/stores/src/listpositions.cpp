// The overlay form and watermark positions of a private block brought into the lists they name
// (its own file: the settings import uses it without the rest of the sheet's preset code).
#include "sheetpresets.h"

BOOL ClampSheetListPositions(DWORD formCount, DWORD sharedWatermarks, DWORD userWatermarks, DocDMode* block) {
  if (!block) return FALSE;
  if (formCount) {
    if (block->nFormListPos < 0 || static_cast<DWORD>(block->nFormListPos) >= formCount) block->nFormListPos = 0;
  } else {
    block->nFormListPos = -1;
    block->bOverlay = 0;
    if (block->nOverlay_Switch_op == OVERLAY_HOST_PRINT) block->nOverlay_Switch_op = OVERLAY_NO_SETTING;
  }
  if (block->wWmkListPos >= sharedWatermarks + userWatermarks) {
    block->wWmkListPos = 0;
    return TRUE;
  }
  return FALSE;
}
