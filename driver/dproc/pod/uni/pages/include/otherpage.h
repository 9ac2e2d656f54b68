// The Other page (page id 187).
#pragma once

#include "exportdecl.h"
#include "pagecontext.h"
#include "windows.h"

// The enabling pass, also run by My Tab for the page's hosted controls.
void RefreshOtherPageControls(HWND window, PageContext* context);
// True for an empty text, and for one that in the ANSI code page holds no double-byte
// character and exactly one at-sign, neither first nor last.
BOOL IsValidEmailAddress(LPCWSTR text);

QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocOtherProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
