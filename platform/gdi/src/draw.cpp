// The drawing pipeline (coverage masks composed under the clip region and the binary raster
// operation) and the line and shape functions.
#include "gdi_internal.h"

#include <algorithm>

#include <dlfcn.h>

#include <cmath>
#include <cstring>

namespace qxvgdi {

namespace {
// The bytes of the thread's last masks: a fresh surface-sized allocation (and its page faults)
// for every drawing step cost more than the drawing itself.
thread_local std::vector<std::vector<uint8_t>> t_freeMaskPixels;
}  // namespace

// A zero or negative size still gets a 1x1 surface, because cairo needs real storage, but width
// and height keep the requested values. SetPixel and Compose test against those, so an empty mask
// marks and paints nothing.
Mask::Mask(int w, int h) : width(w), height(h) {
  const int cw = w > 0 ? w : 1, ch = h > 0 ? h : 1;
  const int stride = Cairo().format_stride_for_width(CAIRO_FORMAT_A8, cw);
  if (!t_freeMaskPixels.empty()) {
    pixels = std::move(t_freeMaskPixels.back());
    t_freeMaskPixels.pop_back();
  }
  // The recycled buffer still holds the coverage of an earlier drawing, so it must be cleared.
  // This also has to come before data() is taken below, since assign may reallocate; pixels must
  // then keep its size for as long as the surface points into it.
  pixels.assign(size_t(stride) * size_t(ch), 0);
  surface = Cairo().image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_A8, cw, ch, stride);
  cr = Cairo().create(surface);
  // With antialiasing off, cairo writes coverage of 0 or 255, which gives shapes the hard edges of
  // GDI.
  Cairo().set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  Cairo().set_source_rgba(cr, 0, 0, 0, 1);
}
// The context and the surface go first because they refer to the pixel buffer, which is then
// handed to the thread's free list. The list stops at four buffers; a fifth is simply freed with
// the mask.
Mask::~Mask() {
  Cairo().destroy(cr);
  Cairo().surface_destroy(surface);
  if (t_freeMaskPixels.size() < 4) t_freeMaskPixels.push_back(std::move(pixels));
}
// Steps by the surface's stride, which may be longer than width because cairo aligns its rows. y
// is not checked here, so the caller must keep it inside the surface.
uint8_t* Mask::Row(int y) const {
  return Cairo().image_surface_get_data(surface) + size_t(y) * size_t(Cairo().image_surface_get_stride(surface));
}
// Points outside the mask are dropped, so line code may walk off the surface without clipping
// first.
void Mask::SetPixel(int x, int y) {
  if (x >= 0 && y >= 0 && x < width && y < height) Row(y)[x] = 255;
}

