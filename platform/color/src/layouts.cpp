// The bitmap formats and colour types as data, and their row and colour codecs.
#include "layouts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace qxvcolor {

using L = SampleLayout;
using S = SpaceKind;
// A short alias to keep the table rows readable; it is undefined right after the table so that the
// one-letter macro cannot rewrite later code.
#define N kNoSlot

// A slot is a sample index for the byte, word and float layouts but a bit shift for the packed
// ones. BM_RGBTRIPLETS has {2, 1, 0}, so red is read from byte 2 of the pixel, while BM_565RGB has
// {11, 5, 0}, so red is the word shifted right by 11. Both codecs take their offsets from these
// rows, so a wrong slot breaks reading and writing alike.
const BitmapLayout kBitmapLayouts[38] = {
    {BM_x555RGB, L::Packed555, 2, 3, {10, 5, 0}, N, false, S::Rgb},
    {BM_x555XYZ, L::Packed555, 2, 3, {10, 5, 0}, N, false, S::Xyz},
    {BM_x555Yxy, L::Packed555, 2, 3, {10, 5, 0}, N, false, S::Yxy},
    {BM_x555Lab, L::Packed555, 2, 3, {10, 5, 0}, N, false, S::Lab},
    {BM_x555G3CH, L::Packed555, 2, 3, {10, 5, 0}, N, false, S::Any3},
    {BM_RGBTRIPLETS, L::U8, 3, 3, {2, 1, 0}, N, false, S::Rgb},
    {BM_BGRTRIPLETS, L::U8, 3, 3, {0, 1, 2}, N, false, S::Rgb},
    {BM_XYZTRIPLETS, L::U8, 3, 3, {0, 1, 2}, N, false, S::Xyz},
    {BM_YxyTRIPLETS, L::U8, 3, 3, {0, 1, 2}, N, false, S::Yxy},
    {BM_LabTRIPLETS, L::U8, 3, 3, {0, 1, 2}, N, false, S::Lab},
    {BM_G3CHTRIPLETS, L::U8, 3, 3, {0, 1, 2}, N, false, S::Any3},
    {BM_5CHANNEL, L::U8, 5, 5, {0, 1, 2, 3, 4}, N, false, S::Any5},
    {BM_6CHANNEL, L::U8, 6, 6, {0, 1, 2, 3, 4, 5}, N, false, S::Any6},
    {BM_7CHANNEL, L::U8, 7, 7, {0, 1, 2, 3, 4, 5, 6}, N, false, S::Any7},
    {BM_8CHANNEL, L::U8, 8, 8, {0, 1, 2, 3, 4, 5, 6, 7}, N, false, S::Any8},
    {BM_GRAY, L::U8, 1, 1, {0}, N, false, S::Gray},
    {BM_xRGBQUADS, L::U8, 4, 3, {2, 1, 0}, 3, false, S::Rgb},
    {BM_xBGRQUADS, L::U8, 4, 3, {0, 1, 2}, 3, false, S::Rgb},
    {BM_xG3CHQUADS, L::U8, 4, 3, {0, 1, 2}, 3, false, S::Any3},
    {BM_KYMCQUADS, L::U8, 4, 4, {0, 1, 2, 3}, N, false, S::Cmyk},
    {BM_CMYKQUADS, L::U8, 4, 4, {3, 2, 1, 0}, N, false, S::Cmyk},
    {BM_10b_RGB, L::Packed10, 4, 3, {0, 10, 20}, N, false, S::Rgb},
    {BM_10b_XYZ, L::Packed10, 4, 3, {0, 10, 20}, N, false, S::Xyz},
    {BM_10b_Yxy, L::Packed10, 4, 3, {0, 10, 20}, N, false, S::Yxy},
    {BM_10b_Lab, L::Packed10, 4, 3, {0, 10, 20}, N, false, S::Lab},
    {BM_10b_G3CH, L::Packed10, 4, 3, {0, 10, 20}, N, false, S::Any3},
    {BM_NAMED_INDEX, L::NamedIndex, 4, 1, {0}, N, false, S::Named},
    {BM_16b_RGB, L::U16, 6, 3, {0, 1, 2}, N, false, S::Rgb},
    {BM_16b_XYZ, L::U16, 6, 3, {0, 1, 2}, N, false, S::Xyz},
    {BM_16b_Yxy, L::U16, 6, 3, {0, 1, 2}, N, false, S::Yxy},
    {BM_16b_Lab, L::U16, 6, 3, {0, 1, 2}, N, false, S::Lab},
    {BM_16b_G3CH, L::U16, 6, 3, {0, 1, 2}, N, false, S::Any3},
    {BM_16b_GRAY, L::U16, 2, 1, {0}, N, false, S::Gray},
    {BM_565RGB, L::Packed565, 2, 3, {11, 5, 0}, N, false, S::Rgb},
    {BM_32b_scRGB, L::Float32, 12, 3, {0, 1, 2}, N, false, S::Rgb},
    {BM_32b_scARGB, L::Float32, 16, 3, {0, 1, 2}, 3, true, S::Rgb},
    {BM_S2DOT13FIXED_scRGB, L::Fixed2Dot13, 6, 3, {0, 1, 2}, N, false, S::Rgb},
    {BM_S2DOT13FIXED_scARGB, L::Fixed2Dot13, 8, 3, {0, 1, 2}, 3, true, S::Rgb},
};
#undef N

