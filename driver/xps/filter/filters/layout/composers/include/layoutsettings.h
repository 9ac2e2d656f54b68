// The layout settings of one ticket level, as the layout filter keeps them: paper, orientation,
// N-in-1 and poster, duplex, scaling, binding, bind and image shift, covers, trays and media.
// In-memory records (texts are owned BSTRs); the readers that fill them live with the filter.
#pragma once

#include "nupsettings.h"
#include "papersizeinfo.h"
#include "wintypes.h"

// Orientation values of the settings.
enum LayoutOrientation : LONG { kLandscape = 0, kPortrait = 1 };

// Edge 0 none, 1 left, 2 right, 3 top, 4 bottom; kind 0 plain, 1 long edge, 2 short edge.
struct BindingSetting {
  LONG edge = 0;
  LONG kind = 0;
};
enum BindShiftMode : LONG { kBindShiftAuto = 0, kBindShiftParallel = 1 };
struct BindShiftSettings {
  LONG on = 0;
  LONG sameLength = 0;
  LONG frontLength = 0;
  LONG backLength = 0;
  LONG mode = kBindShiftAuto;
};
// Lengths as the ticket writes them; converted as value x 96 / 1000 where they are applied.
struct ImageShiftSettings {
  LONG on = 0;
  LONG frontHorizontal = 0;
  LONG frontVertical = 0;
  LONG backHorizontal = 0;
  LONG backVertical = 0;
};
// Mode 0 "Blank", 1 "PrintSimplex", 2 "PrintDuplex".
struct CoverSettings {
  LONG on = 0;
  LONG mode = 0;
  LONG trayIndex = 0;
  LONG trayKind = 0;
  Bstr trayDeviceName;
};

// One record per ticket level; copying copies every field (texts duplicated).
struct LayoutSettings {
  PaperSizePair paper;
  LONG orientation = kPortrait;
  LONG manualScaling = 0;
  LONG scale = 0;  // percentage
  NupSettings nup;
  InputBinSelection inputTray{0, kNsKeywords, Bstr()};
  LONG outputTray = 0;
  LONG rotate180 = 0;
  LONG mediaType = 0;
  DuplexSettings duplex;
  BindingSetting bindingForFilter;
  BindingSetting binding;
  BindShiftSettings bindShift;
  ImageShiftSettings imageShift;
  CoverSettings frontCover;
  CoverSettings backCover;
  LONG adhesiveBind = 0;
  Bstr bookletOwner;
  Bstr imageShiftOwner;
};

// Type tests on an N-in-1 setting.
bool IsNupSheetType(const NupSettings& nup);     // on, 2in1 to 16in1
bool IsPosterType(const NupSettings& nup);       // on, Poster22 to Poster44
bool IsRotatingNupType(const NupSettings& nup);  // on, 2in1 or 6in1: the sheet turns against the page
// 2, 4, 6, 9, 16 for the sheet types, 0 otherwise (also when off).
LONG PagesPerSheet(const NupSettings& nup);
// 2, 3, 4 for the poster types, 1 otherwise.
LONG PosterTilesPerSide(const NupSettings& nup);

// The paper turned to an orientation: landscape exchanges every horizontal value with its
// vertical one (the ticket gives papers upright); portrait keeps it.
PaperSizeInfo TurnPaper(const PaperSizeInfo& paper, LONG orientation);
