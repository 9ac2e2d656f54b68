// What the two image-shift dialogs share beyond the field rules: the controls hidden by the
// model's switches, the lock list and the text-fit trace, the radio pairs with their change
// protocol, the enabling rules, the unit switch, the Default copy and the range report of a
// field.
#pragma once

#include "imgshiftfields.h"
#include "pagecontext.h"
#include "popupframe.h"
#include "windows.h"

extern const int kImgShiftLocked[];
extern const char kImgShiftTraceName[];
extern const PopupTraceControl kImgShiftTrace[];

// "ImageShift_SwitchSetup", "ImgShiftMFP_FrontO", "ImgShiftMFP_BackO", "ImgShiftMFP_BackI" off
// hide (and disable) their controls.
void HideImgShiftBySwitch(HWND dialog);
// The setting and unit radios, and (withDirections) the four direction pairs of the MFP dialog.
void ShowImgShiftRadios(HWND dialog, PageContext* context, BOOL withDirections);
void ShowImgShiftBackAuto(HWND dialog, PageContext* context);
// The enabling rules; the POD dialog adds the back captions to the back controls.
void UpdateImgShiftEnables(HWND dialog, PageContext* context, BOOL pod);

// A click on a setting or direction radio through the change protocol.
void RunImgShiftRadioChange(const PopupDescriptor& popup, HWND dialog, PageContext* context, int control);
// A click on check box 1607 through the change protocol.
void RunImgShiftBackAutoChange(const PopupDescriptor& popup, HWND dialog, PageContext* context);
// The unit switch of the dialog's own fields, while the caller holds one of the switch flags:
// every field read with clamping (only values out of range in the old unit change), the new unit
// stored and checked, the ranges, the fields shown, read and shown again, the enabling rules.
void RunImgShiftUnitSwitch(const PopupDescriptor& popup, HWND dialog, PageContext* context, int clicked,
                           const ShiftField* fields, int count, const ShiftUnitSwitch* flags);

// The range error of a field that was not stored, then the focus on it. The fine inside shift
// reports its limits with four inch decimals while precision is on.
void ReportShiftField(HWND window, PageContext* context, const ShiftField& field, BOOL inch, BOOL pod);

// The Default copy: the MFP dialog's fields (its optional ones by their switches) or the POD
// dialog's (all of them), every inch field derived from its metric value with the plain formula.
void CopyImgShiftDefaults(DocDMode* doc, const DocDMode* defaults, BOOL mfp);
