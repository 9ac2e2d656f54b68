/*
 * Paints bitmaps through a temporary memory DC, repeated over an area or drawn once with an
 * optional mask.
 */
#include "bitmapdraw.h"

void TileBitmap(HDC dc, const RECT& area, HBITMAP tile, SIZE size) {
  if (!tile || size.cx <= 0 || size.cy <= 0) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, tile);
  for (LONG y = area.top; y < area.bottom; y += size.cy)
    for (LONG x = area.left; x < area.right; x += size.cx) {
      // Edge tiles are cut: with right at 100, x at 90 and a 32 wide tile, w is 10.
      const LONG w = x + size.cx > area.right ? area.right - x : size.cx;
      const LONG h = y + size.cy > area.bottom ? area.bottom - y : size.cy;
      BitBlt(dc, x, y, w, h, source, 0, 0, SRCCOPY);
    }
  SelectObject(source, old);
  DeleteDC(source);
}

void DrawMaskedBitmap(HDC dc, int x, int y, HBITMAP image, HBITMAP mask, int sourceX, int sourceY, int width,
                      int height) {
  if (!image) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, mask ? mask : image);
  if (mask) BitBlt(dc, x, y, width, height, source, sourceX, sourceY, SRCAND);
  SelectObject(source, image);
  // SRCAND has cleared the pixels where the mask is black, so the XOR puts the image there.
  BitBlt(dc, x, y, width, height, source, sourceX, sourceY, mask ? SRCINVERT : SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}