// The format codes are sparse, so the table is searched and not indexed. A value outside the table
// gives null, which the caller has to test before using the layout.
const BitmapLayout* FindBitmapLayout(DWORD format) {
  for (const BitmapLayout& l : kBitmapLayouts)
    if (l.format == format) return &l;
  return nullptr;
}

// Named kinds match on the signature, while the n-channel kinds match on the channel count alone:
// Any3 accepts RGB and Lab equally.
bool SpaceSuits(SpaceKind kind, cmsColorSpaceSignature space) {
  switch (kind) {
    case S::Rgb: return space == cmsSigRgbData;
    case S::Xyz: return space == cmsSigXYZData;
    case S::Yxy: return space == cmsSigYxyData;
    case S::Lab: return space == cmsSigLabData;
    case S::Gray: return space == cmsSigGrayData;
    case S::Cmyk: return space == cmsSigCmykData || space == cmsSig4colorData;
    case S::Any3: return cmsChannelsOfColorSpace(space) == 3;
    case S::Any5: return cmsChannelsOfColorSpace(space) == 5;
    case S::Any6: return cmsChannelsOfColorSpace(space) == 6;
    case S::Any7: return cmsChannelsOfColorSpace(space) == 7;
    case S::Any8: return cmsChannelsOfColorSpace(space) == 8;
    // An index has no channel values to transform, so no colour space suits it.
    case S::Named: return false;
  }
  return false;
}

namespace {

// 16-bit channel values from and to n-bit ones, rounded.
inline uint16_t Widen(uint32_t v, uint32_t max) { return static_cast<uint16_t>((v * 65535u + max / 2) / max); }
// Rounds to the nearest step and undoes Widen: 16 of 31 widens to 33825, and 33825 narrows back to
// 16. The product stays within 32 bits for the widths used here, the largest max being 1023.
inline uint32_t Narrow(uint16_t w, uint32_t max) { return (w * max + 32767u) / 65535u; }

// scRGB values travel as words encoding (v + 2) x 0.25, the encoding the scRGB profile decodes,
// truncated as single scRGB colours are (so 0.0 stays at or below black).
inline uint16_t EncodeScRgb(double v) {
  // NaN is tested first because clamp would pass it through, and converting it to an integer is
  // undefined. It becomes word 0, the same as -2.0. For ordinary values, 1.0 gives 0.75 and then
  // word 49151.
  double e = (std::isnan(v) ? 0.0 : (std::clamp(v, -2.0, 2.0) + 2.0) * 0.25);
  return static_cast<uint16_t>(e * 65535.0);
}
// Because encoding truncates, a value can come back slightly low: word 49151 decodes to about
// 0.99998.
inline double DecodeScRgb(uint16_t w) { return w * 4.0 / 65535.0 - 2.0; }
// Used for alpha, which is a plain 0 to 1 fraction and does not take the scRGB encoding. NaN
// becomes 0.
inline uint16_t FractionToWord(double v) {
  return std::isnan(v) ? 0 : static_cast<uint16_t>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
}

// Copying the bytes allows a pixel to start at any address; a cast pointer would need alignment
// and would break the aliasing rules.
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

// Only the packed layouts ask for this, so the default stands for Packed10. In 5-6-5 the middle
// channel, green, has the extra bit.
uint32_t PackedBits(SampleLayout layout, int channel) {
  switch (layout) {
    case L::Packed555: return 5;
    case L::Packed565: return channel == 1 ? 6 : 5;
    default: return 10;
  }
}

}  // namespace