namespace {

// Uses rop2 - 1 as a four-bit truth table over the pen bit and the destination bit: 8 for both
// set, 4 for pen alone, 2 for destination alone, 1 for neither. R2_COPYPEN is 13, so v is 12 and
// the terms p & d and p & ~d add up to p. R2_XORPEN is 7, so v is 6 and the result is p xor d.
uint32_t Rop2(int rop2, uint32_t p, uint32_t d) {
  unsigned v = unsigned(rop2 - 1);
  uint32_t r = 0;
  if (v & 8) r |= p & d;
  if (v & 4) r |= p & ~d;
  if (v & 2) r |= ~p & d;
  if (v & 1) r |= ~p & ~d;
  // The logic above also ran over the top byte, so it is forced back to opaque whatever the
  // operation did to it.
  return (r & 0xFFFFFF) | 0xFF000000u;
}

// Mixes each colour channel by cov out of 255, with 127 added to round to nearest. Going from 10
// to 20 at cov 64 gives (10 * 191 + 20 * 64 + 127) / 255 = 13. A cov of 0 returns a and 255
// returns b exactly, apart from the top byte, which is set to opaque.
uint32_t Lerp(uint32_t a, uint32_t b, int cov) {
  uint32_t out = 0xFF000000u;
  for (int s = 0; s < 24; s += 8) {
    int ca = (a >> s) & 0xFF, cb = (b >> s) & 0xFF;
    out |= uint32_t((ca * (255 - cov) + cb * cov + 127) / 255) << s;
  }
  return out;
}

// Tells whether a point lies on a line of the 8x8 hatch cell. The remainder is taken twice because
// C++ gives a negative one for negative input: x = -1 becomes -1, then 7, so the pattern runs on
// unbroken across the brush origin.
bool Hatched(int hatch, int x, int y) {
  int xm = ((x % 8) + 8) % 8, ym = ((y % 8) + 8) % 8;
  switch (hatch) {
    case HS_HORIZONTAL: return ym == 7;
    case HS_VERTICAL: return xm == 7;
    case HS_FDIAGONAL: return xm == ym;
    case HS_BDIAGONAL: return xm + ym == 7;
    case HS_CROSS: return xm == 7 || ym == 7;
    case HS_DIAGCROSS: return xm == ym || xm + ym == 7;
    default: return false;
  }
}

// Run lengths in pixels, alternately drawn and skipped, indexed by the pen's dash style. kDashLen
// says how many entries of a row count; it has to stay even, or drawn and skipped runs would swap
// roles on each repeat.
const int kDash[][6] = {{0}, {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
const int kDashLen[] = {0, 2, 2, 4, 6};

// Finds the run that holds the given phase; even-numbered runs are drawn. For PS_DASH the total is
// 24, so phase 20 leaves 2 after the first run of 18 and falls in the gap, while phase 24 wraps to
// 0 and is drawn. Styles without a pattern count as drawn everywhere.
bool DashOn(int dash, int phase) {
  if (dash < PS_DASH || dash > PS_DASHDOTDOT) return true;
  int total = 0;
  for (int i = 0; i < kDashLen[dash]; i++) total += kDash[dash][i];
  int p = phase % total;
  for (int i = 0; i < kDashLen[dash]; i++) {
    if (p < kDash[dash][i]) return i % 2 == 0;
    p -= kDash[dash][i];
  }
  return true;
}

}  // namespace

// Gives the brush's colour at a device pixel. A result whose top byte is zero means that the pixel
// is to be left alone, and Compose tests for exactly that.
uint32_t BrushPixel(const DC& dc, const Brush& brush, int x, int y) {
  switch (brush.style) {
    case BS_NULL: return 0;
    case BS_HATCHED:
      if (Hatched(brush.hatch, x - dc.s.brushOrg.x, y - dc.s.brushOrg.y)) return ToXrgb(ResolveColor(dc, brush.color));
      // The gaps between hatch lines are painted in the background colour just in OPAQUE mode;
      // otherwise the old pixels show through.
      return dc.s.bkMode == OPAQUE ? ToXrgb(ResolveColor(dc, dc.s.bkColor)) : 0;
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT: {
      Bitmap* p = brush.pattern.get();
      if (!p || p->width <= 0 || p->height <= 0) return 0;
      // Tiles the pattern from the brush origin, with the same double remainder as the hatches:
      // for a pattern 8 wide, an offset of -3 selects column 5.
      int px = ((x - dc.s.brushOrg.x) % p->width + p->width) % p->width;
      int py = ((y - dc.s.brushOrg.y) % p->height + p->height) % p->height;
      uint32_t v = p->Row(py)[px] | 0xFF000000u;
      if (p->monochromeDdb)  // monochrome patterns take the DC's colours
        return (v & 0xFFFFFF) ? ToXrgb(ResolveColor(dc, dc.s.bkColor)) : ToXrgb(ResolveColor(dc, dc.s.textColor));
      return v;
    }
    default: return ToXrgb(ResolveColor(dc, brush.dcBrush ? dc.s.dcBrushColor : brush.color));
  }
}

// Puts the mask's shape on the DC's surface in the given colour or, if pattern is set, in that
// brush's pixels. Mask and surface share device coordinates. With blend, partial coverage mixes
// the result into the old pixel; without it, coverage of 128 or more counts as full and less as
// none.
void Compose(DC& dc, Mask& mask, COLORREF color, const Brush* pattern, int rop2, bool blend) {
  Bitmap* b = dc.Surface();
  if (!b) return;
  // Drawing that cairo may still hold back must reach the mask's bytes before they are read
  // directly.
  Cairo().surface_flush(mask.surface);
  // Only the rows the mask covers are read, changed and written back.
  const int rows = std::min(b->height, mask.height), cols = std::min(b->width, mask.width);
  // The range shrinks from both ends to the covered rows. A horizontal line on row 40 leaves first
  // = 40 and end = 41, so a single row is transferred.
  int first = 0, end = rows;
  auto covered = [&](int y) {
    const uint8_t* m = mask.Row(y);
    return std::any_of(m, m + cols, [](uint8_t c) { return c != 0; });
  };
  while (first < end && !covered(first)) ++first;
  while (end > first && !covered(end - 1)) --end;
  // An empty mask ends here, before the surface is touched at all.
  if (first >= end) return;
  b->Pull(first, end);
  // Cairo's contract for direct pixel access is to flush before it and mark the surface dirty
  // after it. Without the pair, cairo could overwrite these pixels or go on using stale ones.
  Cairo().surface_flush(b->canvas);
  uint32_t solid = ToXrgb(ResolveColor(dc, color));
  for (int y = first; y < end; y++) {
    const uint8_t* m = mask.Row(y);
    uint32_t* row = b->Row(y);
    for (int x = 0; x < b->width && x < mask.width; x++) {
      int cov = m[x];
      // The coverage tests come before InClip so that the clip lookup is spent just on pixels the
      // mask reaches.
      if (!cov || (!blend && cov < 128) || !InClip(dc, x, y)) continue;
      uint32_t src = pattern ? BrushPixel(dc, *pattern, x, y) : solid;
      if (!(src & 0xFF000000u)) continue;  // transparent hatch background
      uint32_t out = Rop2(rop2, src, row[x]);
      // Partial coverage fades between the old pixel and the finished raster operation, not the
      // raw source colour, so blending works with other operations than a plain copy.
      row[x] = (blend && cov < 255) ? Lerp(row[x], out, cov) : out;
    }
  }
  Cairo().surface_mark_dirty(b->canvas);
  b->Push(first, end);
}

// Bresenham's line, with dy held negative so that one error term serves both axes. From (0,0) to
// (4,2) it marks (0,0), (1,1), (2,1) and (3,2). The phase also advances over gaps and over points
// outside the mask, which keeps dashes in step from one segment to the next. With a null phase the
// line comes out solid, as each pattern starts with a drawn run.
void MaskLine(Mask& m, int x0, int y0, int x1, int y1, int dash, int* phase) {
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  int x = x0, y = y0;
  while (x != x1 || y != y1) {  // the last point is not drawn
    if (DashOn(dash, phase ? *phase : 0)) m.SetPixel(x, y);
    if (phase) ++*phase;
    // Both tests below use this one value, taken before err changes; when both hold, the step is
    // diagonal.
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// Reads the pen without a null check, so the drawing functions here test PenIsNull first.
COLORREF PenColor(const DC& dc) { return dc.s.pen->dcPen ? dc.s.dcPenColor : dc.s.pen->color; }
bool PenIsNull(const DC& dc) { return !dc.s.pen || dc.s.pen->Dash() == PS_NULL; }
bool BrushIsNull(const DC& dc) { return !dc.s.brush || dc.s.brush->style == BS_NULL; }

// Widths of 0 and 1 stay one pixel at whatever scale; wider pens follow the horizontal scale and
// do not vanish. Width 5 at scale 1.5 gives 8, and width 2 at scale 0.1 rounds to 0 and is raised
// to 1.
int PenDeviceWidth(const DC& dc) {
  if (!dc.s.pen || dc.s.pen->width <= 1) return 1;
  int w = int(std::lround(dc.s.pen->width * std::fabs(dc.XScale())));
  return w < 1 ? 1 : w;
}

// Draws connected segments given in device coordinates. The whole figure goes into one mask and is
// composed once, so where it crosses itself an operation such as XOR is applied a single time and
// does not cancel out.
void StrokeDevice(DC& dc, const std::vector<POINT>& pts, bool closed) {
  Bitmap* b = dc.Surface();
  if (PenIsNull(dc) || !b || pts.size() < 2) return;
  Mask m(b->width, b->height);
  int w = PenDeviceWidth(dc);
  int dash = dc.s.pen->Dash();
  // Thin pens are walked pixel by pixel; wide pens and pens with their own dash list need cairo's
  // stroker.
  if (w <= 1 && dc.s.pen->userStyle.empty()) {
    int phase = 0;
    // Each segment leaves out its end point, which the next one draws as its start. An open line
    // therefore lacks its final pixel, as in GDI, while the closing segment below completes a
    // closed figure.
    for (size_t i = 0; i + 1 < pts.size(); i++) MaskLine(m, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, dash, &phase);
    if (closed) MaskLine(m, pts.back().x, pts.back().y, pts[0].x, pts[0].y, dash, &phase);
  } else {
    cairo_t* cr = m.cr;
    Cairo().set_line_width(cr, w);
    DWORD cap = dc.s.pen->style & PS_ENDCAP_MASK, join = dc.s.pen->style & PS_JOIN_MASK;
    Cairo().set_line_cap(cr, cap == PS_ENDCAP_FLAT ? CAIRO_LINE_CAP_BUTT : cap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                                                                 : CAIRO_LINE_CAP_ROUND);
    Cairo().set_line_join(cr, join == PS_JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL : join == PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                                                                                  : CAIRO_LINE_JOIN_ROUND);
    if (!dc.s.pen->userStyle.empty()) {
      std::vector<double> d;
      // User dash lengths are multiplied by the device width: the list {3, 1} on a pen 4 wide
      // gives 12 pixels on and 4 off.
      for (DWORD v : dc.s.pen->userStyle) d.push_back(double(v) * (w > 1 ? w : 1));
      Cairo().set_dash(cr, d.data(), int(d.size()), 0);
    }
    // An odd width has to be centred on a pixel centre to cover whole pixels. Width 3 at y = 10 is
    // centred on 10.5 and covers rows 9 to 11; width 2 is centred on 10 and covers rows 9 and 10.
    double off = (w % 2) ? 0.5 : 0.0;
    Cairo().move_to(cr, pts[0].x + off, pts[0].y + off);
    for (size_t i = 1; i < pts.size(); i++) Cairo().line_to(cr, pts[i].x + off, pts[i].y + off);
    // Closing the path gives the first corner a proper join, where merely returning to the start
    // would leave two line caps.
    if (closed) Cairo().close_path(cr);
    Cairo().stroke(cr);
  }
  Compose(dc, m, PenColor(dc), nullptr, dc.s.rop2, false);
}

// Fills the path that build adds to the mask's context, in device coordinates. arg is passed on
// untyped, so it must point to the very type that build casts it to.
void FillDevicePath(DC& dc, void (*build)(cairo_t*, const void*), const void* arg, cairo_fill_rule_t rule) {
  Bitmap* b = dc.Surface();
  if (BrushIsNull(dc) || !b) return;
  Mask m(b->width, b->height);
  Cairo().set_fill_rule(m.cr, rule);
  build(m.cr, arg);
  Cairo().fill(m.cr);
  const Brush& br = *dc.s.brush;
  bool solid = br.style == BS_SOLID;
  // A solid brush is passed as a plain colour, which spares a BrushPixel call for each pixel;
  // other styles are looked up pixel by pixel.
  Compose(dc, m, br.dcBrush ? dc.s.dcBrushColor : br.color, solid ? nullptr : &br, dc.s.rop2, false);
}

namespace {

// Edges in device pixels, with right and bottom excluded. They are doubles so that outlines can be
// moved by half a pixel.
struct RectArg {
  double l, t, r, b;
};
void BuildRect(cairo_t* cr, const void* a) {
  auto* r = static_cast<const RectArg*>(a);
  Cairo().rectangle(cr, r->l, r->t, r->r - r->l, r->b - r->t);
}
void BuildEllipse(cairo_t* cr, const void* a) {
  auto* r = static_cast<const RectArg*>(a);
  double rx = (r->r - r->l) / 2, ry = (r->b - r->t) / 2;
  // An empty box adds no path. A scale of zero would put the cairo context into a permanent error
  // state.
  if (rx <= 0 || ry <= 0) return;
  // The unit circle is stretched by the matrix, but the matrix is restored before the caller
  // strokes. The path keeps its shape, and the pen keeps an even thickness all round instead of
  // being stretched as well.
  Cairo().save(cr);
  Cairo().translate(cr, r->l + rx, r->t + ry);
  Cairo().scale(cr, rx, ry);
  Cairo().arc(cr, 0, 0, 1, 0, 2 * M_PI);
  Cairo().restore(cr);
}
struct RoundArg {
  RectArg r;
  double rx, ry;
};
// The radii are held to half the box so that opposite corners cannot overlap: a 20 by 10 box with
// radii of 8 uses 8 across and 5 down. With no radius left it becomes a plain rectangle.
void BuildRound(cairo_t* cr, const void* a) {
  auto* q = static_cast<const RoundArg*>(a);
  double rx = std::min(q->rx, (q->r.r - q->r.l) / 2), ry = std::min(q->ry, (q->r.b - q->r.t) / 2);
  if (rx <= 0 || ry <= 0) return BuildRect(cr, &q->r);
  auto corner = [&](double cx, double cy, double a0) {
    Cairo().save(cr);
    Cairo().translate(cr, cx, cy);
    Cairo().scale(cr, rx, ry);
    Cairo().arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
    Cairo().restore(cr);
  };
  // Starts without a current point, so the first arc is not joined to anything before it. The
  // corners then run clockwise from the top right, and cairo draws the straight sides itself by
  // linking each arc to the one before.
  Cairo().new_sub_path(cr);
  corner(q->r.r - rx, q->r.t + ry, -M_PI / 2);
  corner(q->r.r - rx, q->r.b - ry, 0);
  corner(q->r.l + rx, q->r.b - ry, M_PI / 2);
  corner(q->r.l + rx, q->r.t + ry, M_PI);
  Cairo().close_path(cr);
}
// Borrows the polygons; the vector must outlive the fill that uses it.
struct PolyArg {
  const std::vector<std::vector<POINT>>* polys;
};
// Puts the polygons into one path, so the fill rule decides what happens where they overlap. The
// half-pixel offset runs the edges through the centres of the pixels that the outline marks.
void BuildPoly(cairo_t* cr, const void* a) {
  for (const auto& poly : *static_cast<const PolyArg*>(a)->polys) {
    if (poly.empty()) continue;
    Cairo().move_to(cr, poly[0].x + 0.5, poly[0].y + 0.5);
    for (size_t i = 1; i < poly.size(); i++) Cairo().line_to(cr, poly[i].x + 0.5, poly[i].y + 0.5);
    Cairo().close_path(cr);
  }
}

// Sorts the corners after mapping, so a mirrored mapping or swapped arguments still give left <=
// right and top <= bottom.
RectArg DeviceBox(const DC& d, int l, int t, int r, int b) {
  POINT a = ToDevice(d, l, t), c = ToDevice(d, r, b);
  return {double(std::min(a.x, c.x)), double(std::min(a.y, c.y)), double(std::max(a.x, c.x)), double(std::max(a.y, c.y))};
}

// Strokes a closed curve path with the pen (curves need Cairo even for one-pixel pens).
void StrokePath(DC& dc, void (*build)(cairo_t*, const void*), const void* arg) {
  Bitmap* b = dc.Surface();
  if (PenIsNull(dc) || !b) return;
  Mask m(b->width, b->height);
  Cairo().set_line_width(m.cr, PenDeviceWidth(dc));
  build(m.cr, arg);
  Cairo().stroke(m.cr);
  Compose(dc, m, PenColor(dc), nullptr, dc.s.rop2, false);
}

// Fills a device box with a brush handle, ignoring the DC's raster operation in favour of a plain
// copy. Returns 1 on success and 0 on failure, which FillRect and FrameRect pass on as their own
// result.
int FillDeviceRect(DC& d, const RectArg& r, HBRUSH brush) {
  auto br = Get<Brush>(brush, Kind::Brush);
  if (!br) {
    // A system colour index + 1 stands for that colour's brush; the window layer owns them.
    uintptr_t v = reinterpret_cast<uintptr_t>(brush);
    if (v >= 1 && v <= 31) {
      using SysBrushFn = HBRUSH (*)(int);
      // Looked up at run time, so this library does not have to link against the window layer. If
      // the function is absent, the handle is reported as invalid. COLOR_WINDOW is 5, so callers
      // pass 6 and 5 is asked for here.
      auto fn = reinterpret_cast<SysBrushFn>(dlsym(RTLD_DEFAULT, "GetSysColorBrush"));
      if (fn) br = Get<Brush>(fn(int(v - 1)), Kind::Brush);
    }
    if (!br) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
  }
  Bitmap* b = d.Surface();
  if (!b) return 0;
  // A null brush is a valid one that paints nothing, so this counts as success.
  if (br->style == BS_NULL) return 1;
  Mask m(b->width, b->height);
  BuildRect(m.cr, &r);
  Cairo().fill(m.cr);
  Compose(d, m, br->dcBrush ? d.s.dcBrushColor : br->color, br->style == BS_SOLID ? nullptr : br.get(), R2_COPYPEN, false);
  return 1;
}

}  // namespace
}  // namespace qxvgdi

using namespace qxvgdi;

extern "C" {

// The position is kept in logical units and mapped when a line is drawn, so changing the mapping
// in between also moves the start of the next line.
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return FALSE;
  if (previous) *previous = d->s.current;
  d->s.current = {x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC dc, LPPOINT point) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !point) return FALSE;
  *point = d->s.current;
  return TRUE;
}

// The position moves on even if a null pen drew nothing. One-pixel pens leave out the end point,
// so a chain of calls does not paint the shared pixel twice.
BOOL LineTo(HDC dc, int x, int y) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return FALSE;
  StrokeDevice(*d, {ToDevice(*d, d->s.current.x, d->s.current.y), ToDevice(*d, x, y)}, false);
  d->s.current = {x, y};
  return TRUE;
}

// Unlike PolylineTo, this neither uses nor moves the current position, so it needs two points of
// its own.
BOOL Polyline(HDC dc, const POINT* points, int count) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !points || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<POINT> pts;
  for (int i = 0; i < count; i++) pts.push_back(ToDevice(*d, points[i].x, points[i].y));
  StrokeDevice(*d, pts, false);
  return TRUE;
}

