// The sheet's watermark drawing description: what a picture of the page with the document's
// watermark needs (page size, text, font, colour, position, frame), filled from a watermark
// record. The Stamp/Composition page keeps one per sheet; the watermark dialog draws from it.
#pragma once

#include "watermarklists.h"
#include "wingdi.h"
#include "windows.h"

// In memory only (never stored as bytes); fields in their documented order.
struct WatermarkDrawInfo {
  LONG originX, originY;             // always 0
  LONG pageWidth, pageHeight;        // 0.1 mm, in the page's orientation
  LONG widthInch100, heightInch100;  // the same in 1/100 inch
  RECT pagePoints;                   // {0, 0, width x 72 / 100, height x 72 / 100} of the 1/100 inch sizes
  WCHAR text[64];
  LOGFONTW font;
  COLORREF colour;
  LONG positionX, positionY;         // percent, -100 to 100
  LONG frame;                        // 1 none, 2 circle, 3 square
  RECT picture;                      // the page inside the preview control, set while drawing
};

// A zero-filled description from the local heap (LocalFree releases it), or null.
WatermarkDrawInfo* AllocWatermarkDrawInfo();
// With `portrait` the page is `first` wide and `second` high (0.1 mm), else the other way round.
void SetWatermarkDrawPage(WatermarkDrawInfo* info, BOOL portrait, LONG first, LONG second);
void BuildWatermarkDrawInfo(WatermarkDrawInfo* info, const WatermarkRecord& record);
// Style 1 regular, 2 italic, 3 bold, 4 bold italic; any other value changes nothing.
void SetWatermarkDrawStyle(WatermarkDrawInfo* info, LONG style);
// The LOGFONTW of the first font family the display lists under exactly that face, else the
// stock default GUI font's.
void GetScreenFontLogFont(LPCWSTR face, LOGFONTW* font);
