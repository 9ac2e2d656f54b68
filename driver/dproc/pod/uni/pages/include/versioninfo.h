// The version information dialog (186) and the Version page (106).
#pragma once

#include <string>

#include "dispstrings.h"
#include "exportdecl.h"
#include "pagecontext.h"
#include "windows.h"

// The three lines of the version list (core, sub-module, package), each "label<TAB>: value",
// with the list's tab stop in dialog units (4 x the longest label + 4).
std::u16string BuildVersionList(const DispStringRow* table, int* tabStop);
// The version word ("Version" unless the data file names it) and the driver version.
std::u16string BuildDriverVersionLine();
void FillVersionTexts(HWND window, const PageContext* context, const DispStringRow* table);
BOOL PaintVersionInfo(HWND window);

INT_PTR CALLBACK VersionInfoDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
QXVUIPRC_EXPORT INT_PTR CALLBACK Prc_DocVersionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
