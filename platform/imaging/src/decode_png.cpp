#include <png.h>

#include <cstring>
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
  if (n > r->size - r->pos) png_error(png, "truncated");
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
}

// libpng's errors end the decode with the message kept (an error handler must not return, or
// libpng prints the message itself); its warnings say nothing.
void KeepError(png_structp png, png_const_charp message) {
  auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
  if (reason && reason->empty() && message) *reason = message;
  png_longjmp(png, 1);
}
void Quiet(png_structp, png_const_charp) {}

// Everything that can longjmp stays in here; the buffers it fills belong to the caller.
HRESULT Decode(png_structp png, png_infop info, Reader* reader, DecodedImage& out) {
  if (setjmp(png_jmpbuf(png))) return WINCODEC_ERR_BADIMAGE;
  png_set_read_fn(png, reader, ReadBytes);
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, type = 0, interlace = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
  const bool trns = png_get_valid(png, info, PNG_INFO_tRNS);
  png_set_expand(png);  // palettes, low-bit grey and tRNS to full channels
  if (depth == 16) png_set_swap(png);
  const bool gray = !(type & PNG_COLOR_MASK_COLOR) && type != PNG_COLOR_TYPE_PALETTE;
  const bool alpha = (type & PNG_COLOR_MASK_ALPHA) || trns;
  if (gray && alpha) png_set_gray_to_rgb(png);
  const bool wide = depth == 16;
  const GUID* format;
  if (gray && !alpha) {
    format = wide ? &GUID_WICPixelFormat16bppGray : &GUID_WICPixelFormat8bppGray;
  } else if (wide) {
    format = alpha ? &GUID_WICPixelFormat64bppRGBA : &GUID_WICPixelFormat48bppRGB;
  } else {
    png_set_bgr(png);
    format = alpha ? &GUID_WICPixelFormat32bppBGRA : &GUID_WICPixelFormat24bppBGR;
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  out.pixels.format = FindPixelFormat(*format);
  out.pixels.width = w;
  out.pixels.height = h;
  png_uint_32 xppm = 0, yppm = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER && xppm && yppm) {
    out.pixels.dpiX = xppm * 0.0254;
    out.pixels.dpiY = yppm * 0.0254;
  }
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 length = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && profile && length)
    out.profile.assign(profile, profile + length);
  if (out.headerOnly) return S_OK;
  HRESULT hr = AllocatePixels(out.pixels);
  if (FAILED(hr)) return hr;
  if (png_get_rowbytes(png, info) > out.pixels.stride) return WINCODEC_ERR_BADIMAGE;
  for (int p = 0; p < passes; ++p)
    for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, out.pixels.pixels.data() + size_t(y) * out.pixels.stride, nullptr);
  png_read_end(png, nullptr);
  return S_OK;
}

}  // namespace

HRESULT DecodePng(const uint8_t* data, size_t size, DecodedImage& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &out.reason, KeepError, Quiet);
  if (!png) return E_OUTOFMEMORY;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return E_OUTOFMEMORY;
  }
  Reader reader{data, size, 0};
  HRESULT hr = Decode(png, info, &reader, out);
  png_destroy_read_struct(&png, &info, nullptr);
  if (hr == WINCODEC_ERR_BADIMAGE) out.reason = "the PNG image is damaged" + (out.reason.empty() ? "" : " (" + out.reason + ")");
  return hr;
}

}  // namespace qxvimaging
