// A tab sheet's tab as the per-page preview and the tab text dialog draw it: the tab's outline
// fitted into a strip, the tab text's lines placed across and along the tab, and the tab text's
// font and coloured text run.
#pragma once

#include "dlgutils.h"
#include "perpage.h"
#include "wingdi.h"
#include "windows.h"

struct PerPageTabLayout {
  int body;    // B: the straight edge of the tab, in pixels
  int slant;   // C
  int margin;  // D: from the strip's top (and bottom) to the tab's slant
  int outer;   // P1: the sheet-side band and the tab together
  int tab;     // P2: how far the tab stands out of the band
  int left;    // the band's left edge
  int top;     // where the tab's outline starts (its first slant begins at top + margin)
  RECT straight;   // the rectangle of the tab's straight edge (sheet-side edge to outer edge)
  int textHeight;  // the tab text's character height in pixels
};

// Fits the tab of a tab paper into the strip: FALSE (nothing to draw) without a text size, without
// a paper length or when the paper leaves no tab height.
BOOL ComputePerPageTabLayout(const RECT& strip, int32_t paperLength, const TabPaperSetting& paper, DWORD textSize,
                             PerPageTabLayout* layout);

// Where line `index` of `lines` (each `lineHeight` high) of a tab text starts, and its alignment.
void PlacePerPageTabLine(const PerPageTabLayout& layout, int32_t orientation, int32_t positionH, int32_t positionV,
                         int lines, int lineHeight, int index, int* x, int* y, UINT* align);

// The tab text's font: the face as the system lists it, the height given, turned along the tab
// (900 flipped, else 2700), weight and italic by style, an "@" before the face for vertical
// writing (the face then cut to fit the terminator).
void BuildTabTextFont(LOGFONTW* font, const PerPageEntry& tabText, HDC dc, int height);

// Draws one run: the font, transparent, the alignment, the colour (or its grey level), clipped to
// the rectangle; the device context's attributes are put back.
void DrawTabTextRun(COLORREF colour, HDC dc, const LOGFONTW& font, int x, int y, LPCWSTR text, const RECT* clip,
                    UINT align, BOOL grey);
// The grey of a colour: (R*30 + G*59 + B*11) / 100 on all three channels.
COLORREF TabTextGrey(COLORREF colour);

// Draws the tab with the element's tab text into the strip (the per-page preview and the tab
// text dialog's picture).
void DrawPerPageTab(HDC dc, const RECT& strip, int32_t paperLength, const TabPaperSetting& paper,
                    const PerPageEntry& tabText);

// The paper length of a tab paper code (the feature record's tab paper row), 0 when unknown; the
// row's display name into `name` when given.
int32_t TabPaperLength(int32_t paperSize, LPWSTR name, int chars);
