/*
 * Decodes the first image of a GIF held in memory into 8-bit palette indices and a palette of ARGB
 * words. giflib pulls its input through a callback that moves a cursor over the caller's bytes. In
 * header-only mode the records are walked just as far as the first image descriptor; otherwise the
 * file is slurped whole and the colour map and raster are copied out. What giflib lends is copied
 * before the single close at the end.
 */
#include <gif_lib.h>

#include <cstring>
#include <string>

#include "decoders.h"

namespace qxvimaging {
namespace {

struct Memory {
  const uint8_t* data;
  size_t size, pos;
};

int ReadGif(GifFileType* g, GifByteType* out, int n) {
  auto* m = static_cast<Memory*>(g->UserData);
  // A short count tells giflib that the data ran out. pos never passes size, so the subtraction
  // cannot wrap: with size 10 and pos 8, a request for 5 copies 2.
  size_t count = std::min<size_t>(size_t(n < 0 ? 0 : n), m->size - m->pos);
  std::memcpy(out, m->data + m->pos, count);
  m->pos += count;
  return int(count);
}

// The first image's descriptor, read without its raster: its size is known before anything is
// allocated for it.
HRESULT ReadFirstDescriptor(GifFileType* g, DecodedImage& out) {
  GifRecordType type = UNDEFINED_RECORD_TYPE;
  while (DGifGetRecordType(g, &type) == GIF_OK) {
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(g) != GIF_OK || g->Image.Width <= 0 || g->Image.Height <= 0) break;
      out.pixels.format = FindPixelFormat(GUID_WICPixelFormat8bppIndexed);
      out.pixels.width = uint32_t(g->Image.Width);
      out.pixels.height = uint32_t(g->Image.Height);
      return S_OK;
    }
    if (type != EXTENSION_RECORD_TYPE) break;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(g, &code, &block) != GIF_OK) break;
    // An extension's sub-blocks must be consumed up to the null block before the next record type
    // can be read.
    while (block)
      if (DGifGetExtensionNext(g, &block) != GIF_OK) return WINCODEC_ERR_BADIMAGE;
  }
  return WINCODEC_ERR_BADIMAGE;
}

}  // namespace

HRESULT DecodeGif(const uint8_t* data, size_t size, DecodedImage& out) {
  Memory m{data, size, 0};
  int error = 0;
  GifFileType* g = DGifOpen(&m, ReadGif, &error);
  if (!g) {
    out.reason = "the GIF image is damaged";
    return WINCODEC_ERR_BADIMAGE;
  }
  HRESULT hr = S_OK;
  if (out.headerOnly) {
    hr = ReadFirstDescriptor(g, out);
    if (FAILED(hr)) out.reason = "the GIF image is damaged (it has no image)";
  } else if (DGifSlurp(g) != GIF_OK || g->ImageCount < 1) {
    out.reason = std::string("the GIF image is damaged (") + (GifErrorString(g->Error) ? GifErrorString(g->Error) : "no image") + ")";
    hr = WINCODEC_ERR_BADIMAGE;
  } else {
    const SavedImage& image = g->SavedImages[0];
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : g->SColorMap;
    GraphicsControlBlock gcb{};
    // Index 0 is a valid transparent index, so the zeroed block needs this default for files
    // without a graphics control extension.
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(g, 0, &gcb);
    if (!map || image.ImageDesc.Width <= 0 || image.ImageDesc.Height <= 0 || !image.RasterBits) {
      hr = WINCODEC_ERR_BADIMAGE;
    } else {
      for (int i = 0; i < map->ColorCount; ++i) {
        const GifColorType& c = map->Colors[i];
        // Red 0x12, green 0x34, blue 0x56 gives 0xFF123456; the transparent index keeps its colour
        // with alpha 0.
        uint32_t a = i == gcb.TransparentColor ? 0u : 0xFF000000u;
        out.pixels.palette.push_back(a | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
      }
      out.pixels.format = FindPixelFormat(GUID_WICPixelFormat8bppIndexed);
      out.pixels.width = uint32_t(image.ImageDesc.Width);
      out.pixels.height = uint32_t(image.ImageDesc.Height);
      hr = AllocatePixels(out.pixels);
      // The raster is packed at width bytes a row while the output advances by stride, hence the
      // copy row by row.
      for (uint32_t y = 0; SUCCEEDED(hr) && y < out.pixels.height; ++y)
        std::memcpy(out.pixels.pixels.data() + size_t(y) * out.pixels.stride,
                    image.RasterBits + size_t(y) * out.pixels.width, out.pixels.width);
    }
  }
  DGifCloseFile(g, &error);
  return hr;
}

}  // namespace qxvimaging
