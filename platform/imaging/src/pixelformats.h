// The pixel formats the component knows, as data, and the row codecs of the format converter:
// every format reads into and writes from one working pixel of nine floats (up to eight colour
// channels, then alpha).
#pragma once

#include <cstdint>
#include <vector>

#include "wincodec.h"

namespace qxvimaging {

enum class Model : uint8_t { None, Indexed, Gray, Rgb, Cmyk, NChannel };
enum class Sample : uint8_t { None, Bits, U8, U16, F32, Half, Fixed16, Fixed32, P555, P565, P101010, Rgbe };

struct PixelFormatInfo {
  const GUID* guid;
  const char* name;
  uint16_t bitsPerPixel;
  Model model;
  Sample sample;
  uint8_t samples;        // samples a pixel holds (colour, alpha and padding)
  uint8_t colorChannels;  // 1 grey or index, 3 RGB, 4 CMYK, n
  int8_t order[8];        // sample of each colour channel (R, G, B order for RGB)
  int8_t alpha;           // sample of the alpha, -1 when none
  bool premultiplied;
  bool linear;            // float, half, fixed point and RGBE formats hold linear (scRGB) light
};

inline constexpr int kWorkingFloats = 9;  // colour channels 0..7, alpha at 8
inline constexpr int kAlpha = 8;

const std::vector<PixelFormatInfo>& PixelFormats();
const PixelFormatInfo* FindPixelFormat(REFGUID guid);

// Bytes of one row of `width` pixels, without padding; false on overflow.
bool RowBytes(const PixelFormatInfo& f, uint64_t width, uint64_t* bytes);
// The stride the component gives its own bitmaps: the row rounded up to a multiple of 4.
bool DefaultStride(const PixelFormatInfo& f, uint64_t width, uint64_t* stride);

bool CanConvert(const PixelFormatInfo& from, const PixelFormatInfo& to);

// `palette` (ARGB) serves the indexed formats. `firstPixel` is the pixel the row starts at within
// its bytes (only the formats of less than a byte a pixel use it).
void ReadRow(const PixelFormatInfo& f, const uint8_t* row, uint32_t firstPixel, uint32_t width,
             const std::vector<uint32_t>& palette, float* out);
// `from` says how the working pixels were read (model and light), so the writer can convert.
void WriteRow(const PixelFormatInfo& f, const PixelFormatInfo& from, const float* in, uint32_t width,
              uint8_t* row);

}  // namespace qxvimaging
