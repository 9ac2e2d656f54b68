// Raster operations, monochrome colour rules, DIB section bits, coordinate mapping, saved
// states, clipping and the pixel rules of lines and rectangles.
#include "qxvdisplay.h"
#include "test_support.h"
#include "winbase.h"

#include <gtest/gtest.h>

namespace {

// Checks GDI drawing by running small operations on tiny surfaces and comparing single pixels,
// return values and reported attributes with worked-out results. Cases that vary only in data are
// kept in tables, and a trace names the failing row. Tests that change process-wide state, the
// display depth and the printer escape handler, put it back at the end because later tests depend
// on it. Created objects are deselected before they are deleted.
struct RopCase {
  const char* name;
  DWORD rop;
  COLORREF src, dst, brush, expected;
};

// Each colour channel is combined bit by bit. For SRCAND, 0xF0 & 0x3C gives 0x30; for PATINVERT,
// 0xFF ^ 0x0F gives 0xF0. Rows whose operation ignores the brush use black for it.
TEST(BlitTest, TernaryRasterOperationsCombineSourcePatternAndDestination) {
  const RopCase cases[] = {
      {"SRCCOPY", SRCCOPY, RGB(0x12, 0x34, 0x56), RGB(0xF0, 0x0F, 0xAA), RGB(0, 0, 0), RGB(0x12, 0x34, 0x56)},
      {"SRCAND", SRCAND, RGB(0x0F, 0xF0, 0xFF), RGB(0xFF, 0x3C, 0x55), RGB(0, 0, 0), RGB(0x0F, 0x30, 0x55)},
      {"SRCINVERT", SRCINVERT, RGB(0x0F, 0xF0, 0xFF), RGB(0xFF, 0x3C, 0x55), RGB(0, 0, 0), RGB(0xF0, 0xCC, 0xAA)},
      {"SRCPAINT", SRCPAINT, RGB(0x0F, 0x00, 0x80), RGB(0xF0, 0x3C, 0x01), RGB(0, 0, 0), RGB(0xFF, 0x3C, 0x81)},
      {"NOTSRCCOPY", NOTSRCCOPY, RGB(0x0F, 0xF0, 0x00), RGB(1, 2, 3), RGB(0, 0, 0), RGB(0xF0, 0x0F, 0xFF)},
      {"PATCOPY", PATCOPY, RGB(1, 2, 3), RGB(4, 5, 6), RGB(0x40, 0x80, 0xC0), RGB(0x40, 0x80, 0xC0)},
      {"PATINVERT", PATINVERT, RGB(1, 2, 3), RGB(0xFF, 0x00, 0x0F), RGB(0x0F, 0x0F, 0x0F), RGB(0xF0, 0x0F, 0x00)},
      {"DSTINVERT", DSTINVERT, RGB(1, 2, 3), RGB(0xFF, 0x00, 0x0F), RGB(0, 0, 0), RGB(0x00, 0xFF, 0xF0)},
      {"MERGECOPY", MERGECOPY, RGB(0xFF, 0x0F, 0x00), RGB(1, 2, 3), RGB(0x3C, 0xFF, 0xFF), RGB(0x3C, 0x0F, 0x00)},
      {"BLACKNESS", BLACKNESS, RGB(1, 2, 3), RGB(4, 5, 6), RGB(0, 0, 0), RGB(0, 0, 0)},
      {"WHITENESS", WHITENESS, RGB(1, 2, 3), RGB(4, 5, 6), RGB(0, 0, 0), RGB(255, 255, 255)},
  };
  for (const RopCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both canvases are made anew for each row, since the blit overwrites the destination that the
    // next row would start from.
    Canvas src(2, 2, c.src), dst(2, 2, c.dst);
    HBRUSH brush = CreateSolidBrush(c.brush);
    HGDIOBJ old = SelectObject(dst.dc, brush);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, c.rop));
    EXPECT_EQ(dst.At(1, 1), c.expected);
    SelectObject(dst.dc, old);
    DeleteObject(brush);
  }
}

