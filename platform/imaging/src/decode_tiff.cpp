/*
 * Decodes TIFF data in memory through libtiff, whole or from the top down behind RowReader. The
 * directory's tags decide between two routes: layouts that map onto a pixel format are read as
 * scanlines with small fix-ups, and the rest go through libtiff's RGBA reader and come out as
 * 32-bit BGRA. The row reader makes the same choice again, checks it against the given header, and
 * on the RGBA route keeps one strip or row of tiles decoded at a time. libtiff reports errors by
 * return value here, with the first message kept for the reason text.
 */
#include <tiffio.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "decoders.h"

namespace qxvimaging {
namespace {

struct Memory {
  const uint8_t* data;
  toff_t size, pos;
};

// libtiff's input over the bytes in memory.
namespace tiffio {
tsize_t Read(thandle_t h, tdata_t buf, tsize_t n) {
  auto* m = static_cast<Memory*>(h);
  // Seek may leave pos beyond size, so the bytes left are clamped to 0: size 100 and pos 120 read
  // nothing instead of wrapping to a huge count.
  toff_t left = m->pos < m->size ? m->size - m->pos : 0;
  toff_t count = std::min<toff_t>(left, toff_t(n));
  std::memcpy(buf, m->data + m->pos, count);
  m->pos += count;
  return tsize_t(count);
}
tsize_t Write(thandle_t, tdata_t, tsize_t) { return 0; }
// Offsets are unsigned, and a backward seek relies on wraparound: -4 from the end of 100 bytes
// gives 96. The position is not limited here; Read copes with one past the end.
toff_t Seek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<Memory*>(h);
  toff_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
  m->pos = base + off;
  return m->pos;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<Memory*>(h)->size; }
// Returning 0 says that mapping is not available, so libtiff fetches everything through Read.
int Map(thandle_t, tdata_t*, toff_t*) { return 0; }
void Unmap(thandle_t, tdata_t, toff_t) {}
}  // namespace tiffio
// A nonzero result tells libtiff the message is dealt with, so its global handler does not print
// it.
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
  // Only associated alpha counts as premultiplied. A fourth RGB sample of another kind, or with no
  // declared kind, is taken as straight alpha.
  const bool premultiplied = extraCount > 0 && extra && extra[0] == EXTRASAMPLE_ASSOCALPHA;
  if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) {
    *invert = photometric == PHOTOMETRIC_MINISWHITE;
    if (spp != 1) return nullptr;
    if (bps == 1 && sampleFormat == SAMPLEFORMAT_UINT) return &GUID_WICPixelFormatBlackWhite;
    if (bps == 8 && sampleFormat == SAMPLEFORMAT_UINT) return &GUID_WICPixelFormat8bppGray;
    if (bps == 16 && sampleFormat == SAMPLEFORMAT_UINT) return &GUID_WICPixelFormat16bppGray;
    // Inversion flips bits, which has no meaning for floats, so a MinIsWhite float image is left
    // to the other route.
    if (bps == 32 && sampleFormat == SAMPLEFORMAT_IEEEFP && !*invert) return &GUID_WICPixelFormat32bppGrayFloat;
    return nullptr;
  }
  if (photometric == PHOTOMETRIC_RGB) {
    if (sampleFormat == SAMPLEFORMAT_UINT && bps == 8 && spp == 3) return &GUID_WICPixelFormat24bppRGB;
    // The file holds red first while the chosen format is blue first, hence the swap on each row.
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
  // Palette and YCbCr images, for example, end up here, as do unusual sample counts and depths.
  return nullptr;
}

// One scanline as the direct formats lay it out: float RGB padded to four samples, RGBA's red
// and blue swapped, MinIsWhite inverted.
void ConvertDirectRow(const uint8_t* line, uint8_t* dst, uint32_t width, uint64_t rowBytes, bool invert, bool swapRgba,
                      bool padFloat) {
  if (padFloat) {
    // Pixel 2 moves from byte 24 to byte 32. The fourth float of each pixel is not written and
    // keeps what dst held.
    for (uint32_t x = 0; x < width; ++x) std::memcpy(dst + size_t(x) * 16, line + size_t(x) * 12, 12);
  } else {
    std::memcpy(dst, line, rowBytes);
  }
  if (swapRgba)
    for (uint32_t x = 0; x < width; ++x) std::swap(dst[size_t(x) * 4], dst[size_t(x) * 4 + 2]);
  // Flipping the bits equals maximum minus value at 1, 8 and 16 bits alike, whatever the byte
  // order: 0x1234 becomes 0xEDCB, which is 0xFFFF - 0x1234.
  if (invert)
    for (uint64_t i = 0; i < rowBytes; ++i) dst[i] = uint8_t(~dst[i]);
}

