// Settings coded relative to the sheet's orientation or the N-up layout (page order, staple and
// punch positions, booklet order, layout mode, binding edge) re-mapped to the equivalent value
// after the orientation or layout changed, and the automatic zoom of the layout pages. Each
// adjuster returns 1 when it changed its field.
#pragma once

#include "featurerecord.h"
#include "privatedevmode.h"
#include "windows.h"

BOOL ConvertNupLayoutForSheet(DocDMode* doc);
BOOL ConvertStaplePositionForSheet(const FeatureRecord* record, DocDMode* doc);
BOOL ConvertPunchPositionForSheet(const FeatureRecord* record, DocDMode* doc);
BOOL ConvertBookletOrderForSheet(DocDMode* doc);
BOOL ConvertLayoutModeForSheet(const FeatureRecord* record, DocDMode* doc);
BOOL ConvertBindingEdgeForDMode(const FeatureRecord* record, DocDMode* doc);

// The smaller of the two printable-size ratios in percent; 100 when a document side is empty.
LONG ScaleToFitPercent(LONG outWidth, LONG outLength, LONG docWidth, LONG docLength);
// The zoom that fits the document's printable area into the output paper's, in percent.
LONG ComputeFitZoom(const FeatureRecord* record, const DocDMode* doc);
