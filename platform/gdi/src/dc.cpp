// Device contexts: creation, saved states, selected objects, attributes, coordinate mapping,
// clipping and device capabilities.
#include <atomic>
#include "gdi_internal.h"
#include "qxvdisplay.h"

#include "wstr.h"

#include <cmath>

namespace qxvgdi {

// Delegates to assignment, which reads and frees the old clip, so the clip member must already be
// null when this body runs.
DCState::DCState(const DCState& o) { *this = o; }
// Fields are copied by hand: a new one must be added here too, or SaveDC and RestoreDC lose it.
// The clip gets a real copy because IntersectClipRect and ExcludeClipRect change regions in place,
// which would otherwise alter saved states as well.
DCState& DCState::operator=(const DCState& o) {
  if (this == &o) return *this;
  cairo_region_t* keep = clip;
  pen = o.pen; brush = o.brush; font = o.font; palette = o.palette; bitmap = o.bitmap;
  hPen = o.hPen; hBrush = o.hBrush; hFont = o.hFont; hPalette = o.hPalette; hBitmap = o.hBitmap;
  textColor = o.textColor; bkColor = o.bkColor; bkMode = o.bkMode; textAlign = o.textAlign;
  stretchMode = o.stretchMode; rop2 = o.rop2; polyFill = o.polyFill; mapMode = o.mapMode;
  windowOrg = o.windowOrg; viewportOrg = o.viewportOrg; windowExt = o.windowExt; viewportExt = o.viewportExt;
  brushOrg = o.brushOrg; current = o.current; dcBrushColor = o.dcBrushColor; dcPenColor = o.dcPenColor;
  charExtra = o.charExtra;
  clip = o.clip ? Cairo().region_copy(o.clip) : nullptr;
  if (keep) Cairo().region_destroy(keep);
  return *this;
}
// Each state owns its clip region, so dropping saved levels in RestoreDC or destroying the DC
// frees their clips here.
DCState::~DCState() {
  if (clip) Cairo().region_destroy(clip);
}

// lround rounds to the nearest pixel with halves away from zero, so 2.5 becomes 3 and -2.5 becomes
// -3.
POINT ToDevice(const DC& dc, int x, int y) {
  return {LONG(std::lround(dc.DevX(x))), LONG(std::lround(dc.DevY(y)))};
}

// Takes device coordinates. A null clip means no clipping, while an empty region contains no point
// and so hides everything; the two must not be confused.
bool InClip(const DC& dc, int x, int y) { return !dc.s.clip || Cairo().region_contains_point(dc.s.clip, x, y); }

namespace {

// Doubles as the switch for printer support: CreateDCW makes printer DCs only while a handler is
// set. Atomic, so it can be replaced while other threads create DCs or send escapes.
std::atomic<QXV_PRINTER_ESCAPE_HANDLER> g_printerEscapes{nullptr};

// Each default is stored as a handle, which callers get back, and as the object behind it, which
// drawing uses; both must always change together. The DC has no handle until the caller passes it
// to Insert.
std::shared_ptr<DC> NewDC(DCType type) {
  auto d = std::make_shared<DC>();
  d->type = type;
  d->s.hPen = Stock(BLACK_PEN);
  d->s.pen = Get<Pen>(d->s.hPen, Kind::Pen);
  d->s.hBrush = Stock(WHITE_BRUSH);
  d->s.brush = Get<Brush>(d->s.hBrush, Kind::Brush);
  d->s.hFont = Stock(SYSTEM_FONT);
  d->s.font = Get<Font>(d->s.hFont, Kind::Font);
  d->s.hPalette = Stock(DEFAULT_PALETTE);
  d->s.palette = Get<Palette>(d->s.hPalette, Kind::Palette);
  // Of the DC types made here, only a memory DC starts with a bitmap selected; GetDeviceCaps takes
  // its size and depth from the DC's surface.
  if (type == DCType::Memory) d->s.bitmap = DefaultMonoBitmap(&d->s.hBitmap);
  return d;
}

// Fixed mapping modes: device units per logical unit at the DC's resolution; y grows upwards.
void ApplyFixedMode(DC& d) {
  double units = 0;  // logical units per inch
  switch (d.s.mapMode) {
    case MM_LOMETRIC: units = 254; break;
    case MM_HIMETRIC: units = 2540; break;
    case MM_LOENGLISH: units = 100; break;
    case MM_HIENGLISH: units = 1000; break;
    case MM_TWIPS: units = 1440; break;
    default: return;
  }
  // One inch on both sides: logical units in the window extent, pixels in the viewport extent. At
  // 96 dpi MM_LOENGLISH maps 100 units to 96 pixels, and the negative viewport height flips the y
  // axis.
  d.s.windowExt = {LONG(units), LONG(units)};
  d.s.viewportExt = {d.logPixelsX, -d.logPixelsY};
}

// Makes both axes use the same scale by shrinking the viewport extent of the larger one. Scales
// are compared as magnitudes and the extent is multiplied by a positive ratio, so a flipped axis
// stays flipped. Window extents must not be zero.
void FixIsotropic(DC& d) {
  if (d.s.mapMode != MM_ISOTROPIC) return;
  double sx = std::fabs(double(d.s.viewportExt.cx) / d.s.windowExt.cx);
  double sy = std::fabs(double(d.s.viewportExt.cy) / d.s.windowExt.cy);
  // With a 100x100 window and a 200x100 viewport, sx is 2 and sy is 1, so the viewport width
  // becomes 200 * 1 / 2 = 100.
  if (sx > sy) d.s.viewportExt.cx = LONG(std::lround(d.s.viewportExt.cx * sy / sx));
  else if (sy > sx) d.s.viewportExt.cy = LONG(std::lround(d.s.viewportExt.cy * sx / sy));
}

// Gives the clipping calls their return value. No clip counts as SIMPLEREGION, since the visible
// area is then the whole surface, a single rectangle.
int ClipKind(const DC& d) {
  if (!d.s.clip) return SIMPLEREGION;
  int n = Cairo().region_num_rectangles(d.s.clip);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Stands in for a null clip when a region has to be combined with something. Without a surface it
// is 0x0, thus empty. The caller owns the result.
cairo_region_t* SurfaceRegion(const DC& d) {
  Bitmap* b = d.Surface();
  cairo_rectangle_int_t r{0, 0, b ? b->width : 0, b ? b->height : 0};
  return Cairo().region_create_rectangle(&r);
}

// Maps both corners before sorting them, because a flipped axis swaps top and bottom. In
// MM_LOENGLISH at 96 dpi with zero origins, y from 0 to 100 maps to 0 and -96, giving top -96 and
// height 96.
cairo_rectangle_int_t DeviceRect(const DC& d, int l, int t, int r, int b) {
  POINT a = ToDevice(d, l, t), c = ToDevice(d, r, b);
  if (a.x > c.x) std::swap(a.x, c.x);
  if (a.y > c.y) std::swap(a.y, c.y);
  return {a.x, a.y, c.x - a.x, c.y - a.y};
}

}  // namespace
}  // namespace qxvgdi

using namespace qxvgdi;

extern "C" {

// Computes number * numerator / denominator through a 64-bit product, rounded to nearest with
// halves away from zero. It returns -1 for a zero denominator or a result outside int, so callers
// can't tell these from a true -1.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  long long p = (long long)number * numerator;
  // Widened before negation, so even the smallest int has a positive half. The half is added in
  // the direction of the product's sign, since division truncates: 7 * 1 / 2 gives (7 + 1) / 2 =
  // 4, and -7 * 1 / 2 gives (-7 - 1) / 2 = -4.
  long long half = (denominator < 0 ? -(long long)denominator : denominator) / 2;
  long long q = ((p < 0) != (denominator < 0)) ? (p - (p < 0 ? half : -half)) / denominator
                                                 : (p + (p < 0 ? -half : half)) / denominator;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return int(q);
}

// The display driver name is tested first, ignoring case, so it wins even when a device name is
// given. The output and mode arguments are not read.
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const struct _devicemodeW* mode) {
  if (driver && _wcsicmp(driver, u"DISPLAY") == 0) return static_cast<HDC>(Insert(NewDC(DCType::Display)));
  // A printer DC carries the printer's name for its driver's escapes; nothing is drawn on it
  // here (pages reach the printer through the spooler's own path).
  if (device && device[0] && g_printerEscapes.load()) {
    auto d = NewDC(DCType::Printer);
    // ExtEscape hands this name to the printer handler with each escape, so that the handler knows
    // which printer is meant.
    d->device = device;
    return static_cast<HDC>(Insert(d));
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

// Printer DCs look the handler up at each escape, so a change also applies to those already open.
// Null stops new printer DCs, and escapes on existing ones then return 0 unless they have a
// receiver.
void QxvSetPrinterEscapeHandler(QXV_PRINTER_ESCAPE_HANDLER handler) { g_printerEscapes.store(handler); }

// Builds an ordinary DC and then changes its type. Info replaces Printer as well, so ExtEscape
// does not pass escapes on such a context to the printer handler.
HDC CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const struct _devicemodeW* mode) {
  HDC dc = CreateDCW(driver, device, output, mode);
  if (auto d = Get<DC>(dc, Kind::DC)) d->type = DCType::Info;
  return dc;
}

// Takes over only the resolution of the source DC; bitmap, objects and attributes start from the
// defaults. A null source is allowed and keeps the default resolution, while an invalid one fails
// before a handle is made.
HDC CreateCompatibleDC(HDC dc) {
  auto d = NewDC(DCType::Memory);
  if (dc) {
    auto src = qxvgdi::GetDC(dc);
    if (!src) return nullptr;
    d->logPixelsX = src->logPixelsX;
    d->logPixelsY = src->logPixelsY;
  }
  return static_cast<HDC>(Insert(d));
}

BOOL DeleteDC(HDC dc) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return FALSE;
  // SelectObject refuses a bitmap whose selectedIn names another DC, so the mark must be cleared
  // before this DC goes away. Saved states hold bitmap references too and get the same check.
  if (d->s.bitmap && d->s.bitmap->selectedIn == d.get()) d->s.bitmap->selectedIn = nullptr;
  for (auto& st : d->saved)
    if (st.bitmap && st.bitmap->selectedIn == d.get()) st.bitmap->selectedIn = nullptr;
  return Remove(dc);
}

