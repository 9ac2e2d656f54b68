// The names of the device's header/footer settings in the header/footer device-setting rows
// that the pages list.
#pragma once

#include "pagecontext.h"
#include "windows.h"

// Puts the rows' kept texts and shown flags back, then, when the page's sheet holds the device's
// header/footer settings, records whether the device has none and names row i after device
// entry i marked "On" (at most 31 characters). A row without a key ends the renaming. A null
// context is taken from the window.
void ApplyDeviceHeaderFooterSettings(HWND window, const PageContext* context);
