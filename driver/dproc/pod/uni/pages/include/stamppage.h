// The Stamp/Composition page (page id 104).
#pragma once

#include "exportdecl.h"
#include "pagecontext.h"
#include "windows.h"

// The enabling pass, also run by My Tab for the page's hosted controls.
void UpdateStampPageControls(HWND window, PageContext* context);
// TRUE when the stored copy-protect password is long enough for the password rule; otherwise
// the password dialog runs and only its OK answers TRUE.
BOOL EnsureCopyProtectPassword(HWND window, PageContext* context);

QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocWOProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