// The output is tightly packed, so it must hold width times channels words. Filler samples are
// skipped, and alpha may be null when the caller does not want it.
void UnpackRow(const BitmapLayout& l, const uint8_t* row, uint32_t width, uint16_t* out, uint16_t* alpha) {
  for (uint32_t x = 0; x < width; ++x) {
    const uint8_t* px = row + size_t(x) * l.bytesPerPixel;
    uint16_t* ch = out + size_t(x) * l.channels;
    switch (l.layout) {
      case L::Packed555:
      case L::Packed565:
      case L::Packed10: {
        // The load must match the pixel size: four bytes taken from a two-byte pixel would run
        // past the end of the row at the last pixel.
        uint32_t word = l.layout == L::Packed10 ? Load<uint32_t>(px) : Load<uint16_t>(px);
        for (int c = 0; c < l.channels; ++c) {
          // The same number serves as bit mask and as full scale. For green in 5-6-5 it is 63, so
          // a word of 0x07E0 yields 63 and widens to 65535.
          uint32_t max = (1u << PackedBits(l.layout, c)) - 1;
          ch[c] = Widen((word >> l.slot[c]) & max, max);
        }
        break;
      }
      case L::U8:
        // Multiplying by 257 repeats the byte in both halves, so 0x80 becomes 0x8080 and 255
        // becomes exactly 65535.
        for (int c = 0; c < l.channels; ++c) ch[c] = static_cast<uint16_t>(px[l.slot[c]] * 257u);
        break;
      case L::U16:
        for (int c = 0; c < l.channels; ++c) ch[c] = Load<uint16_t>(px + 2 * l.slot[c]);
        break;
      case L::Float32:
        for (int c = 0; c < l.channels; ++c) ch[c] = EncodeScRgb(Load<float>(px + 4 * l.slot[c]));
        if (l.extraIsAlpha && alpha) alpha[x] = FractionToWord(Load<float>(px + 4 * l.extraSlot));
        break;
      case L::Fixed2Dot13:
        // In 2.13 fixed point 8192 is 1.0. The type reaches from -4.0 to just under 4.0, and
        // EncodeScRgb clamps that to -2.0 to 2.0.
        for (int c = 0; c < l.channels; ++c) ch[c] = EncodeScRgb(Load<int16_t>(px + 2 * l.slot[c]) / 8192.0);
        if (l.extraIsAlpha && alpha) alpha[x] = FractionToWord(Load<int16_t>(px + 2 * l.extraSlot) / 8192.0);
        break;
      // The channel output is left unwritten for this layout.
      case L::NamedIndex:
        break;
    }
  }
}

