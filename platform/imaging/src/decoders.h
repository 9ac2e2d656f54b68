// The image decoders: each reads a whole image file held in memory into pixels of one of the
// component's formats (the first frame), with its embedded ICC profile when it has one, or only
// the header of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects.h"

namespace qxvimaging {

struct DecodedImage {
  // Read the header only: format, size, resolution, palette and profile, no pixels. What a
  // header declares is known (and can be held to a budget) before anything is decoded.
  bool headerOnly = false;
  PixelBuffer pixels;
  std::vector<uint8_t> profile;
  std::string reason;  // why decoding failed, in words, when the decoder says
};

// Reads an image's rows from the top, so that a caller taking them in order holds a band of
// the image, never the whole of it. The rows come in the format and layout the whole decode
// gives (DecodedImage::pixels), each row's pixel bytes only.
class RowReader {
 public:
  virtual ~RowReader() = default;
  // Decodes the next `count` rows into `out`, `stride` bytes apart; a failure is final and its
  // reason, in words, is left in `reason`.
  virtual HRESULT Read(uint32_t count, uint8_t* out, size_t stride, std::string& reason) = 0;
};
// A RowReaderOpenFn opens a reader over encoded bytes the caller keeps alive for the reader's life, for an image
// whose header decoded as `header`. S_FALSE and no reader: the image is decoded whole (PNG
// interlaced, a TIFF strip or tile row larger than the whole image budget ...).

HRESULT OpenPngRows(const uint8_t* data, size_t size, const PixelBuffer& header, std::unique_ptr<RowReader>& out,
                    std::string& reason);
HRESULT OpenJpegRows(const uint8_t* data, size_t size, const PixelBuffer& header, std::unique_ptr<RowReader>& out,
                     std::string& reason);
HRESULT OpenTiffRows(const uint8_t* data, size_t size, const PixelBuffer& header, std::unique_ptr<RowReader>& out,
                     std::string& reason);

// PNG: grey as 8bppGray or 16bppGray, colour as 24bppBGR or 48bppRGB, with alpha (or a
// transparent colour) as 32bppBGRA or 64bppRGBA; palettes are expanded.
HRESULT DecodePng(const uint8_t* data, size_t size, DecodedImage& out);
// JPEG: 8bppGray, 24bppBGR, or 32bppCMYK (ink amounts, also for inverted Adobe files).
HRESULT DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& out);
// TIFF: grey, RGB, RGBA, CMYK and CMYK with alpha in 8 and 16 bits and float RGB(A) in their
// own formats; any other kind through libtiff's RGBA reader as 32bppBGRA.
HRESULT DecodeTiff(const uint8_t* data, size_t size, DecodedImage& out);
// BMP: 1, 4 and 8 bits indexed with their palette, 16 bits as 555 or 565, 24 and 32 bits.
HRESULT DecodeBmp(const uint8_t* data, size_t size, DecodedImage& out);
// GIF: the first image as 8bppIndexed, its transparent colour with alpha 0.
HRESULT DecodeGif(const uint8_t* data, size_t size, DecodedImage& out);
// HD Photo: the stored pixel format.
HRESULT DecodeWmp(const uint8_t* data, size_t size, DecodedImage& out);

}  // namespace qxvimaging
