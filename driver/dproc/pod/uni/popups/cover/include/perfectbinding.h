// "Dlg_PerfectBinding" (template 2309), opened by the Finishing page with the page context as
// parameter: the cover of a perfect-bound document. And the dialog's pure rules: the spine width's
// range label and its tenths of a millimetre, and the cover picture.
#pragma once

#include "windows.h"

INT_PTR CALLBACK PerfectBindingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// "mm[a.b...c.d]" with the limits in tenths of a millimetre; empty when both are 0.
void FormatPerfectBindingSpineRange(LONG low, LONG high, LPWSTR text, int chars);
// A width typed as millimetres with at most one decimal ("12", "12.5"); FALSE when it is none.
BOOL ParsePerfectBindingTenths(LPCWSTR text, LONG* tenths);
// The image and mask of the cover picture for both-sides printing and the cover mode; FALSE when
// the combination draws nothing.
BOOL PerfectBindingCoverPicture(int duplex, int mode, int* image, int* mask);
