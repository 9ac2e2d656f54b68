// "Dlg_CropMark" (template 225): the crop marks around the page, with a live picture of them.
#pragma once

#include "privatedevmode.h"
#include "windows.h"

// A number of tenths as the user types it: after leading blanks an optional minus sign that
// something other than the end, another minus or a point follows, and when a point comes next,
// something other than a minus, another point or the end after it. The rest is not examined.
BOOL IsWellFormedTenths(LPCWSTR text);

// The picture's sheet orientation (1 portrait, 2 landscape) and whether it shows a spread.
struct CropMarkSheet {
  int orientation;
  BOOL spread;
};
CropMarkSheet GetCropMarkSheet(const DocDMode& doc);

// One mark of the picture: its bitmap pair and where its top-left corner goes.
struct CropMarkPlacement {
  int image, mask;
  int x, y;
};
// The marks the picture draws for the settings, relative to the inset corner (left, top) of the
// picture; answers their count (at most 10).
int PlanCropMarks(const DocDMode& doc, int left, int top, CropMarkPlacement* marks, int capacity);
// The background bitmap of the picture.
int CropMarkBackground(const CropMarkSheet& sheet);
