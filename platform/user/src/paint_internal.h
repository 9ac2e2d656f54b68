// The family's border with the drawing layer. Every function works without it: bitmaps are
// then null, sizes unknown and drawing does nothing.
#pragma once

#include "wnd.h"

namespace qxvu {

bool BitmapSize(HBITMAP bmp, int* w, int* h);
HBITMAP NewColourBitmap(int w, int h);  // 32 bits a pixel, top-down
HBITMAP CopyBitmapPart(HBITMAP src, int x, int y, int w, int h);
HBITMAP MaskFromColour(HBITMAP image, COLORREF colour);
void DeleteBitmapCopy(HBITMAP bmp);
BOOL DrawMaskedPair(HDC dc, int x, int y, int w, int h, HBITMAP image, HBITMAP mask);
// A bitmap from a packed DIB (BITMAPINFOHEADER, colour table, bits), as RT_BITMAP holds.
HBITMAP BitmapFromPackedDib(const BYTE* data, size_t size);
// The colour and mask bitmaps of an RT_ICON / RT_CURSOR image (after a cursor's hotspot words).
bool IconBitmapsFromImage(const BYTE* data, size_t size, HBITMAP* colour, HBITMAP* mask, int* w, int* h);
HBRUSH SolidBrushFor(COLORREF c);

}  // namespace qxvu
