// Poster and booklet layouts that a sheet cannot print: a printer that takes raw data only, the
// driver core's item 419 at 1 (after NT 4.0) or a model without the layout put the setting back to
// the built-in document default.
#pragma once

#include "featurerecord.h"
#include "printerrecord.h"
#include "sheetdata.h"

// 0 when the core's item named by resource id 419 has selection 1; 1 otherwise, also without core
// items or without such an item.
int IsCoreOptItem419NotOne(const SheetDataDocument* sheet);

// The sheet's private block (the sheet parameter's) with a poster layout (nNup 7, 8 or 9) gets the
// default nNup when the model's "Poster" switch is off or the sheet cannot print it. 1 when changed.
int ResetPosterIfUnavailable(SheetDataDocument* sheet, const FeatureRecord* record);
// With the model's "BookletPrint" switch on, a booklet (nDuplex 3 or 4) the sheet cannot print gets
// the default nDuplex; a simplex default also goes to the public DEVMODE. 1 when changed.
int ResetBookletIfUnavailable(SheetDataDocument* sheet, const FeatureRecord* record);