// Routes an escape to the DC's own receiver first, then to the printer handler for printer DCs,
// and otherwise answers 0. An invalid DC or bad input sizes give -1.
int ExtEscape(HDC dc, int escape, int cbInput, LPCSTR input, int cbOutput, LPSTR output) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return -1;
  if (cbInput < 0 || cbOutput < 0 || (cbInput > 0 && !input)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!d->escapeReceiver) {
    QXV_PRINTER_ESCAPE_HANDLER printer = d->type == DCType::Printer ? g_printerEscapes.load() : nullptr;
    // A null output buffer is reported with size 0, whatever size the caller passed, so the callee
    // never sees a length without a buffer.
    return printer ? printer(d->device.c_str(), escape, cbInput, input, output ? cbOutput : 0, output) : 0;
  }
  return d->escapeReceiver(d->escapeContext, escape, cbInput, input, output ? cbOutput : 0, output);
}

BOOL QxvSetEscapeReceiver(HDC dc, QXV_ESCAPE_RECEIVER receiver, void* context) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return FALSE;
  d->escapeReceiver = receiver;
  // Removing the receiver also forgets its context, leaving no stale pointer behind; escapes then
  // take the fallback route in ExtEscape.
  d->escapeContext = receiver ? context : nullptr;
  return TRUE;
}