BOOL PolylineTo(HDC dc, const POINT* points, DWORD count) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !points || count == 0) return FALSE;
  // The current position is the first vertex, which is why a single point is enough here.
  std::vector<POINT> pts{ToDevice(*d, d->s.current.x, d->s.current.y)};
  for (DWORD i = 0; i < count; i++) pts.push_back(ToDevice(*d, points[i].x, points[i].y));
  StrokeDevice(*d, pts, false);
  d->s.current = points[count - 1];
  return TRUE;
}

// The points of all polygons lie one after another, and counts cuts them up: counts of 3 and 4 use
// points 0 to 2 and 3 to 6. They are filled together as one path, so an inner polygon can cut a
// hole, and then outlined one by one on top of the fill.
BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !points || !counts || polygons <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::vector<POINT>> polys;
  const POINT* p = points;
  for (int i = 0; i < polygons; i++) {
    // All counts are checked before the first drawing call, so a bad one leaves the surface
    // unchanged.
    if (counts[i] < 2) return FALSE;
    std::vector<POINT> poly;
    for (int k = 0; k < counts[i]; k++) poly.push_back(ToDevice(*d, p[k].x, p[k].y));
    p += counts[i];
    polys.push_back(std::move(poly));
  }
  PolyArg arg{&polys};
  FillDevicePath(*d, BuildPoly, &arg, d->s.polyFill == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  for (const auto& poly : polys) StrokeDevice(*d, poly, true);
  return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  INT c = count;
  return PolyPolygon(dc, points, &c, 1);
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return FALSE;
  RectArg r = DeviceBox(*d, left, top, right, bottom);
  if (r.r <= r.l || r.b <= r.t) return TRUE;
  if (PenIsNull(*d)) {
    // Without a pen the filled area is one pixel smaller in each direction.
    RectArg f{r.l, r.t, r.r - 1, r.b - 1};
    FillDevicePath(*d, BuildRect, &f, CAIRO_FILL_RULE_WINDING);
    return TRUE;
  }
  FillDevicePath(*d, BuildRect, &r, CAIRO_FILL_RULE_WINDING);
  // The box excludes its right and bottom edges, so the outline runs through the last pixels
  // inside: a box from 10 to 20 is outlined from 10 to 19.
  int l = int(r.l), t = int(r.t), rr = int(r.r) - 1, bb = int(r.b) - 1;
  StrokeDevice(*d, {{l, t}, {rr, t}, {rr, bb}, {l, bb}}, true);
  if (rr == l || bb == t) {  // a one-pixel rectangle: the closed path draws nothing
    Bitmap* b = d->Surface();
    Mask m(b->width, b->height);
    for (int y = t; y <= bb; y++)
      for (int x = l; x <= rr; x++) m.SetPixel(x, y);
    Compose(*d, m, PenColor(*d), nullptr, d->s.rop2, false);
  }
  return TRUE;
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return FALSE;
  RectArg r = DeviceBox(*d, left, top, right, bottom);
  // width and height are the full axes of the corner ellipse, so the radii are half of them after
  // scaling.
  double rx = std::fabs(width * d->XScale()) / 2, ry = std::fabs(height * d->YScale()) / 2;
  RoundArg fill{r, rx, ry};
  FillDevicePath(*d, BuildRound, &fill, CAIRO_FILL_RULE_WINDING);
  // The outline is drawn half a pixel inside the box so that a one-pixel stroke covers the border
  // pixels exactly: edges 10 and 20 become 10.5 and 19.5, covering pixels 10 and 19.
  RoundArg edge{{r.l + 0.5, r.t + 0.5, r.r - 0.5, r.b - 0.5}, rx, ry};
  StrokePath(*d, BuildRound, &edge);
  return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return FALSE;
  RectArg r = DeviceBox(*d, left, top, right, bottom);
  FillDevicePath(*d, BuildEllipse, &r, CAIRO_FILL_RULE_WINDING);
  RectArg edge{r.l + 0.5, r.t + 0.5, r.r - 0.5, r.b - 0.5};
  StrokePath(*d, BuildEllipse, &edge);
  return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return CLR_INVALID;
  Bitmap* b = d->Surface();
  POINT p = ToDevice(*d, x, y);
  if (p.x < 0 || p.y < 0 || p.x >= b->width || p.y >= b->height || !InClip(*d, p.x, p.y)) return CLR_INVALID;
  b->Pull();
  Cairo().surface_flush(b->canvas);
  // The colour goes through the bitmap's Quantise and is read back below, so the caller gets what
  // the surface really holds, which may differ from the colour asked for. The DC's raster
  // operation plays no part.
  b->Row(p.y)[p.x] = b->Quantise(ToXrgb(ResolveColor(*d, color)));
  Cairo().surface_mark_dirty(b->canvas);
  b->Push();
  return FromXrgb(b->Row(p.y)[p.x]);
}