TEST(BlitTest, MonochromeSourcesTakeTheDestinationColoursAndColourSourcesTheSourceBackground) {
  // 1-bit bitmap: left column black (0), right column white (1).
  const BYTE rows[2][2] = {{0x40, 0}, {0x40, 0}};
  // The highest bit is the leftmost pixel, so 0x40, binary 0100 0000, sets only column 1. The
  // second byte of each row is padding, because CreateBitmap expects rows aligned to 16 bits.
  HBITMAP mono = CreateBitmap(2, 2, 1, 1, rows);
  HDC mdc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldMono = SelectObject(mdc, mono);
  Canvas colour(2, 2, RGB(9, 9, 9));
  // The colours are set on the destination DC, since expanding 1-bit pixels takes them from there
  // and not from the monochrome source.
  SetTextColor(colour.dc, RGB(200, 0, 0));
  SetBkColor(colour.dc, RGB(0, 0, 200));
  ASSERT_TRUE(BitBlt(colour.dc, 0, 0, 2, 2, mdc, 0, 0, SRCCOPY));
  EXPECT_EQ(colour.At(0, 0), RGB(200, 0, 0));  // black bits become the text colour
  EXPECT_EQ(colour.At(1, 0), RGB(0, 0, 200));  // white bits the background colour

  // Colour to monochrome: the source's background colour becomes white, all else black.
  Canvas src(2, 1, RGB(10, 20, 30));
  SetPixel(src.dc, 1, 0, RGB(1, 1, 1));
  // In this direction the background colour is read from the source DC. Pixel 0 matches it and
  // turns white; pixel 1 was changed to another colour and turns black.
  SetBkColor(src.dc, RGB(10, 20, 30));
  ASSERT_TRUE(BitBlt(mdc, 0, 0, 2, 1, src.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(mdc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mdc, 1, 0), RGB(0, 0, 0));
  SelectObject(mdc, oldMono);
  DeleteObject(mono);
  DeleteDC(mdc);
}

TEST(BlitTest, StretchBltScalesByNearestPixelAndMirrorsNegativeExtents) {
  Canvas src(2, 1);
  SetPixel(src.dc, 0, 0, RGB(255, 0, 0));
  SetPixel(src.dc, 1, 0, RGB(0, 0, 255));
  Canvas dst(4, 2);
  // This mode drops or repeats pixels instead of blending them, so the expected values are pure
  // red and blue.
  SetStretchBltMode(dst.dc, COLORONCOLOR);
  // Two source columns fill four: destination columns 0 and 1 are red, 2 and 3 are blue.
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(dst.At(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(dst.At(2, 0), RGB(0, 0, 255));
  // With a width of -4 from x = 3 the picture runs leftwards over the same four columns, so blue
  // now comes first.
  ASSERT_TRUE(StretchBlt(dst.dc, 3, 0, -4, 2, src.dc, 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(dst.At(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(dst.At(3, 1), RGB(255, 0, 0));
}

TEST(BitmapTest, EightBitDibSectionKeepsIndicesInStepWithDrawing) {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[4];
  } bi{};
  // A 4 by 2 bitmap with 8 bits per pixel and 4 table entries. The positive height makes it
  // bottom-up, and four one-byte pixels need no row padding.
  bi.h = {sizeof(BITMAPINFOHEADER), 4, 2, 1, 8, BI_RGB, 0, 0, 0, 4, 0};
  bi.colors[0] = {0, 0, 0, 0};
  // RGBQUAD stores blue, green, red, so the third value is the red channel.
  bi.colors[1] = {0, 0, 255, 0};    // red
  bi.colors[2] = {0, 255, 0, 0};    // green
  bi.colors[3] = {255, 255, 255, 0};
  void* p = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &p, nullptr, 0);
  ASSERT_NE(bm, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  // RGB(250, 5, 0) is not in the table. The fill has to store the index of a table entry, here 1,
  // and not a colour.
  HBRUSH red = CreateSolidBrush(RGB(250, 5, 0));  // nearest table colour is red
  RECT r{0, 0, 2, 2};
  // Fills columns 0 and 1 of both rows, so bits[0] takes index 1 while bits[2] in the same row
  // stays 0.
  FillRect(dc, &r, red);
  auto* bits = static_cast<BYTE*>(p);
  EXPECT_EQ(bits[0], 1);  // bottom-up: row 0 of the bits is the last scan line
  EXPECT_EQ(bits[2], 0);
  // Byte 3 is column 3 of the first row in memory, which is y = 1 on the surface. GetPixel has to
  // see the write although no GDI call made it.
  bits[3] = 2;  // the caller writes an index directly
  EXPECT_EQ(GetPixel(dc, 3, 1), RGB(0, 255, 0));
  RGBQUAD table[4];
  EXPECT_EQ(GetDIBColorTable(dc, 0, 4, table), 4u);
  EXPECT_EQ(table[3].rgbRed, 255);
  DIBSECTION ds;
  ASSERT_EQ(GetObjectW(bm, sizeof(ds), &ds), int(sizeof(ds)));
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 4);
  EXPECT_EQ(ds.dsBmih.biBitCount, 8);
  SelectObject(dc, old);
  DeleteObject(red);
  DeleteObject(bm);
  DeleteDC(dc);
}

TEST(BitmapTest, BitmapCompatibleWithAFreshMemoryDcIsMonochromeAndSelectedOnce) {
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  // A new memory DC holds a 1-bit bitmap, so a bitmap compatible with it has 1 bit per pixel
  // rather than the display's depth.
  HBITMAP bm = CreateCompatibleBitmap(a, 8, 8);
  BITMAP info;
  ASSERT_EQ(GetObjectW(bm, sizeof(info), &info), int(sizeof(info)));
  EXPECT_EQ(info.bmBitsPixel, 1);
  ASSERT_NE(SelectObject(a, bm), nullptr);
  EXPECT_EQ(SelectObject(b, bm), nullptr);  // a bitmap lives in one DC at a time
  EXPECT_FALSE(DeleteObject(bm));           // nor is it deleted while selected
  // Deleting the DC releases the bitmap selected into it, which is why the same DeleteObject call
  // succeeds afterwards.
  DeleteDC(a);
  EXPECT_TRUE(DeleteObject(bm));
  DeleteDC(b);
}

TEST(MappingTest, ModesMapLogicalUnitsToDevicePixels) {
  Canvas c(200, 200);
  SetMapMode(c.dc, MM_ANISOTROPIC);
  SetWindowExtEx(c.dc, 1000, 500, nullptr);
  SetViewportExtEx(c.dc, 100, 100, nullptr);
  SetViewportOrgEx(c.dc, 10, 20, nullptr);
  // x is 500 * 100 / 1000 + 10 = 60, and y is 250 * 100 / 500 + 20 = 70. Converting back has to
  // give the starting point again.
  POINT p{500, 250};
  LPtoDP(c.dc, &p, 1);
  EXPECT_EQ(p.x, 60);
  EXPECT_EQ(p.y, 70);
  DPtoLP(c.dc, &p, 1);
  EXPECT_EQ(p.x, 500);
  EXPECT_EQ(p.y, 250);

  SetMapMode(c.dc, MM_TWIPS);
  // The viewport origin outlives a change of mapping mode, so without this reset 10 and 20 would
  // be added to the results below.
  SetViewportOrgEx(c.dc, 0, 0, nullptr);
  // A twip is 1/1440 inch, so at 96 pixels per inch 1440 becomes 96, and -720 becomes 48
  // downwards.
  POINT t{1440, -720};  // one inch right, half an inch down (y grows upwards)
  LPtoDP(c.dc, &t, 1);
  EXPECT_EQ(t.x, 96);
  EXPECT_EQ(t.y, 48);

  SetMapMode(c.dc, MM_ISOTROPIC);
  // In isotropic mode the window extent has to be set before the viewport extent, because the
  // viewport is fitted to the window's proportions at that moment.
  SetWindowExtEx(c.dc, 100, 100, nullptr);
  // The scales would be 2 across and 0.5 down. Both axes take the smaller one, so a 100 by 100
  // window gets a 50 by 50 viewport.
  SetViewportExtEx(c.dc, 200, 50, nullptr);  // the larger axis is cut back to keep the aspect
  SIZE v;
  GetViewportExtEx(c.dc, &v);
  EXPECT_EQ(v.cx, 50);
  EXPECT_EQ(v.cy, 50);
}

TEST(StateTest, RestoreDcBringsBackObjectsAttributesAndClip) {
  Canvas c(10, 10);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // Everything changed from here on, the brush, the text colour and the clip, has to be undone by
  // the one RestoreDC call.
  int level = SaveDC(c.dc);
  HGDIOBJ before = SelectObject(c.dc, red);
  SetTextColor(c.dc, RGB(1, 2, 3));
  IntersectClipRect(c.dc, 0, 0, 5, 5);
  // The fill covers the whole canvas on purpose, so only the clip can keep (5, 5) white.
  RECT all{0, 0, 10, 10};
  FillRect(c.dc, &all, red);
  EXPECT_EQ(c.At(4, 4), RGB(255, 0, 0));
  EXPECT_EQ(c.At(5, 5), RGB(255, 255, 255));  // outside the clip
  ASSERT_TRUE(RestoreDC(c.dc, level));
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_BRUSH), before);
  EXPECT_EQ(GetTextColor(c.dc), RGB(0, 0, 0));
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
  // The clip box reaches the canvas edge again instead of stopping at 5.
  EXPECT_EQ(box.right, 10);
  // Restoring a level also removes it from the stack, so a second restore has nothing to return
  // to.
  EXPECT_FALSE(RestoreDC(c.dc, 1));  // nothing saved any more
  // RestoreDC has already put the former brush back, so red is no longer selected.
  DeleteObject(red);
}

TEST(ShapeTest, LinesAndRectanglesFollowTheEndpointRules) {
  Canvas c(12, 12);
  MoveToEx(c.dc, 1, 1, nullptr);
  // Columns 1 to 5 are drawn, yet the current position becomes 6, so a following LineTo would
  // start with the pixel left out here.
  LineTo(c.dc, 6, 1);
  EXPECT_EQ(c.At(5, 1), RGB(0, 0, 0));
  EXPECT_EQ(c.At(6, 1), RGB(255, 255, 255));  // the last point is not drawn
  POINT cp;
  GetCurrentPositionEx(c.dc, &cp);
  EXPECT_EQ(cp.x, 6);

  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ ob = SelectObject(c.dc, blue);
  // Right and bottom are exclusive: the box covers columns 2 to 7 and rows 4 to 9, so (7, 9) is
  // its last corner and (8, 9) lies outside.
  Rectangle(c.dc, 2, 4, 8, 10);
  EXPECT_EQ(c.At(2, 4), RGB(0, 0, 0));      // pen on the outline
  EXPECT_EQ(c.At(7, 9), RGB(0, 0, 0));      // right and bottom edges are inside the box
  EXPECT_EQ(c.At(8, 9), RGB(255, 255, 255));
  EXPECT_EQ(c.At(4, 6), RGB(0, 0, 255));    // brush inside
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  Canvas d(6, 6);
  // Unlike a bitmap, a brush may be selected into two DCs at once; blue is still selected in c
  // here. Both DCs must let go of it before it is deleted.
  SelectObject(d.dc, blue);
  SelectObject(d.dc, GetStockObject(NULL_PEN));
  // The fill covers 0 to 2 in both directions, so (3, 3) keeps the canvas colour although a pen
  // would have drawn there.
  Rectangle(d.dc, 0, 0, 4, 4);  // without a pen the fill is one pixel smaller
  EXPECT_EQ(d.At(2, 2), RGB(0, 0, 255));
  EXPECT_EQ(d.At(3, 3), RGB(255, 255, 255));
  SelectObject(c.dc, ob);
  SelectObject(d.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(blue);
}

TEST(ShapeTest, FocusRectangleDrawnTwiceLeavesNoTrace) {
  Canvas c(10, 10, RGB(30, 60, 90));
  RECT r{1, 1, 9, 9};
  // The dots invert what lies under them: RGB(30, 60, 90) becomes RGB(225, 195, 165), and every
  // second pixel is left alone.
  DrawFocusRect(c.dc, &r);
  EXPECT_EQ(c.At(1, 1), RGB(255 - 30, 255 - 60, 255 - 90));
  EXPECT_EQ(c.At(2, 1), RGB(30, 60, 90));  // dotted
  EXPECT_EQ(c.At(4, 4), RGB(30, 60, 90));  // the inside stays
  // Inverting the same dots again restores the old colours, so callers can erase the rectangle by
  // repeating the call with the same coordinates.
  DrawFocusRect(c.dc, &r);
  EXPECT_EQ(InkBox(c, RGB(30, 60, 90)).right, 0);
}

TEST(ObjectTest, BadHandlesAndArgumentsFailCleanly) {
  // A value that was never handed out as a handle. Calls must reject it with an error instead of
  // using it as a pointer.
  HDC notDc = reinterpret_cast<HDC>(uintptr_t(0x12345678));
  EXPECT_EQ(SelectObject(notDc, GetStockObject(BLACK_PEN)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetDeviceCaps(notDc, LOGPIXELSX), 0);
  // A width of zero and a depth of 7 bits are both refused with a null handle.
  EXPECT_EQ(CreateBitmap(0, 10, 1, 32, nullptr), nullptr);
  EXPECT_EQ(CreateBitmap(10, 10, 1, 7, nullptr), nullptr);
  // Run-length coded pixels cannot back a section whose bits are addressed directly, so BI_RLE8 is
  // refused.
  BITMAPINFOHEADER bad{sizeof(BITMAPINFOHEADER), 4, 4, 1, 8, BI_RLE8, 0, 0, 0, 0, 0};
  EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bad), DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
  // Deleting a stock object reports success but does nothing, which the GetObjectW call after it
  // confirms.
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));  // stock objects survive deletion
  LOGBRUSH lb;
  EXPECT_EQ(GetObjectW(GetStockObject(WHITE_BRUSH), sizeof(lb), &lb), int(sizeof(lb)));
  EXPECT_EQ(lb.lbColor, RGB(255, 255, 255));
  // No printer driver is installed at this point, so a printer DC cannot be made. This relies on
  // the printer test below removing its handler.
  EXPECT_EQ(CreateDCW(u"WINSPOOL", u"Printer", nullptr, nullptr), nullptr);
  // 960 / 72 is 13.33 and rounds to 13, with the same size for the negative case. Division by zero
  // gives -1.
  EXPECT_EQ(MulDiv(10, 96, 72), 13);
  EXPECT_EQ(MulDiv(-10, 96, 72), -13);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

}  // namespace

namespace {

struct DepthCase {
  int set;       // the depth asked for
  int expected;  // what the display then reports
};

TEST(DisplayDepthTest, DisplayReportsTheDepthSetWhileMemoryDcsKeepTheirBitmapsDepth) {
  // The call returns the depth that was set before, which is kept so that the last line can
  // restore it.
  const int before = QxvSetDisplayBitsPerPixel(32);
  // Depths that are not supported, such as 7 and 0, end up as 24.
  const DepthCase cases[] = {{8, 8}, {16, 16}, {24, 24}, {7, 24}, {0, 24}, {1, 1}, {32, 32}};
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.set);
    QxvSetDisplayBitsPerPixel(c.set);
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(GetDeviceCaps(display, BITSPIXEL), c.expected);
    // Up to 8 bits the colour count is a power of two, 256 for 8 and 2 for 1; deeper displays
    // report -1. The palette capability follows the same limit.
    EXPECT_EQ(GetDeviceCaps(display, NUMCOLORS), c.expected <= 8 ? (1 << c.expected) : -1);
    EXPECT_EQ((GetDeviceCaps(display, RASTERCAPS) & RC_PALETTE) != 0, c.expected <= 8);
    DeleteDC(display);
    Canvas canvas(2, 2, RGB(1, 2, 3));
    // The canvas stays at 32 bits whatever the display is set to, since a memory DC reports the
    // depth of its own bitmap.
    EXPECT_EQ(GetDeviceCaps(canvas.dc, BITSPIXEL), 32);
  }
  QxvSetDisplayBitsPerPixel(before);
}

}  // namespace