// Pushes a full copy of the state and returns the new depth, which is the level number RestoreDC
// accepts. Levels start at 1, leaving 0 for failure. The copy shares ownership of the selected
// objects, so they stay alive while saved.
int SaveDC(HDC dc) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return 0;
  d->saved.push_back(d->s);
  return int(d->saved.size());
}

BOOL RestoreDC(HDC dc, int saved) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return FALSE;
  int n = int(d->saved.size());
  // Negative values count back from the newest state and positive ones name a level. With three
  // states saved, -1 gives level 3 and -3 gives level 1; 0 gives level 0 and is refused below.
  int level = saved < 0 ? n + saved + 1 : saved;
  if (level < 1 || level > n) return FALSE;
  // Held across the assignment, which overwrites the DC's own reference, so the bitmap's selection
  // mark can still be cleared afterwards.
  std::shared_ptr<Bitmap> old = d->s.bitmap;
  d->s = d->saved[size_t(level - 1)];
  // Runs after the copy, as it destroys the restored level along with all newer ones: restoring
  // level 2 of 3 leaves only level 1.
  d->saved.resize(size_t(level - 1));
  if (old && old != d->s.bitmap && old->selectedIn == d.get()) old->selectedIn = nullptr;
  // Claims the restored bitmap again, since selecting another one after SaveDC cleared its mark.
  // Stock and screen bitmaps are not claimed, so one DC can't lock others out of them.
  if (d->s.bitmap && !d->s.bitmap->stock && !d->s.bitmap->screen) d->s.bitmap->selectedIn = d.get();
  return TRUE;
}

