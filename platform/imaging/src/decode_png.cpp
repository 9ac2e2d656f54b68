/*
 * Decodes PNG data in memory through libpng, whole or row by row behind RowReader. A shared header
 * step sets libpng's transforms so that rows come out directly in the chosen pixel format, and
 * records the size, resolution and ICC profile. libpng errors store their message and longjmp to
 * the nearest decoding function, which turns them into a result code; the callers own the structs
 * and buffers. The row reader checks its header against the one it is given and is offered only
 * for images that need a single pass.
 */
#include <png.h>

#include <cstring>
#include <memory>
#include <string>

#include "decoders.h"

namespace qxvimaging {
namespace {

struct Reader {
  const uint8_t* data;
  size_t size, pos;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  // png_error does not return. Comparing with the bytes left avoids an overflow in pos + n: at pos
  // 90 of 100, a request for 20 exceeds the remaining 10.
  if (n > r->size - r->pos) png_error(png, "truncated");
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
}

// libpng's errors end the decode with the message kept (an error handler must not return, or
// libpng prints the message itself); its warnings say nothing.
void KeepError(png_structp png, png_const_charp message) {
  auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
  // The first message wins. In DecodePng the string is out.reason itself, so text already there on
  // entry would keep libpng's message out.
  if (reason && reason->empty() && message) *reason = message;
  png_longjmp(png, 1);
}
void Quiet(png_structp, png_const_charp) {}

// Reads the header and sets the transforms to the format the decoder gives. It longjmps on a
// damaged header: only called from a function that has set the jump.
void ReadHeader(png_structp png, png_infop info, Reader* reader, DecodedImage& out, int* passes) {
  png_set_read_fn(png, reader, ReadBytes);
  // libpng refuses sides above one million by default; this raises the limit to the largest the
  // PNG format allows.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, type = 0, interlace = 0;
  // The colour type and tRNS presence are taken now because png_read_update_info later rewrites
  // info to describe the transformed output.
  png_get_IHDR(png, info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
  const bool trns = png_get_valid(png, info, PNG_INFO_tRNS);
  png_set_expand(png);  // palettes, low-bit grey and tRNS to full channels
  // PNG stores 16-bit samples high byte first; the swap gives little-endian samples.
  if (depth == 16) png_set_swap(png);
  const bool gray = !(type & PNG_COLOR_MASK_COLOR) && type != PNG_COLOR_TYPE_PALETTE;
  const bool alpha = (type & PNG_COLOR_MASK_ALPHA) || trns;
  // No grey-with-alpha format is used here, so grey is widened to three channels: grey 0x40 with
  // alpha 0x80 becomes 40 40 40 80.
  if (gray && alpha) png_set_gray_to_rgb(png);
  const bool wide = depth == 16;
  const GUID* format;
  if (gray && !alpha) {
    format = wide ? &GUID_WICPixelFormat16bppGray : &GUID_WICPixelFormat8bppGray;
  } else if (wide) {
    format = alpha ? &GUID_WICPixelFormat64bppRGBA : &GUID_WICPixelFormat48bppRGB;
  } else {
    // Only the 8-bit colour formats are blue first; the 16-bit ones keep PNG's red-first order.
    png_set_bgr(png);
    format = alpha ? &GUID_WICPixelFormat32bppBGRA : &GUID_WICPixelFormat24bppBGR;
  }
  *passes = png_set_interlace_handling(png);
  // The transforms and interlace handling must be set before this call, and png_get_rowbytes gives
  // the output row size only after it.
  png_read_update_info(png, info);
  out.pixels.format = FindPixelFormat(*format);
  out.pixels.width = w;
  out.pixels.height = h;
  png_uint_32 xppm = 0, yppm = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER && xppm && yppm) {
    // Pixels per metre to dots per inch: 3780 * 0.0254 is about 96.
    out.pixels.dpiX = xppm * 0.0254;
    out.pixels.dpiY = yppm * 0.0254;
  }
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 length = 0;
  // The profile belongs to info and goes away with it, so the bytes are copied.
  if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && profile && length)
    out.profile.assign(profile, profile + length);
}

// Everything that can longjmp stays in here; the buffers it fills belong to the caller.
HRESULT Decode(png_structp png, png_infop info, Reader* reader, DecodedImage& out) {
  if (setjmp(png_jmpbuf(png))) return WINCODEC_ERR_BADIMAGE;
  int passes = 1;
  ReadHeader(png, info, reader, out, &passes);
  if (out.headerOnly) return S_OK;
  HRESULT hr = AllocatePixels(out.pixels);
  if (FAILED(hr)) return hr;
  // libpng writes whole rows without knowing the buffer's stride, so the row size is checked
  // before the first write.
  if (png_get_rowbytes(png, info) > out.pixels.stride) return WINCODEC_ERR_BADIMAGE;
  const png_uint_32 h = out.pixels.height;
  // An interlaced image takes seven passes over all the rows. Each pass fills in only its own
  // pixels, so the buffer must keep its content between passes.
  for (int p = 0; p < passes; ++p)
    for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, out.pixels.pixels.data() + size_t(y) * out.pixels.stride, nullptr);
  png_read_end(png, nullptr);
  return S_OK;
}