// libtiff's RGBA words (red in the low byte) as BGRA bytes.
void RgbaToBgra(const uint32_t* words, uint8_t* dst, uint32_t width) {
  // The word 0x80332211 has red 0x11 and alpha 0x80, and becomes the bytes 33 22 11 80.
  for (uint32_t x = 0; x < width; ++x) {
    uint32_t v = words[x];
    dst[x * 4] = uint8_t(TIFFGetB(v));
    dst[x * 4 + 1] = uint8_t(TIFFGetG(v));
    dst[x * 4 + 2] = uint8_t(TIFFGetR(v));
    dst[x * 4 + 3] = uint8_t(TIFFGetA(v));
  }
}

// Needs out.pixels already allocated, and flags that come from the same DirectFormat call as its
// format. Each scanline goes through a buffer of libtiff's own size, which may be larger than the
// output row.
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
  // Float RGB is stored in 12 bytes a pixel and output in 16, so 100 pixels need 1200 file bytes
  // for a 1600-byte row. A shorter scanline would make the conversion read past the line buffer.
  const uint64_t fileRow = padFloat ? uint64_t(out.pixels.width) * 12 : rowBytes;
  if (scan <= 0 || uint64_t(scan) < fileRow) return WINCODEC_ERR_BADIMAGE;
  for (uint32_t y = 0; y < out.pixels.height; ++y) {
    if (TIFFReadScanline(t, line.data(), y, 0) < 0) return WINCODEC_ERR_BADIMAGE;
    ConvertDirectRow(line.data(), out.pixels.pixels.data() + size_t(y) * out.pixels.stride, out.pixels.width, rowBytes, invert,
                     swapRgba, padFloat);
  }
  return S_OK;
}

std::string Damaged(const std::string& message) {
  return "the TIFF image is damaged" + (message.empty() ? std::string() : " (" + message + ")");
}

// A TIFF read from the top: scanline by scanline in the direct formats, else through libtiff's
// RGBA reader a strip or a row of tiles at a time.
class TiffRows final : public RowReader {
 public:
  TiffRows(const uint8_t* data, size_t size) : memory_{data, toff_t(size), 0} {}
  ~TiffRows() override {
    // The close runs before the members are destroyed, while memory_ and message_, which libtiff
    // points to, still exist.
    if (t_) TIFFClose(t_);
  }

