// The page forms of the layout adjusters (over a page context's document block), the adjusting
// of a given block for the sheet, the paper sizes the layout pages work with, and the checks
// that decide whether full-bleed post cards may stay on.
#pragma once

#include "featurerecord.h"
#include "pagecontext.h"
#include "privatedevmode.h"
#include "windows.h"

BOOL ConvertPageNupLayout(const PageContext* context);
BOOL ConvertPageStaplePosition(const PageContext* context);
BOOL ConvertPageBookletOrder(const PageContext* context);
BOOL ConvertPageLayoutMode(const PageContext* context);
// Only on models whose "BindingEdge" switch is on.
BOOL ConvertPageBindingEdge(const PageContext* context);
BOOL ResetPagePosterIfUnavailable(const PageContext* context);
BOOL ResetPageBookletIfUnavailable(const PageContext* context);

// Runs the sheet's adjusters on `block` (the poster and booklet resets, binding edge, N-up
// layout, staple, booklet order, layout mode, then the monochrome defaults); the sheet's own
// block is left as it was. The OR of the adjusters' results.
BOOL AdjustDModeForSheet(const PageContext* context, DocDMode* block);
BOOL AdjustDModeForSheetWith(const FeatureRecord* record, const PageContext* context, DocDMode* block);

// A paper's width and length in thousandths of a millimetre: custom codes from the sheet's list
// of that side, the user size from the block, other codes from the model's list.
BOOL GetPaperDimensions(const PageContext* context, LPVOID reserved, const DocDMode* doc, LONG code, BOOL outputSide,
                        LONG* width, LONG* length);
BOOL GetPaperDimensionsWith(const FeatureRecord* record, const PageContext* context, const DocDMode* doc, LONG code,
                            BOOL outputSide, LONG* width, LONG* length);

// Post-card statuses (the "ToolChipStr" entries the sheet shows).
enum : LONG {
  POSTCARD_OK = 0,
  POSTCARD_MODEL_PAPER = 341,       // the output (or same-as-input) paper is a model paper
  POSTCARD_PROFILE_PAPER = 342,     // the paper profile is missing or not of the user size
  POSTCARD_NOT_SMALLER = 343,       // the output is not smaller than the input
  POSTCARD_UNREACHABLE = 344,       // the printer's connection or address cannot be told
  POSTCARD_NO_UNIT = 345,           // the device cannot print full-bleed post cards
  POSTCARD_INPUT_SIZE = 346,        // the input paper is not post-card sized
  POSTCARD_OUTPUT_SIZE = 347,       // the output paper is not post-card sized
};
// Each stores the status in the sheet and clears bFullBleed_PostCard on a failure; the result is
// the status.
LONG CheckFBPostCardStatus(const PageContext* context);
LONG CheckFBPostCardStatusWith(const FeatureRecord* record, const PageContext* context);
LONG CheckFBPostCardPaper(const PageContext* context);
LONG CheckFBPostCardPaperWith(const FeatureRecord* record, const PageContext* context);
