// picturegen: draws the pictures of a resource library from a readable table and writes them as
// bitmap and icon files with a resource script that names them.
//
//   picturegen TABLE OUTDIR SCRIPT
//
// Table rows (blank lines and lines starting with # are skipped; what follows the columns is the
// row's description):
//   bitmap IMAGE MASK WxH BPP MOTIF COLOUR ...   an image and mask pair of one size
//   strip  IMAGE MASK CELLS BPP MOTIF,... COLOUR ... a pair of strips of 32 x 32 cells, one motif a cell
//   icon   ID WxH MOTIF COLOUR ...                an icon (32-bit colour with its AND mask)
// The mask is white where the background shows through and black under the picture; the image
// is black where the background shows through, so that the pair drawn with SRCAND (mask) then
// SRCINVERT (image) puts the picture over any background. Images of 1, 4 or 8 bits per pixel
// carry a full colour table; masks have 1 bit per pixel.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// One cell: a colour per pixel and whether the picture covers it.
struct Cell {
  int w = 0, h = 0;
  std::vector<Rgb> rgb;
  std::vector<bool> covered;
  void Put(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    rgb[(size_t)y * w + x] = c;
    covered[(size_t)y * w + x] = true;
  }
};

const Rgb kWhite{255, 255, 255}, kOutline{48, 48, 48};

// Shapes in cell coordinates from 0 to 1 (u to the right, v downwards), sampled at pixel centres.
void Fill(Cell& c, Rgb colour, bool (*inside)(double, double, const void*), const void* arg) {
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      if (inside((x + 0.5) / c.w, (y + 0.5) / c.h, arg)) c.Put(x, y, colour);
}

struct Box {
  double u0, v0, u1, v1;
};
bool InBox(double u, double v, const void* a) {
  const Box* b = static_cast<const Box*>(a);
  return u >= b->u0 && u < b->u1 && v >= b->v0 && v < b->v1;
}
void FillBox(Cell& c, Box b, Rgb colour) { Fill(c, colour, InBox, &b); }

// A sheet of paper: an outlined white rectangle, with text lines when asked.
void Sheet(Cell& c, Box b, Rgb colour, bool lines) {
  int x0 = (int)std::lround(b.u0 * c.w), y0 = (int)std::lround(b.v0 * c.h);
  int x1 = (int)std::lround(b.u1 * c.w) - 1, y1 = (int)std::lround(b.v1 * c.h) - 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) c.Put(x, y, (x == x0 || x == x1 || y == y0 || y == y1) ? kOutline : kWhite);
  if (!lines) return;
  for (int y = y0 + 2; y <= y1 - 2; y += 2)
    for (int x = x0 + 2; x <= x1 - 2; ++x) c.Put(x, y, colour);
}

struct Tri {
  double ax, ay, bx, by, cx, cy;
};
bool InTri(double u, double v, const void* a) {
  const Tri* t = static_cast<const Tri*>(a);
  auto side = [&](double x1, double y1, double x2, double y2) { return (x2 - x1) * (v - y1) - (y2 - y1) * (u - x1); };
  double d1 = side(t->ax, t->ay, t->bx, t->by), d2 = side(t->bx, t->by, t->cx, t->cy), d3 = side(t->cx, t->cy, t->ax, t->ay);
  bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}
void FillTri(Cell& c, Tri t, Rgb colour) { Fill(c, colour, InTri, &t); }

struct Ring {
  double r0, r1;
};
bool InRing(double u, double v, const void* a) {
  const Ring* r = static_cast<const Ring*>(a);
  double d = std::hypot(u - 0.5, v - 0.5);
  return d >= r->r0 && d < r->r1;
}
bool InTooth(double u, double v, const void*) {
  double d = std::hypot(u - 0.5, v - 0.5);
  double a = std::atan2(v - 0.5, u - 0.5) + M_PI;
  return d >= 0.38 && d < 0.49 && std::fmod(a, M_PI / 4) < M_PI / 8;
}
bool InStripes(double u, double v, const void*) { return std::fmod(u + v, 0.25) < 0.125; }

