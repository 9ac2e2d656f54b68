// The pixel-format table and the row codecs.
#include "pixelformats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qxvimaging {
namespace {

using M = Model;
using S = Sample;

// The name is pasted into the GUID constant and also turned into the text name, so the two cannot
// drift apart.
#define F(name, bpp, model, sample, samples, channels, order, alpha, pre, lin) \
  {&GUID_WICPixelFormat##name, #name, bpp, model, sample, samples, channels, order, alpha, pre, lin}
// Channel orders are macros because a braced list written directly as an argument of F would be
// split at its commas. Entries of order that are left out become 0; colorChannels says how many of
// them count.
#define O1 {0}
#define O3 {0, 1, 2}
// Red is sample 2 and blue sample 0, so the working pixel still comes out in R, G, B order.
#define OBGR {2, 1, 0}
#define O4 {0, 1, 2, 3}
#define O5 {0, 1, 2, 3, 4}
#define O6 {0, 1, 2, 3, 4, 5}
#define O7 {0, 1, 2, 3, 4, 5, 6}
#define O8 {0, 1, 2, 3, 4, 5, 6, 7}

// The row codecs trust these numbers: each order entry and the alpha index must be below samples,
// or a write would land outside the pixel. Where samples exceeds the colour channels and alpha is
// -1, as in 32bppBGR, the extra sample is padding. Packed formats such as 16bppBGR565 count as one
// sample with three colour channels. 8bppIndexed is S::Bits rather than S::U8, because its value
// is an index and must not be scaled to 0..1.
const std::vector<PixelFormatInfo> kFormats = {
    F(DontCare, 0, M::None, S::None, 0, 0, O1, -1, false, false),
    F(1bppIndexed, 1, M::Indexed, S::Bits, 1, 1, O1, -1, false, false),
    F(2bppIndexed, 2, M::Indexed, S::Bits, 1, 1, O1, -1, false, false),
    F(4bppIndexed, 4, M::Indexed, S::Bits, 1, 1, O1, -1, false, false),
    F(8bppIndexed, 8, M::Indexed, S::Bits, 1, 1, O1, -1, false, false),
    F(BlackWhite, 1, M::Gray, S::Bits, 1, 1, O1, -1, false, false),
    F(2bppGray, 2, M::Gray, S::Bits, 1, 1, O1, -1, false, false),
    F(4bppGray, 4, M::Gray, S::Bits, 1, 1, O1, -1, false, false),
    F(8bppGray, 8, M::Gray, S::U8, 1, 1, O1, -1, false, false),
    F(16bppBGR555, 16, M::Rgb, S::P555, 1, 3, O3, -1, false, false),
    F(16bppBGR565, 16, M::Rgb, S::P565, 1, 3, O3, -1, false, false),
    F(16bppGray, 16, M::Gray, S::U16, 1, 1, O1, -1, false, false),
    F(24bppBGR, 24, M::Rgb, S::U8, 3, 3, OBGR, -1, false, false),
    F(24bppRGB, 24, M::Rgb, S::U8, 3, 3, O3, -1, false, false),
    F(32bppBGR, 32, M::Rgb, S::U8, 4, 3, OBGR, -1, false, false),
    F(32bppBGRA, 32, M::Rgb, S::U8, 4, 3, OBGR, 3, false, false),
    F(32bppPBGRA, 32, M::Rgb, S::U8, 4, 3, OBGR, 3, true, false),
    F(32bppGrayFloat, 32, M::Gray, S::F32, 1, 1, O1, -1, false, true),
    F(48bppRGBFixedPoint, 48, M::Rgb, S::Fixed16, 3, 3, O3, -1, false, true),
    F(16bppGrayFixedPoint, 16, M::Gray, S::Fixed16, 1, 1, O1, -1, false, true),
    F(32bppBGR101010, 32, M::Rgb, S::P101010, 1, 3, O3, -1, false, false),
    F(48bppRGB, 48, M::Rgb, S::U16, 3, 3, O3, -1, false, false),
    F(64bppRGBA, 64, M::Rgb, S::U16, 4, 3, O3, 3, false, false),
    F(64bppPRGBA, 64, M::Rgb, S::U16, 4, 3, O3, 3, true, false),
    F(96bppRGBFixedPoint, 96, M::Rgb, S::Fixed32, 3, 3, O3, -1, false, true),
    F(128bppRGBAFloat, 128, M::Rgb, S::F32, 4, 3, O3, 3, false, true),
    F(128bppPRGBAFloat, 128, M::Rgb, S::F32, 4, 3, O3, 3, true, true),
    F(128bppRGBFloat, 128, M::Rgb, S::F32, 4, 3, O3, -1, false, true),
    F(32bppCMYK, 32, M::Cmyk, S::U8, 4, 4, O4, -1, false, false),
    F(64bppRGBAFixedPoint, 64, M::Rgb, S::Fixed16, 4, 3, O3, 3, false, true),
    F(64bppRGBFixedPoint, 64, M::Rgb, S::Fixed16, 4, 3, O3, -1, false, true),
    F(128bppRGBAFixedPoint, 128, M::Rgb, S::Fixed32, 4, 3, O3, 3, false, true),
    F(128bppRGBFixedPoint, 128, M::Rgb, S::Fixed32, 4, 3, O3, -1, false, true),
    F(64bppRGBAHalf, 64, M::Rgb, S::Half, 4, 3, O3, 3, false, true),
    F(64bppRGBHalf, 64, M::Rgb, S::Half, 4, 3, O3, -1, false, true),
    F(48bppRGBHalf, 48, M::Rgb, S::Half, 3, 3, O3, -1, false, true),
    F(32bppRGBE, 32, M::Rgb, S::Rgbe, 4, 3, O3, -1, false, true),
    F(16bppGrayHalf, 16, M::Gray, S::Half, 1, 1, O1, -1, false, true),
    F(32bppGrayFixedPoint, 32, M::Gray, S::Fixed32, 1, 1, O1, -1, false, true),
    F(64bppCMYK, 64, M::Cmyk, S::U16, 4, 4, O4, -1, false, false),
    F(24bpp3Channels, 24, M::NChannel, S::U8, 3, 3, O3, -1, false, false),
    F(32bpp4Channels, 32, M::NChannel, S::U8, 4, 4, O4, -1, false, false),
    F(40bpp5Channels, 40, M::NChannel, S::U8, 5, 5, O5, -1, false, false),
    F(48bpp6Channels, 48, M::NChannel, S::U8, 6, 6, O6, -1, false, false),
    F(56bpp7Channels, 56, M::NChannel, S::U8, 7, 7, O7, -1, false, false),
    F(64bpp8Channels, 64, M::NChannel, S::U8, 8, 8, O8, -1, false, false),
    F(48bpp3Channels, 48, M::NChannel, S::U16, 3, 3, O3, -1, false, false),
    F(64bpp4Channels, 64, M::NChannel, S::U16, 4, 4, O4, -1, false, false),
    F(80bpp5Channels, 80, M::NChannel, S::U16, 5, 5, O5, -1, false, false),
    F(96bpp6Channels, 96, M::NChannel, S::U16, 6, 6, O6, -1, false, false),
    F(112bpp7Channels, 112, M::NChannel, S::U16, 7, 7, O7, -1, false, false),
    F(128bpp8Channels, 128, M::NChannel, S::U16, 8, 8, O8, -1, false, false),
    F(40bppCMYKAlpha, 40, M::Cmyk, S::U8, 5, 4, O4, 4, false, false),
    F(80bppCMYKAlpha, 80, M::Cmyk, S::U16, 5, 4, O4, 4, false, false),
    F(32bpp3ChannelsAlpha, 32, M::NChannel, S::U8, 4, 3, O3, 3, false, false),
    F(40bpp4ChannelsAlpha, 40, M::NChannel, S::U8, 5, 4, O4, 4, false, false),
    F(48bpp5ChannelsAlpha, 48, M::NChannel, S::U8, 6, 5, O5, 5, false, false),
    F(56bpp6ChannelsAlpha, 56, M::NChannel, S::U8, 7, 6, O6, 6, false, false),
    F(64bpp7ChannelsAlpha, 64, M::NChannel, S::U8, 8, 7, O7, 7, false, false),
    F(72bpp8ChannelsAlpha, 72, M::NChannel, S::U8, 9, 8, O8, 8, false, false),
    F(64bpp3ChannelsAlpha, 64, M::NChannel, S::U16, 4, 3, O3, 3, false, false),
    F(80bpp4ChannelsAlpha, 80, M::NChannel, S::U16, 5, 4, O4, 4, false, false),
    F(96bpp5ChannelsAlpha, 96, M::NChannel, S::U16, 6, 5, O5, 5, false, false),
    F(112bpp6ChannelsAlpha, 112, M::NChannel, S::U16, 7, 6, O6, 6, false, false),
    F(128bpp7ChannelsAlpha, 128, M::NChannel, S::U16, 8, 7, O7, 7, false, false),
    F(144bpp8ChannelsAlpha, 144, M::NChannel, S::U16, 9, 8, O8, 8, false, false),
};
#undef F

// Copying through memcpy allows a sample at any address, since rows need not be aligned for T; the
// bytes are taken in the machine's own order.
template <class T>
inline T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
inline void Store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// Exponent 0 holds zero and the subnormals, in steps of 2^-24. Otherwise the hidden bit 1024 is
// added: 0x3C00 has exponent 15 and mantissa 0, giving 1024 * 2^-10 = 1.
float HalfToFloat(uint16_t h) {
  const int sign = h >> 15, exp = (h >> 10) & 31, mant = h & 1023;
  float v;
  if (exp == 0) v = std::ldexp(float(mant), -24);
  else if (exp == 31) v = mant ? NAN : INFINITY;
  else v = std::ldexp(float(mant | 1024), exp - 25);
  return sign ? -v : v;
}

uint16_t FloatToHalf(float f) {
  uint16_t sign = std::signbit(f) ? 0x8000 : 0;
  float a = std::fabs(f);
  if (std::isnan(a)) return 0x7E00;
  // 65520 lies halfway between the largest half, 65504, and 65536, so from here on the value
  // becomes infinity. This also keeps the carry further down from pushing the exponent to 31.
  if (a >= 65520.0f) return sign | 0x7C00;
  // Anything under the smallest subnormal becomes a zero that keeps its sign.
  if (a < std::ldexp(1.0f, -24)) return sign;
  int e;
  std::frexp(a, &e);  // a = m * 2^e, m in [0.5, 1)
  int exp = e - 1 + 15;
  // Below 2^-14 the result is a subnormal, counted in steps of 2^-24. If rounding gives 1024, the
  // bits are 0x0400, which is exactly the smallest normal half, so no carry is needed.
  if (exp <= 0) return sign | uint16_t(std::lround(std::ldexp(a, 24)));
  // Scales the value to 1024..2048 and drops the hidden bit. For 1.0, e is 1, so exp is 15 and
  // mant is 0, giving 0x3C00.
  uint32_t mant = uint32_t(std::lround(std::ldexp(a, 10 - (e - 1)))) - 1024;
  // Rounding can reach 2048, the next power of two; the mantissa then restarts at 0 under a higher
  // exponent.
  if (mant == 1024) {
    mant = 0;
    ++exp;
  }
  return sign | uint16_t(exp << 10) | uint16_t(mant);
}

// NaN needs its own case because clamp would pass it through, and lround has no defined result for
// it.
inline float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
// The sRGB curve, mirrored for negative values because linear formats can hold light below 0;
// values above 1 follow the same power. ToEncoded is its inverse.
inline float ToLinear(float v) {
  float a = std::fabs(v);
  float l = a <= 0.04045f ? a / 12.92f : std::pow((a + 0.055f) / 1.055f, 2.4f);
  return v < 0 ? -l : l;
}
inline float ToEncoded(float v) {
  float a = std::fabs(v);
  float e = a <= 0.0031308f ? a * 12.92f : 1.055f * std::pow(a, 1.0f / 2.4f) - 0.055f;
  return v < 0 ? -e : e;
}

// Pixels are packed from the high bits of each byte down. With 2 bits, pixel 5 starts at bit 10,
// so it is in byte 1 at shift 4. The bit count must divide 8, as a value is never gathered from
// two bytes.
uint32_t BitsAt(const uint8_t* row, uint64_t pixel, int bits) {
  uint64_t bit = pixel * bits;
  uint8_t byte = row[bit / 8];
  int shift = 8 - bits - int(bit % 8);
  return (byte >> shift) & ((1u << bits) - 1);
}
// Only this pixel's bits change, so its neighbours survive; unused bits at the end of a row also
// keep what they held before.
void PutBits(uint8_t* row, uint64_t pixel, int bits, uint32_t v) {
  uint64_t bit = pixel * bits;
  int shift = 8 - bits - int(bit % 8);
  uint8_t mask = uint8_t(((1u << bits) - 1) << shift);
  row[bit / 8] = uint8_t((row[bit / 8] & ~mask) | ((v << shift) & mask));
}

// The index counts samples, not bytes. Packed kinds fall to the default and read as 0, so ReadRow
// unpacks those itself.
float ReadSample(Sample s, const uint8_t* px, int index) {
  switch (s) {
    case S::U8: return px[index] / 255.0f;
    case S::U16: return Load<uint16_t>(px + 2 * index) / 65535.0f;
    case S::F32: return Load<float>(px + 4 * index);
    case S::Half: return HalfToFloat(Load<uint16_t>(px + 2 * index));
    case S::Fixed16: return Load<int16_t>(px + 2 * index) / 8192.0f;
    // Divided as double, since a 32-bit integer can have more significant bits than a float holds.
    case S::Fixed32: return float(Load<int32_t>(px + 4 * index) / 16777216.0);
    default: return 0;
  }
}

// U8 and U16 are clamped to 0..1, while F32 and Half keep values outside it. Fixed16 saturates at
// its own limits: 5.0 scales to 40960 and is stored as 32767.
void WriteSample(Sample s, uint8_t* px, int index, float v) {
  switch (s) {
    case S::U8: px[index] = uint8_t(std::lround(Clamp01(v) * 255.0f)); break;
    case S::U16: Store<uint16_t>(px + 2 * index, uint16_t(std::lround(Clamp01(v) * 65535.0f))); break;
    case S::F32: Store<float>(px + 4 * index, v); break;
    case S::Half: Store<uint16_t>(px + 2 * index, FloatToHalf(v)); break;
    case S::Fixed16:
      Store<int16_t>(px + 2 * index, int16_t(std::clamp<long>(std::lround(v * 8192.0f), -32768, 32767)));
      break;
    case S::Fixed32:
      Store<int32_t>(px + 4 * index,
                     int32_t(std::clamp<double>(std::round(double(v) * 16777216.0), -2147483648.0, 2147483647.0)));
      break;
    default: break;
  }
}

// Indexed belongs here because ReadRow resolves the palette to RGB, and Gray because it is spread
// over three channels. M::None is in neither family.
bool RgbFamily(Model m) { return m == M::Indexed || m == M::Gray || m == M::Rgb; }
bool InkFamily(Model m) { return m == M::Cmyk || m == M::NChannel; }

}  // namespace

const std::vector<PixelFormatInfo>& PixelFormats() { return kFormats; }

// Returns a pointer into the constant table, or null for an unknown GUID. One entry stands for one
// format, which lets CanConvert compare addresses.
const PixelFormatInfo* FindPixelFormat(REFGUID guid) {
  for (const PixelFormatInfo& f : kFormats)
    if (IsEqualGUID(*f.guid, guid)) return &f;
  return nullptr;
}

bool RowBytes(const PixelFormatInfo& f, uint64_t width, uint64_t* bytes) {
  uint64_t bits;
  // A partly used byte counts whole: 10 pixels of 1 bit take 2 bytes.
  if (__builtin_mul_overflow(width, uint64_t(f.bitsPerPixel), &bits)) return false;
  *bytes = (bits + 7) / 8;
  return true;
}

bool DefaultStride(const PixelFormatInfo& f, uint64_t width, uint64_t* stride) {
  uint64_t row;
  // The cap leaves room for rounding up, so the stride still fits in 32 bits. Five pixels of 24
  // bits take 15 bytes and get a stride of 16.
  if (!RowBytes(f, width, &row) || row > 0xFFFFFFF0ull) return false;
  *stride = (row + 3) & ~uint64_t(3);
  return true;
}

bool CanConvert(const PixelFormatInfo& from, const PixelFormatInfo& to) {
  if (&from == &to) return true;
  // Nothing converts to an indexed format except itself, because WriteRow has no palette in which
  // to look up a colour.
  if (from.model == M::None || to.model == M::None || to.model == M::Indexed) return false;
  if (RgbFamily(from.model) && RgbFamily(to.model)) return true;
  // Four-ink formats (CMYK and four channels) convert among themselves and to and from RGB
  // (ideal inks); other n-channel formats only to the same number of channels.
  if (InkFamily(from.model) && InkFamily(to.model)) return from.colorChannels == to.colorChannels;
  if (from.colorChannels == 4 && InkFamily(from.model) && RgbFamily(to.model)) return true;
  if (to.colorChannels == 4 && InkFamily(to.model) && RgbFamily(from.model)) return true;
  return false;
}

// Fills nine floats a pixel: colours in R, G, B or channel order, not premultiplied, still in the
// format's own encoding or light. WriteRow does the conversion. firstPixel moves the start by
// whole pixels for every format here.
void ReadRow(const PixelFormatInfo& f, const uint8_t* row, uint32_t firstPixel, uint32_t width,
             const std::vector<uint32_t>& palette, float* out) {
  const uint64_t bytesPerPixel = f.bitsPerPixel / 8;
  for (uint32_t x = 0; x < width; ++x) {
    float* w = out + size_t(x) * kWorkingFloats;
    // Channels the format lacks read as 0, and a format without alpha reads as opaque.
    std::fill(w, w + kWorkingFloats, 0.0f);
    w[kAlpha] = 1.0f;
    if (f.sample == S::Bits) {
      uint32_t v = f.bitsPerPixel == 8 ? row[firstPixel + x] : BitsAt(row, uint64_t(firstPixel) + x, f.bitsPerPixel);
      if (f.model == M::Indexed) {
        // An index past the end of the palette gives opaque black instead of reading outside it.
        uint32_t argb = v < palette.size() ? palette[v] : 0xFF000000u;
        w[0] = ((argb >> 16) & 255) / 255.0f;
        w[1] = ((argb >> 8) & 255) / 255.0f;
        w[2] = (argb & 255) / 255.0f;
        w[kAlpha] = (argb >> 24) / 255.0f;
      } else {
        // Divides by the largest value, so full scale is exactly 1: in 2 bits, 2 becomes 2/3.
        w[0] = w[1] = w[2] = float(v) / float((1u << f.bitsPerPixel) - 1);
      }
      continue;
    }
    const uint8_t* px = row + (uint64_t(firstPixel) + x) * bytesPerPixel;
    switch (f.sample) {
      case S::P555: {
        uint16_t v = Load<uint16_t>(px);
        w[0] = ((v >> 10) & 31) / 31.0f, w[1] = ((v >> 5) & 31) / 31.0f, w[2] = (v & 31) / 31.0f;
        break;
      }
      case S::P565: {
        uint16_t v = Load<uint16_t>(px);
        w[0] = ((v >> 11) & 31) / 31.0f, w[1] = ((v >> 5) & 63) / 63.0f, w[2] = (v & 31) / 31.0f;
        break;
      }
      case S::P101010: {
        uint32_t v = Load<uint32_t>(px);
        w[0] = ((v >> 20) & 1023) / 1023.0f, w[1] = ((v >> 10) & 1023) / 1023.0f, w[2] = (v & 1023) / 1023.0f;
        break;
      }
      case S::Rgbe: {
        // The three bytes share one exponent, and the extra 8 divides them by 256. A byte of 128
        // with exponent 129 gives 128 * 2^-7 = 1. Exponent 0 means black.
        float scale = px[3] ? std::ldexp(1.0f, int(px[3]) - (128 + 8)) : 0.0f;
        w[0] = px[0] * scale, w[1] = px[1] * scale, w[2] = px[2] * scale;
        break;
      }
      default:
        for (int c = 0; c < f.colorChannels; ++c) w[c] = ReadSample(f.sample, px, f.order[c]);
        if (f.alpha >= 0) w[kAlpha] = ReadSample(f.sample, px, f.alpha);
        break;
    }
    // With grey in all three channels, a later write to RGB or ink needs no special case.
    if (f.model == M::Gray) w[1] = w[2] = w[0];
    // At alpha 0 the colour cannot be recovered and the division would fail, so the stored values
    // stay.
    if (f.premultiplied && w[kAlpha] > 0)
      for (int c = 0; c < f.colorChannels; ++c) w[c] /= w[kAlpha];
  }
}

// Expects a pair of formats that CanConvert accepts. Each pixel is converted in a local copy, so
// the input stays as read; the order is colour model, light, premultiplying, then packing.
void WriteRow(const PixelFormatInfo& f, const PixelFormatInfo& from, const float* in, uint32_t width, uint8_t* row) {
  const uint64_t bytesPerPixel = f.bitsPerPixel / 8;
  const bool fromRgb = RgbFamily(from.model), toRgb = RgbFamily(f.model);
  for (uint32_t x = 0; x < width; ++x) {
    float w[kWorkingFloats];
    std::memcpy(w, in + size_t(x) * kWorkingFloats, sizeof w);
    // Between colour models.
    if (fromRgb && !toRgb && f.colorChannels == 4) {
      // Inks are reckoned from encoded values, so linear sources are encoded first. Clamping keeps
      // black, and with it the other inks, within 0..1.
      float r = Clamp01(from.linear ? ToEncoded(w[0]) : w[0]), g = Clamp01(from.linear ? ToEncoded(w[1]) : w[1]),
            b = Clamp01(from.linear ? ToEncoded(w[2]) : w[2]);
      float k = 1 - std::max({r, g, b});
      // Pure black has k = 1 and would divide by zero; with 1 as divisor the other inks come out
      // 0. For (0.5, 0.25, 0), k and d are 0.5, giving inks 0, 0.5, 1 and black 0.5, which the
      // next branch turns back into the same RGB.
      float d = k < 1 ? 1 - k : 1;
      w[0] = (1 - r - k) / d, w[1] = (1 - g - k) / d, w[2] = (1 - b - k) / d, w[3] = k;
    } else if (!fromRgb && toRgb) {
      // CanConvert lets only four-channel inks come here, so channel 3 is taken as black for CMYK
      // and plain four-channel formats alike.
      float k = w[3];
      w[0] = (1 - w[0]) * (1 - k), w[1] = (1 - w[1]) * (1 - k), w[2] = (1 - w[2]) * (1 - k);
      if (f.linear)
        for (int c = 0; c < 3; ++c) w[c] = ToLinear(w[c]);
    } else if (fromRgb && toRgb) {
      // Grey is the luminance in the source's own encoding, then the light is converted.
      if (f.model == M::Gray) w[0] = w[1] = w[2] = 0.2126f * w[0] + 0.7152f * w[1] + 0.0722f * w[2];
      // Skipped when both sides hold the same kind of light, which spares the values a needless
      // round trip through the curve.
      if (from.linear != f.linear)
        for (int c = 0; c < 3; ++c) w[c] = f.linear ? ToLinear(w[c]) : ToEncoded(w[c]);
    }
    // Ink sources become grey only now, after conversion to RGB and, for a linear target, to
    // linear light. Channel 0 is enough, as grey formats store no other.
    if (!fromRgb && f.model == M::Gray) w[0] = 0.2126f * w[0] + 0.7152f * w[1] + 0.0722f * w[2];
    // Must come after the colour conversion, because the curve and the ink formulas expect plain
    // colour; ReadRow divides the alpha out again.
    if (f.premultiplied)
      for (int c = 0; c < f.colorChannels; ++c) w[c] *= w[kAlpha];

    if (f.sample == S::Bits) {
      uint32_t max = (1u << f.bitsPerPixel) - 1;
      // Rounds to the nearest level: 0.5 in 4 bits is 7.5 and becomes 8.
      uint32_t v = uint32_t(std::lround(Clamp01(w[0]) * float(max)));
      if (f.bitsPerPixel == 8) row[x] = uint8_t(v);
      else PutBits(row, x, f.bitsPerPixel, v);
      // Leaves before the byte address below, since bytesPerPixel is 0 for formats of less than a
      // byte.
      continue;
    }
    uint8_t* px = row + uint64_t(x) * bytesPerPixel;
    // The clamp also protects the packing, as a value above its maximum would spill into the next
    // channel's bits.
    auto q = [](float v, uint32_t max) { return uint32_t(std::lround(Clamp01(v) * float(max))); };
    switch (f.sample) {
      case S::P555: Store<uint16_t>(px, uint16_t(q(w[0], 31) << 10 | q(w[1], 31) << 5 | q(w[2], 31))); break;
      case S::P565: Store<uint16_t>(px, uint16_t(q(w[0], 31) << 11 | q(w[1], 63) << 5 | q(w[2], 31))); break;
      case S::P101010: Store<uint32_t>(px, q(w[0], 1023) << 20 | q(w[1], 1023) << 10 | q(w[2], 1023)); break;
      case S::Rgbe: {
        float m = std::max({w[0], w[1], w[2]});
        // Too dark to store, and a maximum of 0 would make the scale below a division by zero.
        if (m < 1e-32f) {
          px[0] = px[1] = px[2] = px[3] = 0;
        } else {
          int e;
          // This equals 256 / 2^e, so the largest channel lands in 128..255 and the others share
          // its exponent. For a maximum of 1, e is 1 and the scale 128, stored as 128 with
          // exponent 129. Negative channels become 0.
          float scale = std::frexp(m, &e) * 256.0f / m;
          for (int c = 0; c < 3; ++c) px[c] = uint8_t(std::clamp(w[c] * scale, 0.0f, 255.0f));
          px[3] = uint8_t(std::clamp(e + 128, 0, 255));
        }
        break;
      }
      default:
        // Every sample is cleared first, so those that neither colour nor alpha overwrites hold 0
        // and not old memory.
        for (int s = 0; s < f.samples; ++s) WriteSample(f.sample, px, s, 0.0f);  // padding
        for (int c = 0; c < f.colorChannels; ++c) WriteSample(f.sample, px, f.order[c], w[c]);
        if (f.alpha >= 0) WriteSample(f.sample, px, f.alpha, w[kAlpha]);
        break;
    }
  }
}

}  // namespace qxvimaging