namespace {
// The colour depth GetDeviceCaps reports for DCs other than memory DCs, which answer with the
// depth of their bitmap.
int g_displayBitsPerPixel = 32;
}

// An unsupported depth changes nothing, and the return value is the depth before the call, so
// passing 0 simply reads the setting.
int QxvSetDisplayBitsPerPixel(int bitsPerPixel) {
  const int before = g_displayBitsPerPixel;
  switch (bitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: g_displayBitsPerPixel = bitsPerPixel; break;
    default: break;
  }
  return before;
}

int GetDeviceCaps(HDC dc, int index) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return 0;
  // Memory DCs describe their selected bitmap; all other types, printer DCs included, answer with
  // the screen's size and the configured depth.
  Bitmap* b = d->type == DCType::Memory ? d->Surface() : nullptr;
  int w = d->type == DCType::Memory ? b->width : kScreenWidth;
  int h = d->type == DCType::Memory ? b->height : kScreenHeight;
  int bpp = d->type == DCType::Memory ? b->bpp : g_displayBitsPerPixel;
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Width in millimetres, with 25.4 mm per inch scaled by ten to stay in integers: 1920 pixels
    // at 96 dpi give 1920 * 254 / 960 = 508.
    case HORZSIZE: return MulDiv(w, 254, d->logPixelsX * 10);
    case VERTSIZE: return MulDiv(h, 254, d->logPixelsY * 10);
    case HORZRES: case DESKTOPHORZRES: case PHYSICALWIDTH: return w;
    case VERTRES: case DESKTOPVERTRES: case PHYSICALHEIGHT: return h;
    case BITSPIXEL: return bpp;
    case PLANES: return 1;
    // Palette depths report their number of colours, 256 for 8 bits; for deeper surfaces -1 means
    // too many to count.
    case NUMBRUSHES: case NUMPENS: case NUMCOLORS: return bpp <= 8 ? (1 << bpp) : -1;
    case NUMFONTS: return 0;
    case RASTERCAPS: return RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB | (bpp <= 8 ? RC_PALETTE : 0);
    case ASPECTX: case ASPECTY: return 36;
    // The diagonal of the 36 by 36 aspect above: the square root of 2592 is about 50.9.
    case ASPECTXY: return 51;
    case LOGPIXELSX: return d->logPixelsX;
    case LOGPIXELSY: return d->logPixelsY;
    case SIZEPALETTE: return bpp <= 8 ? (1 << bpp) : 0;
    // Matches GetSystemPaletteEntries, which keeps ten static colours at each end of the palette.
    case NUMRESERVED: return bpp <= 8 ? 20 : 0;
    case COLORRES: return bpp <= 8 ? 18 : 24;
    case PHYSICALOFFSETX: case PHYSICALOFFSETY: return 0;
    default: return 0;
  }
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return nullptr;
  switch (type) {
    case OBJ_PEN: return d->s.hPen;
    case OBJ_BRUSH: return d->s.hBrush;
    case OBJ_FONT: return d->s.hFont;
    case OBJ_PAL: return d->s.hPalette;
    case OBJ_BITMAP: return d->s.hBitmap;
    default: return nullptr;
  }
}

BOOL GdiFlush(void) { return TRUE; }

