// The Quality page (page id 196).
#pragma once

#include "exportdecl.h"
#include "pagecontext.h"
#include "windows.h"

// The enabling pass, also run by My Tab for the page's hosted controls.
void RefreshQualityPageControls(HWND window, PageContext* context);

QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocQualityMonoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