std::string Damaged(const std::string& message) {
  return "the PNG image is damaged" + (message.empty() ? "" : " (" + message + ")");
}

// A PNG read row by row (one pass: interlaced images are decoded whole).
class PngRows final : public RowReader {
 public:
  // libpng is given the addresses of reader_ and message_, so the object must not move once
  // opened. The bytes behind data are not copied and must outlive it.
  PngRows(const uint8_t* data, size_t size) : reader_{data, size, 0} {}
  ~PngRows() override {
    // Open can stop with png_ but no info_, or with neither, and this handles both.
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  }

  // An interlaced image still returns S_OK, with *rowByRow left false. The header must match the
  // given one and libpng's row size must equal rowBytes_, since Read lets libpng write straight
  // into the caller's rows.
  HRESULT Open(const PixelBuffer& header, bool* rowByRow) {
    *rowByRow = false;
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message_, KeepError, Quiet);
    if (!png_) return E_OUTOFMEMORY;
    info_ = png_create_info_struct(png_);
    if (!info_) return E_OUTOFMEMORY;
    DecodedImage image;
    image.headerOnly = true;
    int passes = 1;
    HRESULT hr = Start(image, &passes);
    if (FAILED(hr)) return hr;
    if (image.pixels.format != header.format || image.pixels.width != header.width || image.pixels.height != header.height)
      return WINCODEC_ERR_BADIMAGE;
    uint64_t rowBytes = 0;
    RowBytes(*header.format, header.width, &rowBytes);
    if (png_get_rowbytes(png_, info_) != rowBytes) return WINCODEC_ERR_BADIMAGE;
    rowBytes_ = rowBytes;
    height_ = header.height;
    *rowByRow = passes == 1;
    return S_OK;
  }

  HRESULT Read(uint32_t count, uint8_t* out, size_t stride, std::string& reason) override {
    // Decoding failures stick, because libpng cannot go on after a longjmp; rejected arguments do
    // not. The sum below is done in 64 bits so that a huge count cannot wrap past the height
    // check.
    if (FAILED(failed_)) return failed_;
    if (stride < rowBytes_ || uint64_t(next_) + count > height_) return E_INVALIDARG;
    HRESULT hr = ReadRows(count, out, stride);
    if (FAILED(hr)) {
      failed_ = hr;
      reason = Damaged(message_);
    }
    return hr;
  }

 private:
  HRESULT Start(DecodedImage& image, int* passes) {
    if (setjmp(png_jmpbuf(png_))) return WINCODEC_ERR_BADIMAGE;
    ReadHeader(png_, info_, &reader_, image, passes);
    return S_OK;
  }
  HRESULT ReadRows(uint32_t count, uint8_t* out, size_t stride) {
    if (setjmp(png_jmpbuf(png_))) return WINCODEC_ERR_BADIMAGE;
    for (uint32_t i = 0; i < count; ++i) png_read_row(png_, out + size_t(i) * stride, nullptr);
    // next_ moves only after the whole group is read. A failure midway leaves it behind, but
    // failed_ then stops further reads.
    next_ += count;
    // The end is read as the whole decode reads it: what follows the pixels is checked too.
    if (next_ == height_) png_read_end(png_, nullptr);
    return S_OK;
  }

  Reader reader_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::string message_;
  uint64_t rowBytes_ = 0;
  uint32_t height_ = 0, next_ = 0;
  HRESULT failed_ = S_OK;
};

}  // namespace

HRESULT DecodePng(const uint8_t* data, size_t size, DecodedImage& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &out.reason, KeepError, Quiet);
  if (!png) return E_OUTOFMEMORY;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return E_OUTOFMEMORY;
  }
  // The reader lives here rather than in Decode, so it stays valid until libpng's structs are
  // destroyed.
  Reader reader{data, size, 0};
  HRESULT hr = Decode(png, info, &reader, out);
  png_destroy_read_struct(&png, &info, nullptr);
  // out.reason holds libpng's raw message at this point, or nothing; it is wrapped in the full
  // sentence for damage only.
  if (hr == WINCODEC_ERR_BADIMAGE) out.reason = Damaged(out.reason);
  return hr;
}

HRESULT OpenPngRows(const uint8_t* data, size_t size, const PixelBuffer& header, std::unique_ptr<RowReader>& out,
                    std::string& reason) {
  out.reset();
  auto rows = std::make_unique<PngRows>(data, size);
  bool rowByRow = false;
  HRESULT hr = rows->Open(header, &rowByRow);
  if (hr == WINCODEC_ERR_BADIMAGE) reason = "the PNG image's header does not read again as it did";
  if (FAILED(hr)) return hr;
  // S_FALSE with out left empty means the image is sound so far but interlaced, and has to be
  // decoded whole.
  if (!rowByRow) return S_FALSE;
  out = std::move(rows);
  return S_OK;
}

}  // namespace qxvimaging