Rgb Mix(Rgb a, Rgb b, double t) {
  return Rgb{(uint8_t)std::lround(a.r + (b.r - a.r) * t), (uint8_t)std::lround(a.g + (b.g - a.g) * t),
             (uint8_t)std::lround(a.b + (b.b - a.b) * t)};
}

// Draws one motif into a cell; false for a motif the generator does not know.
bool Draw(const std::string& motif, Cell& c, Rgb colour) {
  if (motif == "info") {  // a disc with a white "i"
    Ring disc{0, 0.47};
    Fill(c, colour, InRing, &disc);
    FillBox(c, {0.40, 0.18, 0.50, 0.30}, kWhite);
    FillBox(c, {0.40, 0.38, 0.50, 0.82}, kWhite);
  } else if (motif == "warning") {  // a triangle with a white bar
    FillTri(c, {0.5, 0.05, 0.95, 0.92, 0.05, 0.92}, colour);
    FillBox(c, {0.44, 0.35, 0.56, 0.65}, kWhite);
    FillBox(c, {0.44, 0.72, 0.56, 0.82}, kWhite);
  } else if (motif == "portrait") {
    Sheet(c, {0.22, 0.06, 0.78, 0.94}, colour, true);
  } else if (motif == "landscape") {
    Sheet(c, {0.06, 0.22, 0.94, 0.78}, colour, true);
  } else if (motif == "blank") {  // an empty sheet
    Sheet(c, {0.22, 0.06, 0.78, 0.94}, colour, false);
  } else if (motif == "double") {  // two sheets, the front one printed
    Sheet(c, {0.32, 0.04, 0.88, 0.80}, colour, true);
    Sheet(c, {0.12, 0.20, 0.68, 0.96}, colour, true);
  } else if (motif == "tab-blank" || motif == "tab-printed") {  // a sheet with a tab on its right edge
    Sheet(c, {0.16, 0.06, 0.72, 0.94}, colour, motif == "tab-printed");
    FillBox(c, {0.72, 0.20, 0.88, 0.44}, colour);
  } else if (motif == "feed-long" || motif == "feed-short") {  // a sheet fed along its long or short edge
    if (motif == "feed-long") Sheet(c, {0.22, 0.30, 0.78, 0.98}, colour, false);
    else Sheet(c, {0.06, 0.48, 0.94, 0.98}, colour, false);
    FillTri(c, {0.5, 0.0, 0.80, 0.28, 0.20, 0.28}, colour);
  } else if (motif == "tray-portrait" || motif == "tray-landscape") {  // a tray with its paper
    if (motif == "tray-portrait") Sheet(c, {0.30, 0.04, 0.70, 0.70}, colour, false);
    else Sheet(c, {0.12, 0.30, 0.88, 0.70}, colour, false);
    FillBox(c, {0.04, 0.70, 0.96, 0.94}, colour);
  } else if (motif == "arrow-up") {
    FillTri(c, {0.5, 0.15, 0.90, 0.75, 0.10, 0.75}, colour);
  } else if (motif == "arrow-down") {
    FillTri(c, {0.10, 0.25, 0.90, 0.25, 0.5, 0.85}, colour);
  } else if (motif == "arrow-swap") {  // right over left
    FillTri(c, {0.55, 0.05, 0.95, 0.28, 0.55, 0.50}, colour);
    FillBox(c, {0.10, 0.20, 0.55, 0.36}, colour);
    FillTri(c, {0.45, 0.50, 0.05, 0.72, 0.45, 0.95}, colour);
    FillBox(c, {0.45, 0.64, 0.90, 0.80}, colour);
  } else if (motif == "mark-left" || motif == "mark-right") {  // a frame with one half filled
    FillBox(c, {0.10, 0.10, 0.90, 0.90}, kOutline);
    FillBox(c, {0.18, 0.18, 0.82, 0.82}, kWhite);
    if (motif == "mark-left") FillBox(c, {0.18, 0.18, 0.50, 0.82}, colour);
    else FillBox(c, {0.50, 0.18, 0.82, 0.82}, colour);
  } else if (motif == "folder-tab") {  // a card with a tab
    FillBox(c, {0.08, 0.14, 0.50, 0.32}, colour);
    FillBox(c, {0.04, 0.30, 0.96, 0.92}, kOutline);
    FillBox(c, {0.10, 0.36, 0.90, 0.86}, Mix(colour, kWhite, 0.6));
  } else if (motif == "gear") {
    Ring body{0.16, 0.40};
    Fill(c, colour, InRing, &body);
    Fill(c, colour, InTooth, nullptr);
  } else if (motif == "hatch") {  // diagonal lines of one colour, for two-colour pictures
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        if ((x + y) % 6 < 2 && x > 0 && y > 0 && x < c.w - 1 && y < c.h - 1) c.Put(x, y, colour);
    FillBox(c, {0.30, 0.30, 0.70, 0.70}, colour);
  } else if (motif == "bands" || motif == "stripes" || motif == "shade") {
    // Quality pictures: a photograph-like panel in the given colour, shaded, banded or striped.
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        double u = (x + 0.5) / c.w, v = (y + 0.5) / c.h;
        if (u < 0.05 || u > 0.95 || v < 0.05 || v > 0.95) continue;
        double t = motif == "shade" ? u : (motif == "bands" ? std::floor(u * 4) / 3 : (InStripes(u, v, nullptr) ? 0.0 : 0.8));
        c.Put(x, y, Mix(colour, kWhite, t));
      }
    Sheet(c, {0.30, 0.30, 0.70, 0.70}, colour, true);
  } else {
    return false;
  }
  return true;
}

