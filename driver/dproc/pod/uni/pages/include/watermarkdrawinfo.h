// The sheet's watermark drawing description: what a picture of the page with the document's
// watermark needs (page size, text, font, colour, position, frame), filled from a watermark
// record. The Stamp/Composition page keeps one per sheet; the watermark dialog draws from it.
// Beside it: the sine and cosine tables every watermark picture turns its text with, the
// integer geometry of turned texts, frames and tiles, and the picture of the page itself.
#pragma once

#include "featurerecord.h"
#include "pagecontext.h"
#include "privatedevmode.h"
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
void SetWatermarkDrawText(WatermarkDrawInfo* info, LPCWSTR text);  // at most 63 characters
void SetWatermarkDrawColor(WatermarkDrawInfo* info, COLORREF colour);
void SetWatermarkDrawFrame(WatermarkDrawInfo* info, LONG frame);
void SetWatermarkDrawPosX(WatermarkDrawInfo* info, LONG percent);
void SetWatermarkDrawPosY(WatermarkDrawInfo* info, LONG percent);

// ---- the tables ----

// 1000 x the sine or cosine of half a degree past the angle (tenths of a degree); an angle above
// 3600 is taken modulo 3600.
SHORT SinTenthDegree(WORD tenths);
SHORT CosTenthDegree(WORD tenths);
// 1,000,000 x the cosine or sine of (index - 180) degrees, index 0 to 360 (cut into that range).
LONG WholeDegreeCos(int index);
LONG WholeDegreeSin(int index);

// ---- the geometry (page points, y down) ----

// The point turned counter-clockwise about the centre by whole degrees.
POINT RotatePointByDegrees(POINT centre, LONG degrees, POINT point);
// trunc(0.65 x (extent +/- half the size)): no half with `noHalf`, added with `add`.
LONG ScaleFrameExtent(LONG extent, LONG size, BOOL noHalf, BOOL add);
// The polyline of a frame about the centre (frame 2: 361 points of an ellipse, 3: the 5 corners
// of a rectangle; another frame: 0 points) for a text of extent w x h and frame size s.
constexpr int kWatermarkFramePoints = 361;
int PlanWatermarkFrame(LONG frame, POINT centre, LONG w, LONG h, LONG s, LONG degrees, POINT* points);
// The grid of repeated texts: the first centre and the steps; the grid passes through
// (W/2 + x% of a step, H/2 - y% of a step) and covers the page.
struct WatermarkTileGrid {
  LONG x0, y0, stepX, stepY;
};
WatermarkTileGrid PlanWatermarkTiles(LONG w, LONG h, LONG s, LONG frame, LONG degrees, LONG xPercent, LONG yPercent,
                                     LONG pageWidth, LONG pageHeight);
// The page inside a preview client area: 8/10 of the client's height (or width, for a page at
// least as wide as high), centred.
RECT FitPageInPreview(const WatermarkDrawInfo& info, const RECT& client);
// The watermark's colour as printed: lightened behind the page content, grey where the model or
// the document prints no colour.
COLORREF GetWatermarkPrintColour(COLORREF colour, const DocDMode& doc, const FeatureRecord* record);
// Whether the picture marks the page's corners for an overlay in use.
BOOL WatermarkPictureShowsOverlay(const DocDMode& doc, const FeatureRecord* record);

// ---- the picture ----

// Draws the page with the watermark into the control (off screen, copied in one piece; with its
// own palette on a 256-colour display): onto `target` when given (the context its owner-draw
// message hands over), else onto the control's own. 0 when no device context can be had.
BOOL DrawWatermarkPreview(WatermarkDrawInfo* info, HWND dialog, int control, const DocDMode* doc,
                          PageContext* context, HDC target = nullptr);
// The watermark of the block (one text or repeated) on a context mapped in page points.
void DrawWatermarkText(const WatermarkDrawInfo& info, const DocDMode& doc, const FeatureRecord* record, HDC dc,
                       const RECT& pagePoints);
