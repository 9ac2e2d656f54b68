// The Layout page (page 101, template 201): N-in-1 and poster, combination, rotation, blank
// pages, chapters, single, double-sided and booklet printing, adhesive binding, the binding edge
// and shift, image shift, TAB image shift and the print position.
#pragma once

#include "pagecontext.h"
#include "windows.h"

// The enabling pass of the page (also run for My Tab).
void RefreshLayoutPageControls(HWND window, PageContext* context);