bool ParseSize(const std::string& s, int* w, int* h) {
  return sscanf(s.c_str(), "%dx%d", w, h) == 2 && *w > 0 && *h > 0 && *w <= 1024 && *h <= 1024;
}

bool ParseColour(const std::string& s, Rgb* c) {
  unsigned v = 0;
  if (s.size() != 6 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  if (sscanf(s.c_str(), "%6x", &v) != 1) return false;
  *c = Rgb{(uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
  return true;
}

void Put16(std::string& o, uint32_t v) { o.push_back((char)(v & 0xFF)), o.push_back((char)((v >> 8) & 0xFF)); }
void Put32(std::string& o, uint32_t v) { Put16(o, v & 0xFFFF), Put16(o, v >> 16); }

void InfoHeader(std::string& o, int w, int h, int bpp, uint32_t colours) {
  Put32(o, 40);
  Put32(o, (uint32_t)w);
  Put32(o, (uint32_t)h);
  Put16(o, 1);
  Put16(o, (uint32_t)bpp);
  Put32(o, 0);  // BI_RGB
  Put32(o, 0);
  Put32(o, 2835), Put32(o, 2835);
  Put32(o, colours);
  Put32(o, 0);
}

// A packed DIB (header, colour table, bottom-up rows) of the pixels, at bpp bits per pixel.
// Indexed images take a palette of black (the background) and the picture's colours, in order of
// first use; it fails when they do not fit.
bool Dib(const std::vector<Rgb>& px, int w, int h, int bpp, std::string* out, std::string* why) {
  std::vector<Rgb> palette;
  std::vector<uint8_t> index(px.size(), 0);
  if (bpp <= 8) {
    palette.push_back(Rgb{0, 0, 0});
    for (size_t i = 0; i < px.size(); ++i) {
      size_t k = 0;
      while (k < palette.size() && !(palette[k] == px[i])) ++k;
      if (k == palette.size()) {
        if (palette.size() == (1u << bpp)) {
          *why = "more colours than " + std::to_string(bpp) + " bits per pixel hold";
          return false;
        }
        palette.push_back(px[i]);
      }
      index[i] = (uint8_t)k;
    }
    palette.resize(1u << bpp, Rgb{0, 0, 0});
  }
  std::string o;
  InfoHeader(o, w, h, bpp, bpp <= 8 ? (uint32_t)palette.size() : 0);
  for (const Rgb& c : palette) o.push_back((char)c.b), o.push_back((char)c.g), o.push_back((char)c.r), o.push_back(0);
  size_t stride = (((size_t)w * bpp + 31) / 32) * 4;
  for (int y = h - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (int x = 0; x < w; ++x) {
      size_t i = (size_t)y * w + x;
      if (bpp == 24 || bpp == 32) {
        size_t at = (size_t)x * (bpp / 8);
        row[at] = (char)px[i].b, row[at + 1] = (char)px[i].g, row[at + 2] = (char)px[i].r;
        if (bpp == 32) row[at + 3] = (char)0xFF;
      } else {
        size_t bit = (size_t)x * bpp;
        row[bit / 8] = (char)(row[bit / 8] | (index[i] << (8 - bpp - bit % 8)));
      }
    }
    o += row;
  }
  *out = o;
  return true;
}

// The 1-bit AND mask rows (bottom-up): 1 where the background shows through.
std::string MaskBits(const std::vector<bool>& covered, int w, int h) {
  size_t stride = (((size_t)w + 31) / 32) * 4;
  std::string o;
  for (int y = h - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (int x = 0; x < w; ++x)
      if (!covered[(size_t)y * w + x]) row[x / 8] = (char)(row[x / 8] | (0x80 >> (x % 8)));
    o += row;
  }
  return o;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
  return (bool)f;
}

std::string BmpFile(const std::string& dib) {
  std::string o = "BM";
  uint32_t colours;
  std::memcpy(&colours, dib.data() + 32, 4);
  Put32(o, (uint32_t)(14 + dib.size()));
  Put32(o, 0);
  Put32(o, 14 + 40 + colours * 4);
  return o + dib;
}

std::string IcoFile(const Cell& c) {
  std::string image;
  std::string why;
  Dib(c.rgb, c.w, c.h, 32, &image, &why);
  // An icon image is one doubled-height header, the colour rows, then the AND mask rows.
  std::string body;
  InfoHeader(body, c.w, c.h * 2, 32, 0);
  body += image.substr(40);
  body += MaskBits(c.covered, c.w, c.h);
  std::string o;
  Put16(o, 0), Put16(o, 1), Put16(o, 1);
  o.push_back((char)(c.w >= 256 ? 0 : c.w)), o.push_back((char)(c.h >= 256 ? 0 : c.h));
  o.push_back(0), o.push_back(0);
  Put16(o, 1), Put16(o, 32);
  Put32(o, (uint32_t)body.size());
  Put32(o, 22);
  return o + body;
}

Cell NewCell(int w, int h) {
  Cell c;
  c.w = w, c.h = h;
  c.rgb.assign((size_t)w * h, Rgb{0, 0, 0});
  c.covered.assign((size_t)w * h, false);
  return c;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(s);
  for (std::string p; std::getline(in, p, sep);) parts.push_back(p);
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: picturegen TABLE OUTDIR SCRIPT\n");
    return 1;
  }
  std::ifstream table(argv[1]);
  if (!table) {
    fprintf(stderr, "picturegen: cannot read %s\n", argv[1]);
    return 2;
  }
  std::string outdir = argv[2];
  std::string script = "// Generated by picturegen from " + std::string(argv[1]) + "; do not edit.\n";
  std::map<unsigned, int> seen;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    fprintf(stderr, "%s:%d: %s\n", argv[1], lineNo, why.c_str());
    return 2;
  };
  auto claim = [&](unsigned id, const char* type) {
    return seen.emplace((std::string(type) == "ICON" ? 0x10000u : 0u) | id, lineNo).second;
  };
  for (std::string line; std::getline(table, line);) {
    ++lineNo;
    std::istringstream in(line);
    std::string kind;
    if (!(in >> kind) || kind[0] == '#') continue;
    if (kind == "bitmap" || kind == "strip") {
      unsigned image = 0, mask = 0;
      int bpp = 0, w = 0, h = 0, cells = 1;
      std::string size, motifs, colour;
      in >> image >> mask >> size >> bpp >> motifs >> colour;
      if (!in || image == 0 || mask == 0 || image > 0xFFFF || mask > 0xFFFF) return fail("bad row");
      if (kind == "bitmap" && !ParseSize(size, &w, &h)) return fail("bad size " + size);
      if (kind == "strip") {
        cells = atoi(size.c_str());
        if (cells <= 0 || cells > 64) return fail("bad cell count " + size);
        w = 32 * cells, h = 32;
      }
      if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return fail("bad bits per pixel");
      Rgb c;
      if (!ParseColour(colour, &c)) return fail("bad colour " + colour);
      std::vector<std::string> list = Split(motifs, ',');
      if ((int)list.size() != cells) return fail("a strip needs one motif per cell");
      Cell whole = NewCell(w, h);
      for (int i = 0; i < cells; ++i) {
        Cell cell = NewCell(kind == "strip" ? 32 : w, h);
        if (!Draw(list[i], cell, c)) return fail("unknown motif " + list[i]);
        for (int y = 0; y < cell.h; ++y)
          for (int x = 0; x < cell.w; ++x)
            if (cell.covered[(size_t)y * cell.w + x]) whole.Put(i * cell.w + x, y, cell.rgb[(size_t)y * cell.w + x]);
      }
      if (!claim(image, "BITMAP") || !claim(mask, "BITMAP")) return fail("id used twice");
      std::string dib, why;
      if (!Dib(whole.rgb, w, h, bpp, &dib, &why)) return fail(why);
      // The mask's table is black then white, so that a pixel's index is its AND bit.
      std::string maskDib;
      InfoHeader(maskDib, w, h, 1, 2);
      maskDib += std::string("\0\0\0\0\xFF\xFF\xFF\0", 8);
      maskDib += MaskBits(whole.covered, w, h);
      std::string imagePath = outdir + "/bitmap" + std::to_string(image) + ".bmp";
      std::string maskPath = outdir + "/bitmap" + std::to_string(mask) + ".bmp";
      if (!WriteFile(imagePath, BmpFile(dib)) || !WriteFile(maskPath, BmpFile(maskDib)))
        return fail("cannot write into " + outdir);
      script += std::to_string(image) + " BITMAP \"" + imagePath + "\"\n";
      script += std::to_string(mask) + " BITMAP \"" + maskPath + "\"\n";
    } else if (kind == "icon") {
      unsigned id = 0;
      int w = 0, h = 0;
      std::string size, motif, colour;
      in >> id >> size >> motif >> colour;
      if (!in || id == 0 || id > 0xFFFF) return fail("bad row");
      if (!ParseSize(size, &w, &h) || w > 255 || h > 255) return fail("bad size " + size);
      Rgb c;
      if (!ParseColour(colour, &c)) return fail("bad colour " + colour);
      Cell cell = NewCell(w, h);
      if (!Draw(motif, cell, c)) return fail("unknown motif " + motif);
      if (!claim(id, "ICON")) return fail("id used twice");
      std::string path = outdir + "/icon" + std::to_string(id) + ".ico";
      if (!WriteFile(path, IcoFile(cell))) return fail("cannot write into " + outdir);
      script += std::to_string(id) + " ICON \"" + path + "\"\n";
    } else {
      return fail("unknown row kind " + kind);
    }
  }
  if (!WriteFile(argv[3], script)) {
    fprintf(stderr, "picturegen: cannot write %s\n", argv[3]);
    return 2;
  }
  return 0;
}
