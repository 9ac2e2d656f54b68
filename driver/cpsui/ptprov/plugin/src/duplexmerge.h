// The steps by which a public duplex request moves into the private block during the plug-in's
// device-mode merge, over the orientation and binding-edge rules of the user-interface library's
// device-capabilities part (bindingrules.h), which the plug-in links as its own copy.
#pragma once

#include "bindingrules.h"
#include "devmode.h"

// The N-up kind of the binding rules: nNup while bNup is 1, 0 while it is 0 (posters count as
// 0), -1 for another bNup.
LONG DuplexNupKind(const DocDMode& block);
// 1 rotated (2 or 6 pages per sheet), 0 unrotated (1, 4, 9, 16), -1 neither.
LONG DuplexRotationClass(LONG kind);
// A booklet the device makes, or adhesive binding chosen on a model that has it.
bool BookletRuleHolds(const FeatureRecord* record, const DocDMode& block);

bool AdjustBindingForOrientation(DocDMode* block, LONG orientation);
bool MergeTwoSided(const FeatureRecord* record, DocDMode* block, const DEVMODEW& devMode);
bool MergeOneSided(DocDMode* block);
bool MergeFourEdgeBinding(DocDMode* block, LONG kind);
// Sets dmDuplex from the block (or, with otherFlag, from `other`); true when it changed.
bool PublishDuplex(const FeatureRecord* record, DEVMODEW* devMode, const DocDMode& block, bool otherFlag,
                   const DocDMode* other, bool keep);
