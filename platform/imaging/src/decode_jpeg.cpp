/*
 * Decodes JPEG data in memory through libjpeg, either whole or row by row behind RowReader. Both
 * ways share one header step, which picks grey, CMYK or BGR output and collects the size,
 * resolution and ICC profile. Fatal library errors arrive by longjmp, so decoding calls run in
 * functions that first call setjmp, while the state to be released belongs to their callers. The
 * row reader parses the header again and goes on only if it agrees with the one it is given.
 */
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <jpeglib.h>

#include "decoders.h"

namespace qxvimaging {
namespace {

// libjpeg knows only base, and Fail casts that pointer back to the whole struct, so base must stay
// the first member.
struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
  std::string reason;
};

// libjpeg does not expect error_exit to return. The text is copied into the manager before the
// jump, because the local buffer is lost with this frame.
void Fail(j_common_ptr c) {
  auto* err = reinterpret_cast<ErrorManager*>(c->err);
  char message[JMSG_LENGTH_MAX] = {};
  err->base.format_message(c, message);
  err->reason = message;
  longjmp(err->jump, 1);
}
void Silent(j_common_ptr) {}

// Reads the header and chooses the output colour space; *invert: the inks are stored inverted.
// It longjmps on a damaged header: only called from a function that has set the jump.
void ReadHeader(jpeg_decompress_struct* c, const uint8_t* data, size_t size, DecodedImage& out, JOCTET** icc, bool* invert) {
  jpeg_create_decompress(c);
  jpeg_mem_src(c, data, static_cast<unsigned long>(size));
  // ICC profiles travel in APP2 markers, which libjpeg discards unless it is told to keep them
  // before the header is read.
  jpeg_save_markers(c, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(c, TRUE);
  const GUID* format;
  *invert = false;
  switch (c->jpeg_color_space) {
    case JCS_GRAYSCALE:
      c->out_color_space = JCS_GRAYSCALE;
      format = &GUID_WICPixelFormat8bppGray;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      c->out_color_space = JCS_CMYK;
      format = &GUID_WICPixelFormat32bppCMYK;
      *invert = c->saw_Adobe_marker;  // Adobe files store the inks inverted
      break;
    default:
      // The blue-first order is a libjpeg-turbo extension that matches 24bppBGR, so the rows need
      // no swap afterwards.
      c->out_color_space = JCS_EXT_BGR;
      format = &GUID_WICPixelFormat24bppBGR;
      break;
  }
  unsigned int iccLength = 0;
  // libjpeg allocates this buffer with malloc. It is handed over through the caller's pointer, so
  // it can still be freed if a later call jumps.
  if (jpeg_read_icc_profile(c, icc, &iccLength) && *icc) out.profile.assign(*icc, *icc + iccLength);
  // Fills output_width and output_height without starting decompression, which is all a
  // header-only call needs.
  jpeg_calc_output_dimensions(c);
  out.pixels.format = FindPixelFormat(*format);
  out.pixels.width = c->output_width;
  out.pixels.height = c->output_height;
  if (c->density_unit == 1 && c->X_density && c->Y_density) {
    out.pixels.dpiX = c->X_density;
    out.pixels.dpiY = c->Y_density;
  } else if (c->density_unit == 2 && c->X_density && c->Y_density) {
    // Unit 2 is dots per centimetre: 100 becomes 254 dpi.
    out.pixels.dpiX = c->X_density * 2.54;
    out.pixels.dpiY = c->Y_density * 2.54;
  }
}

HRESULT Decode(jpeg_decompress_struct* c, ErrorManager* err, const uint8_t* data, size_t size, DecodedImage& out,
               JOCTET** icc) {
  // A jump lands here with the locals below no longer dependable, so this path returns a constant
  // and leaves the cleanup to the caller.
  if (setjmp(err->jump)) return WINCODEC_ERR_BADIMAGE;
  bool invert = false;
  ReadHeader(c, data, size, out, icc, &invert);
  if (out.headerOnly) return S_OK;
  HRESULT hr = AllocatePixels(out.pixels);
  if (FAILED(hr)) return hr;
  jpeg_start_decompress(c);
  while (c->output_scanline < c->output_height) {
    // jpeg_read_scanlines advances output_scanline, so the target row is worked out afresh before
    // each call.
    JSAMPROW row = out.pixels.pixels.data() + size_t(c->output_scanline) * out.pixels.stride;
    jpeg_read_scanlines(c, &row, 1);
  }
  jpeg_finish_decompress(c);
  if (invert)
    for (uint8_t& b : out.pixels.pixels) b = uint8_t(255 - b);
  return S_OK;
}

std::string Damaged(const std::string& message) {
  return "the JPEG image is damaged" + (message.empty() ? "" : " (" + message + ")");
}

// A JPEG read scanline by scanline.
class JpegRows final : public RowReader {
 public:
  JpegRows() {
    c_.err = jpeg_std_error(&err_.base);
    err_.base.error_exit = Fail;
    err_.base.output_message = Silent;
  }
  ~JpegRows() override {
    std::free(icc_);
    jpeg_destroy_decompress(&c_);
  }

  // The component check makes sure libjpeg writes exactly rowBytes_ bytes into a row: 10 BGR
  // pixels need 3 * 10 = 30. The decompressor is left started, ready for Read.
  HRESULT Open(const uint8_t* data, size_t size, const PixelBuffer& header) {
    DecodedImage image;
    image.headerOnly = true;
    HRESULT hr = Start(data, size, image);
    if (FAILED(hr)) return hr;
    if (image.pixels.format != header.format || image.pixels.width != header.width || image.pixels.height != header.height ||
        c_.output_components * header.width != RowBytesOf(header))
      return WINCODEC_ERR_BADIMAGE;
    rowBytes_ = RowBytesOf(header);
    return S_OK;
  }

  HRESULT Read(uint32_t count, uint8_t* out, size_t stride, std::string& reason) override {
    // A decompressor left by longjmp cannot be resumed, so the first decoding failure is returned
    // by each later call. A bad argument is not remembered and consumes no rows.
    if (FAILED(failed_)) return failed_;
    if (stride < rowBytes_ || uint64_t(c_.output_scanline) + count > c_.output_height) return E_INVALIDARG;
    HRESULT hr = ReadRows(count, out, stride);
    if (FAILED(hr)) {
      failed_ = hr;
      reason = Damaged(err_.reason);
      return hr;
    }
    // Just rowBytes_ bytes of each row are inverted; the caller's padding up to stride stays
    // untouched.
    if (invert_)
      for (uint32_t y = 0; y < count; ++y)
        for (uint8_t *b = out + size_t(y) * stride, *end = b + rowBytes_; b < end; ++b) *b = uint8_t(255 - *b);
    return S_OK;
  }

 private:
  static uint64_t RowBytesOf(const PixelBuffer& header) {
    uint64_t n = 0;
    RowBytes(*header.format, header.width, &n);
    return n;
  }
  HRESULT Start(const uint8_t* data, size_t size, DecodedImage& image) {
    // A jmp_buf is valid only while the function that set it is running, so Start and ReadRows
    // each set their own.
    if (setjmp(err_.jump)) return WINCODEC_ERR_BADIMAGE;
    ReadHeader(&c_, data, size, image, &icc_, &invert_);
    jpeg_start_decompress(&c_);
    return S_OK;
  }
  HRESULT ReadRows(uint32_t count, uint8_t* out, size_t stride) {
    if (setjmp(err_.jump)) return WINCODEC_ERR_BADIMAGE;
    for (uint32_t i = 0; i < count; ++i) {
      JSAMPROW row = out + size_t(i) * stride;
      if (jpeg_read_scanlines(&c_, &row, 1) != 1) return WINCODEC_ERR_BADIMAGE;
    }
    // After the last row the rest of the stream is read to its end, so an error there fails the
    // read that delivered that row.
    if (c_.output_scanline == c_.output_height) jpeg_finish_decompress(&c_);
    return S_OK;
  }

  jpeg_decompress_struct c_{};
  ErrorManager err_{};
  JOCTET* icc_ = nullptr;
  bool invert_ = false;
  uint64_t rowBytes_ = 0;
  HRESULT failed_ = S_OK;
};

}  // namespace

// out is filled on success only. libjpeg reads straight from data without copying it, so the bytes
// must outlive the returned reader.
HRESULT OpenJpegRows(const uint8_t* data, size_t size, const PixelBuffer& header, std::unique_ptr<RowReader>& out,
                     std::string& reason) {
  out.reset();
  auto rows = std::make_unique<JpegRows>();
  HRESULT hr = rows->Open(data, size, header);
  if (hr == WINCODEC_ERR_BADIMAGE) reason = "the JPEG image's header does not read again as it did";
  if (FAILED(hr)) return hr;
  out = std::move(rows);
  return S_OK;
}

HRESULT DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& out) {
  jpeg_decompress_struct c{};
  ErrorManager err{};
  c.err = jpeg_std_error(&err.base);
  err.base.error_exit = Fail;
  err.base.output_message = Silent;
  JOCTET* icc = nullptr;
  // c, err and icc live in this frame, outside the one that calls setjmp, so the same cleanup
  // serves a normal return and a jump.
  HRESULT hr = Decode(&c, &err, data, size, out, &icc);
  std::free(icc);
  jpeg_destroy_decompress(&c);
  if (hr == WINCODEC_ERR_BADIMAGE) out.reason = Damaged(err.reason);
  return hr;
}

}  // namespace qxvimaging
