// Test support: a window painted through QxvWriteWindowPng and read back by mutool draw (as a
// PNM) at the window's own size, with pixel probes. Test programs only (it runs mutool).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "qxvtesttool.h"
#include "windows.h"
#include "wingdi.h"
#include "winuser.h"

struct WindowPicture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  COLORREF At(int x, int y) const {
    size_t i = ((size_t)y * w + x) * 3;
    return RGB(rgb[i], rgb[i + 1], rgb[i + 2]);
  }
  int Count(int x0, int y0, int x1, int y1, COLORREF c) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += At(x, y) == c;
    return n;
  }
  // Pixels close to c (text is smoothed, so its pixels only come near its colour).
  int CountNear(int x0, int y0, int x1, int y1, COLORREF c, int tolerance = 40) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        COLORREF v = At(x, y);
        n += std::abs(GetRValue(v) - GetRValue(c)) <= tolerance && std::abs(GetGValue(v) - GetGValue(c)) <= tolerance &&
             std::abs(GetBValue(v) - GetBValue(c)) <= tolerance;
      }
    return n;
  }
  int CountDark(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        COLORREF c = At(x, y);
        n += GetRValue(c) + GetGValue(c) + GetBValue(c) < 200;
      }
    return n;
  }
};

// The window's PNG as mutool reads it back; the files (named after stem and the process) are
// removed afterwards.
inline WindowPicture SnapWindow(HWND window, const std::string& stem) {
  const std::string base = stem + "-" + std::to_string(getpid());
  const std::string png = base + ".png", pnm = base + ".pnm";
  EXPECT_TRUE(QxvWriteWindowPng(window, png.c_str()));
  RECT rc;
  GetClientRect(window, &rc);
  ToolRun r = RunCommandLine("mutool draw -q -F pnm -c rgb -w " + std::to_string(rc.right) + " -h " +
                             std::to_string(rc.bottom) + " -o " + pnm + " " + png + " 2>&1");
  EXPECT_EQ(r.code, 0) << r.out;
  WindowPicture p;
  std::ifstream in(pnm, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> p.w >> p.h >> maxval;
  in.get();
  EXPECT_EQ(magic, "P6");
  p.rgb.resize((size_t)p.w * p.h * 3);
  in.read(reinterpret_cast<char*>(p.rgb.data()), (std::streamsize)p.rgb.size());
  EXPECT_EQ(p.w, rc.right);
  EXPECT_EQ(p.h, rc.bottom);
  std::remove(png.c_str());
  std::remove(pnm.c_str());
  return p;
}
