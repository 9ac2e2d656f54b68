// The outline dialog's area rule, shared by its initialisation, its changes and Default.
#pragma once

#include "pagecontext.h"
#include "windows.h"

// Enables the outline-area label and combo while any of the four outline settings is on.
void EnableOutlineAreaControls(HWND dialog, PageContext* context);