void PackRow(const BitmapLayout& l, const uint16_t* in, const uint16_t* alpha, uint32_t width, uint8_t* row) {
  for (uint32_t x = 0; x < width; ++x) {
    uint8_t* px = row + size_t(x) * l.bytesPerPixel;
    const uint16_t* ch = in + size_t(x) * l.channels;
    // Full scale decodes to 1.0, so a missing alpha row means opaque.
    const uint16_t a = alpha ? alpha[x] : 65535;
    switch (l.layout) {
      case L::Packed555:
      case L::Packed565:
      case L::Packed10: {
        uint32_t word = 0;
        for (int c = 0; c < l.channels; ++c) {
          uint32_t max = (1u << PackedBits(l.layout, c)) - 1;
          // Narrow never exceeds max, so a channel cannot spill into its neighbour's bits, and the
          // unused top bits stay zero.
          word |= Narrow(ch[c], max) << l.slot[c];
        }
        if (l.layout == L::Packed10) Store<uint32_t>(px, word);
        else Store<uint16_t>(px, static_cast<uint16_t>(word));
        break;
      }
      case L::U8:
        for (int c = 0; c < l.channels; ++c) px[l.slot[c]] = static_cast<uint8_t>(Narrow(ch[c], 255));
        // The test matters because kNoSlot is -1, which would write into the byte before the
        // pixel.
        if (l.extraSlot != kNoSlot) px[l.extraSlot] = 0;
        break;
      case L::U16:
        for (int c = 0; c < l.channels; ++c) Store<uint16_t>(px + 2 * l.slot[c], ch[c]);
        break;
      case L::Float32:
        for (int c = 0; c < l.channels; ++c) Store<float>(px + 4 * l.slot[c], static_cast<float>(DecodeScRgb(ch[c])));
        if (l.extraIsAlpha) Store<float>(px + 4 * l.extraSlot, static_cast<float>(a / 65535.0));
        break;
      case L::Fixed2Dot13:
        // Rounding recovers what the encoding truncated: word 49151 decodes to about 0.99998,
        // times 8192 is 8191.9, stored as 8192. The largest result, 16384, fits the signed 16
        // bits.
        for (int c = 0; c < l.channels; ++c)
          Store<int16_t>(px + 2 * l.slot[c], static_cast<int16_t>(std::lround(DecodeScRgb(ch[c]) * 8192.0)));
        if (l.extraIsAlpha) Store<int16_t>(px + 2 * l.extraSlot, static_cast<int16_t>(std::lround(a / 65535.0 * 8192.0)));
        break;
      case L::NamedIndex:
        break;
    }
  }
}

namespace {
// In the order of the enumeration, from COLOR_GRAY (1): a type is its own index.
constexpr ColorTypeLayout kColorTypes[] = {
    {COLOR_GRAY, 1, false, S::Gray},  {COLOR_RGB, 3, false, S::Rgb},       {COLOR_XYZ, 3, false, S::Xyz},
    {COLOR_Yxy, 3, false, S::Yxy},    {COLOR_Lab, 3, false, S::Lab},       {COLOR_3_CHANNEL, 3, false, S::Any3},
    {COLOR_CMYK, 4, false, S::Cmyk},  {COLOR_5_CHANNEL, 5, true, S::Any5}, {COLOR_6_CHANNEL, 6, true, S::Any6},
    {COLOR_7_CHANNEL, 7, true, S::Any7}, {COLOR_8_CHANNEL, 8, true, S::Any8}, {COLOR_NAMED, 1, false, S::Named},
};

// Checked at compile time because FindColorType indexes the table without comparing types; a row
// out of place would silently return another type's layout.
constexpr bool InEnumerationOrder() {
  for (size_t i = 0; i < std::size(kColorTypes); ++i)
    if (kColorTypes[i].type != COLORTYPE(i + COLOR_GRAY)) return false;
  return true;
}
static_assert(InEnumerationOrder(), "kColorTypes is indexed by colour type");

// A COLOR carries eight bytes: at most four word channels or eight byte channels.
constexpr bool ChannelsFitAColor() {
  for (const ColorTypeLayout& t : kColorTypes)
    if (t.channels > (t.bytes ? 8 : 4)) return false;
  return true;
}
static_assert(ChannelsFitAColor(), "every colour type's channels fit a COLOR");
}  // namespace

const ColorTypeLayout* FindColorType(COLORTYPE type) {
  // One unsigned comparison thus rejects both 0 and values above COLOR_NAMED, while COLOR_RGB (2)
  // gives index 1.
  const DWORD index = DWORD(type) - DWORD(COLOR_GRAY);  // wraps for 0
  return index < std::size(kColorTypes) ? &kColorTypes[index] : nullptr;
}

}  // namespace qxvcolor
