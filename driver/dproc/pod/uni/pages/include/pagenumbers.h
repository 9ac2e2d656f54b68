// The N-in-1 page numbers of the page picture.
#pragma once

#include "pictureplan.h"
#include "privatedevmode.h"
#include "windows.h"

// Adds the page-number pairs for the document's layout into the frame rectangle, with the
// sheet's landscape flag.
void PlanPageNumbers(int landscape, const DocDMode& doc, const RECT& frame, const PictureSizes& sizes,
                     PicturePlan* plan);
