/*
 * Settles which side's custom paper size holds after a ticket and copies it to the other side.
 */
#include "ticketusersize.h"

#include "featurerecord.h"
#include "pluginmodule.h"

void AgreeOnCustomPaperSize(DEVMODEW* devMode, DocDMode* block, const DocDMode& before) {
  if (!devMode || !block || block->nPaperSize != DMPAPER_USER || devMode->dmPaperSize != DMPAPER_USER) return;
  if ((devMode->dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH)) != (DM_PAPERWIDTH | DM_PAPERLENGTH)) return;
  const bool blockSet = block->sizInUserDefPaperMM_cx != before.sizInUserDefPaperMM_cx ||
                        block->sizInUserDefPaperMM_cy != before.sizInUserDefPaperMM_cy;
  // The block's change wins even when its size is not positive: nothing is published then, and the
  // public size is not taken either.
  if (blockSet) {
    if (block->sizInUserDefPaperMM_cx > 0 && block->sizInUserDefPaperMM_cy > 0) {
      devMode->dmPaperWidth = block->sizInUserDefPaperMM_cx;
      devMode->dmPaperLength = block->sizInUserDefPaperMM_cy;
    }
    return;
  }
  if (devMode->dmPaperWidth <= 0 || devMode->dmPaperLength <= 0) return;
  if (block->sizInUserDefPaperMM_cx == devMode->dmPaperWidth && block->sizInUserDefPaperMM_cy == devMode->dmPaperLength)
    return;
  block->sizInUserDefPaperMM_cx = devMode->dmPaperWidth;
  block->sizInUserDefPaperMM_cy = devMode->dmPaperLength;
  // Inches in thousandths on a multi-function model, hundredths otherwise, as the merge keeps them.
  const FeatureRecord* record = Plugin().record;
  const LONG scale = record && record->MfpFigure ? 1000 : 100;
  // Adding 127, half of 254, rounds to nearest: a width of 2100 tenths of a millimetre gives 827
  // at scale 100 and 8268 at scale 1000.
  block->sizInUserDefPaperIN_cx = (SHORT)((block->sizInUserDefPaperMM_cx * scale + 127) / 254);
  block->sizInUserDefPaperIN_cy = (SHORT)((block->sizInUserDefPaperMM_cy * scale + 127) / 254);
}
