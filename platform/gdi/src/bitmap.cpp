// Bitmaps: device-dependent and DIB sections, their canvas and bits, packed-DIB decoding and
// the DIB bit transfers.
#include "gdi_internal.h"

#include <cstring>

namespace qxvgdi {

namespace {
// Keeps a bitmap's pixels in a 32-bit Cairo canvas and converts between that canvas and packed
// formats from 1 to 32 bits. For a DIB section a second copy lives in the program-visible bits:
// Pull refreshes the canvas from the bits, and Push stores the canvas back and reduces it to
// colours the format can hold. Code that touches pixels therefore runs Pull, changes rows, marks
// the surface dirty and runs Push. DecodeDib reuses Pull on a temporary bitmap to turn a caller's
// DIB into top-down pixels, which SetDIBits then copies into a bitmap.
int DibStride(int width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

// Counts the zero bits below the mask's lowest set bit, so 0x03E0 gives 5. The zero test must come
// first, because the loop would never end on an empty mask.
int MaskShift(DWORD m) {
  int s = 0;
  if (!m) return 0;
  while (!(m & 1)) {
    m >>= 1;
    s++;
  }
  return s;
}
int MaskBits(DWORD m) {
  int n = 0;
  for (; m; m >>= 1) n += int(m & 1);
  return n;
}
// Scales a masked field to 0..255 with rounding, so that a full field becomes 255 and not 248. For
// a 5-bit field holding 16 the result is (16 * 255 + 15) / 31 = 132. Fields of eight bits or more
// just keep their top eight bits. The empty-mask return also prevents a division by zero.
uint8_t Expand(DWORD v, DWORD mask) {
  if (!mask) return 0;
  int bits = MaskBits(mask);
  DWORD x = (v & mask) >> MaskShift(mask);
  return uint8_t(bits >= 8 ? x >> (bits - 8) : (x * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
}
// Inverse of Expand, again rounding to the nearest step: 132 in a 5-bit field gives (132 * 31 +
// 127) / 255 = 16, the value Expand started from. Because of this round trip, repeated Pull and
// Push calls do not make 5-bit colours drift.
DWORD Compress(uint8_t c, DWORD mask) {
  if (!mask) return 0;
  int bits = MaskBits(mask);
  DWORD x = bits >= 8 ? DWORD(c) << (bits - 8) : (DWORD(c) * ((1u << bits) - 1) + 127) / 255;
  return (x << MaskShift(mask)) & mask;
}
}  // namespace

// The bitmap owns both its canvas and its bits. Code that lends it a foreign bits pointer has to
// clear the pointer before destruction, as DecodeDib does.
Bitmap::~Bitmap() {
  if (canvas) Cairo().surface_destroy(canvas);
  delete[] bits;
}

// Sets the size and allocates the canvas only; format fields, colours and DIB bits are the
// caller's to fill in. On failure the object can simply be dropped, since the destructor releases
// whatever was set.
bool Bitmap::Create(int w, int h) {
  width = w;
  height = h;
  canvas = Cairo().image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  // Cairo reports a failed creation through the status of the returned surface, not through a null
  // pointer.
  if (Cairo().surface_status(canvas) != CAIRO_STATUS_SUCCESS) return false;
  for (int y = 0; y < h; y++) memset(Row(y), 0, size_t(w) * 4);  // black, as a fresh bitmap is
  Cairo().surface_mark_dirty(canvas);
  return true;
}

// Rows count from the top whatever the DIB's own row order, and a pixel is 0xRRGGBB with the top
// byte unused by the RGB24 format. There is no range check on y, so callers clip first. After
// writing through the pointer they must mark the surface dirty.
uint32_t* Bitmap::Row(int y) const {
  return reinterpret_cast<uint32_t*>(Cairo().image_surface_get_data(canvas) + size_t(y) * size_t(Stride()));
}
int Bitmap::Stride() const { return Cairo().image_surface_get_stride(canvas); }

// Gives the colour that p turns into once stored in this bitmap's format, with the top byte set to
// 0xFF. With the default 16-bit masks a channel of 128 is stored as 16 and comes back as 132.
uint32_t Bitmap::Quantise(uint32_t p) const {
  uint8_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  if (bpp == 16) {
    // A zero mask means that none was given, and the 5-5-5 layout is used for that channel. Pull
    // and Push make the same choice, which keeps the three in agreement.
    DWORD rm = masks[0] ? masks[0] : 0x7C00, gm = masks[1] ? masks[1] : 0x03E0, bm = masks[2] ? masks[2] : 0x001F;
    DWORD v = Compress(r, rm) | Compress(g, gm) | Compress(b, bm);
    return 0xFF000000u | (Expand(v, rm) << 16) | (Expand(v, gm) << 8) | Expand(v, bm);
  }
  // Deep formats keep the colour unchanged, and so does an indexed bitmap without a colour table,
  // as there is nothing to match against.
  if (bpp >= 24 || colors.empty()) return p | 0xFF000000u;
  size_t best = 0;
  long bestD = -1;
  for (size_t i = 0; i < colors.size(); i++) {
    long dr = long(colors[i].rgbRed) - r, dg = long(colors[i].rgbGreen) - g, db = long(colors[i].rgbBlue) - b;
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison lets the lowest index win a tie, including duplicate table entries.
    // NearestIndex searches in the same way, so the index written by Push and the colour shown by
    // Quantise belong together.
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = i;
      if (d == 0) break;
    }
  }
  const RGBQUAD& c = colors[best];
  return 0xFF000000u | (c.rgbRed << 16) | (c.rgbGreen << 8) | c.rgbBlue;
}

// Finds the entry with the smallest squared RGB distance. An empty table yields 0.
static int NearestIndex(const std::vector<RGBQUAD>& colors, uint32_t p) {
  uint8_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  int best = 0;
  long bestD = -1;
  for (size_t i = 0; i < colors.size(); i++) {
    long dr = long(colors[i].rgbRed) - r, dg = long(colors[i].rgbGreen) - g, db = long(colors[i].rgbBlue) - b;
    long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = int(i);
      if (d == 0) break;
    }
  }
  return best;
}

// Rebuilds canvas rows firstRow up to but excluding endRow from the DIB bits, since a program may
// have written to them directly. A negative or too large endRow means the bitmap's height.
// Device-dependent bitmaps have no second copy, so the call leaves them alone.
void Bitmap::Pull(int firstRow, int endRow) {
  if (!dib || !bits) return;
  Cairo().surface_flush(canvas);
  if (endRow < 0 || endRow > height) endRow = height;
  for (int y = std::max(0, firstRow); y < endRow; y++) {
    // Canvas rows run top-down while a DIB is normally stored bottom-up. In a bottom-up DIB of
    // height 10, canvas row 0 reads stored row 9.
    const uint8_t* src = bits + size_t(topDown ? y : height - 1 - y) * size_t(dibStride);
    uint32_t* dst = Row(y);
    for (int x = 0; x < width; x++) {
      uint32_t p = 0;
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 3 takes the low
          // nibble of byte 1; at 1 bit, x = 3 takes bit 4 of byte 0.
          int idx = bpp == 8 ? src[x] : bpp == 4 ? (src[x / 2] >> (x % 2 ? 0 : 4)) & 0xF : (src[x / 8] >> (7 - x % 8)) & 1;
          // An index beyond a short colour table leaves the pixel black and avoids reading past
          // the table.
          if (size_t(idx) < colors.size()) p = (colors[idx].rgbRed << 16) | (colors[idx].rgbGreen << 8) | colors[idx].rgbBlue;
          break;
        }
        case 16: {
          DWORD v = DWORD(src[2 * x] | (src[2 * x + 1] << 8));
          DWORD rm = masks[0] ? masks[0] : 0x7C00, gm = masks[1] ? masks[1] : 0x03E0, bm = masks[2] ? masks[2] : 0x001F;
          p = (Expand(v, rm) << 16) | (Expand(v, gm) << 8) | Expand(v, bm);
          break;
        }
        // DIB pixels are stored blue first, so the third byte of the triple supplies red.
        case 24: p = (src[3 * x + 2] << 16) | (src[3 * x + 1] << 8) | src[3 * x]; break;
        default: {
          DWORD v;
          // Copied bytewise because the caller's buffer need not be aligned for a DWORD.
          memcpy(&v, src + 4 * x, 4);
          if (compression == BI_BITFIELDS) p = (Expand(v, masks[0]) << 16) | (Expand(v, masks[1]) << 8) | Expand(v, masks[2]);
          else p = v & 0xFFFFFF;
        }
      }
      dst[x] = 0xFF000000u | p;
    }
  }
  Cairo().surface_mark_dirty(canvas);
}