  // S_FALSE: the image is not read this way (decoded whole).
  HRESULT Open(const PixelBuffer& header) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return E_OUTOFMEMORY;
    TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, &message_);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    // libtiff keeps the addresses of memory_ and message_, so the object must stay in place while
    // t_ is open. The m in the mode turns off memory mapping.
    t_ = TIFFClientOpenExt("image", "rm", &memory_, tiffio::Read, tiffio::Write, tiffio::Seek, tiffio::Close, tiffio::Size,
                           tiffio::Map, tiffio::Unmap, options);
    TIFFOpenOptionsFree(options);
    if (!t_) return WINCODEC_ERR_BADIMAGE;
    uint32_t w = 0, h = 0;
    TIFFGetField(t_, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t_, TIFFTAG_IMAGELENGTH, &h);
    const GUID* direct = DirectFormat(t_, &invert_, &swapRgba_, &padFloat_);
    // The format choice must follow DecodeTiff's, including BGRA as the fallback; otherwise a good
    // file would be refused here.
    if (w != header.width || h != header.height || FindPixelFormat(direct ? *direct : GUID_WICPixelFormat32bppBGRA) != header.format)
      return WINCODEC_ERR_BADIMAGE;
    width_ = w;
    height_ = h;
    RowBytes(*header.format, w, &rowBytes_);
    if (direct) {
      const tmsize_t scan = TIFFScanlineSize(t_);
      const uint64_t fileRow = padFloat_ ? uint64_t(w) * 12 : rowBytes_;
      if (scan <= 0 || uint64_t(scan) < fileRow) return WINCODEC_ERR_BADIMAGE;
      // A non-empty line_ is what later tells ReadRow to take the scanline route, and scan is
      // known to be positive here.
      return Allocate(line_, size_t(scan));
    }
    // The RGBA reader flips rows for the file's orientation; only the usual one is read by bands.
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(t_, TIFFTAG_ORIENTATION, &orientation);
    char message[1024] = {};
    // S_FALSE leaves the image to the whole decode; it is not a report of damage.
    if (orientation != ORIENTATION_TOPLEFT || !TIFFRGBAImageOK(t_, message)) return S_FALSE;
    tiled_ = TIFFIsTiled(t_);
    uint32_t bandRows = 0;
    if (tiled_) {
      TIFFGetField(t_, TIFFTAG_TILEWIDTH, &tileWidth_);
      TIFFGetField(t_, TIFFTAG_TILELENGTH, &bandRows);
      if (tileWidth_ == 0 || bandRows == 0) return S_FALSE;
      // The product is formed in 64 bits and checked before it becomes an allocation size.
      if (!Fits(uint64_t(tileWidth_) * bandRows)) return S_FALSE;
      HRESULT hr = Allocate(tile_, size_t(tileWidth_) * bandRows);
      if (FAILED(hr)) return hr;
    } else {
      TIFFGetFieldDefaulted(t_, TIFFTAG_ROWSPERSTRIP, &bandRows);
      // A missing tag defaults to the largest 32-bit value, meaning a single strip, so a 480-row
      // image gets a band of 480. A stored 0 is raised to 1.
      bandRows = std::min(std::max<uint32_t>(bandRows, 1), h);
    }
    if (!Fits(uint64_t(w) * bandRows)) return S_FALSE;
    bandRows_ = bandRows;
    return Allocate(band_, size_t(w) * bandRows);
  }

  HRESULT Read(uint32_t count, uint8_t* out, size_t stride, std::string& reason) override {
    if (FAILED(failed_)) return failed_;
    if (stride < rowBytes_ || uint64_t(next_) + count > height_) return E_INVALIDARG;
    // Rows are produced one by one and next_ counts those delivered. After a failure midway the
    // earlier rows are already in out, and failed_ makes later calls return the same error.
    for (uint32_t i = 0; i < count; ++i) {
      HRESULT hr = ReadRow(out + size_t(i) * stride);
      if (FAILED(hr)) {
        failed_ = hr;
        reason = hr == WINCODEC_ERR_BADIMAGE ? Damaged(message_) : "the TIFF image cannot be read";
        return hr;
      }
      ++next_;
    }
    return S_OK;
  }

 private:
  // The limit is in bytes and each RGBA word takes four. Dividing the limit, instead of
  // multiplying words, cannot overflow.
  static bool Fits(uint64_t words) { return words <= kMaxBitmapBytes / 4; }
  template <class T>
  static HRESULT Allocate(std::vector<T>& v, size_t n) {
    // Turns a failed allocation into a result code, so that no exception leaves the reader.
    try {
      v.assign(n, T());
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  HRESULT ReadRow(uint8_t* dst) {
    if (!line_.empty()) {
      if (TIFFReadScanline(t_, line_.data(), next_, 0) < 0) return WINCODEC_ERR_BADIMAGE;
      ConvertDirectRow(line_.data(), dst, width_, rowBytes_, invert_, swapRgba_, padFloat_);
      return S_OK;
    }
    // A bandHeight_ of 0 means nothing is decoded yet. Rows are asked for in order, so next_ is
    // the first row of a strip or tile row whenever a new band is needed, as libtiff requires:
    // with 64-row bands, row 64 loads rows 64 to 127.
    if (next_ >= bandTop_ + bandHeight_ || bandHeight_ == 0) {
      HRESULT hr = ReadBand(next_);
      if (FAILED(hr)) return hr;
    }
    RgbaToBgra(band_.data() + size_t(next_ - bandTop_) * width_, dst, width_);
    return S_OK;
  }

  // The strip or row of tiles from `top` as RGBA words, top row first.
  HRESULT ReadBand(uint32_t top) {
    bandTop_ = top;
    // The last band may be short: 150 rows in bands of 64 give 64, 64 and 22.
    bandHeight_ = std::min(bandRows_, height_ - top);
    if (!tiled_) {
      // The strip comes bottom row first.
      if (!TIFFReadRGBAStrip(t_, top, band_.data())) return WINCODEC_ERR_BADIMAGE;
      // Rows are swapped in pairs from both ends until they meet; the middle row of an odd count
      // stays put. A short last strip holds just bandHeight_ rows, so the flip uses that height.
      for (uint32_t a = 0, b = bandHeight_ - 1; a < b; ++a, --b)
        std::swap_ranges(band_.begin() + size_t(a) * width_, band_.begin() + size_t(a + 1) * width_, band_.begin() + size_t(b) * width_);
      return S_OK;
    }
    // Each tile comes as a whole tile, bottom row first.
    for (uint32_t x = 0; x < width_; x += tileWidth_) {
      if (!TIFFReadRGBATile(t_, x, top, tile_.data())) return WINCODEC_ERR_BADIMAGE;
      // The rightmost tile is cut to the image: a width of 300 with 128-wide tiles takes 128, 128
      // and 44 pixels.
      const uint32_t across = std::min(tileWidth_, width_ - x);
      // The flip counts from the full tile height, even in a short last band: with 64-row tiles,
      // image row 0 of the band is always tile row 63.
      for (uint32_t r = 0; r < bandHeight_; ++r)
        std::memcpy(band_.data() + size_t(r) * width_ + x, tile_.data() + size_t(bandRows_ - 1 - r) * tileWidth_,
                    size_t(across) * 4);
    }
    return S_OK;
  }

  Memory memory_;
  TIFF* t_ = nullptr;
  std::string message_;
  bool invert_ = false, swapRgba_ = false, padFloat_ = false, tiled_ = false;
  // next_ is the row the next Read starts with, on both routes.
  uint32_t width_ = 0, height_ = 0, next_ = 0;
  uint64_t rowBytes_ = 0;
  std::vector<uint8_t> line_;     // direct formats: one scanline as stored
  std::vector<uint32_t> band_;    // the RGBA reader: the current strip or row of tiles
  std::vector<uint32_t> tile_;
  // bandTop_ and bandHeight_ tell which image rows band_ holds now; bandRows_ is the full band
  // height.
  uint32_t bandRows_ = 0, bandTop_ = 0, bandHeight_ = 0, tileWidth_ = 0;
  HRESULT failed_ = S_OK;
};

}  // namespace

