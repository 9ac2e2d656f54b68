// picturegen: draws the pictures of a resource library from a readable table and writes them as
// bitmap and icon files with a resource script that names them.
//
//   picturegen TABLE OUTDIR SCRIPT
//
// Table rows (blank lines and lines starting with # are skipped; what follows the columns is the
// row's description):
//   bitmap IMAGE MASK WxH BPP MOTIF COLOUR ...    an image and mask pair of one size
//   strip  IMAGE MASK WxH BPP MOTIF,... COLOUR ...  a pair of strips of WxH cells stacked top to
//                                                  bottom, one motif a cell (the pages read cell
//                                                  n at y = n x H)
//   single ID WxH BPP MOTIF COLOUR ...             one bitmap on white, no mask (drawn with SRCAND
//                                                  or SRCCOPY)
//   mask   ID WxH MOTIF ...                        a mask that several images share
//   image  ID MASK WxH BPP MOTIF COLOUR ...        an image drawn over the shared mask MASK: white
//                                                  where the mask covers and the motif does not
//   icon   ID WxH MOTIF COLOUR ...                 an icon (32-bit colour with its AND mask)
// A motif is a name or a name with arguments after colons (canvas.h, motifs.cpp). The mask is
// white where the background shows through and black under the picture; the image is black
// where the background shows through, so that the pair drawn with SRCAND (mask) then SRCINVERT
// (image) puts the picture over any background. Images of 1, 4 or 8 bits per pixel carry a full
// colour table; masks have 1 bit per pixel.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "canvas.h"

using picgen::Canvas;
using picgen::Rgb;

