// The Cover Page page (Prc_DocCoverPageProc_T3, page 2288, template 203).
#pragma once

#include "pagecontext.h"
#include "windows.h"

// The enabling pass: each cover's mode, tray, entry paper and profile follow its check box, the
// interleave rows the interleave check, the per-page list and its button the per-page check, the
// inserter trays and page numbers their check boxes.
void UpdateCoverControlStates(HWND window, PageContext* context);