// Replaces the handle and the typed object together and returns the previous handle, so the caller
// can select it back. The DC shares ownership of the object. Regions differ: they return a clip
// kind, not a handle.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  auto d = qxvgdi::GetDC(dc);
  auto o = Lookup(object);
  if (!d || !o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ prev = nullptr;
  switch (o->kind) {
    case Kind::Pen:
      prev = d->s.hPen;
      d->s.hPen = object;
      d->s.pen = std::static_pointer_cast<Pen>(o);
      return prev;
    case Kind::Brush:
      prev = d->s.hBrush;
      d->s.hBrush = object;
      d->s.brush = std::static_pointer_cast<Brush>(o);
      return prev;
    case Kind::Font:
      prev = d->s.hFont;
      d->s.hFont = object;
      d->s.font = std::static_pointer_cast<Font>(o);
      return prev;
    case Kind::Bitmap: {
      auto b = std::static_pointer_cast<Bitmap>(o);
      if (d->type != DCType::Memory) return nullptr;
      // A bitmap lives in one memory DC at a time.
      if (b->selectedIn && b->selectedIn != d.get()) return nullptr;
      prev = d->s.hBitmap;
      // The old bitmap is released before the new one is claimed. This order matters when the same
      // bitmap is selected again: it must end up claimed.
      if (d->s.bitmap && d->s.bitmap->selectedIn == d.get()) d->s.bitmap->selectedIn = nullptr;
      d->s.hBitmap = object;
      d->s.bitmap = b;
      // Stock bitmaps stay unclaimed, so many memory DCs can have the same one selected at once.
      if (!b->stock) b->selectedIn = d.get();
      return prev;
    }
    case Kind::Region: {
      // The region is copied into the clip and never held by the DC. The result is a region code
      // cast to a handle, which must not be selected back.
      int k = SelectClipRgn(dc, static_cast<HRGN>(object));
      return reinterpret_cast<HGDIOBJ>(intptr_t(k));
    }
    // Palettes end up here as well; they have to go through SelectPalette.
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

// Swaps handle and object together as SelectObject does; forceBackground has no effect here.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground) {
  auto d = qxvgdi::GetDC(dc);
  auto p = Get<Palette>(palette, Kind::Palette);
  if (!d || !p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ prev = d->s.hPalette;
  d->s.hPalette = palette;
  d->s.palette = p;
  return static_cast<HPALETTE>(prev);
}

UINT RealizePalette(HDC dc) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return GDI_ERROR;
  // The surfaces here are true-colour: every entry of the logical palette is shown exactly, and
  // PALETTEINDEX colours and DIB_PAL_COLORS tables resolve through it.
  return d->s.palette && !d->s.palette->stock ? UINT(d->s.palette->entries.size()) : 0;
}

UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, LPPALETTEENTRY entries) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return 0;
  // A 256-entry system palette: the static colours at both ends, a colour cube between them.
  PALETTEENTRY sys[256];
  auto def = Get<Palette>(Stock(DEFAULT_PALETTE), Kind::Palette);
  for (int i = 0; i < 256; i++) {
    // Index 10 starts a 6x6x6 cube in steps of 51, red changing fastest. Index 53 gives k = 43 and
    // so 51, 51, 51. The cube ends at index 225, and 226 to 245 repeat its first colours.
    int k = i - 10;
    sys[i] = {BYTE((k % 6) * 51), BYTE(((k / 6) % 6) * 51), BYTE(((k / 36) % 6) * 51), 0};
  }
  // Overwrites both ends after the cube is laid out: entries 0 to 9 of the default palette go to
  // the start and 10 to 19 to 246 to 255. That palette must therefore have at least 20 entries.
  for (int i = 0; i < 10; i++) {
    sys[i] = def->entries[size_t(i)];
    sys[246 + i] = def->entries[size_t(10 + i)];
  }
  if (!entries) return 256;
  UINT n = 0;
  // Copies no further than entry 255: start 250 with count 20 returns 6. A null buffer was
  // answered above with the palette size.
  for (; n < count && start + n < 256; n++) entries[n] = sys[start + n];
  return n;
}