// Makes canvas changes permanent. For a DIB the pixels are encoded into bits; for a
// device-dependent bitmap the canvas is the only storage, so it is just reduced in place to the
// available colours. Run Pull before drawing, otherwise this overwrites what a program wrote into
// the bits in the meantime.
void Bitmap::Push(int firstRow, int endRow) {
  Cairo().surface_flush(canvas);
  if (endRow < 0 || endRow > height) endRow = height;
  firstRow = std::max(0, firstRow);
  if (!dib) {
    if (bpp < 24 || bpp == 16)
      for (int y = firstRow; y < endRow; y++) {
        uint32_t* row = Row(y);
        for (int x = 0; x < width; x++) row[x] = Quantise(row[x]);
      }
    Cairo().surface_mark_dirty(canvas);
    return;
  }
  for (int y = firstRow; y < endRow; y++) {
    uint8_t* dst = bits + size_t(topDown ? y : height - 1 - y) * size_t(dibStride);
    uint32_t* row = Row(y);
    // Several pixels share a byte at these depths and are ORed in below, so old bits must be
    // cleared first. Clearing the whole row loses nothing because the loop rewrites its full
    // width.
    if (bpp == 1 || bpp == 4) memset(dst, 0, size_t(dibStride));
    for (int x = 0; x < width; x++) {
      uint32_t p = row[x];
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          int idx = NearestIndex(colors, p);
          if (bpp == 8) dst[x] = uint8_t(idx);
          else if (bpp == 4) dst[x / 2] |= uint8_t(idx << (x % 2 ? 0 : 4));
          else dst[x / 8] |= uint8_t((idx & 1) << (7 - x % 8));
          // The canvas takes over the reduced colour too, so later drawing and reading see what
          // the bits can really represent.
          row[x] = Quantise(p);
          break;
        }
        case 16: {
          DWORD rm = masks[0] ? masks[0] : 0x7C00, gm = masks[1] ? masks[1] : 0x03E0, bm = masks[2] ? masks[2] : 0x001F;
          DWORD v = Compress((p >> 16) & 0xFF, rm) | Compress((p >> 8) & 0xFF, gm) | Compress(p & 0xFF, bm);
          dst[2 * x] = uint8_t(v);
          dst[2 * x + 1] = uint8_t(v >> 8);
          row[x] = Quantise(p);
          break;
        }
        case 24:
          dst[3 * x] = uint8_t(p);
          dst[3 * x + 1] = uint8_t(p >> 8);
          dst[3 * x + 2] = uint8_t(p >> 16);
          break;
        default: {
          DWORD v = p & 0xFFFFFF;
          if (compression == BI_BITFIELDS)
            v = Compress((p >> 16) & 0xFF, masks[0]) | Compress((p >> 8) & 0xFF, masks[1]) | Compress(p & 0xFF, masks[2]);
          memcpy(dst + 4 * x, &v, 4);
        }
      }
    }
  }
  Cairo().surface_mark_dirty(canvas);
}

