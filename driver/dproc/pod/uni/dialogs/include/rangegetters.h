// The limits of the numeric edits of the pop-up dialogs, the check-state image list and the
// resource strings of the driver core's duplex items.
#pragma once

#include "commctrl.h"
#include "pagecontext.h"

struct DriverDataFile;

// Reads the ranges that start from static defaults ("BindShift_Front", "BindShift_Back",
// "DivideFinish", "TABImageShift", "PBSpinWidth", the eight MFP image-shift ranges and the four
// POD ones times ten, the two POD inside ranges times a hundred) from the data file; absent
// ranges, and ranges whose ends cross, keep their defaults. An image-shift range is held to what
// both of its stored fields can hold: +-832.2 mm, +-327.67 mm for the POD inside ranges.
void LoadRangeGlobals(DriverDataFile* file);
void ResetRangeGlobals();

#define RANGE_GETTERS(name) LONG Get##name##Min(); LONG Get##name##Max();
RANGE_GETTERS(Zoom)
RANGE_GETTERS(BindShiftFront)
RANGE_GETTERS(BindShiftBack)
RANGE_GETTERS(DivideFinish)
RANGE_GETTERS(TABImageShift)
RANGE_GETTERS(PBSpinWidth)
RANGE_GETTERS(ImgShiftMFPFrontH)
RANGE_GETTERS(ImgShiftMFPFrontV)
RANGE_GETTERS(ImgShiftMFPFrontI)
RANGE_GETTERS(ImgShiftMFPFrontO)
RANGE_GETTERS(ImgShiftMFPBackH)
RANGE_GETTERS(ImgShiftMFPBackV)
RANGE_GETTERS(ImgShiftMFPBackI)
RANGE_GETTERS(ImgShiftMFPBackO)
RANGE_GETTERS(ImgShiftPODFrontH)
RANGE_GETTERS(ImgShiftPODFrontV)
RANGE_GETTERS(ImgShiftPODBackH)
RANGE_GETTERS(ImgShiftPODBackV)
RANGE_GETTERS(ImgShiftPODFrontI)
RANGE_GETTERS(ImgShiftPODBackI)
RANGE_GETTERS(ColMatchingBrightness)
RANGE_GETTERS(ColMatchingContrast)
RANGE_GETTERS(ColMatchingSaturation)
RANGE_GETTERS(NMEStartNumber)
RANGE_GETTERS(DnstDensity)
RANGE_GETTERS(DPEPageNumStartPage)
RANGE_GETTERS(DPEPageNumStartNum)
RANGE_GETTERS(DPEChapterNum)
RANGE_GETTERS(DevOvlSurfaceDensity)
RANGE_GETTERS(DevOvlBackDensity)
RANGE_GETTERS(OffsetSortOnCopies)
RANGE_GETTERS(OffsetSortOnSheets)
RANGE_GETTERS(OffsetSortOnSheetsCopies)
RANGE_GETTERS(CPEStartNumber)
RANGE_GETTERS(PIFInsertPage)
RANGE_GETTERS(PIBInsertPage)
RANGE_GETTERS(CMCornerLength)
RANGE_GETTERS(CMOffsetX)
RANGE_GETTERS(CMOffsetY)
RANGE_GETTERS(PerPageListPIInsert)
RANGE_GETTERS(PerPageListCaptionSize)
#undef RANGE_GETTERS
// An image-shift range by its data-file key ("ImgShiftMFP_FrontH" ... "ImgShiftPOD_BackI"), in
// its base unit; FALSE for another key.
BOOL GetShiftRangeByKey(LPCSTR key, LONG* low, LONG* high);
LONG GetPerPageNumberMax();
LONG GetChapterMax();
LONG GetColAdjBrightnessMin(LONG step);
LONG GetColAdjBrightnessMax(LONG step);
LONG GetColAdjContrastMin(LONG step);
LONG GetColAdjContrastMax(LONG step);
LONG GetPageMaxCopies(const PageContext* context);

HIMAGELIST CreateStateImageList();
int LoadDuplexNoneName(const PageContext* ignored, LPWSTR buffer, int length);
int LoadDuplexLongSideName(const PageContext* ignored, LPWSTR buffer, int length);
int LoadDuplexShortSideName(const PageContext* ignored, LPWSTR buffer, int length);
