// Helpers of the drawing tests: memory DCs over 32-bit DIB sections and pixel access.
#pragma once

#include "wingdi.h"

#include <string>
#include <vector>

struct Canvas {
  Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255));
  ~Canvas();
  COLORREF At(int x, int y) const;  // from the DIB bits, not through GDI
  int width, height;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  uint32_t* bits;
};

std::string SourceDir();
std::string TestFile(const std::string& name);  // a scratch file under the test's root folder
// Bounding box of pixels that differ from `background`; empty when there is none.
RECT InkBox(const Canvas& c, COLORREF background);
