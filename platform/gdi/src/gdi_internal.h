// Internal model of the drawing layer: the object table, bitmaps with their drawing canvas,
// device contexts and their state, and the helpers the drawing files share.
#pragma once

#include "qxvfonts.h"
#include "winbase.h"
#include "wingdi.h"

#include "cairoapi.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qxvgdi {

enum class Kind { Pen, Brush, Font, Bitmap, Palette, Region, DC };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
};

struct Pen : Object {
  Pen() : Object(Kind::Pen) {}
  DWORD style = PS_SOLID;  // full style word (type, cap, join, dash)
  int width = 0;           // logical units; 0 = one device pixel
  COLORREF color = 0;
  bool dcPen = false;      // DC_PEN: colour from the DC
  std::vector<DWORD> userStyle;
  bool extended = false;
  int Dash() const { return int(style & PS_STYLE_MASK); }
};

struct Bitmap;

struct Brush : Object {
  Brush() : Object(Kind::Brush) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  bool dcBrush = false;
  std::shared_ptr<Bitmap> pattern;  // BS_PATTERN / BS_DIBPATTERN
};

struct Font : Object {
  Font() : Object(Kind::Font) {}
  LOGFONTW lf{};
};

struct Palette : Object {
  Palette() : Object(Kind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

struct Region : Object {
  Region() : Object(Kind::Region) { rgn = Cairo().region_create(); }
  ~Region() override { Cairo().region_destroy(rgn); }
  cairo_region_t* rgn;
};

// A bitmap keeps its pixels in a 32-bit canvas (xRGB, the byte order of a 32-bit DIB) on which
// Cairo draws. Bitmaps of fewer bits per pixel are quantised to their colours after every
// drawing step; a DIB section keeps its caller-visible bits in step with the canvas.
struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  ~Bitmap() override;
  int width = 0, height = 0, bpp = 32;
  bool dib = false;             // DIB section (caller-visible bits)
  bool topDown = false;         // DIB section stored top-down
  bool monochromeDdb = false;   // 1-bit device-dependent bitmap (text/background colour rules)
  DWORD compression = BI_RGB;
  DWORD masks[3] = {0, 0, 0};   // BI_BITFIELDS masks for 16/32-bit DIB sections
  std::vector<RGBQUAD> colors;  // colour table for 1/4/8 bits
  uint8_t* bits = nullptr;      // DIB section bits
  int dibStride = 0;
  cairo_surface_t* canvas = nullptr;
  void* selectedIn = nullptr;   // the memory DC it is selected into
  bool screen = false;          // the display surface

  bool Create(int w, int h);
  uint32_t* Row(int y) const;
  int Stride() const;
  // DIB bits -> canvas, and canvas -> quantised canvas (and DIB bits); only the rows from
  // firstRow up to (not including) endRow when given, for a drawing step that touched no others.
  void Pull(int firstRow = 0, int endRow = -1);
  void Push(int firstRow = 0, int endRow = -1);
  bool NeedsSync() const { return dib || bpp < 24 || bpp == 16; }
  uint32_t Quantise(uint32_t xrgb) const;
};

struct DCState {
  std::shared_ptr<Pen> pen;
  std::shared_ptr<Brush> brush;
  std::shared_ptr<Font> font;
  std::shared_ptr<Palette> palette;
  std::shared_ptr<Bitmap> bitmap;
  HGDIOBJ hPen = nullptr, hBrush = nullptr, hFont = nullptr, hPalette = nullptr, hBitmap = nullptr;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  UINT textAlign = TA_LEFT | TA_TOP;
  int stretchMode = BLACKONWHITE;
  int rop2 = R2_COPYPEN;
  int polyFill = ALTERNATE;
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0}, viewportOrg{0, 0};
  SIZE windowExt{1, 1}, viewportExt{1, 1};
  POINT brushOrg{0, 0};
  POINT current{0, 0};
  COLORREF dcBrushColor = RGB(255, 255, 255);
  COLORREF dcPenColor = RGB(0, 0, 0);
  int charExtra = 0;
  cairo_region_t* clip = nullptr;  // device coordinates; null = whole surface
  DCState() = default;
  DCState(const DCState& o);
  DCState& operator=(const DCState& o);
  ~DCState();
};

enum class DCType { Display, Memory, Info, Printer };

// The display surface, shared by every display and information DC. It is made when a DC first
// draws or reads pixels, not when the DC is created: most display DCs only measure text.
constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
Bitmap* ScreenSurface();

struct DC : Object {
  DC() : Object(Kind::DC) {}
  DCType type = DCType::Memory;
  DCState s;
  std::vector<DCState> saved;
  int logPixelsX = 96, logPixelsY = 96;
  QXV_ESCAPE_RECEIVER escapeReceiver = nullptr;
  void* escapeContext = nullptr;
  std::u16string device;  // a printer DC's printer name
  // Logical -> device transform.
  double XScale() const { return double(s.viewportExt.cx) / double(s.windowExt.cx ? s.windowExt.cx : 1); }
  double YScale() const { return double(s.viewportExt.cy) / double(s.windowExt.cy ? s.windowExt.cy : 1); }
  double DevX(double x) const { return (x - s.windowOrg.x) * XScale() + s.viewportOrg.x; }
  double DevY(double y) const { return (y - s.windowOrg.y) * YScale() + s.viewportOrg.y; }
  double LogX(double x) const { return (x - s.viewportOrg.x) / XScale() + s.windowOrg.x; }
  double LogY(double y) const { return (y - s.viewportOrg.y) / YScale() + s.windowOrg.y; }
  Bitmap* Surface() const { return s.bitmap ? s.bitmap.get() : type == DCType::Memory ? nullptr : ScreenSurface(); }
};