// out is set only for S_OK. The reader keeps using data, so the bytes must outlive it.
HRESULT OpenTiffRows(const uint8_t* data, size_t size, const PixelBuffer& header, std::unique_ptr<RowReader>& out,
                     std::string& reason) {
  out.reset();
  auto rows = std::make_unique<TiffRows>(data, size);
  HRESULT hr = rows->Open(header);
  if (hr == WINCODEC_ERR_BADIMAGE) reason = "the TIFF image's header does not read again as it did";
  // S_FALSE counts as success for FAILED, so the test is against S_OK; it goes back to the caller
  // with out empty.
  if (hr != S_OK) return hr;
  out = std::move(rows);
  return S_OK;
}

HRESULT DecodeTiff(const uint8_t* data, size_t size, DecodedImage& out) {
  Memory m{data, toff_t(size), 0};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return E_OUTOFMEMORY;
  TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, &out.reason);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
  TIFF* t = TIFFClientOpenExt("image", "rm", &m, tiffio::Read, tiffio::Write, tiffio::Seek, tiffio::Close, tiffio::Size,
                             tiffio::Map, tiffio::Unmap, options);
  TIFFOpenOptionsFree(options);
  // Wraps whatever message libtiff left in out.reason, so each path calls it at most once, or the
  // sentence would be nested in itself.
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
    // Dots per centimetre are scaled to inches: 120 becomes 304.8 dpi.
    out.pixels.dpiX = unit == RESUNIT_CENTIMETER ? rx * 2.54 : rx;
    out.pixels.dpiY = unit == RESUNIT_CENTIMETER ? ry * 2.54 : ry;
  }
  uint32_t iccLength = 0;
  void* icc = nullptr;
  // The profile memory belongs to libtiff and is copied before the handle is closed.
  if (TIFFGetField(t, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc && iccLength)
    out.profile.assign(static_cast<uint8_t*>(icc), static_cast<uint8_t*>(icc) + iccLength);
  if (out.headerOnly) {
    TIFFClose(t);
    // A header without a width or height is reported as damaged here, since this path skips the
    // allocation and reading below.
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
      // The final 0 asks libtiff to carry on after read errors where it can, so a partly readable
      // image may still give pixels. The requested orientation puts the top row first, so no flip
      // is needed here.
      if (SUCCEEDED(hr) && !TIFFReadRGBAImageOriented(t, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0)) hr = WINCODEC_ERR_BADIMAGE;
      for (uint32_t y = 0; SUCCEEDED(hr) && y < h; ++y)
        RgbaToBgra(rgba.data() + size_t(y) * w, out.pixels.pixels.data() + size_t(y) * out.pixels.stride, w);
    }
  }
  // Closed before the result is reported; the message lives in out.reason and does not depend on
  // the handle.
  TIFFClose(t);
  if (hr == WINCODEC_ERR_BADIMAGE) return damaged();
  return hr;
}

}  // namespace qxvimaging