// Builds the colour table that follows the header, or an empty one above 8 bits, where the pixels
// carry their colours themselves.
static std::vector<RGBQUAD> ReadColorTable(const BITMAPINFO* info, UINT usage, const DC* dc, int bpp) {
  std::vector<RGBQUAD> table;
  if (bpp > 8) return table;
  // A count of zero stands for the full table, and larger counts are cut to what the depth can
  // index: 300 colours at 4 bits become 16.
  DWORD n = info->bmiHeader.biClrUsed ? info->bmiHeader.biClrUsed : (1u << bpp);
  if (n > (1u << bpp)) n = 1u << bpp;
  const BYTE* base = reinterpret_cast<const BYTE*>(info) + info->bmiHeader.biSize;
  for (DWORD i = 0; i < n; i++) {
    // Here the table holds 16-bit indices into the DC's palette and not colours, so entries are
    // two bytes apart. Without a DC they become black.
    if (usage == DIB_PAL_COLORS) {
      WORD idx;
      memcpy(&idx, base + 2 * i, 2);
      COLORREF c = dc ? ResolveColor(*dc, PALETTEINDEX(idx)) : 0;
      table.push_back({GetBValue(c), GetGValue(c), GetRValue(c), 0});
    } else {
      RGBQUAD q;
      memcpy(&q, base + 4 * i, 4);
      q.rgbReserved = 0;
      table.push_back(q);
    }
  }
  return table;
}

