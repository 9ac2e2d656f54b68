/*
 * Tests the model before the block, so a black-only model overrides the block's colour mode.
 */
#include "colorrules.h"

#include "devmode.h"

SHORT GetPublicColor(const FeatureRecord* record, const DocDMode* doc) {
  if (record && record->ColorKind == 2) return DMCOLOR_MONOCHROME;
  if (doc && doc->nColorMode == kDocColorModeGrayscale) return DMCOLOR_MONOCHROME;
  return DMCOLOR_COLOR;
}
