// The pixel format of a PNG or TIFF image read from its header alone (the PNG IHDR and the chunks
// before the image data, the TIFF's first directory), so that learning it costs no decoding and
// no pixel memory however large the image is. The formats are the ones the platform's image
// library reports when it decodes the image.
#pragma once

#include <string>

#include "filterpipeline.h"

// The image library's pixel format numbers.
enum ImagePixelFormat : DWORD {
  PixelFormatUnknownImage = 0,
  PixelFormat1bppIndexed = 0x00030101,
  PixelFormat4bppIndexed = 0x00030402,
  PixelFormat8bppIndexed = 0x00030803,
  PixelFormat24bppRGB = 0x00021808,
  PixelFormat32bppRGB = 0x00022009,
  PixelFormat32bppARGB = 0x0026200A,
  PixelFormat32bppPARGB = 0x000E200B,
  PixelFormat32bppCMYK = 0x0000200F,
  PixelFormat48bppRGB = 0x0010300C,
  PixelFormat64bppARGB = 0x0034400D,
  PixelFormat64bppPARGB = 0x001A400E,
};

// contentType "image/png" or "image/tiff". A header that cannot be read, or another content
// type: WINCODEC-style failure (E_FAIL, E_INVALIDARG) and PixelFormatUnknownImage.
HRESULT ReadImagePixelFormat(IPrintReadStream* stream, const std::u16string& contentType, DWORD* format);
