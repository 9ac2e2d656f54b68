// The pictures of QXVUIRES as the pages load them, and the generator that draws them from a table.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "qxvroot.h"
#include "qxvtestroot.h"
#include "qxvtesttool.h"
#include "windows.h"
#include "wingdi.h"
#include "winuser.h"
#include "winmodule.h"

namespace {

HMODULE Pictures() {
  static HMODULE lib = LoadLibraryW(u"QXVUIRES.DLL");
  return lib;
}

struct DibInfo {
  LONG w = 0, h = 0;
  WORD bpp = 0;
  size_t colours = 0;  // entries of the colour table
  bool ok = false;
};

// The header of a bitmap resource read as a packed DIB.
DibInfo ReadDib(int id) {
  DibInfo d;
  HRSRC r = FindResourceW(Pictures(), MAKEINTRESOURCEW(id), RT_BITMAP);
  if (!r) return d;
  const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(Pictures(), r)));
  DWORD size = SizeofResource(Pictures(), r);
  if (!p || size < 40) return d;
  DWORD used;
  std::memcpy(&d.w, p + 4, 4);
  std::memcpy(&d.h, p + 8, 4);
  std::memcpy(&d.bpp, p + 14, 2);
  std::memcpy(&used, p + 32, 4);
  d.colours = used ? used : (d.bpp <= 8 ? (size_t)1 << d.bpp : 0);
  size_t stride = (((size_t)d.w * d.bpp + 31) / 32) * 4;
  d.ok = size >= 40 + d.colours * 4 + stride * (size_t)std::abs(d.h);
  return d;
}

// Draws the pair over a red background as the pages do (mask SRCAND, image SRCINVERT) and
// returns the colour at (x, y).
COLORREF DrawnPixel(HBITMAP image, HBITMAP mask, int w, int h, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP canvas = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, canvas);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, w, h};
  FillRect(dc, &all, red);
  HDC src = CreateCompatibleDC(dc);
  HGDIOBJ o2 = SelectObject(src, mask);
  BitBlt(dc, 0, 0, w, h, src, 0, 0, SRCAND);
  SelectObject(src, image);
  BitBlt(dc, 0, 0, w, h, src, 0, 0, SRCINVERT);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(src, o2);
  SelectObject(dc, old);
  DeleteDC(src);
  DeleteDC(dc);
  DeleteObject(canvas);
  DeleteObject(red);
  return c;
}

TEST(Pictures, PairsLoadWithImageAndMaskOfOneSize) {
  ASSERT_NE(Pictures(), nullptr);
  // Image and mask ids with the size the pages draw them at, and whether the image is indexed
  // (the quality pictures are read as DIBs whose colour table is their palette).
  const struct {
    int image, mask, w, h;
    bool indexed;
  } pairs[] = {{410, 411, 16, 16, false},   {371, 372, 120, 100, true}, {375, 376, 120, 100, true},
               {379, 380, 120, 100, true},  {383, 384, 120, 100, true}, {389, 390, 120, 100, true},
               {393, 394, 120, 100, true},  {401, 402, 120, 100, true}, {1084, 1085, 120, 100, true}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(std::to_string(p.image) + "/" + std::to_string(p.mask));
    DibInfo image = ReadDib(p.image), mask = ReadDib(p.mask);
    ASSERT_TRUE(image.ok);
    ASSERT_TRUE(mask.ok);
    EXPECT_EQ(image.w, p.w);
    EXPECT_EQ(image.h, p.h);
    EXPECT_EQ(mask.w, image.w);
    EXPECT_EQ(mask.h, image.h);
    EXPECT_EQ(mask.bpp, 1);
    if (p.indexed) {
      EXPECT_TRUE(image.bpp == 1 || image.bpp == 4 || image.bpp == 8) << image.bpp;
      EXPECT_EQ(image.colours, (size_t)1 << image.bpp) << "a full colour table";
    }
    HBITMAP hi = LoadBitmapW(Pictures(), MAKEINTRESOURCEW(p.image)), hm = LoadBitmapW(Pictures(), MAKEINTRESOURCEW(p.mask));
    ASSERT_NE(hi, nullptr);
    ASSERT_NE(hm, nullptr);
    // The corner shows the background through; the centre shows the picture.
    EXPECT_EQ(DrawnPixel(hi, hm, p.w, p.h, 0, 0), RGB(255, 0, 0));
    EXPECT_NE(DrawnPixel(hi, hm, p.w, p.h, p.w / 2, p.h / 2), RGB(255, 0, 0));
    DeleteObject(hi);
    DeleteObject(hm);
  }
  // The indexed pictures use every depth the preview reads.
  EXPECT_EQ(ReadDib(393).bpp, 1);
  EXPECT_EQ(ReadDib(379).bpp, 4);
  EXPECT_EQ(ReadDib(371).bpp, 8);
}

