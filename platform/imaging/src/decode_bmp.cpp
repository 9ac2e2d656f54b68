/*
 * Decodes a BMP held in memory into a DecodedImage whose rows run top-down. The header gives size,
 * depth and channel masks, which select a pixel format; pixel bits are copied as stored, never
 * converted, so a mask layout without a matching format is refused. Palette, resolution and the
 * extent of the rows are settled before the header-only exit, and pixel memory is allocated only
 * after it. Palette entries are appended, so the caller should pass an image whose palette is
 * empty.
 */
#include <cstring>

#include "decoders.h"

namespace qxvimaging {
namespace {

// Built byte by byte, lowest first, so host byte order and alignment do not matter; the caller
// checks the range.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr uint32_t kBiRgb = 0, kBiBitfields = 3, kBiAlphaBitfields = 6;

}  // namespace

HRESULT DecodeBmp(const uint8_t* data, size_t size, DecodedImage& out) {
  // 26 is the 14-byte file header plus the smallest info header, 12 bytes, which covers both
  // fields read next.
  if (size < 26 || data[0] != 'B' || data[1] != 'M') return WINCODEC_ERR_BADIMAGE;
  const uint32_t offBits = U32(data + 10);
  const uint32_t headerSize = U32(data + 14);
  if (headerSize < 12 || size < 14 + uint64_t(headerSize)) return WINCODEC_ERR_BADIMAGE;
  const uint8_t* h = data + 14;
  int64_t width, height;
  uint16_t bpp;
  uint32_t compression = kBiRgb, colorsUsed = 0, masks[4] = {0, 0, 0, 0};
  int32_t xppm = 0, yppm = 0;
  const bool core = headerSize == 12;
  if (core) {
    width = U16(h + 4);
    height = int16_t(U16(h + 6));
    bpp = U16(h + 10);
  } else {
    if (headerSize < 40) return WINCODEC_ERR_BADIMAGE;
    width = int32_t(U32(h + 4));
    height = int32_t(U32(h + 8));
    bpp = U16(h + 14);
    compression = U32(h + 16);
    xppm = int32_t(U32(h + 24));
    yppm = int32_t(U32(h + 28));
    colorsUsed = U32(h + 32);
    if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
      // Masks follow a 40-byte header, or lie inside a larger one.
      const uint8_t* m = h + 40;
      // The fourth mask is read only if the compression or header size provides for it; otherwise
      // masks[3] stays 0 and a 32-bit image becomes BGR without alpha.
      size_t n = compression == kBiAlphaBitfields || headerSize >= 56 ? 4 : 3;
      if (14 + 40 + uint64_t(n) * 4 > size) return WINCODEC_ERR_BADIMAGE;
      for (size_t i = 0; i < n; ++i) masks[i] = U32(m + 4 * i);
    } else if (compression != kBiRgb) {
      return WINCODEC_ERR_UNSUPPORTEDOPERATION;  // run-length and embedded JPEG/PNG bitmaps
    }
  }
  const bool topDown = height < 0;
  // In 64 bits even -2^31 can be negated; the result then fails the upper limit below.
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return WINCODEC_ERR_BADIMAGE;

  const GUID* format = nullptr;
  switch (bpp) {
    case 1: format = &GUID_WICPixelFormat1bppIndexed; break;
    case 4: format = &GUID_WICPixelFormat4bppIndexed; break;
    case 8: format = &GUID_WICPixelFormat8bppIndexed; break;
    case 16:
      if (compression == kBiRgb || (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F))
        format = &GUID_WICPixelFormat16bppBGR555;
      else if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F)
        format = &GUID_WICPixelFormat16bppBGR565;
      break;
    case 24: format = &GUID_WICPixelFormat24bppBGR; break;
    case 32:
      if (compression == kBiRgb) format = &GUID_WICPixelFormat32bppBGR;
      else if (masks[0] == 0x00FF0000 && masks[1] == 0x0000FF00 && masks[2] == 0x000000FF)
        format = masks[3] == 0xFF000000u ? &GUID_WICPixelFormat32bppBGRA : &GUID_WICPixelFormat32bppBGR;
      break;
    default: break;
  }
  if (!format) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;

  if (bpp <= 8) {
    // Zero means a full table: 16 entries at 4 bits.
    const uint32_t entries = colorsUsed ? colorsUsed : (1u << bpp);
    if (entries > (1u << bpp)) return WINCODEC_ERR_BADIMAGE;
    const size_t entrySize = core ? 3 : 4;
    const uint64_t at = 14 + uint64_t(headerSize);
    if (at + uint64_t(entries) * entrySize > size) return WINCODEC_ERR_BADIMAGE;
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t* e = data + at + i * entrySize;
      // Stored blue, green, red and made opaque: bytes 10 20 30 (hex) give 0xFF302010.
      out.pixels.palette.push_back(0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0]);
    }
  }
  out.pixels.format = FindPixelFormat(*format);
  out.pixels.width = uint32_t(width);
  out.pixels.height = uint32_t(height);
  // Pixels per metre to dots per inch: 3780 gives about 96. Unless both are positive, the values
  // already in out stay.
  if (xppm > 0 && yppm > 0) {
    out.pixels.dpiX = xppm * 0.0254;
    out.pixels.dpiY = yppm * 0.0254;
  }
  // The rows must be in the file: a header that declares more than the file holds is refused
  // before anything is allocated for it.
  const uint64_t fileStride = (uint64_t(width) * bpp + 31) / 32 * 4;
  // Testing offBits first keeps the subtraction from wrapping. The product fits 64 bits at the
  // largest size allowed above.
  if (offBits > size || fileStride * uint64_t(height) > size - offBits) {
    out.reason = "the BMP image is damaged (its rows end before the file does)";
    return WINCODEC_ERR_BADIMAGE;
  }
  if (out.headerOnly) return S_OK;
  HRESULT hr = AllocatePixels(out.pixels);
  if (FAILED(hr)) return hr;
  uint64_t rowBytes = 0;
  RowBytes(*out.pixels.format, uint64_t(width), &rowBytes);
  for (int64_t y = 0; y < height; ++y) {
    // Bottom-up files store the last row first: with height 3, output row 0 is file row 2.
    const int64_t fileRow = topDown ? y : height - 1 - y;
    std::memcpy(out.pixels.pixels.data() + size_t(y) * out.pixels.stride, data + offBits + fileRow * fileStride, rowBytes);
  }
  return S_OK;
}

}  // namespace qxvimaging
