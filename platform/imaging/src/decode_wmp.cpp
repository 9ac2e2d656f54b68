/*
 * Decodes an HD Photo image held in memory: JxrDecode parses it, the stored GUID picks the pixel
 * format, and the rows are copied into a buffer laid out by AllocatePixels, unless only the header
 * was asked for.
 */
#include <cstring>

#include "decoders.h"
#include "jxrcodec.h"

namespace qxvimaging {

HRESULT DecodeWmp(const uint8_t* data, size_t size, DecodedImage& out) {
  JxrImage image;
  std::string error;
  if (!JxrDecode(data, size, kMaxBitmapBytes, out.headerOnly, image, error)) {
    out.reason = error;
    return WINCODEC_ERR_BADIMAGE;
  }
  GUID guid;
  std::memcpy(&guid, image.format, sizeof guid);
  out.pixels.format = FindPixelFormat(guid);
  if (!out.pixels.format) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  out.pixels.width = image.width;
  out.pixels.height = image.height;
  // A resolution of zero or below counts as absent and becomes 96.
  out.pixels.dpiX = image.dpiX > 0 ? image.dpiX : 96;
  out.pixels.dpiY = image.dpiY > 0 ? image.dpiY : 96;
  out.profile = std::move(image.profile);
  if (out.headerOnly) return S_OK;
  HRESULT hr = AllocatePixels(out.pixels);
  if (FAILED(hr)) return hr;
  uint64_t rowBytes = 0;
  RowBytes(*out.pixels.format, image.width, &rowBytes);
  // A source row shorter than the format's row would be read past its end below.
  if (rowBytes > image.stride) return WINCODEC_ERR_BADIMAGE;
  for (uint32_t y = 0; y < image.height; ++y)
    std::memcpy(out.pixels.pixels.data() + size_t(y) * out.pixels.stride, image.pixels.data() + size_t(y) * image.stride,
                rowBytes);
  return S_OK;
}

}  // namespace qxvimaging