// Gate for the decoding code: the size limits keep the stride arithmetic within an int and make it
// possible to negate a top-down height without overflow. Compressed formats are refused, and
// bit-field masks are accepted only at 16 and 32 bits.
static bool HeaderOk(const BITMAPINFOHEADER& h) {
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return false;
  if (h.biWidth > 32768 || h.biHeight > 32768 || h.biHeight < -32768) return false;
  switch (h.biBitCount) {
    case 1: case 4: case 8: case 24: return h.biCompression == BI_RGB;
    case 16: case 32: return h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS;
    default: return false;
  }
}

static void ReadMasks(const BITMAPINFO* info, DWORD masks[3]) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biCompression == BI_BITFIELDS) {
    // The three masks lie directly behind the 40 basic header bytes. Larger header versions have
    // their mask fields at that same offset, hence the fixed size and not biSize.
    memcpy(masks, reinterpret_cast<const BYTE*>(info) + sizeof(BITMAPINFOHEADER), 12);
  } else if (h.biBitCount == 16) {
    masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F;
  } else {
    masks[0] = 0xFF0000; masks[1] = 0xFF00; masks[2] = 0xFF;
  }
}

// Decodes into top-down 0xFFRRGGBB pixels, width values per row without padding. The DC matters
// only for palette-indexed colour tables and may be null. On failure out, width and height stay
// untouched.
bool DecodeDib(const BITMAPINFO* info, const void* bits, UINT usage, const DC* dc, std::vector<uint32_t>& out,
               int* width, int* height) {
  if (!info || !bits || !HeaderOk(info->bmiHeader)) return false;
  Bitmap tmp;
  tmp.bpp = info->bmiHeader.biBitCount;
  tmp.dib = true;
  tmp.compression = info->bmiHeader.biCompression;
  ReadMasks(info, tmp.masks);
  tmp.colors = ReadColorTable(info, usage, dc, tmp.bpp);
  tmp.topDown = info->bmiHeader.biHeight < 0;
  int w = info->bmiHeader.biWidth, h = tmp.topDown ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
  // DIB rows are padded to whole DWORDs. Five pixels at 24 bits need 120 bits, which rounds up to
  // 4 DWORDs or 16 bytes.
  tmp.dibStride = DibStride(w, tmp.bpp);
  tmp.width = w;
  tmp.height = h;
  if (!tmp.Create(w, h)) return false;
  // The caller's buffer is borrowed only after Create has succeeded, so the early return above
  // cannot make the destructor delete it. Pull only reads from the bits, which is why the const
  // can be cast away.
  tmp.bits = const_cast<uint8_t*>(static_cast<const uint8_t*>(bits));
  tmp.Pull();
  tmp.bits = nullptr;  // not owned
  out.resize(size_t(w) * size_t(h));
  // Copied row by row, because the canvas stride is Cairo's choice and may exceed the width times
  // four.
  for (int y = 0; y < h; y++) memcpy(&out[size_t(y) * size_t(w)], tmp.Row(y), size_t(w) * 4);
  *width = w;
  *height = h;
  return true;
}

// Allocates a device-dependent bitmap, black at first. A monochrome one gets a two-entry table in
// which index 0 is black and index 1 is white. Returns null when the canvas cannot be created.
static std::shared_ptr<Bitmap> NewDdb(int w, int h, int bpp) {
  auto b = std::make_shared<Bitmap>();
  b->bpp = bpp;
  if (bpp == 1) {
    b->monochromeDdb = true;
    b->colors = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  }
  if (!b->Create(w, h)) return nullptr;
  return b;
}

// Created on first use, exactly once even with several threads; later calls hand out the same
// bitmap and handle.
std::shared_ptr<Bitmap> DefaultMonoBitmap(HGDIOBJ* handle) {
  static std::once_flag once;
  static HGDIOBJ h = nullptr;
  static std::shared_ptr<Bitmap> bm;
  std::call_once(once, [] {
    bm = NewDdb(1, 1, 1);
    bm->stock = true;
    h = Insert(bm);
  });
  *handle = h;
  return bm;
}

