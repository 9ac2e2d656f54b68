/*
 * Gives the drawing tests a 32-bit page in memory, plus paths for the sources and for scratch
 * files. GDI draws into the DIB section of a Canvas, At reads that same memory back, and InkBox
 * scans it through At. The file also registers the font check with the test runner.
 */
#include "test_support.h"

#include "fontpackages.h"

#include <cstdlib>
#include <filesystem>

Canvas::Canvas(int w, int h, COLORREF fill) : width(w), height(h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // A negative height makes the DIB top-down, so At finds row y at y * width without flipping.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* p = nullptr;
  dc = CreateCompatibleDC(nullptr);
  bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
  bits = static_cast<uint32_t*>(p);
  old = SelectObject(dc, bitmap);
  HBRUSH b = CreateSolidBrush(fill);
  RECT r{0, 0, w, h};
  FillRect(dc, &r, b);
  DeleteObject(b);
}

Canvas::~Canvas() {
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

COLORREF Canvas::At(int x, int y) const {
  uint32_t v = bits[size_t(y) * size_t(width) + size_t(x)];
  // The DIB holds 0x00RRGGBB but a COLORREF is 0x00BBGGRR, so red and blue change places.
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

std::string SourceDir() {
  const char* s = getenv("QXV_SOURCE_DIR");
  return s ? s : ".";
}

std::string TestFile(const std::string& name) {
  const char* root = getenv("QXV_ROOT");
  std::string dir = root ? root : "/tmp/qxv-gdi-tests";
  std::filesystem::create_directories(dir);
  return dir + "/" + name;
}

RECT InkBox(const Canvas& c, COLORREF background) {
  RECT r{c.width, c.height, -1, -1};
  for (int y = 0; y < c.height; y++)
    for (int x = 0; x < c.width; x++)
      if (c.At(x, y) != background) {
        r.left = std::min<LONG>(r.left, x);
        r.top = std::min<LONG>(r.top, y);
        // Right and bottom are exclusive: one pixel at (3, 5) gives {3, 5, 4, 6}.
        r.right = std::max<LONG>(r.right, x + 1);
        r.bottom = std::max<LONG>(r.bottom, y + 1);
      }
  if (r.right < 0) r = {0, 0, 0, 0};
  return r;
}

// The fonts the drawing tests expect: a missing one stops the run with its package named.
static ::testing::Environment* const kRequiredFonts =
    ::testing::AddGlobalTestEnvironment(new qxvtestfonts::RequiredFonts);
