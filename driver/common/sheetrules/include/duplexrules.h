// The duplex and binding rules between the platform's two-sided kinds (dmDuplex) and the
// driver's binding positions (nBinding): how a public duplex request moves into the document
// block and how the block's duplex is published. The user-interface library's DEVMODE merge
// and the ticket plug-in's merge both use these; a null feature record stands for a model
// without booklet printing of its own, adhesive binding or four-edge binding.
#pragma once

#include "devmode.h"
#include "featurerecord.h"
#include "privatedevmode.h"
#include "windows.h"

// The booklet kinds of nDuplex (3 and 4).
BOOL IsDuplexBookletKind(LONG duplex);
// The N-up kind of the binding rules: nNup while bNup is 1, 0 while it is 0, the posters counted
// as 0; -1 for a bNup other than 0 or 1. Kinds 1 and 3 turn the sheet.
LONG GetBindingNupKind(const DocDMode* doc);
// 1 rotated (2 or 6 pages per sheet), 0 unrotated (1, 4, 9, 16), -1 outside both classes.
LONG GetNupRotationClass(LONG kind);
// The booklet rule: booklet kinds the device makes, or adhesive binding chosen on a model that
// has it.
BOOL IsBookletRule(const FeatureRecord* record, const DocDMode* doc);

// Sets dmDuplex from the block (or, with useOther, from `other`); TRUE when it changed. With
// `keep`, a two-sided N-up block with an explicit edge keeps the caller's value.
BOOL UpdateCmnDuplex(const FeatureRecord* record, DEVMODEW* devMode, const DocDMode* doc, BOOL useOther,
                     const DocDMode* other, BOOL keep);
BOOL UpdateCmnDuplexFromDoc(const FeatureRecord* record, DEVMODEW* devMode, const DocDMode* doc, BOOL useOther,
                            const DocDMode* other);
// Turns a left or right edge to the top, or the top to the left, as the sheet's orientation
// class asks; an automatic edge or an orientation other than portrait or landscape stays.
BOOL AdjustBindingForCmnOrientation(DocDMode* doc, LONG orientation);
BOOL AdjustBindingForDocOrientation(DocDMode* doc);
// The merge steps of a two-sided, four-edge-binding or one-sided request; TRUE when the block
// changed.
BOOL MergeDuplexTwoSided(const FeatureRecord* record, DocDMode* doc, const DEVMODEW* in);
BOOL MergeDuplexBindingEdge(DocDMode* doc, LONG kind);
BOOL MergeDuplexOneSided(DocDMode* doc);
