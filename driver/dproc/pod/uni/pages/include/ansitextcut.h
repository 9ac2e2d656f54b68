// Edit texts the device stores in a byte count of the ANSI code page.
#pragma once

#include "windows.h"

// Cuts the edit's text to at most maxBytes bytes in the ANSI code page, never through a
// double-byte character, and writes it back with the selection kept; TRUE when it was cut.
BOOL CutEditTextToAnsiBytes(HWND window, int controlId, int maxBytes);
