#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>

#include "decoders.h"

namespace qxvimaging {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
  std::string reason;
};

void Fail(j_common_ptr c) {
  auto* err = reinterpret_cast<ErrorManager*>(c->err);
  char message[JMSG_LENGTH_MAX] = {};
  err->base.format_message(c, message);
  err->reason = message;
  longjmp(err->jump, 1);
}
void Silent(j_common_ptr) {}

HRESULT Decode(jpeg_decompress_struct* c, ErrorManager* err, const uint8_t* data, size_t size, DecodedImage& out,
               JOCTET** icc) {
  if (setjmp(err->jump)) return WINCODEC_ERR_BADIMAGE;
  jpeg_create_decompress(c);
  jpeg_mem_src(c, data, static_cast<unsigned long>(size));
  jpeg_save_markers(c, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(c, TRUE);
  const GUID* format;
  bool invert = false;
  switch (c->jpeg_color_space) {
    case JCS_GRAYSCALE:
      c->out_color_space = JCS_GRAYSCALE;
      format = &GUID_WICPixelFormat8bppGray;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      c->out_color_space = JCS_CMYK;
      format = &GUID_WICPixelFormat32bppCMYK;
      invert = c->saw_Adobe_marker;  // Adobe files store the inks inverted
      break;
    default:
      c->out_color_space = JCS_EXT_BGR;
      format = &GUID_WICPixelFormat24bppBGR;
      break;
  }
  unsigned int iccLength = 0;
  if (jpeg_read_icc_profile(c, icc, &iccLength) && *icc) out.profile.assign(*icc, *icc + iccLength);
  jpeg_calc_output_dimensions(c);
  out.pixels.format = FindPixelFormat(*format);
  out.pixels.width = c->output_width;
  out.pixels.height = c->output_height;
  if (c->density_unit == 1 && c->X_density && c->Y_density) {
    out.pixels.dpiX = c->X_density;
    out.pixels.dpiY = c->Y_density;
  } else if (c->density_unit == 2 && c->X_density && c->Y_density) {
    out.pixels.dpiX = c->X_density * 2.54;
    out.pixels.dpiY = c->Y_density * 2.54;
  }
  if (out.headerOnly) return S_OK;
  HRESULT hr = AllocatePixels(out.pixels);
  if (FAILED(hr)) return hr;
  jpeg_start_decompress(c);
  while (c->output_scanline < c->output_height) {
    JSAMPROW row = out.pixels.pixels.data() + size_t(c->output_scanline) * out.pixels.stride;
    jpeg_read_scanlines(c, &row, 1);
  }
  jpeg_finish_decompress(c);
  if (invert)
    for (uint8_t& b : out.pixels.pixels) b = uint8_t(255 - b);
  return S_OK;
}

}  // namespace

HRESULT DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& out) {
  jpeg_decompress_struct c{};
  ErrorManager err{};
  c.err = jpeg_std_error(&err.base);
  err.base.error_exit = Fail;
  err.base.output_message = Silent;
  JOCTET* icc = nullptr;
  HRESULT hr = Decode(&c, &err, data, size, out, &icc);
  std::free(icc);
  jpeg_destroy_decompress(&c);
  if (hr == WINCODEC_ERR_BADIMAGE) out.reason = "the JPEG image is damaged" + (err.reason.empty() ? "" : " (" + err.reason + ")");
  return hr;
}

}  // namespace qxvimaging