COLORREF GetNearestColor(HDC dc, COLORREF color) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return CLR_INVALID;
  // Palette references are turned into a real colour first; the surface then rounds that to one it
  // can hold. Without a surface the resolved colour is returned as it is.
  COLORREF c = ResolveColor(*d, color);
  Bitmap* b = d->Surface();
  return b ? FromXrgb(b->Quantise(ToXrgb(c))) : c;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return CLR_INVALID;
  COLORREF prev = d->s.textColor;
  // Stored as given, without resolving palette references or checking the value; the other colour
  // setters do the same.
  d->s.textColor = color;
  return prev;
}
COLORREF GetTextColor(HDC dc) {
  auto d = qxvgdi::GetDC(dc);
  return d ? d->s.textColor : CLR_INVALID;
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return CLR_INVALID;
  COLORREF prev = d->s.bkColor;
  d->s.bkColor = color;
  return prev;
}
COLORREF GetBkColor(HDC dc) {
  auto d = qxvgdi::GetDC(dc);
  return d ? d->s.bkColor : CLR_INVALID;
}
int SetBkMode(HDC dc, int mode) {
  auto d = qxvgdi::GetDC(dc);
  // 0 can signal failure because neither valid mode has that value.
  if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int prev = d->s.bkMode;
  d->s.bkMode = mode;
  return prev;
}
int GetBkMode(HDC dc) {
  auto d = qxvgdi::GetDC(dc);
  return d ? d->s.bkMode : 0;
}
UINT SetTextAlign(HDC dc, UINT align) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return GDI_ERROR;
  UINT prev = d->s.textAlign;
  // Bits outside the mask are dropped silently instead of failing the call.
  d->s.textAlign = align & TA_MASK;
  return prev;
}
UINT GetTextAlign(HDC dc) {
  auto d = qxvgdi::GetDC(dc);
  return d ? d->s.textAlign : GDI_ERROR;
}
int SetStretchBltMode(HDC dc, int mode) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int prev = d->s.stretchMode;
  d->s.stretchMode = mode;
  return prev;
}
int GetStretchBltMode(HDC dc) {
  auto d = qxvgdi::GetDC(dc);
  return d ? d->s.stretchMode : 0;
}
int SetROP2(HDC dc, int rop2) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
  int prev = d->s.rop2;
  d->s.rop2 = rop2;
  return prev;
}
int GetROP2(HDC dc) {
  auto d = qxvgdi::GetDC(dc);
  return d ? d->s.rop2 : 0;
}
int SetPolyFillMode(HDC dc, int mode) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || (mode != ALTERNATE && mode != WINDING)) return 0;
  int prev = d->s.polyFill;
  d->s.polyFill = mode;
  return prev;
}
int GetPolyFillMode(HDC dc) {
  auto d = qxvgdi::GetDC(dc);
  return d ? d->s.polyFill : 0;
}
int SetTextCharacterExtra(HDC dc, int extra) {
  auto d = qxvgdi::GetDC(dc);
  // Spacing may be zero or negative, so the smallest int serves as the error value.
  if (!d) return int(0x80000000);
  int prev = d->s.charExtra;
  d->s.charExtra = extra;
  return prev;
}
int GetTextCharacterExtra(HDC dc) {
  auto d = qxvgdi::GetDC(dc);
  return d ? d->s.charExtra : int(0x80000000);
}
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return FALSE;
  if (previous) *previous = d->s.brushOrg;
  d->s.brushOrg = {x, y};
  return TRUE;
}
COLORREF SetDCBrushColor(HDC dc, COLORREF color) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return CLR_INVALID;
  COLORREF prev = d->s.dcBrushColor;
  d->s.dcBrushColor = color;
  return prev;
}
COLORREF SetDCPenColor(HDC dc, COLORREF color) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return CLR_INVALID;
  COLORREF prev = d->s.dcPenColor;
  d->s.dcPenColor = color;
  return prev;
}
COLORREF GetDCBrushColor(HDC dc) {
  auto d = qxvgdi::GetDC(dc);
  return d ? d->s.dcBrushColor : CLR_INVALID;
}
COLORREF GetDCPenColor(HDC dc) {
  auto d = qxvgdi::GetDC(dc);
  return d ? d->s.dcPenColor : CLR_INVALID;
}

int SetMapMode(HDC dc, int mode) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  int prev = d->s.mapMode;
  // Set before ApplyFixedMode, which chooses its units from this field. Origins are left alone by
  // every mode change.
  d->s.mapMode = mode;
  if (mode == MM_TEXT) {
    d->s.windowExt = {1, 1};
    d->s.viewportExt = {1, 1};
  } else if (mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC) {
    // Both keep the extents they had (so switching from MM_TEXT starts 1:1), as on Windows.
    if (prev != MM_ISOTROPIC && prev != MM_ANISOTROPIC && prev != MM_TEXT) ApplyFixedMode(*d);
  } else {
    ApplyFixedMode(*d);
  }
  return prev;
}
int GetMapMode(HDC dc) {
  auto d = qxvgdi::GetDC(dc);
  return d ? d->s.mapMode : 0;
}

