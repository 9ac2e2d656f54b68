// "Dlg_Overlay_SharedFolder" (template 221): the network folder of the shared overlay forms.
#pragma once

#include "privatedevmode.h"
#include "windows.h"

INT_PTR CALLBACK OverlaySharedFolderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Why OK refuses the device options' folder: "MessageStr" text 271 (empty, not readable, or 248
// characters with its closing backslash), 297 (not a network path "\\server\..."), 298 (readable
// but not writable); 0 when it is accepted. Checking recomputes the folder's state.
int SharedFolderRefusal(DevOption* dev);
// Cuts a path for the folder browser's status line: while it is 420 pixels or wider in the
// window's font, characters go from its end, then "..." follows.
void FitSharedFolderStatus(HWND window, LPWSTR path, int capacity);