TEST(Pictures, IconsOfTheListsLoadAtTheirSize) {
  for (int id : {453, 454, 456, 1122, 1123, 1139, 1140, 473, 474, 1091, 1092}) {
    HICON icon = (HICON)LoadImageW(Pictures(), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0);
    ASSERT_NE(icon, nullptr) << id;
    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(icon, &ii)) << id;
    BITMAP colour{}, mask{};
    ASSERT_TRUE(GetObjectW(ii.hbmColor, sizeof colour, &colour));
    ASSERT_TRUE(GetObjectW(ii.hbmMask, sizeof mask, &mask));
    EXPECT_EQ(colour.bmWidth, 16) << id;
    EXPECT_EQ(colour.bmHeight, 16) << id;
    EXPECT_EQ(mask.bmWidth, 16) << id;
    EXPECT_EQ(mask.bmHeight, 16) << id;
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);
    DestroyIcon(icon);
  }
}

// Loads a bitmap file that picturegen wrote.
HBITMAP LoadFile(const std::string& path) {
  std::u16string p16;
  for (char c : path) p16 += (char16_t)c;
  return (HBITMAP)LoadImageW(nullptr, p16.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
}

SIZE SizeOf(HBITMAP b) {
  BITMAP bm{};
  GetObjectW(b, sizeof bm, &bm);
  return SIZE{bm.bmWidth, bm.bmHeight};
}

// A strip's cells lie one below the other, as the list pictures read cell n at y = n x height.
TEST(PictureGen, StripOfCellsWithItsMaskAndTheScriptNamingThem) {
  std::string dir = QxvRootDir() + "/picgen";
  ASSERT_EQ(RunCommandLine("mkdir -p '" + dir + "'").code, 0);
  std::string table = WriteRootFile("picgen.txt",
                            "# a strip of three cells\n"
                            "strip 600 601 32x32 8 arrow-up,blank,arrow-down 2060C0  three items\n"
                            "icon 602 16x16 gear 808080  a gear\n");
  std::string rc = dir + "/p.rc";
  ToolRun r = RunTool("picturegen", table + " " + dir + " " + rc);
  ASSERT_EQ(r.code, 0) << r.out;
  std::ifstream script(rc);
  std::string text((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("600 BITMAP \"" + dir + "/bitmap600.bmp\""), std::string::npos) << text;
  EXPECT_NE(text.find("601 BITMAP \"" + dir + "/bitmap601.bmp\""), std::string::npos) << text;
  EXPECT_NE(text.find("602 ICON \"" + dir + "/icon602.ico\""), std::string::npos) << text;
  HBITMAP image = LoadFile(dir + "/bitmap600.bmp"), mask = LoadFile(dir + "/bitmap601.bmp");
  ASSERT_NE(image, nullptr);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(SizeOf(image).cx, 32);
  EXPECT_EQ(SizeOf(image).cy, 96);
  EXPECT_EQ(SizeOf(mask).cx, 32);
  EXPECT_EQ(SizeOf(mask).cy, 96);
  // Each cell holds its own motif: the up arrow's tip is near the top of the first cell, the down
  // arrow's near the bottom of the third; the blank sheet's white centre in the second.
  EXPECT_NE(DrawnPixel(image, mask, 32, 96, 16, 8), RGB(255, 0, 0));
  EXPECT_EQ(DrawnPixel(image, mask, 32, 96, 16, 26), RGB(255, 0, 0));
  EXPECT_EQ(DrawnPixel(image, mask, 32, 96, 16, 48), RGB(255, 255, 255));
  EXPECT_NE(DrawnPixel(image, mask, 32, 96, 16, 88), RGB(255, 0, 0));
  EXPECT_EQ(DrawnPixel(image, mask, 32, 96, 16, 68), RGB(255, 0, 0));
  DeleteObject(image);
  DeleteObject(mask);
  RunCommandLine("rm -rf '" + dir + "'");
}

// Images that share one mask show through it whole: white where the mask covers and the image's
// motif does not, the background outside; a single picture is opaque on white.
TEST(PictureGen, SharedMasksAndSinglePictures) {
  std::string dir = QxvRootDir() + "/picgen2";
  ASSERT_EQ(RunCommandLine("mkdir -p '" + dir + "'").code, 0);
  std::string table = WriteRootFile("picgen2.txt",
                            "image 611 610 16x16 24 dot 2040E0  a dot over the shared mask\n"
                            "mask 610 16x16 chipmask  a square a little inside the picture\n"
                            "single 612 16x16 24 frame:1 303030  a frame on white\n");
  ToolRun r = RunTool("picturegen", table + " " + dir + " " + dir + "/p.rc");
  ASSERT_EQ(r.code, 0) << r.out;
  HBITMAP image = LoadFile(dir + "/bitmap611.bmp"), mask = LoadFile(dir + "/bitmap610.bmp"),
          single = LoadFile(dir + "/bitmap612.bmp");
  ASSERT_NE(image, nullptr);
  ASSERT_NE(mask, nullptr);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(DrawnPixel(image, mask, 16, 16, 0, 0), RGB(255, 0, 0)) << "outside the mask the background shows";
  EXPECT_EQ(DrawnPixel(image, mask, 16, 16, 8, 8), RGB(0x20, 0x40, 0xE0)) << "the motif";
  EXPECT_EQ(DrawnPixel(image, mask, 16, 16, 2, 2), RGB(255, 255, 255)) << "inside the mask, off the motif";
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, single);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x30, 0x30, 0x30)) << "the frame's corner";
  EXPECT_EQ(GetPixel(dc, 8, 8), RGB(255, 255, 255)) << "white inside the frame";
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(image);
  DeleteObject(mask);
  DeleteObject(single);
  RunCommandLine("rm -rf '" + dir + "'");
}

