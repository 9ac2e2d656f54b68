// The paper a page's own markup declares: the size of its FixedPage element (and its ContentBox),
// read from the start of the page part. A page that carries no ticket of its own is laid out on
// this paper, whatever paper the job's ticket names: the application drew the page on it.
#pragma once

#include "filterpipeline.h"
#include "layoutsettings.h"
#include "sheetcomposer.h"

struct FixedPageSize {
  double width = 0, height = 0;  // XPS units
  LayoutRect contentBox;
  bool hasContentBox = false;
};

// Reads the FixedPage element's Width, Height and ContentBox from the start of the page's markup.
// E_INVALIDARG, with the reason on the debug trace, when the size is not a finite number above 0.
HRESULT ReadFixedPageSize(IFixedPage* page, FixedPageSize* size);

// The paper of that size, upright (width the shorter side), in 0.01 mm and in dots at the
// resolution (index 0: 600 dpi, 1: 1200 dpi), with the page's orientation (Landscape when it is
// wider than high). The printable area: with `margins`, its margins in dots (the device's, as the
// job's paper gives them); without, the ContentBox, or the whole page when it has none. The
// option is named "PageSize".
PaperSizeInfo PaperOfFixedPage(const FixedPageSize& size, LONG resolutionIndex, const PaperSizeInfo* margins,
                               LONG* orientation);

// Whether two papers have the same upright size within 1 mm (a page drawn on A4 by an application
// is 210 x 297 mm give or take the rounding of its unit).
bool SamePaperSize(const PaperSizeInfo& a, const PaperSizeInfo& b);
