// The colour a public DEVMODE tells from a document block (dmColor): what the merges and the
// publication of the block's settings write, so that a ticket made from the DEVMODE asks the
// device for the colour the block's own entries ask for.
#pragma once

#include "featurerecord.h"
#include "privatedevmode.h"
#include "windows.h"

// The block's colour-mode value of black and white printing ("Grayscale" of "SelectColor").
constexpr LONG kDocColorModeGrayscale = 1;

// DMCOLOR_MONOCHROME for a model that prints black only ("DevInfo" colour kind 2) or a block that
// asks for greyscale; DMCOLOR_COLOR otherwise (two-colour printing included). A null record is a
// colour model; a null block asks for nothing.
SHORT GetPublicColor(const FeatureRecord* record, const DocDMode* doc);
