// A composed picture (masked bitmap pair, text turned by 90 degrees, a palette DIB stretched)
// compared pixel for pixel against the expected image kept under data/. The expected image was
// made with QXV_WRITE_EXPECTED=1 and checked by eye.
#include "test_support.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void DrawScene(Canvas& c) {
  // A 16x16 cross: the mask is black (draw) on the cross, white (keep) elsewhere; the image is
  // red on the cross and black elsewhere, so SRCAND then SRCINVERT leaves the page untouched
  // around the cross.
  BYTE maskBits[16][2];
  for (int y = 0; y < 16; y++) {
    for (int b = 0; b < 2; b++) maskBits[y][b] = 0xFF;
    for (int x = 0; x < 16; x++)
      if ((x >= 6 && x < 10) || (y >= 6 && y < 10)) maskBits[y][x / 8] &= BYTE(~(0x80 >> (x % 8)));
  }
  HBITMAP mask = CreateBitmap(16, 16, 1, 1, maskBits);
  HBITMAP image = CreateCompatibleBitmap(c.dc, 16, 16);
  HDC mem = CreateCompatibleDC(c.dc);
  HGDIOBJ old = SelectObject(mem, image);
  RECT all{0, 0, 16, 16}, bar1{6, 0, 10, 16}, bar2{0, 6, 16, 10};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HBRUSH red = CreateSolidBrush(RGB(220, 20, 20));
  FillRect(mem, &bar1, red);
  FillRect(mem, &bar2, red);
  SelectObject(mem, mask);
  BitBlt(c.dc, 4, 4, 16, 16, mem, 0, 0, SRCAND);
  SelectObject(mem, image);
  BitBlt(c.dc, 4, 4, 16, 16, mem, 0, 0, SRCINVERT);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(mask);
  DeleteObject(image);
  DeleteObject(red);

  // Text turned by 90 degrees (escapement 900) reading upwards.
  LOGFONTW lf{};
  lf.lfHeight = -14;
  lf.lfEscapement = lf.lfOrientation = 900;
  lf.lfWeight = FW_NORMAL;
  lf.lfQuality = NONANTIALIASED_QUALITY;
  for (int i = 0; u"Arial"[i]; i++) lf.lfFaceName[i] = u"Arial"[i];
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ of = SelectObject(c.dc, font);
  SetBkMode(c.dc, TRANSPARENT);
  SetTextColor(c.dc, RGB(0, 0, 160));
  SetTextAlign(c.dc, TA_BASELINE | TA_LEFT);
  TextOutW(c.dc, 40, 58, u"Ag", 2);
  SelectObject(c.dc, of);
  DeleteObject(font);

  // A 4x4 8-bit DIB whose colour table holds indices into the selected palette, stretched 8x.
  struct {
    WORD ver, count;
    PALETTEENTRY e[4];
  } lp{0x300, 4, {{255, 0, 0, 0}, {0, 160, 0, 0}, {0, 0, 255, 0}, {255, 200, 0, 0}}};
  HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
  HPALETTE oldPal = SelectPalette(c.dc, pal, FALSE);
  RealizePalette(c.dc);
  struct {
    BITMAPINFOHEADER h;
    WORD idx[4];
  } bi{};
  bi.h = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 8, BI_RGB, 0, 0, 0, 4, 0};
  for (WORD i = 0; i < 4; i++) bi.idx[i] = i;
  const BYTE pixels[4][4] = {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2}};  // bottom row first
  SetStretchBltMode(c.dc, COLORONCOLOR);
  StretchDIBits(c.dc, 60, 4, 32, 32, 0, 0, 4, 4, pixels, reinterpret_cast<BITMAPINFO*>(&bi), DIB_PAL_COLORS, SRCCOPY);
  SelectPalette(c.dc, oldPal, FALSE);
  DeleteObject(pal);
}

TEST(PictureTest, ComposedPictureMatchesTheExpectedImage) {
  Canvas c(96, 64);
  DrawScene(c);

  // What the picture must show, independent of the stored image.
  EXPECT_EQ(c.At(4 + 7, 4 + 1), RGB(220, 20, 20));   // the cross
  EXPECT_EQ(c.At(4 + 1, 4 + 1), RGB(255, 255, 255)); // masked out: page unchanged
  EXPECT_EQ(c.At(60 + 2, 4 + 28), RGB(255, 0, 0));   // bottom-left DIB pixel, index 0
  EXPECT_EQ(c.At(60 + 28, 4 + 28), RGB(255, 200, 0));
  EXPECT_EQ(c.At(60 + 2, 4 + 2), RGB(255, 200, 0));  // top row of the picture is the last DIB row
  // The turned text: taller than wide, running up from its baseline point, its ascent to the
  // left of the baseline x = 40 and only the descender of "g" to the right.
  int minX = 96, maxX = -1, minY = 64, maxY = -1;
  for (int y = 0; y < 64; y++)
    for (int x = 24; x < 56; x++)
      if (c.At(x, y) == RGB(0, 0, 160)) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  ASSERT_GE(maxX, 0);
  EXPECT_GT(maxY - minY, maxX - minX);
  EXPECT_LE(maxY, 58);
  EXPECT_LT(minX, 32);
  EXPECT_LE(maxX, 44);

  std::string out = TestFile("picture.png");
  ASSERT_TRUE(QxvWriteDCToPng(c.dc, out.c_str()));
  std::string expected = SourceDir() + "/platform/gdi/tests/data/picture_expected.png";
  if (getenv("QXV_WRITE_EXPECTED")) {
    ASSERT_TRUE(QxvWriteDCToPng(c.dc, expected.c_str()));
  }
  cairo_surface_t* ref = cairo_image_surface_create_from_png(expected.c_str());
  ASSERT_EQ(cairo_surface_status(ref), CAIRO_STATUS_SUCCESS) << expected;
  ASSERT_EQ(cairo_image_surface_get_width(ref), 96);
  ASSERT_EQ(cairo_image_surface_get_height(ref), 64);
  const unsigned char* data = cairo_image_surface_get_data(ref);
  int stride = cairo_image_surface_get_stride(ref);
  int differing = 0;
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 96; x++) {
      uint32_t v = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
      if (RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF) != c.At(x, y)) differing++;
    }
  EXPECT_EQ(differing, 0) << "see " << out;
  cairo_surface_destroy(ref);
}

}  // namespace
