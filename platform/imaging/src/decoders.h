// The image decoders: each reads a whole image file held in memory into pixels of one of the
// component's formats (the first frame), with its embedded ICC profile when it has one, or only
// the header of it.
#pragma once

#include <cstddef>
#include <cstdint>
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
