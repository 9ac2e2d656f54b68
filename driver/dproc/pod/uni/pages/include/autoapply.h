// The first hook of the pages: a document sheet opened on settings that an import marked for
// automatic apply confirms them through the driver core at once, unseen.
#pragma once

#include "pagecontext.h"
#include "windows.h"

// WM_INITDIALOG runs AutoApplyOnInit; every other message passes. Answers 0.
LRESULT PageHookAutoApply(HWND window, UINT message, WPARAM wParam, const PageContext* context);
void AutoApplyOnInit(const PageContext* context, HWND window);
