// picturegen's drawing surface and its shapes.
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace picgen {

// t runs from 0 (a) to 1 (b); a channel of 40 mixed with 255 at 0.6 gives 169. Outside that range
// the result may not fit a byte.
Rgb Mix(Rgb a, Rgb b, double t) {
  return Rgb{(uint8_t)std::lround(a.r + (b.r - a.r) * t), (uint8_t)std::lround(a.g + (b.g - a.g) * t),
             (uint8_t)std::lround(a.b + (b.b - a.b) * t)};
}

Canvas::Canvas(int width, int height) : w(width), h(height), rgb((size_t)width * height), covered((size_t)width * height) {}

// The shapes draw through here, so they may pass coordinates outside the picture and are simply
// clipped.
void Canvas::Put(int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  rgb[(size_t)y * w + x] = c;
  covered[(size_t)y * w + x] = true;
}

void Canvas::Rect(int x0, int y0, int x1, int y1, Rgb c) {
  for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) Put(x, y, c);
}

void Canvas::Frame(int x0, int y0, int x1, int y1, Rgb c) {
  Line(x0, y0, x1, y0, c);
  Line(x0, y1, x1, y1, c);
  Line(x0, y0, x0, y1, c);
  Line(x1, y0, x1, y1, c);
}

void Canvas::Line(int x0, int y0, int x1, int y1, Rgb c, int thickness) {
  // Bresenham's line: dy is kept negative, and err tells whether the next step goes along x, y or
  // both.
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
  for (;;) {
    for (int t = 0; t < thickness; ++t) {
      // A mostly horizontal line thickens downwards, a steep one to the right.
      if (dx >= -dy) Put(x0, y0 + t, c);
      else Put(x0 + t, y0, c);
    }
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

void Canvas::Dashed(int x0, int y0, int x1, int y1, Rgb c, int dash) {
  int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= n; ++i)
    if ((i / dash) % 2 == 0) {
      // With both ends equal n is 0, and the test avoids dividing by it; one pixel is drawn.
      int x = n ? x0 + (x1 - x0) * i / n : x0, y = n ? y0 + (y1 - y0) * i / n : y0;
      Put(x, y, c);
    }
}

// No distance is below -1, so the ring has no hole.
void Canvas::Disc(double cx, double cy, double r, Rgb c) { Ring(cx, cy, -1, r, c); }

void Canvas::Ring(double cx, double cy, double r0, double r1, Rgb c) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      // The outer radius is exclusive, so rings that share a radius do not overlap.
      if (d >= r0 && d < r1) Put(x, y, c);
    }
}

void Canvas::Triangle(double ax, double ay, double bx, double by, double cx, double cy, Rgb c) {
  auto side = [](double x1, double y1, double x2, double y2, double x, double y) {
    return (x2 - x1) * (y - y1) - (y2 - y1) * (x - x1);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double px = x + 0.5, py = y + 0.5;
      double d1 = side(ax, ay, bx, by, px, py), d2 = side(bx, by, cx, cy, px, py), d3 = side(cx, cy, ax, ay, px, py);
      // A pixel is outside when the three sides disagree in sign. This works for corners given in
      // either direction, and a centre exactly on an edge counts as inside.
      bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
      if (!(neg && pos)) Put(x, y, c);
    }
}

void Canvas::URect(double u0, double v0, double u1, double v1, Rgb c) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double u = (x + 0.5) / w, v = (y + 0.5) / h;
      if (u >= u0 && u < u1 && v >= v0 && v < v1) Put(x, y, c);
    }
}

void Canvas::UFrame(double u0, double v0, double u1, double v1, Rgb c) {
  // The -1 makes the frame end on the last pixel that a URect of the same numbers fills: u1 = 1 at
  // width 16 is column 15.
  Frame((int)std::lround(u0 * w), (int)std::lround(v0 * h), (int)std::lround(u1 * w) - 1, (int)std::lround(v1 * h) - 1, c);
}

void Canvas::ULine(double u0, double v0, double u1, double v1, Rgb c, double thickness) {
  int t = std::max(1, (int)std::lround(thickness * std::min(w, h)));
  // Scaling by w - 1 and h - 1 puts 0 and 1 on the first and last pixel.
  Line((int)std::lround(u0 * (w - 1)), (int)std::lround(v0 * (h - 1)), (int)std::lround(u1 * (w - 1)),
       (int)std::lround(v1 * (h - 1)), c, t);
}

void Canvas::UDisc(double u, double v, double r, Rgb c) { Disc(u * w, v * h, r * std::min(w, h), c); }

void Canvas::URing(double u, double v, double r0, double r1, Rgb c) {
  Ring(u * w, v * h, r0 * std::min(w, h), r1 * std::min(w, h), c);
}

void Canvas::UTri(double au, double av, double bu, double bv, double cu, double cv, Rgb c) {
  Triangle(au * w, av * h, bu * w, bv * h, cu * w, cv * h, c);
}

void Canvas::Fill(Rgb c) {
  for (size_t i = 0; i < rgb.size(); ++i)
    if (!covered[i]) rgb[i] = c, covered[i] = true;
}

void Canvas::Turn() {
  // In row order a half turn is a plain reversal. Colours and coverage have to turn together.
  std::reverse(rgb.begin(), rgb.end());
  std::vector<bool> turned(covered.rbegin(), covered.rend());
  covered = turned;
}

}  // namespace picgen
