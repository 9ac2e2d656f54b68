// Bitmap drawing the pictures of the pages and pop-ups share: a tile repeated over an area and
// an image drawn through its mask.
#pragma once

#include "wingdi.h"
#include "windows.h"

// Repeats the bitmap (size.cx by size.cy) over the area from its top-left corner; the last row
// and column are cut at the area's edges.
void TileBitmap(HDC dc, const RECT& area, HBITMAP tile, SIZE size);
// The part {sourceX, sourceY, width, height} of the image at (x, y): the mask ANDed first, then the
// image XORed; without a mask the image is copied.
void DrawMaskedBitmap(HDC dc, int x, int y, HBITMAP image, HBITMAP mask, int sourceX, int sourceY, int width,
                      int height);
