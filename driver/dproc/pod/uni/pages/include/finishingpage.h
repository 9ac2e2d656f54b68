// The Finishing page (Prc_DocFinishingProc_T2, page 110, template 202).
#pragma once

#include "pagecontext.h"
#include "windows.h"

// The enabling pass of the page: each position combo follows its check box, the count follows
// divided output, the settings button follows perfect binding; a paper-profile output paper that
// forbids them disables centre staple and punch.
void UpdateFinishingControlStates(HWND window, PageContext* context);
