// Which staple and punch positions fit the document's binding edge: options of the feature
// record's "Staple" and "HolePunch" lists that do not fit get their stop flag, which the
// finishing combos draw as an icon and the constraint engine reads.
#pragma once

#include "featurerecord.h"
#include "privatedevmode.h"
#include "windows.h"

// Marks the lists for the document (changed control 0 both lists; 1026 or 1047 the staple list;
// 1029 or 1050 the punch list; any other id nothing). The flags accumulate: only a page's
// activation clears them. Returns the lists it marked (bit 0 staple, bit 1 punch).
int MarkStaplePunchPositions(FeatureRecord* record, const DocDMode& doc, LONG changedControl);

// The same for a page, then the page's preview is repainted; returns 1.
int UpdateStaplePunchPositionNames(HWND window, const void* context, LONG changedControl);

// 1 unless the double-sides list's "Booklet" (or "Booklet_Noreduction") row carries its flag.
int IsBookletOptionUnmarked();
int IsBookletNoReductionOptionUnmarked();
// 1 unless one of the poster rows ("2x2", "3x3", "4x4") of the N-up option table carries its flag.
int HasNoPosterNupOption();
