// The background-pattern pictures of the device services library, as the copy-protect pattern
// lists load them from it: each pattern in its large (1021-1028) and small (1011-1018) form, of
// the size the lists expect, each showing its own pattern.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "windows.h"
#include "wingdi.h"
#include "winmodule.h"
#include "winuser.h"

namespace {

constexpr COLORREF kInk = RGB(0x5A, 0x6E, 0x8C);

// The picture's pixels, top row first.
std::vector<COLORREF> Pixels(HBITMAP b, int w, int h) {
  std::vector<COLORREF> out;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteDC(dc);
  return out;
}

TEST(PatternPictures, EachPatternInBothSizesShowsItsOwnPattern) {
  HMODULE lib = LoadLibraryW(u"QXVDDPRC.DLL");
  ASSERT_NE(lib, nullptr);
  // For each pattern, points of the large picture (period 12 pixels) that carry ink and points that
  // stay white.
  struct Case {
    int pattern;
    std::vector<POINT> inked, white;
  };
  const Case cases[] = {
      {1, {{6, 6}, {18, 30}}, {{0, 0}, {6, 0}}},     // dots
      {2, {{5, 0}, {40, 12}}, {{5, 6}, {0, 8}}},     // rows
      {3, {{0, 5}, {12, 40}}, {{6, 5}, {8, 0}}},     // columns
      {4, {{0, 0}, {11, 1}}, {{6, 0}, {0, 6}}},      // rising diagonals
      {5, {{5, 5}, {1, 0}}, {{0, 6}, {6, 0}}},       // falling diagonals
      {6, {{0, 6}, {6, 0}}, {{6, 6}, {18, 18}}},     // grid
      {7, {{6, 6}, {0, 0}}, {{3, 6}, {6, 3}}},       // cross-hatch
      {8, {{0, 0}, {12, 12}}, {{12, 0}, {0, 12}}},   // chequer
  };
  std::set<std::vector<COLORREF>> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE("pattern " + std::to_string(c.pattern));
    for (int size : {84, 28}) {
      const int id = (size == 84 ? 1020 : 1010) + c.pattern;
      HBITMAP b = LoadBitmapW(lib, MAKEINTRESOURCEW(id));
      ASSERT_NE(b, nullptr) << id;
      BITMAP bm{};
      ASSERT_TRUE(GetObjectW(b, sizeof bm, &bm));
      EXPECT_EQ(bm.bmWidth, size);
      EXPECT_EQ(bm.bmHeight, size);
      std::vector<COLORREF> px = Pixels(b, bm.bmWidth, bm.bmHeight);
      int ink = 0, white = 0;
      for (COLORREF p : px) ink += p == kInk, white += p == RGB(255, 255, 255);
      EXPECT_EQ(ink + white, size * size);  // the ink on white, nothing else
      EXPECT_GT(ink, size * size / 20);
      EXPECT_GT(white, size * size / 5);
      if (size == 84) {
        for (POINT p : c.inked) EXPECT_EQ(px[p.y * 84 + p.x], kInk) << p.x << "," << p.y;
        for (POINT p : c.white) EXPECT_EQ(px[p.y * 84 + p.x], RGB(255, 255, 255)) << p.x << "," << p.y;
      }
      EXPECT_TRUE(seen.insert(px).second) << "bitmap " << id << " repeats another";
      DeleteObject(b);
    }
  }
  // Ids between and beyond the two runs carry no picture.
  for (int id : {1010, 1019, 1020, 1029}) EXPECT_EQ(LoadBitmapW(lib, MAKEINTRESOURCEW(id)), nullptr) << id;
  FreeLibrary(lib);
}

}  // namespace
