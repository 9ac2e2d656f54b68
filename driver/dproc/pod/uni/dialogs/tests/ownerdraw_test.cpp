// Owner-drawn entries rendered through the drawing layer and compared as PNG files with a
// rendering of what the entry must look like, built pixel by pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "infoicons.h"
#include "ownerdraw.h"
#include "qxvroot.h"
#include "testsupport.h"

namespace {

constexpr int kW = 120, kH = 24;

struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Canvas() {
    HDC screen = GetDC(nullptr);
    bitmap = CreateCompatibleBitmap(screen, kW, kH);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, kW, kH};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  std::vector<char> Png(const std::string& name) {
    std::string dir = QxvRootDir() + "/pictures";
    std::filesystem::create_directories(dir);
    std::string path = dir + "/" + name + ".png";
    EXPECT_TRUE(QxvWriteDCToPng(dc, path.c_str())) << path;
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes(std::istreambuf_iterator<char>(f), {});
    EXPECT_GT(bytes.size(), 8u);
    return bytes;
  }
};

DRAWITEMSTRUCT Item(HDC dc, UINT state = 0) {
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_LISTBOX;
  item.hDC = dc;
  item.itemState = state;
  item.rcItem = RECT{0, 0, kW, kH};
  return item;
}

// The expected picture of strip row `row`: an 8 x 8 square at (4, 4) of the 16 x 16 cell in the
// row's colour, everything else white.
void PaintExpectedSquare(HDC dc, int x, int y, int row) {
  const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
  for (int dy = 4; dy < 12; ++dy)
    for (int dx = 4; dx < 12; ++dx) SetPixel(dc, x + dx, y + dy, colours[row]);
}

struct OwnerDraw : ::testing::Test {
  ModelFixture model;
};

TEST_F(OwnerDraw, MaskedPictureOfEachStripRowLandsBesideTheIconColumn) {
  int base = LOWORD(GetDialogBaseUnits());
  for (int row = 0; row < 3; ++row) {
    Canvas drawn, expected;
    DRAWITEMSTRUCT item = Item(drawn.dc);
    DrawItemBitmapAndText(&item, 0, 500, 501, row, nullptr, 16, 16);
    // Icon id 0 draws no icon but keeps the column: the picture starts at base/2 + base/2 + 16.
    PaintExpectedSquare(expected.dc, base / 2 + base / 2 + 16, (kH - 16) / 2, row);
    EXPECT_EQ(drawn.Png("strip_drawn_" + std::to_string(row)), expected.Png("strip_expected_" + std::to_string(row)))
        << "row " << row;
  }
}

TEST_F(OwnerDraw, NoIconColumnStartsThePictureAtHalfTheBaseUnit) {
  int base = LOWORD(GetDialogBaseUnits());
  Canvas drawn, expected;
  DRAWITEMSTRUCT item = Item(drawn.dc);
  DrawItemBitmapAndText(&item, OWNERDRAW_NO_ICON_COLUMN, 500, 501, 1, nullptr, 16, 16);
  PaintExpectedSquare(expected.dc, base / 2, (kH - 16) / 2, 1);
  EXPECT_EQ(drawn.Png("nocolumn_drawn"), expected.Png("nocolumn_expected"));
}

TEST_F(OwnerDraw, ImageWithoutMaskIsDrawnWithSrcAnd) {
  // Only the image loads (no mask 9999): SRCAND of the black-surrounded image over white leaves
  // the square coloured and blackens the rest of the cell.
  Canvas drawn;
  DRAWITEMSTRUCT item = Item(drawn.dc);
  DrawItemBitmapAndText(&item, OWNERDRAW_NO_ICON_COLUMN, 500, 9999, 0, nullptr, 16, 16);
  int base = LOWORD(GetDialogBaseUnits());
  int x = base / 2, y = (kH - 16) / 2;
  EXPECT_EQ(GetPixel(drawn.dc, x + 6, y + 6), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(drawn.dc, x + 1, y + 1), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(drawn.dc, x + 20, y + 1), RGB(255, 255, 255));
}

TEST_F(OwnerDraw, TextPositionAndColourFollowTheItemState) {
  struct {
    UINT state;
    int colour;
  } cases[] = {{0, COLOR_WINDOWTEXT},
               {ODS_DISABLED, COLOR_GRAYTEXT},
               {ODS_SELECTED | ODS_DISABLED, COLOR_HIGHLIGHTTEXT},
               {ODS_SELECTED, COLOR_HIGHLIGHTTEXT}};
  for (auto& c : cases) EXPECT_EQ(ItemTextColor(c.state), GetSysColor(c.colour)) << c.state;

  // The text of a combo box's edit field without an icon starts 4 pixels in; a list entry 20.
  for (UINT state : {UINT(ODS_COMBOBOXEDIT), UINT(0)}) {
    Canvas drawn;
    DRAWITEMSTRUCT item = Item(drawn.dc, state);
    DrawItemIconAndTextEx(&item, 0, u"W");
    int first = -1;
    for (int x = 0; x < kW && first < 0; ++x)
      for (int y = 0; y < kH; ++y)
        if (GetPixel(drawn.dc, x, y) != RGB(255, 255, 255)) {
          first = x;
          break;
        }
    int start = state ? 4 : 20;
    EXPECT_GE(first, start) << state;
    EXPECT_LE(first, start + 3) << state;
  }
}

TEST_F(OwnerDraw, InfoIconPicturePaintsOverTheControl) {
  DocumentSheet sheet;
  HWND dialog = OpenTestDialog(600, sheet.context());
  InfoIconEntry* row = FindInfoIconRow(GetInfoIconTable(), 1115);
  HWND control = GetDlgItem(dialog, 1115);
  RECT client;
  GetClientRect(control, &client);
  DRAWITEMSTRUCT item{};
  item.hwndItem = control;
  DrawMaskedBitmapInWindow(nullptr, &item, row);
  HDC dc = GetDC(control);
  // The cross of the 12 x 12 pair is stretched over the client area: its middle is yellow,
  // its corner keeps the background.
  EXPECT_EQ(GetPixel(dc, client.right / 2, client.bottom / 2), RGB(255, 255, 0));
  EXPECT_NE(GetPixel(dc, 0, 0), RGB(255, 255, 0));
  ReleaseDC(control, dc);
  DestroyWindow(dialog);
}

TEST(DibPalette, EntriesByBitCount) {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colours[256];
  } info{};
  info.h.biSize = sizeof(BITMAPINFOHEADER);
  info.colours[1] = RGBQUAD{10, 20, 30, 0};
  for (auto [bits, count] : {std::pair{1, 2}, {4, 16}, {8, 256}, {24, 0}}) {
    info.h.biBitCount = static_cast<WORD>(bits);
    HPALETTE p = CreateDibPalette(reinterpret_cast<BITMAPINFO*>(&info));
    if (count == 0 && !p) continue;  // a palette of no entries may be refused by the drawing layer
    ASSERT_NE(p, nullptr);
    PALETTEENTRY e[256]{};
    EXPECT_EQ(GetPaletteEntries(p, 0, 256, e), static_cast<UINT>(count)) << bits;
    if (count) {
      EXPECT_EQ(e[1].peRed, 30);
      EXPECT_EQ(e[1].peGreen, 20);
      EXPECT_EQ(e[1].peBlue, 10);
    }
    DeleteObject(p);
  }
}

}  // namespace
