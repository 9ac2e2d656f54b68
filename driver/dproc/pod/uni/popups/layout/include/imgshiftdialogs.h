// The image-shift dialogs: "Dlg_SetImgShiftMFP" (template 136) and "Dlg_SetImgShiftPOD"
// (template 3366) with its two tab pages (templates 3376 and 3377). The launcher of the Layout
// page opens the one the model's "ImageShiftType" names.
#pragma once

#include "windows.h"

INT_PTR CALLBACK ImgShiftMfpDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ImgShiftPodDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ImgShiftTab1Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ImgShiftTab2Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