std::shared_ptr<Bitmap> ScreenBitmap() {
  static std::once_flag once;
  static std::shared_ptr<Bitmap> bm;
  std::call_once(once, [] {
    bm = NewDdb(kScreenWidth, kScreenHeight, 32);
    bm->screen = true;
    // Create leaves the canvas black, while the screen is to start out white.
    for (int y = 0; y < bm->height; y++)
      for (int x = 0; x < bm->width; x++) bm->Row(y)[x] = 0xFFFFFFFFu;
    Cairo().surface_mark_dirty(bm->canvas);
  });
  return bm;
}

// The raw pointer stays valid after the temporary shared pointer is gone, because the static
// inside ScreenBitmap keeps a reference.
Bitmap* ScreenSurface() { return ScreenBitmap().get(); }

}  // namespace qxvgdi

using namespace qxvgdi;

extern "C" {

// The format decides how the initial bits are read, but the pixels end up in the 32-bit canvas in
// any case. Without bits the bitmap stays black.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width <= 0 || height <= 0 || width > 32768 || height > 32768 || planes != 1 ||
      (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 &&
       bitsPerPixel != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = NewDdb(width, height, int(bitsPerPixel));
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (bitsPerPixel == 4 || bitsPerPixel == 8) {
    HGDIOBJ pal = GetStockObject(DEFAULT_PALETTE);
    auto p = Get<Palette>(pal, Kind::Palette);
    // Palette entries are stored red first and RGBQUAD blue first, so the channels are reordered
    // here.
    for (auto& e : p->entries) b->colors.push_back({e.peBlue, e.peGreen, e.peRed, 0});
  }
  if (bits) {
    // Device-dependent rows are WORD-aligned and top-down.
    int stride = ((width * int(bitsPerPixel) + 15) / 16) * 2;
    const uint8_t* src = static_cast<const uint8_t*>(bits);
    for (int y = 0; y < height; y++) {
      // With WORD alignment, 17 monochrome pixels take 4 bytes per row.
      const uint8_t* row = src + size_t(y) * size_t(stride);
      uint32_t* dst = b->Row(y);
      for (int x = 0; x < width; x++) {
        uint32_t p = 0;
        if (bitsPerPixel == 1) p = ((row[x / 8] >> (7 - x % 8)) & 1) ? 0xFFFFFF : 0;
        else if (bitsPerPixel == 32) p = (row[4 * x + 2] << 16) | (row[4 * x + 1] << 8) | row[4 * x];
        else if (bitsPerPixel == 24) p = (row[3 * x + 2] << 16) | (row[3 * x + 1] << 8) | row[3 * x];
        else if (bitsPerPixel == 8 && row[x] < b->colors.size()) {
          const RGBQUAD& c = b->colors[row[x]];
          p = (c.rgbRed << 16) | (c.rgbGreen << 8) | c.rgbBlue;
        }
        dst[x] = 0xFF000000u | p;
      }
    }
    Cairo().surface_mark_dirty(b->canvas);
  }
  return static_cast<HBITMAP>(Insert(b));
}

HBITMAP CreateBitmapIndirect(const BITMAP* bitmap) {
  if (!bitmap) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmPlanes, bitmap->bmBitsPixel, bitmap->bmBits);
}

// The result has either 1 or 32 bits per pixel. A memory DC holding an 8-bit bitmap, for example,
// gets a 32-bit one.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  auto d = qxvgdi::GetDC(dc);
  if (!d) return nullptr;
  if (width <= 0 || height <= 0) {
    // Windows answers a 1x1 monochrome bitmap for an empty size.
    return CreateBitmap(1, 1, 1, 1, nullptr);
  }
  Bitmap* s = d->Surface();
  // Compatible with a memory DC means compatible with the bitmap selected into it (a fresh
  // memory DC holds the 1x1 monochrome default, so the new bitmap is monochrome too).
  int bpp = (d->type == DCType::Memory && s) ? (s->bpp == 1 ? 1 : 32) : 32;
  return CreateBitmap(width, height, 1, UINT(bpp), nullptr);
}

