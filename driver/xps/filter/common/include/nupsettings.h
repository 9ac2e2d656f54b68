// The N-in-1 setting of a ticket, shared by the separator-page and layout filters (the reader
// is ReadNupSettings in separatorsettings.h).
#pragma once

#include "wintypes.h"

// The N-in-1 setting of a ticket (PageZVdmNin1 and its sub-features). Callers clear it before
// reading.
enum NupType : LONG {
  kNup2in1 = 0,
  kNup4in1 = 1,
  kNup6in1 = 2,
  kNup9in1 = 3,
  kNup16in1 = 4,
  kNupPoster22 = 5,
  kNupPoster33 = 6,
  kNupPoster44 = 7,
  kNupBooklet = 8,
};
enum NupOrder : LONG {
  kOrderLeftToRight = 0,
  kOrderRightToLeft = 1,
  kOrderTopToBottom = 2,
  kOrderBottomToTop = 3,
  kOrderUpperLeftRows = 4,
  kOrderUpperLeftColumns = 5,
  kOrderUpperRightRows = 6,
  kOrderUpperRightColumns = 7,
};
enum NupBorderType : LONG { kBorderFrame = 0, kBorderLine = 1 };

struct NupSettings {
  LONG on = 0;
  LONG type = 0;          // NupType
  LONG order = 0;         // NupOrder
  LONG border = 0;        // 0 "OFF", 1 "ON"
  LONG borderType = 0;    // NupBorderType
  LONG posterMarginLine = 0;
  LONG bookletBinding = 0;  // 0 "Left", 1 "Right", 2 "Top", 3 "Bottom"
  LONG bookletBorder = 0;
};