namespace {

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

// A mask bitmap: its table is black then white, so that a pixel's index is its AND bit.
std::string MaskDib(const std::vector<bool>& covered, int w, int h) {
  std::string dib;
  InfoHeader(dib, w, h, 1, 2);
  dib += std::string("\0\0\0\0\xFF\xFF\xFF\0", 8);
  return dib + MaskBits(covered, w, h);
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

std::string IcoFile(const Canvas& c) {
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

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(s);
  for (std::string p; std::getline(in, p, sep);) parts.push_back(p);
  return parts;
}

// The image of a pair: the picture where it covers, black elsewhere (the mask lets the background
// show there).
std::vector<Rgb> ImagePixels(const Canvas& c) {
  std::vector<Rgb> px(c.rgb.size());
  for (size_t i = 0; i < px.size(); ++i) px[i] = c.covered[i] ? c.rgb[i] : Rgb{0, 0, 0};
  return px;
}

struct Row {
  int line = 0;
  std::string kind;
  std::istringstream* in = nullptr;
};

class Generator {
 public:
  Generator(std::string table, std::string outdir) : table_(std::move(table)), outdir_(std::move(outdir)) {}

  int Run(const std::string& scriptPath) {
    std::ifstream in(table_);
    if (!in) {
      fprintf(stderr, "picturegen: cannot read %s\n", table_.c_str());
      return 2;
    }
    script_ = "// Generated by picturegen from " + table_ + "; do not edit.\n";
    std::vector<std::pair<int, std::string>> lines;
    int n = 0;
    for (std::string line; std::getline(in, line);) lines.emplace_back(++n, line);
    // Shared masks first, so that an image row may come before the mask it names.
    for (int pass = 0; pass < 2; ++pass)
      for (const auto& [no, text] : lines) {
        line_ = no;
        std::istringstream row(text);
        std::string kind;
        if (!(row >> kind) || kind[0] == '#') continue;
        if ((kind == "mask") != (pass == 0)) continue;
        if (!Dispatch(kind, row)) return 2;
      }
    if (!WriteFile(scriptPath, script_)) {
      fprintf(stderr, "picturegen: cannot write %s\n", scriptPath.c_str());
      return 2;
    }
    return 0;
  }

 private:
  bool Fail(const std::string& why) {
    fprintf(stderr, "%s:%d: %s\n", table_.c_str(), line_, why.c_str());
    return false;
  }
  bool Claim(unsigned id, bool icon) { return seen_.emplace((icon ? 0x10000u : 0u) | id, line_).second; }
  bool Emit(unsigned id, const char* type, const std::string& file, const std::string& bytes) {
    std::string path = outdir_ + "/" + file;
    if (!WriteFile(path, bytes)) return Fail("cannot write into " + outdir_);
    script_ += std::to_string(id) + " " + type + " \"" + path + "\"\n";
    return true;
  }
  bool Draw(const std::string& motif, Canvas& c, Rgb colour) {
    std::string why;
    if (!picgen::DrawMotif(motif, c, colour, &why)) return Fail(why);
    return true;
  }
  bool Image(unsigned id, const Canvas& c, int bpp) {
    std::string dib, why;
    if (!Dib(ImagePixels(c), c.w, c.h, bpp, &dib, &why)) return Fail(why);
    return Emit(id, "BITMAP", "bitmap" + std::to_string(id) + ".bmp", BmpFile(dib));
  }

  bool Dispatch(const std::string& kind, std::istringstream& in) {
    unsigned id = 0, mask = 0;
    int bpp = 24, w = 0, h = 0;
    std::string size, motif, colour;
    Rgb c;
    if (kind == "bitmap" || kind == "strip" || kind == "image") in >> id >> mask >> size >> bpp >> motif >> colour;
    else if (kind == "single") in >> id >> size >> bpp >> motif >> colour;
    else if (kind == "mask") in >> id >> size >> motif;
    else if (kind == "icon") in >> id >> size >> motif >> colour;
    else return Fail("unknown row kind " + kind);
    if (!in || id == 0 || id > 0xFFFF || mask > 0xFFFF || ((kind == "bitmap" || kind == "strip" || kind == "image") && mask == 0))
      return Fail("bad row");
    if (!ParseSize(size, &w, &h)) return Fail("bad size " + size);
    if (kind != "mask" && !ParseColour(colour, &c)) return Fail("bad colour " + colour);
    if (kind != "mask" && kind != "icon" && bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24)
      return Fail("bad bits per pixel");

    if (kind == "icon") {
      if (w > 255 || h > 255) return Fail("bad size " + size);
      Canvas cell(w, h);
      if (!Draw(motif, cell, c)) return false;
      if (!Claim(id, true)) return Fail("id used twice");
      return Emit(id, "ICON", "icon" + std::to_string(id) + ".ico", IcoFile(cell));
    }
    if (kind == "mask") {
      Canvas cell(w, h);
      if (!Draw(motif, cell, Rgb{0, 0, 0})) return false;
      if (!Claim(id, false)) return Fail("id used twice");
      masks_.emplace(id, cell);
      return Emit(id, "BITMAP", "bitmap" + std::to_string(id) + ".bmp", BmpFile(MaskDib(cell.covered, w, h)));
    }
    if (kind == "single") {
      Canvas cell(w, h);
      if (!Draw(motif, cell, c)) return false;
      cell.Fill(picgen::kWhite);
      if (!Claim(id, false)) return Fail("id used twice");
      return Image(id, cell, bpp);
    }
    if (kind == "image") {
      auto m = masks_.find(mask);
      if (m == masks_.end()) return Fail("no mask row " + std::to_string(mask));
      if (m->second.w != w || m->second.h != h) return Fail("the image and its mask " + std::to_string(mask) + " differ in size");
      Canvas cell(w, h);
      if (!Draw(motif, cell, c)) return false;
      // the picture covers what its mask covers: white where the motif left a gap, black outside
      for (size_t i = 0; i < cell.rgb.size(); ++i) {
        if (!m->second.covered[i]) cell.covered[i] = false;
        else if (!cell.covered[i]) cell.rgb[i] = picgen::kWhite, cell.covered[i] = true;
      }
      if (!Claim(id, false)) return Fail("id used twice");
      return Image(id, cell, bpp);
    }
    // bitmap and strip: the image and its own mask
    std::vector<std::string> motifs = kind == "strip" ? Split(motif, ',') : std::vector<std::string>{motif};
    if (motifs.empty() || motifs.size() > 64) return Fail("a strip needs one to 64 motifs");
    Canvas whole(w, h * (int)motifs.size());
    for (size_t i = 0; i < motifs.size(); ++i) {
      Canvas cell(w, h);
      if (!Draw(motifs[i], cell, c)) return false;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (cell.Covered(x, y)) whole.Put(x, (int)i * h + y, cell.At(x, y));
    }
    if (!Claim(id, false) || !Claim(mask, false)) return Fail("id used twice");
    if (!Image(id, whole, bpp)) return false;
    return Emit(mask, "BITMAP", "bitmap" + std::to_string(mask) + ".bmp", BmpFile(MaskDib(whole.covered, whole.w, whole.h)));
  }

  std::string table_, outdir_;
  std::string script_;
  std::map<unsigned, int> seen_;
  std::map<unsigned, Canvas> masks_;
  int line_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: picturegen TABLE OUTDIR SCRIPT\nmotifs: %s\n", picgen::MotifNames().c_str());
    return 1;
  }
  Generator g(argv[1], argv[2]);
  return g.Run(argv[3]);
}