namespace {

// A printer DC hands its escapes to the printer driver installed for printer DCs, with the DC's
// printer name; a receiver of the DC's own comes first; without a driver there is no printer DC.
struct PrinterEscapeLog {
  std::u16string device;
  int escape = 0, size = 0;
};
// The printer handler receives no context pointer, so it has to leave what it saw in a global.
PrinterEscapeLog g_printerEscape;
int LogPrinterEscape(const char16_t* device, int escape, int cbInput, const void*, int, void*) {
  g_printerEscape = {device, escape, cbInput};
  // The driver answers 7 and the DC's own receiver 9, so the result shows which of them handled
  // the escape.
  return 7;
}
int OwnReceiver(void*, int, int, const void*, int, void*) { return 9; }

TEST(PrinterDc, EscapesReachThePrinterDriver) {
  // Must come before CreateDCW, which gives no printer DC while no handler is installed.
  QxvSetPrinterEscapeHandler(LogPrinterEscape);
  HDC dc = CreateDCW(u"WINSPOOL", u"Office", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  const char block[12] = "private";
  EXPECT_EQ(ExtEscape(dc, 0x40010, sizeof block, block, 0, nullptr), 7);
  EXPECT_EQ(g_printerEscape.device, u"Office");
  EXPECT_EQ(g_printerEscape.escape, 0x40010);
  EXPECT_EQ(g_printerEscape.size, (int)sizeof block);
  // A negative input size is refused with -1. The handler would have answered 7, so the call did
  // not get its result from there.
  EXPECT_EQ(ExtEscape(dc, 0x40010, -1, block, 0, nullptr), -1);
  // From here on this DC's receiver answers in place of the driver, although the driver is still
  // installed.
  EXPECT_TRUE(QxvSetEscapeReceiver(dc, OwnReceiver, nullptr));
  EXPECT_EQ(ExtEscape(dc, 0x40010, sizeof block, block, 0, nullptr), 9);
  EXPECT_TRUE(DeleteDC(dc));
  // A memory DC is no printer's: its escape without a receiver is not supported.
  HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_EQ(ExtEscape(memory, 0x40010, sizeof block, block, 0, nullptr), 0);
  DeleteDC(memory);
  // Even with a driver installed, a printer DC needs a printer name.
  EXPECT_EQ(CreateDCW(u"WINSPOOL", nullptr, nullptr, nullptr), nullptr);
  // Removes the handler again, both for the check below and so that other tests find no printer.
  QxvSetPrinterEscapeHandler(nullptr);
  EXPECT_EQ(CreateDCW(u"WINSPOOL", u"Office", nullptr, nullptr), nullptr);
}

}  // namespace
