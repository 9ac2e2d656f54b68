#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "decoders.h"

namespace qxvimaging {
namespace {

struct Memory {
  const uint8_t* data;
  toff_t size, pos;
};

tsize_t Read(thandle_t h, tdata_t buf, tsize_t n) {
  auto* m = static_cast<Memory*>(h);
  toff_t left = m->pos < m->size ? m->size - m->pos : 0;
  toff_t count = std::min<toff_t>(left, toff_t(n));
  std::memcpy(buf, m->data + m->pos, count);
  m->pos += count;
  return tsize_t(count);
}
tsize_t Write(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t Seek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<Memory*>(h);
  toff_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
  m->pos = base + off;
  return m->pos;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<Memory*>(h)->size; }
int Map(thandle_t, tdata_t*, toff_t*) { return 0; }
void Unmap(thandle_t, tdata_t, toff_t) {}
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }
// libtiff's errors are kept (the first one), not printed.
int KeepError(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* reason = static_cast<std::string*>(user);
  if (reason && reason->empty()) {
    char text[256];
    vsnprintf(text, sizeof text, format, args);
    *reason = text;
  }
  return 1;
}

// A directory the scanline reader handles: contiguous samples in strips, whole bytes.
const GUID* DirectFormat(TIFF* t, bool* invert, bool* swapRgba, bool* padFloat) {
  uint16_t photometric = 0, spp = 1, bps = 1, sampleFormat = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
  uint16_t inkSet = INKSET_CMYK, extraCount = 0;
  uint16_t* extra = nullptr;
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_INKSET, &inkSet);
  TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  if (TIFFIsTiled(t) || planar != PLANARCONFIG_CONTIG) return nullptr;
  const bool premultiplied = extraCount > 0 && extra && extra[0] == EXTRASAMPLE_ASSOCALPHA;
  if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) {
    *invert = photometric == PHOTOMETRIC_MINISWHITE;
    if (spp != 1) return nullptr;
    if (bps == 1 && sampleFormat == SAMPLEFORMAT_UINT) return &GUID_WICPixelFormatBlackWhite;
    if (bps == 8 && sampleFormat == SAMPLEFORMAT_UINT) return &GUID_WICPixelFormat8bppGray;
    if (bps == 16 && sampleFormat == SAMPLEFORMAT_UINT) return &GUID_WICPixelFormat16bppGray;
    if (bps == 32 && sampleFormat == SAMPLEFORMAT_IEEEFP && !*invert) return &GUID_WICPixelFormat32bppGrayFloat;
    return nullptr;
  }
  if (photometric == PHOTOMETRIC_RGB) {
    if (sampleFormat == SAMPLEFORMAT_UINT && bps == 8 && spp == 3) return &GUID_WICPixelFormat24bppRGB;
    if (sampleFormat == SAMPLEFORMAT_UINT && bps == 8 && spp == 4) {
      *swapRgba = true;
      return premultiplied ? &GUID_WICPixelFormat32bppPBGRA : &GUID_WICPixelFormat32bppBGRA;
    }
    if (sampleFormat == SAMPLEFORMAT_UINT && bps == 16 && spp == 3) return &GUID_WICPixelFormat48bppRGB;
    if (sampleFormat == SAMPLEFORMAT_UINT && bps == 16 && spp == 4)
      return premultiplied ? &GUID_WICPixelFormat64bppPRGBA : &GUID_WICPixelFormat64bppRGBA;
    if (sampleFormat == SAMPLEFORMAT_IEEEFP && bps == 32 && spp == 3) {
      *padFloat = true;
      return &GUID_WICPixelFormat128bppRGBFloat;
    }
    if (sampleFormat == SAMPLEFORMAT_IEEEFP && bps == 32 && spp == 4)
      return premultiplied ? &GUID_WICPixelFormat128bppPRGBAFloat : &GUID_WICPixelFormat128bppRGBAFloat;
    return nullptr;
  }
  if (photometric == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK && sampleFormat == SAMPLEFORMAT_UINT) {
    if (bps == 8 && spp == 4) return &GUID_WICPixelFormat32bppCMYK;
    if (bps == 8 && spp == 5) return &GUID_WICPixelFormat40bppCMYKAlpha;
    if (bps == 16 && spp == 4) return &GUID_WICPixelFormat64bppCMYK;
    if (bps == 16 && spp == 5) return &GUID_WICPixelFormat80bppCMYKAlpha;
  }
  return nullptr;
}

