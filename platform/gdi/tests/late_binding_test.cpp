// The drawing family binds Cairo and the image decoders when something first draws or decodes
// such an image, and the font family HarfBuzz when a face is first opened: device contexts, font
// enumeration and regions of no drawing leave them unloaded. This program links the family
// alone, so any of them loaded comes from the family.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdiplusflat.h"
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

TEST(LateBinding, CairoAndDecodersLoadWhenFirstUsed) {
  ASSERT_FALSE(Loaded(QXV_CAIRO_LIBRARY)) << "the test must not link Cairo";
  ASSERT_FALSE(Loaded(QXV_TIFF_LIBRARY));
  ASSERT_FALSE(Loaded(QXV_JPEG_LIBRARY));
  ASSERT_FALSE(Loaded(QXV_HARFBUZZ_LIBRARY));

  // What the ticket side of the driver asks of the family: the screen's DC and its fonts.
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_TRUE(screen);
  int families = 0;
  EnumFontFamiliesW(screen, nullptr, CountFamily, reinterpret_cast<LPARAM>(&families));
  EXPECT_GT(families, 0);
  EXPECT_GT(GetDeviceCaps(screen, LOGPIXELSX), 0);
  EXPECT_TRUE(DeleteDC(screen));
  EXPECT_FALSE(Loaded(QXV_CAIRO_LIBRARY));
  EXPECT_FALSE(Loaded(QXV_HARFBUZZ_LIBRARY));

  // The first drawing binds Cairo, and it draws.
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{0, 0, 8, 8};
  EXPECT_TRUE(FillRect(memory, &r, red));
  EXPECT_EQ(GetPixel(memory, 3, 3), RGB(255, 0, 0));
  EXPECT_TRUE(Loaded(QXV_CAIRO_LIBRARY));
  EXPECT_FALSE(Loaded(QXV_HARFBUZZ_LIBRARY));

  // The first text measured opens a face, which binds HarfBuzz; the face gives real extents.
  LOGFONTW lf{};
  lf.lfHeight = -12;
  std::memcpy(lf.lfFaceName, u"DejaVu Sans", sizeof(u"DejaVu Sans"));
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(memory, font);
  SIZE extent{};
  EXPECT_TRUE(GetTextExtentPoint32W(memory, u"Ticket", 6, &extent));
  EXPECT_GT(extent.cx, 0);
  EXPECT_GT(extent.cy, 0);
  EXPECT_TRUE(Loaded(QXV_HARFBUZZ_LIBRARY));
  SelectObject(memory, oldFont);
  DeleteObject(font);
  SelectObject(memory, old);
  DeleteObject(red);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EXPECT_FALSE(Loaded(QXV_TIFF_LIBRARY));
  EXPECT_FALSE(Loaded(QXV_JPEG_LIBRARY));

  // The first TIFF binds the TIFF decoder (which brings the JPEG decoder with it).
  const std::vector<uint8_t> tiff = GreyTiff();
  IStream* s = nullptr;
  ASSERT_TRUE(SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &s)));
  ULONG written = 0;
  s->Write(tiff.data(), ULONG(tiff.size()), &written);
  LARGE_INTEGER zero{};
  s->Seek(zero, 0, nullptr);
  GpImage* image = nullptr;
  ASSERT_EQ(GdipLoadImageFromStream(s, &image), Ok);
  UINT width = 0;
  PixelFormat format = 0;
  GdipGetImageWidth(image, &width);
  GdipGetImagePixelFormat(image, &format);
  EXPECT_EQ(width, 2u);
  EXPECT_EQ(format, PixelFormat8bppIndexed);
  GdipDisposeImage(image);
  s->Release();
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
