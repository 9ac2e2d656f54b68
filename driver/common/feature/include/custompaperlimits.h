// The ranges a custom paper size may lie in (user paper, long-length paper, large paper), all
// bounded by the outer limits of the "UserPaper" entry. Sizes in 0.1 mm.
#pragma once

#include "featurerecord.h"
#include "windows.h"

struct PaperExtent {
  LONG width;
  LONG length;
};

enum CustomPaperKind : LONG {
  CUSTOM_PAPER_OUTSIDE = 0,
  CUSTOM_PAPER_USER = 1,
  CUSTOM_PAPER_LONG_LENGTH = 2,
  CUSTOM_PAPER_LARGE = 3,
};

// Limits for the user-paper dialogs (the large-paper range is not considered).
void GetUserPaperLimits(const FeatureRecord* record, PaperExtent* lower, PaperExtent* upper);
// Limits for the device-mode merge and the device capabilities (every enabled range).
void GetCustomPaperLimits(const FeatureRecord* record, PaperExtent* lower, PaperExtent* upper);
LONG ClassifyCustomPaperSize(const FeatureRecord* record, LONG width, LONG length);