HRESULT ReadDirect(TIFF* t, bool invert, bool swapRgba, bool padFloat, DecodedImage& out) {
  const tmsize_t scan = TIFFScanlineSize(t);
  std::vector<uint8_t> line;
  try {
    line.resize(size_t(scan > 0 ? scan : 0));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  uint64_t rowBytes = 0;
  RowBytes(*out.pixels.format, out.pixels.width, &rowBytes);
  const uint64_t fileRow = padFloat ? uint64_t(out.pixels.width) * 12 : rowBytes;
  if (scan <= 0 || uint64_t(scan) < fileRow) return WINCODEC_ERR_BADIMAGE;
  for (uint32_t y = 0; y < out.pixels.height; ++y) {
    if (TIFFReadScanline(t, line.data(), y, 0) < 0) return WINCODEC_ERR_BADIMAGE;
    uint8_t* dst = out.pixels.pixels.data() + size_t(y) * out.pixels.stride;
    if (padFloat) {
      for (uint32_t x = 0; x < out.pixels.width; ++x) std::memcpy(dst + size_t(x) * 16, line.data() + size_t(x) * 12, 12);
    } else {
      std::memcpy(dst, line.data(), rowBytes);
    }
    if (swapRgba)
      for (uint32_t x = 0; x < out.pixels.width; ++x) std::swap(dst[size_t(x) * 4], dst[size_t(x) * 4 + 2]);
    if (invert)
      for (uint64_t i = 0; i < rowBytes; ++i) dst[i] = uint8_t(~dst[i]);
  }
  return S_OK;
}

}  // namespace

HRESULT DecodeTiff(const uint8_t* data, size_t size, DecodedImage& out) {
  Memory m{data, toff_t(size), 0};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return E_OUTOFMEMORY;
  TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, &out.reason);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
  TIFF* t = TIFFClientOpenExt("image", "rm", &m, Read, Write, Seek, Close, Size, Map, Unmap, options);
  TIFFOpenOptionsFree(options);
  auto damaged = [&] {
    out.reason = "the TIFF image is damaged" + (out.reason.empty() ? std::string() : " (" + out.reason + ")");
    return WINCODEC_ERR_BADIMAGE;
  };
  if (!t) return damaged();
  uint32_t w = 0, h = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  bool invert = false, swapRgba = false, padFloat = false;
  const GUID* direct = DirectFormat(t, &invert, &swapRgba, &padFloat);
  out.pixels.format = FindPixelFormat(direct ? *direct : GUID_WICPixelFormat32bppBGRA);
  out.pixels.width = w;
  out.pixels.height = h;
  float rx = 0, ry = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &rx) && TIFFGetField(t, TIFFTAG_YRESOLUTION, &ry) && rx > 0 && ry > 0 &&
      unit != RESUNIT_NONE) {
    out.pixels.dpiX = unit == RESUNIT_CENTIMETER ? rx * 2.54 : rx;
    out.pixels.dpiY = unit == RESUNIT_CENTIMETER ? ry * 2.54 : ry;
  }
  uint32_t iccLength = 0;
  void* icc = nullptr;
  if (TIFFGetField(t, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc && iccLength)
    out.profile.assign(static_cast<uint8_t*>(icc), static_cast<uint8_t*>(icc) + iccLength);
  if (out.headerOnly) {
    TIFFClose(t);
    return w && h ? S_OK : damaged();
  }
  HRESULT hr = AllocatePixels(out.pixels);
  if (SUCCEEDED(hr)) {
    if (direct) {
      hr = ReadDirect(t, invert, swapRgba, padFloat, out);
    } else {
      // libtiff's reader gives ABGR words (red in the low byte), top row first.
      std::vector<uint32_t> rgba;
      try {
        rgba.resize(size_t(w) * h);
      } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
      }
      if (SUCCEEDED(hr) && !TIFFReadRGBAImageOriented(t, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0)) hr = WINCODEC_ERR_BADIMAGE;
      for (uint32_t y = 0; SUCCEEDED(hr) && y < h; ++y) {
        uint8_t* dst = out.pixels.pixels.data() + size_t(y) * out.pixels.stride;
        for (uint32_t x = 0; x < w; ++x) {
          uint32_t v = rgba[size_t(y) * w + x];
          dst[x * 4] = uint8_t(TIFFGetB(v));
          dst[x * 4 + 1] = uint8_t(TIFFGetG(v));
          dst[x * 4 + 2] = uint8_t(TIFFGetR(v));
          dst[x * 4 + 3] = uint8_t(TIFFGetA(v));
        }
      }
    }
  }
  TIFFClose(t);
  if (hr == WINCODEC_ERR_BADIMAGE) return damaged();
  return hr;
}

}  // namespace qxvimaging