COLORREF GetPixel(HDC dc, int x, int y) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return CLR_INVALID;
  Bitmap* b = d->Surface();
  POINT p = ToDevice(*d, x, y);
  if (p.x < 0 || p.y < 0 || p.x >= b->width || p.y >= b->height) return CLR_INVALID;
  b->Pull();
  // Pending cairo drawing has to land before the pixel is read. Nothing is changed, so no Push
  // follows.
  Cairo().surface_flush(b->canvas);
  return FromXrgb(b->Row(p.y)[p.x]);
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !rect) return 0;
  return FillDeviceRect(*d, DeviceBox(*d, rect->left, rect->top, rect->right, rect->bottom), brush);
}

BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush) {
  auto d = qxvgdi::GetDC(dc);
  auto r = Get<Region>(rgn, Kind::Region);
  if (!d || !r) return FALSE;
  int n = Cairo().region_num_rectangles(r->rgn);
  // An empty region succeeds without painting. If a fill fails, the rectangles before it stay
  // painted.
  for (int i = 0; i < n; i++) {
    cairo_rectangle_int_t rc;
    Cairo().region_get_rectangle(r->rgn, i, &rc);
    if (!FillDeviceRect(*d, {double(rc.x), double(rc.y), double(rc.x + rc.width), double(rc.y + rc.height)}, brush))
      return FALSE;
  }
  return TRUE;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !rect) return 0;
  RectArg r = DeviceBox(*d, rect->left, rect->top, rect->right, rect->bottom);
  if (r.r <= r.l || r.b <= r.t) return 1;
  // Four strips, one device pixel thick at whatever scale. The corners are painted twice, which
  // does no harm because FillDeviceRect copies and does not combine.
  return FillDeviceRect(*d, {r.l, r.t, r.r, r.t + 1}, brush) && FillDeviceRect(*d, {r.l, r.b - 1, r.r, r.b}, brush) &&
         FillDeviceRect(*d, {r.l, r.t, r.l + 1, r.b}, brush) && FillDeviceRect(*d, {r.r - 1, r.t, r.r, r.b}, brush);
}

