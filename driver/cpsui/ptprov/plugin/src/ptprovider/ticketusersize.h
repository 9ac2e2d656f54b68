// The custom paper's size after a ticket: a standard custom media size reaches the private block.
#pragma once

#include "prcomoem.h"
#include "privatedevmode.h"

// When the public DEVMODE and the block both name the custom paper after a ticket, they name one
// size: a size the ticket set in the block's own user-size keywords (the block's user size differs
// from `before`) is published in the public fields; otherwise the public size (the standard
// feature's width and length) becomes the block's user size, in millimetres and inches.
void AgreeOnCustomPaperSize(DEVMODEW* devMode, DocDMode* block, const DocDMode& before);