// Outside the isotropic and anisotropic modes the new extent is ignored, yet the call succeeds.
// The previous extent is written before the zero check, so it is filled in even when the call then
// fails.
BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE previous) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return FALSE;
  if (previous) *previous = d->s.windowExt;
  if (d->s.mapMode != MM_ISOTROPIC && d->s.mapMode != MM_ANISOTROPIC) return TRUE;
  // Extents are divisors in the mapping and in FixIsotropic, so zero is refused on either axis.
  if (x == 0 || y == 0) return FALSE;
  d->s.windowExt = {x, y};
  // In isotropic mode this may shrink the viewport extent, and the larger value is not remembered.
  // Callers should therefore set the window extent first and the viewport extent second.
  FixIsotropic(*d);
  return TRUE;
}
BOOL GetWindowExtEx(HDC dc, LPSIZE size) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !size) return FALSE;
  *size = d->s.windowExt;
  return TRUE;
}
BOOL SetViewportExtEx(HDC dc, int x, int y, LPSIZE previous) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return FALSE;
  if (previous) *previous = d->s.viewportExt;
  if (d->s.mapMode != MM_ISOTROPIC && d->s.mapMode != MM_ANISOTROPIC) return TRUE;
  if (x == 0 || y == 0) return FALSE;
  d->s.viewportExt = {x, y};
  // GetViewportExtEx may afterwards report a smaller extent than the one passed in, because the
  // isotropic fit is stored in place.
  FixIsotropic(*d);
  return TRUE;
}
BOOL GetViewportExtEx(HDC dc, LPSIZE size) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !size) return FALSE;
  *size = d->s.viewportExt;
  return TRUE;
}
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return FALSE;
  if (previous) *previous = d->s.windowOrg;
  // Unlike extents, origins are accepted in every mapping mode, MM_TEXT included.
  d->s.windowOrg = {x, y};
  return TRUE;
}
BOOL GetWindowOrgEx(HDC dc, LPPOINT point) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !point) return FALSE;
  *point = d->s.windowOrg;
  return TRUE;
}
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return FALSE;
  if (previous) *previous = d->s.viewportOrg;
  d->s.viewportOrg = {x, y};
  return TRUE;
}
BOOL GetViewportOrgEx(HDC dc, LPPOINT point) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !point) return FALSE;
  *point = d->s.viewportOrg;
  return TRUE;
}
BOOL OffsetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return FALSE;
  if (previous) *previous = d->s.viewportOrg;
  d->s.viewportOrg.x += x;
  d->s.viewportOrg.y += y;
  return TRUE;
}
BOOL OffsetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return FALSE;
  if (previous) *previous = d->s.windowOrg;
  d->s.windowOrg.x += x;
  d->s.windowOrg.y += y;
  return TRUE;
}
// Converts in place. A null array is accepted only with a count of 0.
BOOL LPtoDP(HDC dc, LPPOINT points, int count) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || (!points && count)) return FALSE;
  for (int i = 0; i < count; i++) points[i] = ToDevice(*d, points[i].x, points[i].y);
  return TRUE;
}
// Inverse of LPtoDP, also rounded, so a round trip may shift a point: at two logical units per
// pixel, 1 becomes pixel 1 (0.5 rounded) and returns as 2.
BOOL DPtoLP(HDC dc, LPPOINT points, int count) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || (!points && count)) return FALSE;
  for (int i = 0; i < count; i++)
    points[i] = {LONG(std::lround(d->LogX(points[i].x))), LONG(std::lround(d->LogY(points[i].y)))};
  return TRUE;
}

