// One source page on the output paper: the page's composer, its placement (scaling), the binding
// shift, the image shift, the 180-degree rotation and the turn by 90 degrees, as the layout
// filter applies them to its current composer.
#pragma once

#include <memory>

#include "layoutsettings.h"
#include "sheetcomposer.h"

// The filter's state that placement and shifts read and write.
struct LayoutPlacementState {
  LONG resolutionIndex = 0;  // 0: 600 dpi, 1: 1200 dpi
  LONG scalingActive = 0;    // manual scaling applies to single-page placement
  LONG fullBleed = 0;        // PageZVdmFullBleed "ON" in the effective job ticket
  LONG backSide = 0;         // the output page falls on the back of a duplex sheet
  LONG bookletMode = 0;
  LONG bookletBinding = 0;   // 1 left, 2 right, 3 top, 4 bottom (booklet mode)
  BindingSetting lastBindingForFilter;  // of the last single output page
  BindingSetting lastBinding;
  // In booklet mode the bind shift goes to the booklet side's next cell instead of the page.
  double bookletCellShift = 0;
  LONG bookletCellShiftAuto = 0;
  std::unique_ptr<CSheetComposer> current;  // the composer of the output page being built
};

// What PlacePageOnPaper computed, for the binding shift that follows it.
struct PagePlacement {
  LayoutRect page;    // P: the page paper's printable area, turned to the page orientation
  LayoutRect output;  // O: the output paper's
  double fit = 1;     // the scale that fits P into O (1 for full bleed)
  double scale = 1;   // the manual scale, percentage / 100
  double applied = 1;  // the scale applied
  AffinePoint autoOffset{0, 0};
  AffinePoint manualOffset{0, 0};
  bool manual = false;
  bool valid = false;
};

// A CPageComposer of the output paper (turned to the settings' orientation): page size the
// paper, region its printable area, in XPS units; it becomes the current composer. A paper
// whose size or printable area is not positive: E_INVALIDARG, no composer.
HRESULT MakePageComposer(IFixedPage* sourcePage, const LayoutSettings& settings, LayoutPlacementState* state);
// Scales the page to its output paper (fitted, at the manual scale, or at 1 for full bleed),
// centres it and clips it. A manual scale of 0 or less, or a paper of no size: E_INVALIDARG.
HRESULT PlacePageOnPaper(const LayoutSettings& settings, LayoutPlacementState* state, PagePlacement* placement);
// Parallel or Auto bind shift (bind shift on only); isNupSheet: the page goes onto an N-in-1
// sheet.
HRESULT ApplyBindShift(const LayoutSettings& settings, const PagePlacement& placement, bool isNupSheet,
                       LayoutPlacementState* state);
HRESULT ApplyImageShift(const LayoutSettings& settings, bool backSide, LayoutPlacementState* state);
HRESULT ApplyRotate180(const LayoutSettings& settings, LayoutPlacementState* state);
// Rotate90 of the current composer: 90 degrees for Portrait, 270 for Landscape.
HRESULT TurnPage(LONG orientation, LayoutPlacementState* state);
// A shift length of the ticket in XPS units.
inline double ShiftToXps(LONG value) { return value * 96.0 / 1000.0; }