// ---- object table ----
HGDIOBJ Insert(std::shared_ptr<Object> object);
std::shared_ptr<Object> Lookup(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> Get(HGDIOBJ handle, Kind kind) {
  auto o = Lookup(handle);
  if (!o || o->kind != kind) return nullptr;
  return std::static_pointer_cast<T>(o);
}
std::shared_ptr<DC> GetDC(HDC dc);  // sets ERROR_INVALID_HANDLE when not a DC
bool Remove(HGDIOBJ handle);
HGDIOBJ Stock(int index);
std::shared_ptr<Bitmap> ScreenBitmap();
std::shared_ptr<Bitmap> DefaultMonoBitmap(HGDIOBJ* handle);

// ---- colours ----
uint32_t ToXrgb(COLORREF c);
COLORREF FromXrgb(uint32_t p);
// Resolves PALETTEINDEX / PALETTERGB colours against the DC's palette.
COLORREF ResolveColor(const DC& dc, COLORREF c);

// ---- drawing pipeline ----
// A coverage mask the size of the target surface; primitives are rendered into it (no
// anti-aliasing except for text) and then combined with the target under the clip region.
struct Mask {
  Mask(int w, int h);
  ~Mask();
  Mask(const Mask&) = delete;
  Mask& operator=(const Mask&) = delete;
  cairo_surface_t* surface;
  cairo_t* cr;
  int width, height;
  std::vector<uint8_t> pixels;  // the surface's bytes, reused by the thread's next mask
  uint8_t* Row(int y) const;
  void SetPixel(int x, int y);
};
// Paints the mask onto the DC's surface with a colour (or the brush pattern) under a binary
// raster operation; blend=true blends partial coverage (text), otherwise coverage >= 50%.
void Compose(DC& dc, Mask& mask, COLORREF color, const Brush* pattern, int rop2, bool blend);
// The brush's colour at a device pixel (pattern brushes tile from the brush origin).
uint32_t BrushPixel(const DC& dc, const Brush& brush, int x, int y);
bool InClip(const DC& dc, int x, int y);
// One-pixel line from (x0,y0) to (x1,y1), last pixel excluded; dash pattern by pen style.
void MaskLine(Mask& m, int x0, int y0, int x1, int y1, int dash, int* phase);
// Strokes the polyline (device coordinates) with the DC's pen into a new mask and composes it.
void StrokeDevice(DC& dc, const std::vector<POINT>& pts, bool closed);
// Fills a device-coordinate path built by `build` with the DC's brush.
void FillDevicePath(DC& dc, void (*build)(cairo_t*, const void*), const void* arg, cairo_fill_rule_t rule);
COLORREF PenColor(const DC& dc);
bool PenIsNull(const DC& dc);
bool BrushIsNull(const DC& dc);
int PenDeviceWidth(const DC& dc);
POINT ToDevice(const DC& dc, int x, int y);

// ---- blits ----
struct SourcePixels {
  const uint32_t* px = nullptr;  // xRGB rows, top-down
  int width = 0, height = 0, stride = 0;  // stride in pixels
  bool monochrome = false;               // 1-bit DDB: black = text colour, white = background
};
bool Blit(DC& dest, int dx, int dy, int dw, int dh, const SourcePixels* src, COLORREF srcBk, int sx, int sy, int sw,
          int sh, DWORD rop);
// Decodes a packed DIB (header, colour table, bits) into top-down xRGB pixels.
bool DecodeDib(const BITMAPINFO* info, const void* bits, UINT usage, const DC* dc, std::vector<uint32_t>& out,
               int* width, int* height);

// ---- fonts ----
struct Realized {
  std::shared_ptr<qxvfonts::OpenFace> face;  // null after Measure alone
  qxvfonts::CatalogueRef catalogue;           // keeps `info` alive
  const qxvfonts::FaceInfo* info = nullptr;
  bool simBold = false, simItalic = false;
  double ppem = 16;      // device pixels per em
  double hscale = 1;     // horizontal stretch from lfWidth
  double angle = 0;      // escapement in radians, counter-clockwise on the device
  int ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0;
  int aveCharWidth = 0, maxCharWidth = 0;
  bool underline = false, strikeOut = false;
  bool antialias = true;
  double yToLogical = 1, xToLogical = 1;
};
// Resolves a LOGFONTW to a face, opens it and measures it at the DC's mapping.
bool Realize(const DC& dc, const LOGFONTW& lf, Realized& out);
// Measures a face of the catalogue for a LOGFONTW from its description alone (no font file is
// opened; `out.face` stays null). `out.catalogue` and `out.info` must be set.
void Measure(const DC& dc, const LOGFONTW& lf, Realized& out);
bool RealizeSelected(const DC& dc, Realized& out);
LOGFONTW StockFontLogFont(int index);
// Glyph of a character (UTF-32); 0 when the font has none.
unsigned GlyphOf(const Realized& r, uint32_t ch);
// Advance of a glyph in device pixels (integer, as GDI positions glyphs).
int GlyphAdvance(const Realized& r, unsigned glyph);
// ABC widths of a glyph in device pixels.
ABC GlyphAbc(const Realized& r, unsigned glyph);
cairo_font_face_t* CairoFace(const Realized& r);
// UTF-16 -> code points with the index of each code point's first unit.
std::vector<uint32_t> CodePoints(const WCHAR* text, int count, std::vector<int>* unitIndex = nullptr);

}  // namespace qxvgdi