int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return ERROR;
  if (!rgn) {
    // A null region means "remove the clip", which only makes sense for RGN_COPY; combining with
    // nothing is an error.
    if (mode != RGN_COPY) return ERROR;
    if (d->s.clip) Cairo().region_destroy(d->s.clip);
    d->s.clip = nullptr;
    return SIMPLEREGION;
  }
  auto r = Get<Region>(rgn, Kind::Region);
  if (!r || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  // Region coordinates are device coordinates, as on Windows.
  cairo_region_t* cur = d->s.clip ? d->s.clip : SurfaceRegion(*d);
  // Works on a fresh copy, because Cairo combines regions in place: the caller's region stays
  // untouched and may be deleted afterwards.
  cairo_region_t* out = mode == RGN_COPY ? Cairo().region_copy(r->rgn) : Cairo().region_copy(cur);
  switch (mode) {
    case RGN_AND: Cairo().region_intersect(out, r->rgn); break;
    case RGN_OR: Cairo().region_union(out, r->rgn); break;
    case RGN_XOR: Cairo().region_xor(out, r->rgn); break;
    case RGN_DIFF: Cairo().region_subtract(out, r->rgn); break;
    default: break;
  }
  // cur is either the DC's clip or a temporary surface region. Only the temporary is freed here,
  // and the comparison must come before the clip is replaced.
  if (cur != d->s.clip) Cairo().region_destroy(cur);
  if (d->s.clip) Cairo().region_destroy(d->s.clip);
  d->s.clip = out;
  return ClipKind(*d);
}

int SelectClipRgn(HDC dc, HRGN rgn) { return ExtSelectClipRgn(dc, rgn, RGN_COPY); }

// Takes logical coordinates, unlike ExtSelectClipRgn, and maps them with the current mapping;
// later mapping changes don't move the clip.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return ERROR;
  cairo_rectangle_int_t rc = DeviceRect(*d, left, top, right, bottom);
  cairo_region_t* r = Cairo().region_create_rectangle(&rc);
  // A null clip can't be intersected, so the whole surface becomes the starting region. From then
  // on the DC has an explicit clip.
  if (!d->s.clip) d->s.clip = SurfaceRegion(*d);
  Cairo().region_intersect(d->s.clip, r);
  Cairo().region_destroy(r);
  return ClipKind(*d);
}

// Cutting a hole out of the middle leaves several rectangles, hence COMPLEXREGION. Excluding
// everything leaves an empty region, not a null clip, so nothing is visible.
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return ERROR;
  cairo_rectangle_int_t rc = DeviceRect(*d, left, top, right, bottom);
  cairo_region_t* r = Cairo().region_create_rectangle(&rc);
  if (!d->s.clip) d->s.clip = SurfaceRegion(*d);
  Cairo().region_subtract(d->s.clip, r);
  Cairo().region_destroy(r);
  return ClipKind(*d);
}

// Returns the bounding box of the clip, or the whole surface without one. Corners are sorted after
// mapping back, since a flipped axis swaps them.
int GetClipBox(HDC dc, LPRECT rect) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !rect) return ERROR;
  cairo_rectangle_int_t e;
  if (d->s.clip) {
    Cairo().region_get_extents(d->s.clip, &e);
  } else {
    Bitmap* b = d->Surface();
    e = {0, 0, b->width, b->height};
  }
  // Answered in logical coordinates.
  double l = d->LogX(e.x), t = d->LogY(e.y), r = d->LogX(e.x + e.width), b = d->LogY(e.y + e.height);
  *rect = {LONG(std::lround(std::min(l, r))), LONG(std::lround(std::min(t, b))), LONG(std::lround(std::max(l, r))),
           LONG(std::lround(std::max(t, b)))};
  // COMPLEXREGION tells the caller that the box covers more than the visible area.
  return ClipKind(*d);
}

int GetClipRgn(HDC dc, HRGN rgn) {
  auto d = qxvgdi::GetDC(dc);
  auto r = Get<Region>(rgn, Kind::Region);
  if (!d || !r) return -1;
  // 0 means the DC has no clip, and the caller's region keeps its old contents; -1 means a bad
  // handle.
  if (!d->s.clip) return 0;
  Cairo().region_destroy(r->rgn);
  // The region object keeps its handle and only its contents change. It gets a copy, in device
  // coordinates, so later clip changes don't reach it.
  r->rgn = Cairo().region_copy(d->s.clip);
  return 1;
}

BOOL PtVisible(HDC dc, int x, int y) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return FALSE;
  POINT p = ToDevice(*d, x, y);
  Bitmap* b = d->Surface();
  // The surface bounds are tested as well as the clip, because a selected region may reach beyond
  // the surface. Right and bottom are exclusive: on a surface 100 wide, 99 passes and 100 does
  // not.
  return p.x >= 0 && p.y >= 0 && p.x < b->width && p.y < b->height && InClip(*d, p.x, p.y);
}

}  // extern "C"
