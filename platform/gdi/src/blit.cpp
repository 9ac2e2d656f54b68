// Bit-block transfers: every ternary raster operation over source, pattern and destination,
// with stretching (nearest pixel), mirroring, the monochrome colour rules, packed DIBs and icons.
#include "gdi_internal.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>

namespace qxvgdi {

namespace {
// Combines source, pattern and destination pixels under a ternary raster operation and writes the
// result to a DC's bitmap. The public calls map logical rectangles to device pixels, prepare the
// source as a flat pixel array (a snapshot of a DC, a decoded DIB or an icon bitmap) and hand both
// to Blit. Blit does the mirroring, scaling, clipping and monochrome conversion, between a Pull
// that picks up direct writes to DIB bits and a Push that stores the result. Operations that need
// no source take the PatBlt route.
inline uint32_t Rop3(unsigned code, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (unsigned idx = 0; idx < 8; idx++) {
    if (!(code & (1u << idx))) continue;
    // The operation code is a truth table indexed by pattern (4), source (2) and destination (1).
    // SRCCOPY has code 0xCC, with bits 2, 3, 6 and 7 set: just the indices in which the source bit
    // is 1. The mask m marks the pixel bits that match this index.
    uint32_t m = ((idx & 4) ? p : ~p) & ((idx & 2) ? s : ~s) & ((idx & 1) ? d : ~d);
    r |= m;
  }
  return (r & 0xFFFFFF) | 0xFF000000u;
}
// The source matters if two table entries differing only in index bit 2 disagree. For PATCOPY,
// 0xF0, the masked difference is 0, so no source is needed; for SRCCOPY, 0xCC, it is 0x33.
bool UsesSource(unsigned code) { return (((code >> 2) ^ code) & 0x33) != 0; }
// Same test for index bit 4, comparing the upper half of the table with the lower half.
bool UsesPattern(unsigned code) { return (((code >> 4) ^ code) & 0x0F) != 0; }
}  // namespace

// Works in device pixels. src may be null when the operation ignores the source, and an empty
// extent counts as success. Pixels outside the bitmap, the clip region or the source image are
// left as they were.
bool Blit(DC& dest, int dx, int dy, int dw, int dh, const SourcePixels* src, COLORREF srcBk, int sx, int sy, int sw,
          int sh, DWORD rop) {
  Bitmap* b = dest.Surface();
  if (!b) return false;
  unsigned code = (rop >> 16) & 0xFF;
  bool useSrc = UsesSource(code), usePat = UsesPattern(code);
  if (useSrc && !src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  bool mirrorX = false, mirrorY = false;
  // A negative extent runs from its start pixel backwards: (start + extent, start].
  if (dw < 0) { dx += dw + 1; dw = -dw; mirrorX = !mirrorX; }
  if (dh < 0) { dy += dh + 1; dh = -dh; mirrorY = !mirrorY; }
  if (sw < 0) { sx += sw + 1; sw = -sw; mirrorX = !mirrorX; }
  if (sh < 0) { sy += sh + 1; sh = -sh; mirrorY = !mirrorY; }
  if (dw == 0 || dh == 0) return true;
  if (useSrc && (sw == 0 || sh == 0)) return true;
  b->Pull();
  // Needed besides Pull, which returns without flushing for a device-dependent bitmap; pending
  // Cairo drawing must reach memory before rows are accessed directly.
  Cairo().surface_flush(b->canvas);
  uint32_t textPx = ToXrgb(ResolveColor(dest, dest.s.textColor)), bkPx = ToXrgb(ResolveColor(dest, dest.s.bkColor));
  uint32_t srcBkPx = ToXrgb(srcBk) & 0xFFFFFF;
  const Brush* brush = dest.s.brush.get();
  for (int j = 0; j < dh; j++) {
    int Y = dy + j;
    if (Y < 0 || Y >= b->height) continue;
    int srcY = 0;
    if (useSrc) {
      int sj = mirrorY ? dh - 1 - j : j;
      // Samples at the centre of the destination pixel. Shrinking the offset range from 4 rows to
      // 2 maps 0, 1, 2, 3 to 0, 0, 1, 1, and equal extents map one to one. The 64-bit product
      // avoids overflow.
      srcY = sy + int((int64_t(sj) * 2 + 1) * sh / (int64_t(dh) * 2));
      if (srcY < 0 || srcY >= src->height) continue;
    }
    uint32_t* row = b->Row(Y);
    for (int i = 0; i < dw; i++) {
      int X = dx + i;
      if (X < 0 || X >= b->width || !InClip(dest, X, Y)) continue;
      uint32_t S = 0, P = 0;
      if (useSrc) {
        int si = mirrorX ? dw - 1 - i : i;
        int srcX = sx + int((int64_t(si) * 2 + 1) * sw / (int64_t(dw) * 2));
        if (srcX < 0 || srcX >= src->width) continue;
        S = src->px[size_t(srcY) * size_t(src->stride) + size_t(srcX)] | 0xFF000000u;
        // A monochrome source takes the destination DC's colours: black becomes the text colour
        // and white the background colour. In the other direction, pixels equal to the source
        // background become white and the rest black. Between two monochrome bitmaps the pixels
        // pass unchanged.
        if (src->monochrome && !b->monochromeDdb) S = (S & 0xFFFFFF) ? bkPx : textPx;
        else if (!src->monochrome && b->monochromeDdb) S = ((S & 0xFFFFFF) == srcBkPx) ? 0xFFFFFFFFu : 0xFF000000u;
      }
      if (usePat) {
        // Without a usable brush, a pattern operation leaves the pixel untouched.
        if (!brush || brush->style == BS_NULL) continue;
        P = BrushPixel(dest, *brush, X, Y) | 0xFF000000u;
      }
      row[X] = Rop3(code, P, S, row[X]);
    }
  }
  Cairo().surface_mark_dirty(b->canvas);
  b->Push();
  return true;
}

namespace {

// A snapshot of a DC's surface as source pixels (a copy, so that a DC may blit onto itself).
struct Snapshot {
  std::vector<uint32_t> px;
  SourcePixels view;
  bool Take(const DC& dc) {
    Bitmap* b = dc.Surface();
    if (!b) return false;
    b->Pull();
    Cairo().surface_flush(b->canvas);
    px.resize(size_t(b->width) * size_t(b->height));
    for (int y = 0; y < b->height; y++) memcpy(&px[size_t(y) * size_t(b->width)], b->Row(y), size_t(b->width) * 4);
    // The view points into px, so it is valid only while this snapshot exists and px keeps its
    // storage.
    view = {px.data(), b->width, b->height, b->width, b->monochromeDdb};
    return true;
  }
};

// Maps two opposite corners and subtracts, so the extent follows the DC's scaling. A flipped axis
// gives a negative extent, which Blit treats as mirroring.
void DeviceRect(const DC& d, int x, int y, int w, int h, int* dx, int* dy, int* dw, int* dh) {
  POINT a = ToDevice(d, x, y), c = ToDevice(d, x + w, y + h);
  *dx = a.x;
  *dy = a.y;
  *dw = c.x - a.x;
  *dh = c.y - a.y;
}

int StretchPixels(DC& d, int x, int y, int w, int h, const std::vector<uint32_t>& px, int iw, int ih, int srcX,
                  int srcTop, int srcW, int srcH, DWORD rop) {
  SourcePixels sp{px.data(), iw, ih, iw, false};
  int dx, dy, dw, dh;
  DeviceRect(d, x, y, w, h, &dx, &dy, &dw, &dh);
  return Blit(d, dx, dy, dw, dh, &sp, 0, srcX, srcTop, srcW, srcH, rop) ? 1 : 0;
}

}  // namespace
}  // namespace qxvgdi

using namespace qxvgdi;

extern "C" {

// Refuses operations that read a source, since it has none to offer.
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return FALSE;
  if (UsesSource((rop >> 16) & 0xFF)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int dx, dy, dw, dh;
  DeviceRect(*d, x, y, width, height, &dx, &dy, &dw, &dh);
  return Blit(*d, dx, dy, dw, dh, nullptr, 0, 0, 0, 0, 0, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
  auto d = qxvgdi::GetDC(dest);
  if (!d) return FALSE;
  // Decided before the source DC is looked up, so src may be null for these operations.
  if (!UsesSource((rop >> 16) & 0xFF)) return PatBlt(dest, x, y, width, height, rop);
  auto s = qxvgdi::GetDC(src);
  if (!s) return FALSE;
  Snapshot snap;
  if (!snap.Take(*s)) return FALSE;
  int dx, dy, dw, dh, sx, sy, sw, sh;
  DeviceRect(*d, x, y, width, height, &dx, &dy, &dw, &dh);
  DeviceRect(*s, srcX, srcY, srcWidth, srcHeight, &sx, &sy, &sw, &sh);
  return Blit(*d, dx, dy, dw, dh, &snap.view, ResolveColor(*s, s->s.bkColor), sx, sy, sw, sh, rop);
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  auto s = src ? Get<DC>(src, Kind::DC) : nullptr;
  if (s) {
    // The source extent is the destination extent measured in the source's own mapping.
    auto d = qxvgdi::GetDC(dest);
    if (!d) return FALSE;
    // If the destination scales by 2 and the source by 1, a width of 10 covers 20 device pixels,
    // so 20 source units are requested and the copy stays unscaled.
    double sw = width * d->XScale() / s->XScale(), sh = height * d->YScale() / s->YScale();
    return StretchBlt(dest, x, y, width, height, src, srcX, srcY, int(std::lround(sw)), int(std::lround(sh)), rop);
  }
  if (UsesSource((rop >> 16) & 0xFF)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return PatBlt(dest, x, y, width, height, rop);
}

// Decoded rows are top-down, so a bottom-up srcY has to be converted: with 100 rows, srcY 10 and
// srcHeight 20, the source starts at row 70. The result is the DIB's full height, not the number
// of lines drawn.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return 0;
  std::vector<uint32_t> px;
  int iw = 0, ih = 0;
  if (!DecodeDib(info, bits, usage, d.get(), px, &iw, &ih)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // For a bottom-up DIB the source origin is its lower-left corner.
  int top = info->bmiHeader.biHeight > 0 ? ih - (srcY + srcHeight) : srcY;
  if (!StretchPixels(*d, x, y, width, height, px, iw, ih, srcX, top, srcWidth, srcHeight, rop)) return 0;
  return ih;
}

// Only the origin goes through the DC's mapping; width and height are device pixels, so the image
// is never scaled.
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int srcX, int srcY, UINT startScan,
                      UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !info || !bits || scanLines == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The bits hold scan lines startScan .. startScan + scanLines - 1 of the whole image.
  bool bottomUp = info->bmiHeader.biHeight > 0;
  int fullH = bottomUp ? info->bmiHeader.biHeight : -info->bmiHeader.biHeight;
  const BITMAPINFOHEADER& ih0 = info->bmiHeader;
  size_t table = ih0.biBitCount <= 8 ? size_t(ih0.biClrUsed && ih0.biClrUsed < (1u << ih0.biBitCount) ? ih0.biClrUsed : (1u << ih0.biBitCount)) *
                                           (usage == DIB_PAL_COLORS ? 2 : 4)
                                     : (ih0.biCompression == BI_BITFIELDS ? 12 : 0);
  // The header is copied with its colour table or masks because the height is changed below to the
  // lines present, and the caller's structure must stay as it is.
  std::vector<BYTE> hdr(ih0.biSize + table);
  memcpy(hdr.data(), info, hdr.size());
  auto* part = reinterpret_cast<BITMAPINFO*>(hdr.data());
  UINT lines = scanLines;
  if (startScan >= UINT(fullH)) return 0;
  if (startScan + lines > UINT(fullH)) lines = UINT(fullH) - startScan;
  part->bmiHeader.biHeight = bottomUp ? LONG(lines) : -LONG(lines);
  std::vector<uint32_t> px;
  int iw = 0, ih = 0;
  if (!DecodeDib(part, bits, usage, d.get(), px, &iw, &ih)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Rows of the part in whole-image top-down coordinates.
  int partTop = bottomUp ? fullH - int(startScan + lines) : int(startScan);
  int srcTop = bottomUp ? fullH - (srcY + int(height)) : srcY;
  // Intersects the wanted rows with those supplied. For a bottom-up image of 100 rows, a band of
  // 25 scans from scan 0 covers rows 75 to 99; when the whole image is wanted, it is drawn 75
  // pixels below the origin.
  int y0 = std::max(srcTop, partTop), y1 = std::min(srcTop + int(height), partTop + int(lines));
  if (y1 <= y0) return 0;
  SourcePixels sp{px.data(), iw, ih, iw, false};
  POINT o = ToDevice(*d, x, y);
  int rows = y1 - y0;
  Blit(*d, o.x, o.y + (y0 - srcTop), int(width), rows, &sp, 0, srcX, y0 - partTop, int(width), rows, SRCCOPY);
  return int(lines);
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flicker, UINT flags) {
  auto d = qxvgdi::GetDC(dc);
  if (!d || !icon) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Icons belong to the window layer; their bitmaps are asked for by the standard call.
  struct IconInfo {
    BOOL fIcon;
    DWORD xHotspot, yHotspot;
    HBITMAP hbmMask, hbmColor;
  } ii{};
  using GetIconInfoFn = BOOL (*)(HICON, IconInfo*);
  // Looked up at run time, so this library does not need the window layer at link time; if the
  // function is absent the call fails. IconInfo must match the layout which that function fills
  // in.
  auto getInfo = reinterpret_cast<GetIconInfoFn>(dlsym(RTLD_DEFAULT, "GetIconInfo"));
  if (!getInfo || !getInfo(icon, &ii) || !ii.hbmMask) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto mask = Get<Bitmap>(ii.hbmMask, Kind::Bitmap);
  auto color = ii.hbmColor ? Get<Bitmap>(ii.hbmColor, Kind::Bitmap) : nullptr;
  BOOL ok = FALSE;
  if (mask) {
    // An icon without a colour bitmap stacks two images in its mask, the AND part above the XOR
    // part. A 32x64 mask therefore describes an icon 32 pixels high.
    int iw = mask->width, ih = color ? mask->height : mask->height / 2;
    int w = width ? width : iw, h = height ? height : ih;
    if (flags & DI_DEFAULTSIZE) {
      w = width ? width : 32;
      h = height ? height : 32;
    }
    auto drawBitmap = [&](Bitmap& bm, int top, DWORD rop) {
      bm.Pull();
      Cairo().surface_flush(bm.canvas);
      std::vector<uint32_t> px(size_t(bm.width) * size_t(bm.height));
      for (int r = 0; r < bm.height; r++) memcpy(&px[size_t(r) * size_t(bm.width)], bm.Row(r), size_t(bm.width) * 4);
      SourcePixels sp{px.data(), bm.width, bm.height, bm.width, bm.monochromeDdb};
      POINT a = ToDevice(*d, x, y), c = ToDevice(*d, x + w, y + h);
      // Icon masks keep their meaning (black = draw, white = keep) whatever the DC's colours.
      COLORREF tc = d->s.textColor, bc = d->s.bkColor;
      // Blit reads these colours for a monochrome source, so they are replaced during the call and
      // restored before the lambda returns.
      d->s.textColor = RGB(0, 0, 0);
      d->s.bkColor = RGB(255, 255, 255);
      bool r = Blit(*d, a.x, a.y, c.x - a.x, c.y - a.y, &sp, RGB(255, 255, 255), 0, top, bm.width, ih, rop);
      d->s.textColor = tc;
      d->s.bkColor = bc;
      return r;
    };
    ok = TRUE;
    UINT what = flags & DI_NORMAL;
    if (what == DI_NORMAL) {
      // The order matters: the AND step first blackens the pixels to be drawn and keeps those
      // under white, then XOR puts the image onto the black. Without a colour bitmap the lower
      // half of the mask provides that image.
      ok = drawBitmap(*mask, 0, SRCAND) && (color ? drawBitmap(*color, 0, SRCINVERT) : drawBitmap(*mask, ih, SRCINVERT));
    } else if (what == DI_MASK) {
      ok = drawBitmap(*mask, 0, SRCCOPY);
    } else if (what == DI_IMAGE) {
      ok = color ? drawBitmap(*color, 0, SRCCOPY) : drawBitmap(*mask, ih, SRCCOPY);
    }
  }
  // The bitmaps GetIconInfo hands out are the caller's to delete.
  DeleteObject(ii.hbmMask);
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  return ok;
}

}  // extern "C"