// Allocates bits that the program may write directly, next to the canvas used for drawing. The
// pointer handed out belongs to the bitmap and dies with it. File-mapping sections are refused.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bitsOut, HANDLE section, DWORD offset) {
  // Cleared before any check, so a failed call never leaves a stale pointer with the caller.
  if (bitsOut) *bitsOut = nullptr;
  if (!info || !HeaderOk(info->bmiHeader) || section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<DC> d = dc ? Get<DC>(dc, Kind::DC) : nullptr;
  auto b = std::make_shared<Bitmap>();
  b->dib = true;
  b->bpp = info->bmiHeader.biBitCount;
  b->compression = info->bmiHeader.biCompression;
  ReadMasks(info, b->masks);
  b->colors = ReadColorTable(info, usage, d.get(), b->bpp);
  b->topDown = info->bmiHeader.biHeight < 0;
  int w = info->bmiHeader.biWidth, h = b->topDown ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
  b->dibStride = DibStride(w, b->bpp);
  b->bits = new (std::nothrow) uint8_t[size_t(b->dibStride) * size_t(h)]();
  if (!b->bits || !b->Create(w, h)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The zeroed bits mean index 0 in an indexed format, and that entry need not be black, so the
  // canvas has to be derived from the bits.
  b->Pull();
  if (bitsOut) *bitsOut = b->bits;
  return static_cast<HBITMAP>(Insert(b));
}

// The size comes from header, while the pixel format of the initial bits comes from info. Without
// a DC the result is monochrome.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
  if (!header) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int w = header->biWidth, h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  // The result is compatible with the DC (a colour bitmap for a display or a colour memory DC).
  HBITMAP bm = dc ? CreateCompatibleBitmap(dc, w, h) : CreateBitmap(w, h, 1, 1, nullptr);
  if (!bm) return nullptr;
  // A failed initialisation deletes the new bitmap, so that the caller gets either a filled bitmap
  // or null and no handle leaks.
  if ((init & CBM_INIT) && bits && info && SetDIBits(dc, bm, 0, UINT(h), bits, info, usage) == 0) {
    DeleteObject(bm);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return bm;
}

int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  auto b = Get<Bitmap>(bitmap, Kind::Bitmap);
  std::shared_ptr<DC> d = dc ? Get<DC>(dc, Kind::DC) : nullptr;
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  if (!b || !DecodeDib(info, bits, usage, d.get(), px, &w, &h)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Push below rewrites the whole bitmap from the canvas, so direct writes to the bits must be
  // picked up first or they would be lost outside the copied lines.
  b->Pull();
  bool topDown = info->bmiHeader.biHeight < 0;
  int copied = 0;
  for (UINT i = 0; i < lines; i++) {
    // Scan line `start + i` counted from the bottom for a bottom-up DIB.
    int srcRow = topDown ? int(start + i) : h - 1 - int(start + i);
    int dstRow = topDown ? int(start + i) : b->height - 1 - int(start + i);
    // Lines outside either image are skipped and do not count towards the result.
    if (srcRow < 0 || srcRow >= h || dstRow < 0 || dstRow >= b->height) continue;
    uint32_t* dst = b->Row(dstRow);
    for (int x = 0; x < w && x < b->width; x++) dst[x] = px[size_t(srcRow) * size_t(w) + size_t(x)];
    copied++;
  }
  Cairo().surface_mark_dirty(b->canvas);
  b->Push();
  return copied;
}

// Converts the bitmap to the requested depth, leaving its own pixels alone. The sign of the
// incoming biHeight selects the row order, whereas width and height are overwritten with the
// bitmap's real size.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
  auto b = Get<Bitmap>(bitmap, Kind::Bitmap);
  if (!b || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biBitCount == 0) {  // a query of the bitmap's own format
    h.biWidth = b->width;
    h.biHeight = b->height;
    h.biPlanes = 1;
    h.biBitCount = WORD(b->bpp);
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(DibStride(b->width, b->bpp) * b->height);
    h.biClrUsed = 0;
    return 1;
  }
  if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  b->Pull();
  int bpp = h.biBitCount;
  int stride = DibStride(b->width, bpp);
  h.biWidth = b->width;
  bool topDown = h.biHeight < 0;
  h.biHeight = topDown ? -b->height : b->height;
  h.biPlanes = 1;
  h.biCompression = BI_RGB;
  h.biSizeImage = DWORD(stride * b->height);
  std::vector<RGBQUAD> table;
  if (bpp <= 8) {
    // The bitmap's own colours serve when the depths match, which keeps its indices meaningful.
    // Otherwise black and white or an even grey ramp is used; at 4 bits the ramp advances in steps
    // of 17.
    if (b->bpp == bpp && !b->colors.empty()) table = b->colors;
    else if (bpp == 1) table = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    else {
      for (int i = 0; i < (1 << bpp); i++) {
        BYTE v = BYTE(i * 255 / ((1 << bpp) - 1));
        table.push_back({v, v, v, 0});
      }
    }
    // Padded to the full size for the depth, so info must have room for that many entries: 1024
    // bytes after the header at 8 bits.
    table.resize(size_t(1) << bpp);
    if (usage == DIB_RGB_COLORS) memcpy(reinterpret_cast<BYTE*>(info) + h.biSize, table.data(), table.size() * 4);
    h.biClrUsed = 0;
  }
  // Without a buffer the call only fills in the header and colour table.
  if (!bits) return int(b->height);
  int done = 0;
  for (UINT i = 0; i < lines; i++) {
    int scan = int(start + i);
    if (scan >= b->height) break;
    int row = topDown ? scan : b->height - 1 - scan;
    // The first requested scan goes to the start of the buffer, whatever its number in the image.
    uint8_t* dst = static_cast<uint8_t*>(bits) + size_t(i) * size_t(stride);
    memset(dst, 0, size_t(stride));
    const uint32_t* src = b->Row(row);
    for (int x = 0; x < b->width; x++) {
      uint32_t p = src[x];
      if (bpp == 32) memcpy(dst + 4 * x, &p, 4), dst[4 * x + 3] = 0;
      else if (bpp == 24) dst[3 * x] = uint8_t(p), dst[3 * x + 1] = uint8_t(p >> 8), dst[3 * x + 2] = uint8_t(p >> 16);
      else {
        int idx = NearestIndex(table, p);
        if (bpp == 8) dst[x] = uint8_t(idx);
        else if (bpp == 4) dst[x / 2] |= uint8_t(idx << (x % 2 ? 0 : 4));
        else dst[x / 8] |= uint8_t((idx & 1) << (7 - x % 8));
      }
    }
    done++;
  }
  return done;
}

