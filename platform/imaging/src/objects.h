// The objects of the component: palettes, colour contexts, bitmaps in memory (also the decoded
// frames), the format converter, decoders and the HD Photo encoder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comref.h"
#include "pixelformats.h"
#include "wincodec.h"

namespace qxvimaging {

HRESULT NewPalette(IWICPalette** out);
// The colours of a palette (ARGB).
HRESULT PaletteColors(IWICPalette* palette, std::vector<uint32_t>& colors);
// The palette of a source, for the indexed formats.
HRESULT SourcePalette(IWICBitmapSource* source, std::vector<uint32_t>& colors);
HRESULT NewColorContext(IWICColorContext** out);
HRESULT NewColorContextFromBytes(const std::vector<uint8_t>& bytes, IWICColorContext** out);

// Pixels of a whole image as a decoder or a copy leaves them.
struct PixelBuffer {
  const PixelFormatInfo* format = nullptr;
  uint32_t width = 0, height = 0;
  uint32_t stride = 0;
  double dpiX = 96, dpiY = 96;
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> palette;  // ARGB, for the indexed formats
};

// Sizes the buffer for its format and size (stride rounded to 4), checked against the overflow
// and kMaxBitmapBytes.
HRESULT AllocatePixels(PixelBuffer& b);
// The same checks and stride, without taking the memory; withinBudget false: only that the
// size can be reckoned with.
HRESULT SizePixels(PixelBuffer& b, bool withinBudget);
// Copies a rectangle of the buffer out as IWICBitmapSource::CopyPixels does.
HRESULT CopyBufferPixels(const PixelBuffer& b, const WICRect* rect, UINT stride, UINT bufferSize, BYTE* out);
// Reads the whole of a source into a buffer (its own format, size, resolution and palette).
HRESULT ReadSource(IWICBitmapSource* source, const WICRect* rect, PixelBuffer& b);

// A bitmap in memory; as a decoded frame it also carries the frame's colour contexts.
HRESULT NewBitmap(PixelBuffer&& pixels, IWICBitmap** out);
// A bitmap of zeros of the header's format and size whose memory is taken (and held to
// kMaxBitmapBytes) when it is first locked; reads before that give zeros.
HRESULT NewBlankBitmap(PixelBuffer&& header, IWICBitmap** out);
// A bitmap over a source whose pixels are read through the source until it is locked or changed.
HRESULT NewBitmapOnDemand(IWICBitmapSource* source, IWICBitmap** out);
HRESULT NewFrame(PixelBuffer&& pixels, std::vector<ComRef<IWICColorContext>> contexts, IWICBitmapFrameDecode** out);
struct DecodedImage;
class RowReader;
using FrameDecodeFn = HRESULT (*)(const uint8_t*, size_t, DecodedImage&);
using RowReaderOpenFn = HRESULT (*)(const uint8_t*, size_t, const PixelBuffer&, std::unique_ptr<RowReader>&, std::string&);
// A frame of a header (format, size, resolution, no pixels) whose pixels are decoded from the
// encoded bytes by `decode` when they are first asked for; with `openRows` (may be null), rows
// asked for from the top down are decoded a band at a time instead, the image never held whole.
HRESULT NewLazyFrame(PixelBuffer&& header, std::vector<ComRef<IWICColorContext>> contexts,
                     std::shared_ptr<const std::vector<uint8_t>> encoded, FrameDecodeFn decode, RowReaderOpenFn openRows,
                     IWICBitmapFrameDecode** out);
// Makes a decoding failure's reason the thread's error object (SetErrorInfo), so that whoever
// reports the failure can say why, once.
void PostImageFailure(const std::string& reason);

HRESULT NewFormatConverter(IWICFormatConverter** out);
// Reads an image from a stream (all of it, bounded) and decodes its first frame.
HRESULT NewDecoderFromStream(IStream* stream, const GUID* expectedContainer, IWICBitmapDecoder** out);
HRESULT NewDecoder(REFGUID container, IWICBitmapDecoder** out);
HRESULT NewEncoder(REFGUID container, IWICBitmapEncoder** out);

}  // namespace qxvimaging