TEST(PictureGen, BadRowsFailWithTheirLine) {
  const struct {
    const char* row;
    const char* why;
  } bad[] = {
      {"bitmap 700 701 16x16 8 nosuchmotif 000000 x", "unknown motif nosuchmotif"},
      {"bitmap 700 701 16x16 1 shade 3060C0 x", "more colours than 1 bits per pixel hold"},
      {"bitmap 700 701 16x16 2 info 3060C0 x", "bad bits per pixel"},
      {"bitmap 700 701 0x16 8 info 3060C0 x", "bad size 0x16"},
      {"strip 700 701 0x32 8 info 3060C0 x", "bad size 0x32"},
      {"image 700 701 16x16 24 dot 3060C0 x", "no mask row 701"},
      {"bitmap 700 701 16x16 24 content:4 3060C0 x", "content takes pages, layout, zoom and kind"},
      {"icon 700 16x16 info 30G0C0 x", "bad colour 30G0C0"},
      {"frame 700 x", "unknown row kind frame"},
  };
  for (const auto& b : bad) {
    std::string table = WriteRootFile("picbad.txt", std::string("# first line\n") + b.row + "\n");
    ToolRun r = RunTool("picturegen", table + " " + QxvRootDir() + " " + QxvRootDir() + "/picbad.rc");
    EXPECT_EQ(r.code, 2) << b.row;
    EXPECT_NE(r.out.find(":2: " + std::string(b.why)), std::string::npos) << b.row << ": " << r.out;
  }
  std::string twice = WriteRootFile("pictwice.txt", "icon 700 16x16 info 3060C0 a\nicon 700 16x16 gear 3060C0 b\n");
  ToolRun r = RunTool("picturegen", twice + " " + QxvRootDir() + " " + QxvRootDir() + "/picbad.rc");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find(":2: id used twice"), std::string::npos) << r.out;
  EXPECT_EQ(RunTool("picturegen", "").code, 1);
}

}  // namespace
