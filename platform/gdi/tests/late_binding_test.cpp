// The drawing family binds Cairo and the image decoders when something first draws or decodes
// such an image, and the font family FreeType, fontconfig and HarfBuzz when a font file is first
// read, fontconfig is first asked or a face is first opened: device contexts, the font list
// taken from the description caches and regions of no drawing leave them unloaded. This program
// links the family alone, so any of them loaded comes from the family.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "gdiplusflat.h"
#include "image_stream.h"
#include "qxvlatebind.h"
#include "objidl.h"
#include "wingdi.h"

namespace {

bool Loaded(const char* soname) {
  void* h = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

int CALLBACK CountFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  return 1;
}

// The installed fonts listed once in a child process, so that the description caches this
// process reads hold every installed face (a first listing reads the font files).
void ListFontsInAChild() {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    int families = 0;
    EnumFontFamiliesW(screen, nullptr, CountFamily, reinterpret_cast<LPARAM>(&families));
    _exit(families > 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A 1x2 8-bit RGB PNG (signature, IHDR, one zlib IDAT, IEND), laid out by hand.
const std::vector<uint8_t> kRgbPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0x16, 0xE3, 0x21, 0x70, 0x00,
    0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x10, 0x50, 0x30, 0x60, 0x70, 0x08, 0x48,
    0x00, 0x00, 0x03, 0xE8, 0x01, 0x51, 0x8C, 0x88, 0x44, 0xC7, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E,
    0x44, 0xAE, 0x42, 0x60, 0x82};

// The extent of a word in the family `face` on `dc`.
SIZE MeasureIn(HDC dc, const char16_t* face) {
  LOGFONTW lf{};
  lf.lfHeight = -12;
  std::memcpy(lf.lfFaceName, face, (std::char_traits<char16_t>::length(face) + 1) * sizeof(char16_t));
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE extent{};
  EXPECT_TRUE(GetTextExtentPoint32W(dc, u"Ticket", 6, &extent));
  SelectObject(dc, old);
  DeleteObject(font);
  return extent;
}

// A 2x1 8-bit grey TIFF, written field by field (little-endian, one strip, no compression).
std::vector<uint8_t> GreyTiff() {
  std::vector<uint8_t> b = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto u16 = [&](uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
  const uint16_t kEntries = 9;
  const uint32_t pixels = 8 + 2 + kEntries * 12 + 4;
  const struct { uint16_t tag, type; uint32_t value; } fields[kEntries] = {
      {256, 3, 2}, {257, 3, 1}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
      {273, 4, pixels}, {277, 3, 1}, {278, 3, 1}, {279, 4, 2},
  };
  u16(kEntries);
  for (const auto& f : fields) {
    u16(f.tag);
    u16(f.type);
    u32(1);
    if (f.type == 3) {
      u16(uint16_t(f.value));
      u16(0);
    } else {
      u32(f.value);
    }
  }
  u32(0);  // no further directory
  b.push_back(0x20);
  b.push_back(0xE0);
  return b;
}

TEST(LateBinding, FontAndImageLibrariesLoadWhenFirstUsed) {
  for (const char* soname : {QXV_CAIRO_LIBRARY, QXV_TIFF_LIBRARY, QXV_JPEG_LIBRARY, QXV_PNG_LIBRARY,
                             QXV_HARFBUZZ_LIBRARY, QXV_FREETYPE_LIBRARY, QXV_FONTCONFIG_LIBRARY})
    ASSERT_FALSE(Loaded(soname)) << "the test must not link " << soname;
  ListFontsInAChild();

  // What the ticket side of the driver asks of the family: the screen's DC and its fonts, the
  // list taken from the description caches.
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_TRUE(screen);
  int families = 0;
  EnumFontFamiliesW(screen, nullptr, CountFamily, reinterpret_cast<LPARAM>(&families));
  EXPECT_GT(families, 0);
  EXPECT_GT(GetDeviceCaps(screen, LOGPIXELSX), 0);
  for (const char* soname : {QXV_CAIRO_LIBRARY, QXV_HARFBUZZ_LIBRARY, QXV_FREETYPE_LIBRARY,
                             QXV_FONTCONFIG_LIBRARY, QXV_PNG_LIBRARY})
    EXPECT_FALSE(Loaded(soname)) << soname << " loaded by listing fonts";

  // The first PNG binds the PNG decoder, and it decodes.
  UINT pngWidth = 0, pngHeight = 0;
  PixelFormat pngFormat = 0;
  ASSERT_EQ(LoadImageBytes(kRgbPng, &pngFormat, &pngWidth, &pngHeight), Ok);
  EXPECT_EQ(pngWidth, 1u);
  EXPECT_EQ(pngHeight, 2u);
  EXPECT_EQ(pngFormat, PixelFormat24bppRGB);
  EXPECT_TRUE(Loaded(QXV_PNG_LIBRARY));
  EXPECT_FALSE(Loaded(QXV_FREETYPE_LIBRARY));

  // The first text measured opens a face, which binds FreeType and HarfBuzz; the face gives real
  // extents. An installed family is found without asking fontconfig.
  SIZE extent = MeasureIn(screen, u"DejaVu Sans");
  EXPECT_GT(extent.cx, 0);
  EXPECT_GT(extent.cy, 0);
  EXPECT_TRUE(Loaded(QXV_FREETYPE_LIBRARY));
  EXPECT_TRUE(Loaded(QXV_HARFBUZZ_LIBRARY));
  EXPECT_FALSE(Loaded(QXV_FONTCONFIG_LIBRARY));
  EXPECT_FALSE(Loaded(QXV_CAIRO_LIBRARY));

  // A family that is not installed is looked for among fontconfig's aliases, which binds
  // fontconfig; the fallback face measures the word as well.
  SIZE fallback = MeasureIn(screen, u"Qxv No Such Family");
  EXPECT_GT(fallback.cx, 0);
  EXPECT_TRUE(Loaded(QXV_FONTCONFIG_LIBRARY));
  EXPECT_FALSE(Loaded(QXV_CAIRO_LIBRARY));
  EXPECT_TRUE(DeleteDC(screen));

  // The first drawing binds Cairo, and it draws: a red fill, then black text over white.
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(64, 24, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{0, 0, 8, 8};
  EXPECT_TRUE(FillRect(memory, &r, red));
  EXPECT_EQ(GetPixel(memory, 3, 3), RGB(255, 0, 0));
  EXPECT_TRUE(Loaded(QXV_CAIRO_LIBRARY));
  RECT all{0, 0, 64, 24};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  LOGFONTW lf{};
  lf.lfHeight = -16;
  std::memcpy(lf.lfFaceName, u"DejaVu Sans", sizeof(u"DejaVu Sans"));
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(memory, font);
  SetTextColor(memory, RGB(0, 0, 0));
  SetBkMode(memory, TRANSPARENT);
  EXPECT_TRUE(TextOutW(memory, 2, 2, u"Ticket", 6));
  int inked = 0;
  for (int y = 0; y < 24; y++)
    for (int x = 0; x < 64; x++) inked += GetPixel(memory, x, y) != RGB(255, 255, 255);
  EXPECT_GT(inked, 0) << "the text left no mark";
  SelectObject(memory, oldFont);
  DeleteObject(font);
  SelectObject(memory, old);
  DeleteObject(red);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EXPECT_FALSE(Loaded(QXV_TIFF_LIBRARY));
  EXPECT_FALSE(Loaded(QXV_JPEG_LIBRARY));

  // The first TIFF binds the TIFF decoder (which brings the JPEG decoder with it).
  UINT width = 0;
  PixelFormat format = 0;
  ASSERT_EQ(LoadImageBytes(GreyTiff(), &format, &width), Ok);
  EXPECT_EQ(width, 2u);
  EXPECT_EQ(format, PixelFormat8bppIndexed);
  EXPECT_TRUE(Loaded(QXV_TIFF_LIBRARY));
}

// A library or function that cannot be bound ends the process with a message naming it,
// rather than leaving a null function to be called.
TEST(LateBindingDeathTest, MissingLibraryOrFunctionEndsTheProcessWithItsName) {
  EXPECT_EXIT(qxvlate::LateLibrary("libqxv-no-such-library.so.9"), testing::ExitedWithCode(127),
              "cannot bind libqxv-no-such-library.so.9");
  EXPECT_EXIT(qxvlate::LateSymbol(qxvlate::LateLibrary(QXV_CAIRO_LIBRARY), QXV_CAIRO_LIBRARY, "cairo_no_such_function"),
              testing::ExitedWithCode(127), "cairo_no_such_function");
}

}  // namespace
