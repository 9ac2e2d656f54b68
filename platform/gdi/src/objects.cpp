// The object table, stock objects, and the creation, query and deletion of pens, brushes,
// fonts, palettes and regions.
#include "gdi_internal.h"

#include "wstr.h"

#include <map>

namespace qxvgdi {

namespace {
// Guards the table and gNext, but not the contents of the objects.
std::mutex gTableLock;
// The map is allocated once and never deleted, so handles still resolve while static destructors
// run at exit.
std::map<uintptr_t, std::shared_ptr<Object>>& Table() {
  static auto* t = new std::map<uintptr_t, std::shared_ptr<Object>>();
  return *t;
}
// Handles are plain numbers, not addresses: 0x10000, 0x10004, 0x10008 and so on. A removed
// handle's number is not put back into use, so a stale handle finds nothing rather than a newer
// object.
uintptr_t gNext = 0x10000;
// Indexed by the stock object constants. A number that BuildStock does not fill, such as 9, stays
// null.
HGDIOBJ gStock[20] = {};
std::once_flag gStockOnce;

// The stock flag set here and in the other stock makers is what makes DeleteObject leave the
// object alone.
HGDIOBJ MakeStockBrush(UINT style, COLORREF c) {
  auto b = std::make_shared<Brush>();
  b->style = style;
  b->color = c;
  b->stock = true;
  return Insert(b);
}
HGDIOBJ MakeStockPen(int style, COLORREF c) {
  auto p = std::make_shared<Pen>();
  p->style = DWORD(style);
  p->color = c;
  p->stock = true;
  return Insert(p);
}
HGDIOBJ MakeStockFont(int index) {
  auto f = std::make_shared<Font>();
  f->lf = StockFontLogFont(index);
  f->stock = true;
  return Insert(f);
}

// Runs once, inside the call_once of Stock. Nothing in it may call Stock or GetStockObject, since
// that would enter the same once flag again and hang.
void BuildStock() {
  gStock[WHITE_BRUSH] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255));
  gStock[LTGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(192, 192, 192));
  gStock[GRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(128, 128, 128));
  gStock[DKGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(64, 64, 64));
  gStock[BLACK_BRUSH] = MakeStockBrush(BS_SOLID, RGB(0, 0, 0));
  gStock[NULL_BRUSH] = MakeStockBrush(BS_NULL, 0);
  gStock[WHITE_PEN] = MakeStockPen(PS_SOLID, RGB(255, 255, 255));
  gStock[BLACK_PEN] = MakeStockPen(PS_SOLID, RGB(0, 0, 0));
  gStock[NULL_PEN] = MakeStockPen(PS_NULL, 0);
  for (int i : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT, SYSTEM_FIXED_FONT,
                DEFAULT_GUI_FONT})
    gStock[i] = MakeStockFont(i);
  // The default palette: the twenty static colours of a palette display.
  static const BYTE kStatic[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                      {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                      {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                      {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                      {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
  auto pal = std::make_shared<Palette>();
  // The fourth value is the entry's flags, which stay 0. The order of the rows is the palette
  // index.
  for (auto& c : kStatic) pal->entries.push_back({c[0], c[1], c[2], 0});
  pal->stock = true;
  gStock[DEFAULT_PALETTE] = Insert(pal);
  // The DC brush and the DC pen get no colour here; a flag tells them apart from ordinary ones.
  auto dcb = std::make_shared<Brush>();
  dcb->dcBrush = true;
  dcb->stock = true;
  gStock[DC_BRUSH] = Insert(dcb);
  auto dcp = std::make_shared<Pen>();
  dcp->dcPen = true;
  dcp->stock = true;
  gStock[DC_PEN] = Insert(dcp);
}

// Face names copied into a LOGFONTW.
void SetFace(LOGFONTW& lf, const char16_t* face) {
  size_t i = 0;
  for (; face[i] && i < LF_FACESIZE - 1; i++) lf.lfFaceName[i] = face[i];
  lf.lfFaceName[i] = 0;
}
}  // namespace

// The table takes a share of the object under a new handle, and the object lives at least until
// Remove drops that share. Stock and ordinary objects both enter here.
HGDIOBJ Insert(std::shared_ptr<Object> object) {
  std::lock_guard<std::mutex> g(gTableLock);
  uintptr_t h = gNext;
  gNext += 4;
  Table()[h] = std::move(object);
  return reinterpret_cast<HGDIOBJ>(h);
}

// Returns a share and not a bare pointer, so the object stays valid for the caller even if another
// thread deletes the handle meanwhile. An unknown handle gives null and sets no error; that is
// left to the caller.
std::shared_ptr<Object> Lookup(HGDIOBJ handle) {
  std::lock_guard<std::mutex> g(gTableLock);
  auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
  return it == Table().end() ? nullptr : it->second;
}

bool Remove(HGDIOBJ handle) {
  // Locals are destroyed in reverse order, so this must be declared before the guard: the mutex is
  // released first and the last reference may go after it. The other way round, a destructor that
  // came back to the table would lock a mutex its own thread holds.
  std::shared_ptr<Object> keep;  // destroyed outside the lock
  std::lock_guard<std::mutex> g(gTableLock);
  auto it = Table().find(reinterpret_cast<uintptr_t>(handle));
  if (it == Table().end()) return false;
  keep = it->second;
  Table().erase(it);
  return true;
}

// Unlike a bare Get, this also sets the last error, so callers need only test for null.
std::shared_ptr<DC> GetDC(HDC dc) {
  auto d = Get<DC>(dc, Kind::DC);
  if (!d) SetLastError(ERROR_INVALID_HANDLE);
  return d;
}

// The first call builds all the stock objects, even when its index is out of range. Later calls
// return the same handles.
HGDIOBJ Stock(int index) {
  std::call_once(gStockOnce, BuildStock);
  if (index < 0 || index >= 20) return nullptr;
  return gStock[index];
}

// Fills the description for BuildStock. A negative height asks for a character height and a
// positive one for a cell height, so -11 and 16 are not on the same scale.
LOGFONTW StockFontLogFont(int index) {
  LOGFONTW lf{};
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  switch (index) {
    case DEFAULT_GUI_FONT:
      lf.lfHeight = -11;
      SetFace(lf, u"MS Shell Dlg");
      break;
    case ANSI_VAR_FONT:
      lf.lfHeight = -11;
      lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      SetFace(lf, u"MS Sans Serif");
      break;
    case ANSI_FIXED_FONT:
    case OEM_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
      lf.lfHeight = 16;
      lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      SetFace(lf, index == ANSI_FIXED_FONT ? u"Courier" : index == OEM_FIXED_FONT ? u"Terminal" : u"Fixedsys");
      break;
    default:  // SYSTEM_FONT, DEVICE_DEFAULT_FONT
      lf.lfHeight = 16;
      lf.lfWeight = FW_BOLD;
      lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      SetFace(lf, u"System");
      break;
  }
  return lf;
}

// COLORREF has red in the low byte while the pixel has blue there, so the bytes swap: RGB(255,
// 128, 0) is 0x000080FF and becomes 0xFFFF8000. The top byte is set to opaque.
uint32_t ToXrgb(COLORREF c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
// The reverse of ToXrgb; the top byte of the pixel is dropped.
COLORREF FromXrgb(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

// Turns a COLORREF that may name a palette entry into plain RGB. With the default palette in the
// DC, 0x01000003 gives entry 3, RGB(128, 128, 0). An index past the end, or no palette, gives
// black. Other values only lose their top byte.
COLORREF ResolveColor(const DC& dc, COLORREF c) {
  if ((c >> 24) == 0x01) {  // PALETTEINDEX
    auto pal = dc.s.palette;
    WORD i = LOWORD(c);
    if (pal && i < pal->entries.size()) {
      const PALETTEENTRY& e = pal->entries[i];
      return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    return 0;
  }
  return c & 0x00FFFFFF;
}

}  // namespace qxvgdi

using namespace qxvgdi;

extern "C" {

HGDIOBJ GetStockObject(int index) { return Stock(index); }

// Two kinds split further: pens by whether ExtCreatePen made them, and DCs by whether they are
// memory DCs.
DWORD GetObjectType(HGDIOBJ object) {
  auto o = Lookup(object);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (o->kind) {
    case Kind::Pen: return static_cast<Pen*>(o.get())->extended ? OBJ_EXTPEN : OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Palette: return OBJ_PAL;
    case Kind::Region: return OBJ_REGION;
    case Kind::DC: return static_cast<DC*>(o.get())->type == DCType::Memory ? OBJ_MEMDC : OBJ_DC;
  }
  return 0;
}

// Accepts the styles up to PS_INSIDEFRAME, so PS_USERSTYLE and PS_ALTERNATE are refused here; user
// styles need ExtCreatePen, which takes their lengths.
HPEN CreatePen(int style, int width, COLORREF color) {
  if ((style & PS_STYLE_MASK) > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<Pen>();
  p->style = DWORD(style);
  // A negative width is stored as 0.
  p->width = width < 0 ? 0 : width;
  // Dashed styles wider than one pixel draw solid, as on Windows for old-style pens.
  if (p->width > 1 && p->Dash() >= PS_DASH && p->Dash() <= PS_DASHDOTDOT) p->style = PS_SOLID;
  p->color = color;
  return static_cast<HPEN>(Insert(p));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Only the x part of the width point counts; y is ignored.
  return CreatePen(int(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

// A user style needs between 1 and 16 lengths, and a cosmetic pen must be exactly 1 wide. Anything
// else is refused before a pen is made.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
  if (!brush || ((style & PS_STYLE_MASK) == PS_USERSTYLE && (!styles || styleCount == 0 || styleCount > 16)) ||
      ((style & PS_TYPE_MASK) == PS_COSMETIC && width != 1)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<Pen>();
  p->style = style;
  // Only geometric pens keep their width; cosmetic ones are stored with 0.
  p->width = (style & PS_TYPE_MASK) == PS_GEOMETRIC ? int(width) : 0;
  p->color = brush->lbColor;
  p->extended = true;
  // The lengths are copied, so the caller may free its array afterwards.
  if ((style & PS_STYLE_MASK) == PS_USERSTYLE) p->userStyle.assign(styles, styles + styleCount);
  // A null brush makes a pen that draws nothing: the style bits are replaced by PS_NULL while the
  // type, cap and join bits stay.
  if (brush->lbStyle == BS_NULL) p->style = (style & ~DWORD(PS_STYLE_MASK)) | PS_NULL;
  return static_cast<HPEN>(Insert(p));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<Brush>();
  b->color = color;
  return static_cast<HBRUSH>(Insert(b));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_shared<Brush>();
  b->style = BS_HATCHED;
  b->hatch = hatch;
  b->color = color;
  return static_cast<HBRUSH>(Insert(b));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto bm = Get<Bitmap>(bitmap, Kind::Bitmap);
  if (!bm) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto b = std::make_shared<Brush>();
  b->style = BS_PATTERN;
  b->pattern = bm;  // shares the pixels; the brush keeps the bitmap alive
  return static_cast<HBRUSH>(Insert(b));
}

// Passes the work to the creator for each style, which does its own checks and sets its own error.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    // Gives the shared stock brush, not a new object. Deleting it is harmless, because
    // DeleteObject reports success for stock objects and keeps them.
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(int(brush->lbHatch), brush->lbColor);
    // For a pattern, lbHatch carries the bitmap handle instead of a hatch number.
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto f = std::make_shared<Font>();
  f->lf = *font;
  // The caller's name may fill the whole array without a terminator. GetObjectA and other readers
  // of the name rely on finding one.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(Insert(f));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR face) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = BYTE(italic);
  lf.lfUnderline = BYTE(underline);
  lf.lfStrikeOut = BYTE(strikeOut);
  lf.lfCharSet = BYTE(charSet);
  lf.lfOutPrecision = BYTE(outPrecision);
  lf.lfClipPrecision = BYTE(clipPrecision);
  lf.lfQuality = BYTE(quality);
  lf.lfPitchAndFamily = BYTE(pitchAndFamily);
  // Copies at most LF_FACESIZE - 1 characters and a terminator. A null face leaves the name empty.
  if (face) lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectW(&lf);
}

// Refuses an empty palette and any version other than 0x300. The entries follow the header in the
// caller's memory, which must hold palNumEntries of them; they are copied.
HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<Palette>();
  p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return static_cast<HPALETTE>(Insert(p));
}

// Without a buffer the result is the total number of entries, whatever start and count say. With
// one, the copy stops at the end of the palette: 20 entries, start 18 and count 5 give 2.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries) {
  auto p = Get<Palette>(palette, Kind::Palette);
  if (!p) return 0;
  if (!entries) return UINT(p->entries.size());
  UINT n = 0;
  for (; n < count && start + n < p->entries.size(); n++) entries[n] = p->entries[start + n];
  return n;
}

// Overwrites existing entries only and never makes the palette longer. Stock palettes are shared
// by the whole process, so they are refused with 0.
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  auto p = Get<Palette>(palette, Kind::Palette);
  if (!p || !entries || p->stock) return 0;
  UINT n = 0;
  for (; n < count && start + n < p->entries.size(); n++) p->entries[start + n] = entries[n];
  return n;
}

// Compares squared distances in RGB. For RGB(250, 0, 0) in the default palette, entry 13 (255, 0,
// 0) is at 25 and entry 1 (128, 0, 0) at 14884, so 13 wins.
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  auto p = Get<Palette>(palette, Kind::Palette);
  if (!p) return CLR_INVALID;
  UINT best = 0;
  long bestD = -1;
  for (UINT i = 0; i < p->entries.size(); i++) {
    long dr = long(p->entries[i].peRed) - GetRValue(color), dg = long(p->entries[i].peGreen) - GetGValue(color),
         db = long(p->entries[i].peBlue) - GetBValue(color);
    long d = dr * dr + dg * dg + db * db;
    // bestD is -1 until the first entry has been seen. The strict comparison keeps the lowest
    // index when two entries are equally near.
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

// The corners may come in any order, and right and bottom lie outside the region. A rectangle
// without area still gives a valid handle, to an empty region.
HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto r = std::make_shared<Region>();
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  cairo_rectangle_int_t rc{left, top, right - left, bottom - top};
  if (rc.width > 0 && rc.height > 0) Cairo().region_union_rectangle(r->rgn, &rc);
  return static_cast<HRGN>(Insert(r));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

// Sorts a region by its number of rectangles, which is the return value the region functions
// share.
static int RegionKind(cairo_region_t* r) {
  int n = Cairo().region_num_rectangles(r);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Leaves the result in dest, which must be an existing region and may be the same as either
// source. RGN_DIFF gives src1 without src2.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  auto d = Get<Region>(dest, Kind::Region), a = Get<Region>(src1, Kind::Region);
  // RGN_COPY does not use src2, which may be null then; a stands in for it so that the check below
  // passes.
  auto b = mode == RGN_COPY ? a : Get<Region>(src2, Kind::Region);
  if (!d || !a || !b || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  // The work is done on a copy, so src1 keeps its shape.
  cairo_region_t* out = Cairo().region_copy(a->rgn);
  switch (mode) {
    case RGN_AND: Cairo().region_intersect(out, b->rgn); break;
    case RGN_OR: Cairo().region_union(out, b->rgn); break;
    case RGN_XOR: Cairo().region_xor(out, b->rgn); break;
    case RGN_DIFF: Cairo().region_subtract(out, b->rgn); break;
    default: break;
  }
  // The old region goes only after the result is complete, because d can be the same object as a
  // or b.
  Cairo().region_destroy(d->rgn);
  d->rgn = out;
  return RegionKind(out);
}

// Replaces the shape inside the existing object, so the handle stays the same and everyone who
// shares the object sees the new rectangle.
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
  auto r = Get<Region>(rgn, Kind::Region);
  if (!r) return FALSE;
  Cairo().region_destroy(r->rgn);
  r->rgn = Cairo().region_create();
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  cairo_rectangle_int_t rc{left, top, right - left, bottom - top};
  if (rc.width > 0 && rc.height > 0) Cairo().region_union_rectangle(r->rgn, &rc);
  return TRUE;
}

int OffsetRgn(HRGN rgn, int x, int y) {
  auto r = Get<Region>(rgn, Kind::Region);
  if (!r) return ERROR;
  Cairo().region_translate(r->rgn, x, y);
  return RegionKind(r->rgn);
}

int GetRgnBox(HRGN rgn, LPRECT rect) {
  auto r = Get<Region>(rgn, Kind::Region);
  if (!r || !rect) return ERROR;
  cairo_rectangle_int_t e;
  Cairo().region_get_extents(r->rgn, &e);
  *rect = {e.x, e.y, e.x + e.width, e.y + e.height};
  return RegionKind(r->rgn);
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
  auto r = Get<Region>(rgn, Kind::Region);
  return r && Cairo().region_contains_point(r->rgn, x, y);
}

BOOL RectInRegion(HRGN rgn, const RECT* rect) {
  auto r = Get<Region>(rgn, Kind::Region);
  if (!r || !rect) return FALSE;
  cairo_rectangle_int_t rc{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
  // A partial overlap is enough; only a rectangle wholly outside gives FALSE.
  return Cairo().region_contains_rectangle(r->rgn, &rc) != CAIRO_REGION_OVERLAP_OUT;
}

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
  auto o = Lookup(object);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Shared end of most cases: a null buffer asks for the size needed, a small one gets the leading
  // bytes, and a size of 0 or less copies nothing. The result is the number of bytes.
  auto copy = [&](const void* data, int n) {
    if (!buffer) return n;
    int m = size < n ? size : n;
    if (m <= 0) return 0;
    memcpy(buffer, data, size_t(m));
    return m;
  };
  switch (o->kind) {
    case Kind::Pen: {
      auto* p = static_cast<Pen*>(o.get());
      if (p->extended) {
        EXTLOGPEN e{};
        e.elpPenStyle = p->style;
        e.elpWidth = DWORD(p->width);
        e.elpBrushStyle = BS_SOLID;
        e.elpColor = p->color;
        return copy(&e, int(sizeof(e)));
      }
      LOGPEN lp{p->style, {p->width, 0}, p->color};
      return copy(&lp, int(sizeof(lp)));
    }
    case Kind::Brush: {
      auto* b = static_cast<Brush*>(o.get());
      LOGBRUSH lb{b->style, b->color, ULONG_PTR(b->hatch)};
      return copy(&lb, int(sizeof(lb)));
    }
    case Kind::Font: return copy(&static_cast<Font*>(o.get())->lf, int(sizeof(LOGFONTW)));
    // For a palette only the number of entries is returned, as a WORD; the colours come from
    // GetPaletteEntries.
    case Kind::Palette: {
      WORD n = WORD(static_cast<Palette*>(o.get())->entries.size());
      return copy(&n, int(sizeof(n)));
    }
    case Kind::Bitmap: {
      auto* b = static_cast<Bitmap*>(o.get());
      DIBSECTION ds{};
      ds.dsBm.bmWidth = b->width;
      ds.dsBm.bmHeight = b->height;
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = WORD(b->bpp);
      // Rows of a plain bitmap are padded to 16 bits: 3 pixels at 24 bits are 72 bits, which round
      // up to 5 words or 10 bytes. A DIB reports its own stride.
      ds.dsBm.bmWidthBytes = b->dib ? b->dibStride : ((b->width * b->bpp + 15) / 16) * 2;
      if (b->dib) {
        // Every drawing step writes the rows it changed back into the bits, so they are current.
        ds.dsBm.bmBits = b->bits;
        ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        ds.dsBmih.biWidth = b->width;
        // The sign carries the row order: negative means that the top row comes first.
        ds.dsBmih.biHeight = b->topDown ? -b->height : b->height;
        ds.dsBmih.biPlanes = 1;
        ds.dsBmih.biBitCount = WORD(b->bpp);
        ds.dsBmih.biCompression = b->compression;
        ds.dsBmih.biSizeImage = DWORD(b->dibStride * b->height);
        ds.dsBmih.biClrUsed = DWORD(b->colors.size());
        memcpy(ds.dsBitfields, b->masks, sizeof(ds.dsBitfields));
        // The full structure goes out only when the caller's size has room for it. A smaller size
        // gets just the BITMAP part, which already holds the pointer to the bits.
        if (size >= int(sizeof(DIBSECTION))) return copy(&ds, int(sizeof(DIBSECTION)));
      }
      return copy(&ds.dsBm, int(sizeof(BITMAP)));
    }
    default: SetLastError(ERROR_INVALID_HANDLE); return 0;
  }
}

// Only fonts differ between the narrow and the wide call, so every other object goes to
// GetObjectW, which also reports bad handles.
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  auto f = Get<Font>(object, Kind::Font);
  if (!f) return GetObjectW(object, size, buffer);
  // The narrow face name: Latin-1 characters as they are, others as '?'.
  LOGFONTA a{};
  // Both structures have the same fields in the same layout up to the face name, so that part is
  // copied in one piece.
  memcpy(&a, &f->lf, offsetof(LOGFONTA, lfFaceName));
  for (int i = 0; i < LF_FACESIZE && f->lf.lfFaceName[i]; i++)
    a.lfFaceName[i] = f->lf.lfFaceName[i] < 0x100 ? char(f->lf.lfFaceName[i]) : '?';
  if (!buffer) return int(sizeof(a));
  int m = size < int(sizeof(a)) ? size : int(sizeof(a));
  if (m <= 0) return 0;
  memcpy(buffer, &a, size_t(m));
  return m;
}

// Drops the table's share of the object and makes the handle invalid. DCs are refused as invalid
// handles.
BOOL DeleteObject(HGDIOBJ object) {
  auto o = Lookup(object);
  if (!o || o->kind == Kind::DC) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Reports success without removing anything, so the stock handles stay usable for the rest of
  // the process.
  if (o->stock) return TRUE;
  // A bitmap selected into a DC cannot be deleted (the DC would draw on freed pixels); other
  // objects stay alive for the DCs that still hold them.
  if (o->kind == Kind::Bitmap && static_cast<Bitmap*>(o.get())->selectedIn) return FALSE;
  return Remove(object);
}

}  // extern "C"
