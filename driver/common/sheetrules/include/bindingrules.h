// How the printed sheet lies and which edge is bound: the small pure rules over a document
// block that the pages, the preview, the paper dialogs and the device-mode merge share. None
// of them changes the block except ConvertBindingEdgeForSheet.
#pragma once

#include "featurerecord.h"
#include "privatedevmode.h"
#include "windows.h"

// The binding-edge codes of nBinding and the orientation values of nOrientation (which the
// printed sheet's orientation shares) are the field table's named values.

// The tray code that stands for the document's own tray, and the automatic tray.
#define TRAY_OF_DOCUMENT 0x7FFF
#define TRAY_AUTO 7
#define TRAY_INDEX_NONE 10

// The N-in-1 code with the poster kinds (7, 8, 9) counted as one page per sheet.
LONG GetEffectiveNupCode(const DocDMode* doc);
// Pages on one side of a sheet for an N-in-1 code (nNup): 2, 4, 6, 9, 16 for 1..5, else 1.
LONG GetNupPagesPerSheet(LONG nupCode);
// The N-in-1 code (1..5) that puts that many pages on one side of a sheet; 0 for one page, -1
// for a count no code puts on a sheet.
LONG GetNupCodeForPages(LONG pagesPerSheet);

LONG GetEffectiveOrientation(const FeatureRecord* record, LONG orientation, const DocDMode* doc);
LONG GetSheetOrientationForNup(const FeatureRecord* record, LONG orientation, const DocDMode* doc);
// 0 portrait sheet, 1 landscape sheet, -1 not fixed.
LONG GetSheetOrientationClass(const DocDMode* doc);
BOOL ConvertBindingEdgeForSheet(const FeatureRecord* record, DocDMode* doc);
LONG GetFeedBindingEdge(const FeatureRecord* record, LONG feedFlag, LONG sheetOrientation,
                        const DocDMode* doc);
LONG GetAutoBindingEdge(const FeatureRecord* record, LONG paperCode, LONG sheetOrientation,
                        const DocDMode* doc);
LONG GetEffectiveBindingEdge(const FeatureRecord* record, LONG orientation, const DocDMode* doc);
BOOL IsLongEdgeBinding(const FeatureRecord* record, LONG orientation, const DocDMode* doc);
BOOL IsDuplexLongEdgeBinding(const FeatureRecord* record, LONG orientation, const DocDMode* doc);
BOOL IsDuplexShortEdgeBinding(const FeatureRecord* record, LONG orientation, const DocDMode* doc);
BOOL IsBookletLongEdgeBinding(const FeatureRecord* record, LONG orientation, const DocDMode* doc);
BOOL IsBookletShortEdgeBinding(const FeatureRecord* record, LONG orientation, const DocDMode* doc);
LONG GetTrayMediaType(const FeatureRecord* record, LONG trayCode, const DocDMode* doc);
LONG GetTrayIndex(const FeatureRecord* record, LONG trayCode, const DocDMode* doc);