// Returns rows top-down with WORD alignment, unlike the DWORD-aligned DIB calls. A null buffer
// asks for the byte count: three pixels at 24 bits take 10 bytes per row.
LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) {
  auto b = Get<Bitmap>(bitmap, Kind::Bitmap);
  if (!b) return 0;
  b->Pull();
  int stride = ((b->width * b->bpp + 15) / 16) * 2;
  LONG total = LONG(stride) * b->height;
  if (!bits) return total;
  LONG n = size < total ? size : total;
  // The full image is built aside, so a smaller request may end in the middle of a row.
  std::vector<uint8_t> out(size_t(total), 0);
  for (int y = 0; y < b->height; y++) {
    uint8_t* dst = out.data() + size_t(y) * size_t(stride);
    const uint32_t* src = b->Row(y);
    for (int x = 0; x < b->width; x++) {
      uint32_t p = src[x];
      switch (b->bpp) {
        // Only pure white sets a bit; other colours read as black.
        case 1: if ((p & 0xFFFFFF) == 0xFFFFFF) dst[x / 8] |= uint8_t(0x80 >> (x % 8)); break;
        case 24: dst[3 * x] = uint8_t(p), dst[3 * x + 1] = uint8_t(p >> 8), dst[3 * x + 2] = uint8_t(p >> 16); break;
        case 32: memcpy(dst + 4 * x, &p, 4); break;
        default: if (b->bpp == 8) dst[x] = uint8_t(NearestIndex(b->colors, p)); break;
      }
    }
  }
  memcpy(bits, out.data(), size_t(n));
  return n;
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors) {
  auto d = qxvgdi::GetDC(dc);
  Bitmap* b = d ? d->Surface() : nullptr;
  if (!b || !b->dib || !colors) return 0;
  UINT n = 0;
  // Stops at the end of the table: asking for 10 entries from 250 in a 256-entry table returns 6.
  for (; n < count && start + n < b->colors.size(); n++) colors[n] = b->colors[start + n];
  return n;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors) {
  auto d = qxvgdi::GetDC(dc);
  Bitmap* b = d ? d->Surface() : nullptr;
  if (!b || !b->dib || !colors) return 0;
  // The indices stay as they are (the bits are current after every drawing step); the canvas
  // shows them in the new colours.
  UINT n = 0;
  // Entries are replaced in place and the table never grows; excess colours are ignored and not
  // counted.
  for (; n < count && start + n < b->colors.size(); n++) b->colors[start + n] = colors[n];
  b->Pull();
  return n;
}

}  // extern "C"
