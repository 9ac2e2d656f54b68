// picturegen's drawing surface: a colour per pixel and whether the picture covers it, with the
// few shapes every motif is made of (in pixels, or in the unit square of the picture).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace picgen {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kOutline{48, 48, 48}, kGrey{150, 150, 150},
    kPale{222, 226, 232};

Rgb Mix(Rgb a, Rgb b, double t);

struct Canvas {
  int w = 0, h = 0;
  std::vector<Rgb> rgb;
  std::vector<bool> covered;
  Canvas(int width, int height);
  bool Covered(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && covered[(size_t)y * w + x]; }
  Rgb At(int x, int y) const { return rgb[(size_t)y * w + x]; }
  void Put(int x, int y, Rgb c);
  // Pixel shapes, corners included.
  void Rect(int x0, int y0, int x1, int y1, Rgb c);
  void Frame(int x0, int y0, int x1, int y1, Rgb c);
  void Line(int x0, int y0, int x1, int y1, Rgb c, int thickness = 1);
  void Dashed(int x0, int y0, int x1, int y1, Rgb c, int dash = 2);
  void Disc(double cx, double cy, double r, Rgb c);
  void Ring(double cx, double cy, double r0, double r1, Rgb c);
  void Triangle(double ax, double ay, double bx, double by, double cx, double cy, Rgb c);
  // Unit-square shapes (u to the right, v downwards, 0 to 1), sampled at pixel centres.
  void URect(double u0, double v0, double u1, double v1, Rgb c);
  void UFrame(double u0, double v0, double u1, double v1, Rgb c);
  void ULine(double u0, double v0, double u1, double v1, Rgb c, double thickness);
  void UDisc(double u, double v, double r, Rgb c);
  void URing(double u, double v, double r0, double r1, Rgb c);
  void UTri(double au, double av, double bu, double bv, double cu, double cv, Rgb c);
  // Covers every pixel, with c where nothing was drawn yet.
  void Fill(Rgb c);
  // Turns the picture by 180 degrees.
  void Turn();
};

// Draws a motif ("name" or "name:argument:...") with the row's colour; false with the reason for
// a motif or argument picturegen does not know.
bool DrawMotif(const std::string& motif, Canvas& c, Rgb colour, std::string* why);

// The names of the motifs, for the usage text.
std::string MotifNames();

}  // namespace picgen
