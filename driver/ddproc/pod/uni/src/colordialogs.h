// The thirteen colour-setting dialogs QXVUIPRC opens with its templates and hands to the
// library's hook: one procedure over a member table (controls, hint id, help, refreshes,
// measured lists and the settings the Default button resets).
#pragma once

#include "pagecontext.h"
#include "privatedevmode.h"
#include "windows.h"

// Whether the dialog id is one of the colour-setting dialogs.
bool IsColorSettingDialog(LONG id);
// The procedure of a colour-setting dialog; sets *handled for the messages it claims.
LRESULT ColorSettingDlgProc(LONG id, HWND window, UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled);

// The sheet's default private block read with the library's data file (null when the sheet has
// none, the data file was not read or QXVUIPRC's services are missing).
DocDMode* LoadSheetDefaultDModeFromFile(const PageContext* context);

// The message the sheet sends an open colour dialog when the printer's profiles changed.
constexpr UINT kColorDialogRefreshMessage = 1124;