// Flips the colour bits of the pixels that want accepts and the clip region allows; the top byte
// stays as it is. want receives device coordinates, and the loops cut the box to the surface. A
// second identical call restores the pixels.
static void InvertPixels(DC& d, const RectArg& r, bool (*want)(int, int)) {
  Bitmap* b = d.Surface();
  b->Pull();
  Cairo().surface_flush(b->canvas);
  for (int y = std::max(0, int(r.t)); y < std::min(b->height, int(r.b)); y++)
    for (int x = std::max(0, int(r.l)); x < std::min(b->width, int(r.r)); x++)
      if (want(x, y) && InClip(d, x, y)) b->Row(y)[x] ^= 0x00FFFFFF;
  Cairo().surface_mark_dirty(b->canvas);
  b->Push();
}

BOOL InvertRect(HDC dc, const RECT* rect) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !rect) return FALSE;
  InvertPixels(*d, DeviceBox(*d, rect->left, rect->top, rect->right, rect->bottom), [](int, int) { return true; });
  return TRUE;
}

// The dots follow the parity of the device coordinates, not the corner of the box, so a frame is
// erased by drawing the same rectangle again at the same place.
BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !rect) return FALSE;
  RectArg r = DeviceBox(*d, rect->left, rect->top, rect->right, rect->bottom);
  if (r.r <= r.l || r.b <= r.t) return TRUE;
  // A dotted frame inverted on every other pixel: drawing it twice removes it.
  auto dots = [](int x, int y) { return ((x + y) & 1) == 0; };
  InvertPixels(*d, {r.l, r.t, r.r, r.t + 1}, dots);
  // No pixel may be inverted twice, as that would undo it. The corners therefore belong to the top
  // and bottom strips, the sides start and end one row further in, and a frame one pixel high or
  // wide skips its second strip.
  if (r.b - 1 > r.t) InvertPixels(*d, {r.l, r.b - 1, r.r, r.b}, dots);
  InvertPixels(*d, {r.l, r.t + 1, r.l + 1, r.b - 1}, dots);
  if (r.r - 1 > r.l) InvertPixels(*d, {r.r - 1, r.t + 1, r.r, r.b - 1}, dots);
  return TRUE;
}

}  // extern "C"
