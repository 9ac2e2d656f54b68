// The colour configuration detail dialog "Dlg_ColorConfDetail" (template 229): the RGB
// conversion, the RGB source profile, the renderings, the destination profile, the device links,
// the tone curve and the alternative colour of the configuration set up in detail, with a list
// view of what the printer (or, without its lists, the driver) uses by default.
#pragma once

#include "windows.h"

INT_PTR CALLBACK ColorConfDetailDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
