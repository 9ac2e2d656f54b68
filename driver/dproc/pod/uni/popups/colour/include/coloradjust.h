// The colour adjustment dialog "Dlg_ColorAdjust" (template 228): the engine screens of images
// and of text and graphics, with two tab pages placed on frame 3398: the colour configuration
// (template 230, with the detail dialog of configuration 103) and the tone curve (231).
#pragma once

#include "windows.h"

INT_PTR CALLBACK ColorAdjustDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ColorSettingTab1Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ColorSettingTab2Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

// The private messages of the two pages.
constexpr UINT kColorPageShown = 33769;    // the page became the shown tab (the pages ignore it)
constexpr UINT kColorPageRefresh = 33770;  // fill again from the private block and the lists
