// The setting summary panel (control 1123): up to fourteen icons in a grid of five columns and
// three rows, each a picture pair of QXVUIRES chosen by the settings, each with its tooltip
// lines of the "ViewTipsStr" table.
#pragma once

#include "deviceoptions.h"
#include "featurerecord.h"
#include "privatedevmode.h"
#include "windows.h"

struct SummaryPair {
  int image;
  int mask;
};

// What one cell shows: its layers bottom first and its tooltip entries.
struct SummaryIcon {
  SummaryPair layers[5];
  int layerCount;
  int tips[8];
  int tipCount;
};

enum class SummaryCell : int {
  OutputMethod, ImageShift, Chapters, PageLoop, Folding,
  Covers, PerfectBinding, Ohp, OverlayOrWatermark, CopyProtect,
  UserAuthentication, AccountTrack, DateStamps, CropMarks,
};

// The cell's place in the grid and whether the model shows it.
void SummaryCellPlace(SummaryCell cell, int* row, int* column);
BOOL IsSummaryCellShown(SummaryCell cell, const FeatureRecord& record);
// The icon of a cell for the settings; an icon without layers draws nothing.
SummaryIcon ChooseSummaryIcon(SummaryCell cell, const DocDMode& doc, const FeatureRecord& record,
                              const DeviceOptionTable* options, const DevOption* dev);

// The rectangle of a cell in a panel (the control's client rectangle).
RECT SummaryCellRect(const RECT& panel, int row, int column);
// One picture pair into a cell: natural size at its corner when it fits, else scaled by the
// smaller ratio and centred; mask with SRCAND, image with SRCINVERT.
void DrawIconPair(HDC dc, const RECT& cell, HBITMAP image, HBITMAP mask);
// The panel of a page: composed off screen, framed, copied in one piece; every icon's tooltip.
void DrawSettingSummaryIcons(HDC dc, const RECT& rect, HWND page, HWND tooltip);
