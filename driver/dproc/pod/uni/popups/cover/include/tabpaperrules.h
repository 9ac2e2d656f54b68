// The rules of the tab paper dialog: the largest gap a paper and tab count allow, the sheet
// picture of a tab count and the places of its tab captions, and the elements whose output paper
// does not go with their tab paper.
#pragma once

#include "perpage.h"
#include "windows.h"

// Millimetres: 20 up to nine tabs (and for other counts), then one less per tab (paper 1 one less
// again).
LONG MaxTabPaperGap(int32_t paperSize, int32_t tabs);

// The sheet bitmap of a tab count.
int TabPaperSheetBitmap(int32_t tabs);

struct TabPaperPictureText {
  WCHAR text[16];   // empty: the place stays free
  int x, y;
  BOOL alignToFirst;  // ends where the first caption ends (its x is the first caption's)
};
// The five caption places of the picture (1/N .. N/N, or 1/N, 2/N, a free place, (N-1)/N, N/N for
// more than five tabs); the number of places used.
int LayoutTabPaperCaptions(int32_t tabs, TabPaperPictureText places[5]);

// Bit 1 (TAB1) and bit 2 (TAB2) for the tab papers that an element uses with an output paper that
// does not go with the paper: paper 9 wants output paper 2500, paper 1 output paper 2499.
LONG TabPaperOutputConflicts(const PerPageEntryList& list);
// Gives every tab element the output paper its tab paper wants.
void FitTabElementsOutputPapers(PerPageEntryList* list);
