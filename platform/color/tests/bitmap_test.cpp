// Bitmaps through transforms: every RGB layout read and written, the CMYK byte orders, strides,
// alpha carrying and the refusals. Pixels are laid out by the test's own small writers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <array>
#include <functional>

#include "colorpeer.h"
#include "windows.h"

namespace {

// Drives TranslateBitmapBits with small hand-made bitmaps and checks the bytes that come out. A
// table pairs each RGB layout with a writer and a reader; one test converts from each layout to
// CMYK and compares with TranslateColors, another converts byte triplets into each layout and
// reads them back. The other tests cover CMYK byte order, row padding, alpha, Lab and grey
// layouts, error codes and cancelling through the callback. Transforms holds the handles that
// several tests need and deletes them when the test returns.
std::string System(const char* name) { return BinDir() + "/" + name; }

struct Rgb {
  int r, g, b;  // 0 or 1: exact in every layout
};
// Seven pixels make a row whose size is often no multiple of four: 14 bytes at two bytes a pixel,
// 21 at three, 42 at six. With stride 0 such rows are rounded up.
const Rgb kColours[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 1, 1}, {0, 0, 0}, {0, 1, 1}};
constexpr int kCount = sizeof(kColours) / sizeof(kColours[0]);

// Copies the value in the machine's byte order through memcpy, so the offset needs no alignment.
// Nothing checks the bounds: the vector must already hold at + sizeof(T) bytes.
template <class T>
void Put(std::vector<uint8_t>& px, size_t at, T v) {
  std::memcpy(px.data() + at, &v, sizeof v);
}
template <class T>
T Get(const std::vector<uint8_t>& px, size_t at) {
  T v;
  std::memcpy(&v, px.data() + at, sizeof v);
  return v;
}

// One row of the layout table. The offsets given to write and read are in bytes, so callers
// multiply the pixel index by bytes; read must undo what write does, or the tests compare the
// wrong channels.
struct RgbLayout {
  BMFORMAT format;
  int bytes;
  bool scRgb;  // float or fixed samples: scRGB values
  std::function<void(std::vector<uint8_t>&, size_t, Rgb)> write;
  std::function<Rgb(const std::vector<uint8_t>&, size_t)> read;
};

// Splits at one half, so rounding in a transform does no harm: 30 of 31 is 0.97 and still reads as
// 1. The tests built on it therefore prove the place of each channel and its rough scale, not its
// precision.
int Bit(double v) { return v > 0.5 ? 1 : 0; }

const std::vector<RgbLayout>& Layouts() {
  // In the packing, multiplication binds tighter than the shifts, and the shifts tighter than the
  // bitwise or: yellow {1, 1, 0} in 555 is 31 << 10 | 31 << 5, or 0x7FE0. The 10-bit layouts
  // instead keep red in the lowest bits. The unused byte of xRGB and xBGR pixels is set to 0x5A,
  // so taking it for a colour would change the result. In the fixed-point layouts 8192 stands for
  // 1.0.
  static const std::vector<RgbLayout> k = {
      {BM_x555RGB, 2, false, [](auto& p, size_t o, Rgb c) { Put<uint16_t>(p, o, uint16_t(c.r * 31 << 10 | c.g * 31 << 5 | c.b * 31)); },
       [](auto& p, size_t o) { auto w = Get<uint16_t>(p, o); return Rgb{Bit((w >> 10 & 31) / 31.0), Bit((w >> 5 & 31) / 31.0), Bit((w & 31) / 31.0)}; }},
      {BM_x555G3CH, 2, false, [](auto& p, size_t o, Rgb c) { Put<uint16_t>(p, o, uint16_t(c.r * 31 << 10 | c.g * 31 << 5 | c.b * 31)); },
       [](auto& p, size_t o) { auto w = Get<uint16_t>(p, o); return Rgb{Bit((w >> 10 & 31) / 31.0), Bit((w >> 5 & 31) / 31.0), Bit((w & 31) / 31.0)}; }},
      {BM_565RGB, 2, false, [](auto& p, size_t o, Rgb c) { Put<uint16_t>(p, o, uint16_t(c.r * 31 << 11 | c.g * 63 << 5 | c.b * 31)); },
       [](auto& p, size_t o) { auto w = Get<uint16_t>(p, o); return Rgb{Bit((w >> 11) / 31.0), Bit((w >> 5 & 63) / 63.0), Bit((w & 31) / 31.0)}; }},
      {BM_RGBTRIPLETS, 3, false, [](auto& p, size_t o, Rgb c) { p[o] = uint8_t(c.b * 255); p[o + 1] = uint8_t(c.g * 255); p[o + 2] = uint8_t(c.r * 255); },
       [](auto& p, size_t o) { return Rgb{Bit(p[o + 2] / 255.0), Bit(p[o + 1] / 255.0), Bit(p[o] / 255.0)}; }},
      {BM_BGRTRIPLETS, 3, false, [](auto& p, size_t o, Rgb c) { p[o] = uint8_t(c.r * 255); p[o + 1] = uint8_t(c.g * 255); p[o + 2] = uint8_t(c.b * 255); },
       [](auto& p, size_t o) { return Rgb{Bit(p[o] / 255.0), Bit(p[o + 1] / 255.0), Bit(p[o + 2] / 255.0)}; }},
      {BM_G3CHTRIPLETS, 3, false, [](auto& p, size_t o, Rgb c) { p[o] = uint8_t(c.r * 255); p[o + 1] = uint8_t(c.g * 255); p[o + 2] = uint8_t(c.b * 255); },
       [](auto& p, size_t o) { return Rgb{Bit(p[o] / 255.0), Bit(p[o + 1] / 255.0), Bit(p[o + 2] / 255.0)}; }},
      {BM_xRGBQUADS, 4, false, [](auto& p, size_t o, Rgb c) { p[o] = uint8_t(c.b * 255); p[o + 1] = uint8_t(c.g * 255); p[o + 2] = uint8_t(c.r * 255); p[o + 3] = 0x5A; },
       [](auto& p, size_t o) { return Rgb{Bit(p[o + 2] / 255.0), Bit(p[o + 1] / 255.0), Bit(p[o] / 255.0)}; }},
      {BM_xBGRQUADS, 4, false, [](auto& p, size_t o, Rgb c) { p[o] = uint8_t(c.r * 255); p[o + 1] = uint8_t(c.g * 255); p[o + 2] = uint8_t(c.b * 255); p[o + 3] = 0x5A; },
       [](auto& p, size_t o) { return Rgb{Bit(p[o] / 255.0), Bit(p[o + 1] / 255.0), Bit(p[o + 2] / 255.0)}; }},
      {BM_xG3CHQUADS, 4, false, [](auto& p, size_t o, Rgb c) { p[o] = uint8_t(c.r * 255); p[o + 1] = uint8_t(c.g * 255); p[o + 2] = uint8_t(c.b * 255); p[o + 3] = 0; },
       [](auto& p, size_t o) { return Rgb{Bit(p[o] / 255.0), Bit(p[o + 1] / 255.0), Bit(p[o + 2] / 255.0)}; }},
      {BM_10b_RGB, 4, false, [](auto& p, size_t o, Rgb c) { Put<uint32_t>(p, o, uint32_t(c.r * 1023 | c.g * 1023 << 10 | c.b * 1023 << 20)); },
       [](auto& p, size_t o) { auto w = Get<uint32_t>(p, o); return Rgb{Bit((w & 1023) / 1023.0), Bit((w >> 10 & 1023) / 1023.0), Bit((w >> 20 & 1023) / 1023.0)}; }},
      {BM_10b_G3CH, 4, false, [](auto& p, size_t o, Rgb c) { Put<uint32_t>(p, o, uint32_t(c.r * 1023 | c.g * 1023 << 10 | c.b * 1023 << 20)); },
       [](auto& p, size_t o) { auto w = Get<uint32_t>(p, o); return Rgb{Bit((w & 1023) / 1023.0), Bit((w >> 10 & 1023) / 1023.0), Bit((w >> 20 & 1023) / 1023.0)}; }},
      {BM_16b_RGB, 6, false, [](auto& p, size_t o, Rgb c) { Put<uint16_t>(p, o, uint16_t(c.r * 65535)); Put<uint16_t>(p, o + 2, uint16_t(c.g * 65535)); Put<uint16_t>(p, o + 4, uint16_t(c.b * 65535)); },
       [](auto& p, size_t o) { return Rgb{Bit(Get<uint16_t>(p, o) / 65535.0), Bit(Get<uint16_t>(p, o + 2) / 65535.0), Bit(Get<uint16_t>(p, o + 4) / 65535.0)}; }},
      {BM_16b_G3CH, 6, false, [](auto& p, size_t o, Rgb c) { Put<uint16_t>(p, o, uint16_t(c.r * 65535)); Put<uint16_t>(p, o + 2, uint16_t(c.g * 65535)); Put<uint16_t>(p, o + 4, uint16_t(c.b * 65535)); },
       [](auto& p, size_t o) { return Rgb{Bit(Get<uint16_t>(p, o) / 65535.0), Bit(Get<uint16_t>(p, o + 2) / 65535.0), Bit(Get<uint16_t>(p, o + 4) / 65535.0)}; }},
      {BM_32b_scRGB, 12, true, [](auto& p, size_t o, Rgb c) { Put<float>(p, o, float(c.r)); Put<float>(p, o + 4, float(c.g)); Put<float>(p, o + 8, float(c.b)); },
       [](auto& p, size_t o) { return Rgb{Bit(Get<float>(p, o)), Bit(Get<float>(p, o + 4)), Bit(Get<float>(p, o + 8))}; }},
      {BM_32b_scARGB, 16, true, [](auto& p, size_t o, Rgb c) { Put<float>(p, o, float(c.r)); Put<float>(p, o + 4, float(c.g)); Put<float>(p, o + 8, float(c.b)); Put<float>(p, o + 12, 1.0f); },
       [](auto& p, size_t o) { return Rgb{Bit(Get<float>(p, o)), Bit(Get<float>(p, o + 4)), Bit(Get<float>(p, o + 8))}; }},
      {BM_S2DOT13FIXED_scRGB, 6, true, [](auto& p, size_t o, Rgb c) { Put<int16_t>(p, o, int16_t(c.r * 8192)); Put<int16_t>(p, o + 2, int16_t(c.g * 8192)); Put<int16_t>(p, o + 4, int16_t(c.b * 8192)); },
       [](auto& p, size_t o) { return Rgb{Bit(Get<int16_t>(p, o) / 8192.0), Bit(Get<int16_t>(p, o + 2) / 8192.0), Bit(Get<int16_t>(p, o + 4) / 8192.0)}; }},
      {BM_S2DOT13FIXED_scARGB, 8, true, [](auto& p, size_t o, Rgb c) { Put<int16_t>(p, o, int16_t(c.r * 8192)); Put<int16_t>(p, o + 2, int16_t(c.g * 8192)); Put<int16_t>(p, o + 4, int16_t(c.b * 8192)); Put<int16_t>(p, o + 6, 8192); },
       [](auto& p, size_t o) { return Rgb{Bit(Get<int16_t>(p, o) / 8192.0), Bit(Get<int16_t>(p, o + 2) / 8192.0), Bit(Get<int16_t>(p, o + 4) / 8192.0)}; }},
  };
  return k;
}

// All four handles are made for each instance, whichever the test uses. A failed one is null, so
// tests assert the handles they depend on. The last argument, 1, is the value of
// INTENT_RELATIVE_COLORIMETRIC.
struct Transforms {
  HTRANSFORM srgbToCmyk = MakeTransform(System("sRGB Color Space Profile.icm"), System("xdCMYKPrinter.icc"), 1);
  HTRANSFORM scrgbToCmyk = MakeTransform(System("xdwscRGB.icc"), System("xdCMYKPrinter.icc"), 1);
  HTRANSFORM srgbToSrgb = MakeTransform(LcmsProfile("srgb"), LcmsProfile("srgb"), 1);
  HTRANSFORM srgbToScrgb = MakeTransform(LcmsProfile("srgb"), System("xdwscRGB.icc"), 1);
  // Also runs when a failed ASSERT leaves the test early; handles that were not made are skipped.
  ~Transforms() {
    for (HTRANSFORM t : {srgbToCmyk, scrgbToCmyk, srgbToSrgb, srgbToScrgb})
      if (t) DeleteColorTransform(t);
  }
};

// Writes the seven colours in each layout, converts the row to CMYK and compares each ink with
// what TranslateColors gives for the same colour as words, so the expected values come from the
// same profiles and not from constants.
TEST(TranslateBitmapBits, EveryRgbLayoutIsReadLikeItsColour) {
  Transforms t;
  ASSERT_TRUE(t.srgbToCmyk && t.scrgbToCmyk);
  for (const RgbLayout& l : Layouts()) {
    // The four spare bytes cover the rounding of stride 0: a row of 21 bytes counts as 24. The
    // CMYK row below is 28 bytes and needs none.
    std::vector<uint8_t> in(size_t(l.bytes) * kCount + 4);
    for (int i = 0; i < kCount; ++i) l.write(in, size_t(i) * l.bytes, kColours[i]);
    std::vector<uint8_t> out(4 * kCount);
    // Float and fixed samples are scRGB values, so their source profile must be the scRGB one. The
    // reference below still starts from sRGB, because 0 and 1 mean the same colour in both.
    HTRANSFORM x = l.scRgb ? t.scrgbToCmyk : t.srgbToCmyk;
    ASSERT_TRUE(TranslateBitmapBits(x, in.data(), l.format, kCount, 1, 0, out.data(), BM_KYMCQUADS, 0, nullptr, 0))
        << std::hex << l.format;
    for (int i = 0; i < kCount; ++i) {
      COLOR c{}, cmyk{};
      c.rgb = {WORD(kColours[i].r * 65535), WORD(kColours[i].g * 65535), WORD(kColours[i].b * 65535)};
      ASSERT_TRUE(TranslateColors(t.srgbToCmyk, &c, 1, COLOR_RGB, &cmyk, COLOR_CMYK));
      // The inks are listed in the order of their bytes in a BM_KYMCQUADS pixel: cyan comes first
      // in memory and black last.
      const WORD want[4] = {cmyk.cmyk.cyan, cmyk.cmyk.magenta, cmyk.cmyk.yellow, cmyk.cmyk.black};
      // Dividing by 257 brings a word to the byte scale, as 65535 / 257 is 255. The margin of 1.5
      // allows for rounding to a byte plus one level of difference between the byte path and the
      // word path.
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(want[k] / 257.0, out[size_t(i) * 4 + k], 1.5) << std::hex << l.format << " colour " << i << " ink " << k;
    }
  }
}

// The reverse direction: a fixed BM_BGRTRIPLETS row goes in, and each layout's reader must find
// the same seven colours in the output.
TEST(TranslateBitmapBits, EveryRgbLayoutIsWritten) {
  Transforms t;
  ASSERT_TRUE(t.srgbToSrgb && t.srgbToScrgb);
  std::vector<uint8_t> in(3 * kCount + 4);
  for (int i = 0; i < kCount; ++i) {
    // BM_BGRTRIPLETS has red in the lowest byte and blue in the highest, the reverse of
    // BM_RGBTRIPLETS.
    in[size_t(i) * 3] = uint8_t(kColours[i].r * 255);
    in[size_t(i) * 3 + 1] = uint8_t(kColours[i].g * 255);
    in[size_t(i) * 3 + 2] = uint8_t(kColours[i].b * 255);
  }
  for (const RgbLayout& l : Layouts()) {
    // The 0xCC filling exposes pixels left unwritten: in a byte layout it reads as 0.8, so as 1 in
    // each channel, and black would fail.
    std::vector<uint8_t> out(size_t(l.bytes) * kCount + 4, 0xCC);
    // Here the output profile has to match the layout: scRGB samples need the transform that ends
    // in the scRGB profile.
    HTRANSFORM x = l.scRgb ? t.srgbToScrgb : t.srgbToSrgb;
    ASSERT_TRUE(TranslateBitmapBits(x, in.data(), BM_BGRTRIPLETS, kCount, 1, 0, out.data(), l.format, 0, nullptr, 0))
        << std::hex << l.format;
    for (int i = 0; i < kCount; ++i) {
      Rgb got = l.read(out, size_t(i) * l.bytes);
      EXPECT_EQ(kColours[i].r, got.r) << std::hex << l.format << " colour " << i;
      EXPECT_EQ(kColours[i].g, got.g) << std::hex << l.format << " colour " << i;
      EXPECT_EQ(kColours[i].b, got.b) << std::hex << l.format << " colour " << i;
    }
  }
}

TEST(TranslateBitmapBits, CmykByteOrdersStridesAndAlpha) {
  Transforms t;
  // Two rows of three pixels: 9 bytes a row, padded to 12 with stride 0.
  std::vector<uint8_t> in(24, 0);
  // Each triplet is blue, green, red. The first row is thus red, green, blue and the second white,
  // black, yellow.
  const uint8_t rows[2][9] = {{0, 0, 255, 0, 255, 0, 255, 0, 0}, {255, 255, 255, 0, 0, 0, 0, 255, 255}};
  std::memcpy(in.data(), rows[0], 9);
  std::memcpy(in.data() + 12, rows[1], 9);
  std::vector<uint8_t> kymc(24), cmyk(24);
  ASSERT_TRUE(TranslateBitmapBits(t.srgbToCmyk, in.data(), BM_RGBTRIPLETS, 3, 2, 0, kymc.data(), BM_KYMCQUADS, 0, nullptr, 0));
  ASSERT_TRUE(TranslateBitmapBits(t.srgbToCmyk, in.data(), BM_RGBTRIPLETS, 3, 2, 0, cmyk.data(), BM_CMYKQUADS, 0, nullptr, 0));
  // Byte k of one order must equal byte 3 - k of the other. An output row is 12 bytes and gets no
  // padding, so one index runs through the six pixels of both rows.
  for (int p = 0; p < 6; ++p)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(kymc[size_t(p) * 4 + k], cmyk[size_t(p) * 4 + 3 - k]) << p;
  // BM_RGBTRIPLETS lies as blue, green, red: the first pixel is red, so no cyan and full magenta.
  EXPECT_LT(kymc[0], 8);
  EXPECT_GT(kymc[1], 200);
  // The second row starts at byte 12: its first pixel is white.
  EXPECT_LT(kymc[12] + kymc[13] + kymc[14] + kymc[15], 8);

  // An explicit stride shorter than the row is refused.
  SetLastError(0);
  // Three triplets take 9 bytes, so a stride of 8 is too short although it is a multiple of four.
  EXPECT_FALSE(TranslateBitmapBits(t.srgbToCmyk, in.data(), BM_RGBTRIPLETS, 3, 2, 8, kymc.data(), BM_KYMCQUADS, 0, nullptr, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());

  // The alpha of scARGB pixels is carried to an scARGB output.
  float argb[8] = {1, 0, 0, 0.25f, 0, 0, 1, 0.75f};
  float outArgb[8] = {};
  HTRANSFORM scToSc = MakeTransform(System("xdwscRGB.icc"), System("xdwscRGB.icc"), 1);
  ASSERT_TRUE(TranslateBitmapBits(scToSc, argb, BM_32b_scARGB, 2, 1, 0, outArgb, BM_32b_scARGB, 0, nullptr, 0));
  // Alpha bypasses the colour transform and is kept as 16-bit words, where one step is about
  // 1.5e-5, well within the margin.
  EXPECT_NEAR(0.25, outArgb[3], 1e-4);
  EXPECT_NEAR(0.75, outArgb[7], 1e-4);
  // Colour does pass through the profile, whose words encode (v + 2) x 0.25: one word step is 4 /
  // 65535, about 6e-5. Index 0 is the red of the first pixel and index 6 the blue of the second.
  EXPECT_NEAR(1.0, outArgb[0], 2e-3);
  EXPECT_NEAR(1.0, outArgb[6], 2e-3);
  DeleteColorTransform(scToSc);
}

TEST(TranslateBitmapBits, LabAndGreyLayouts) {
  // White and black in every Lab layout: L at its top and bottom, a and b at their middle.
  HTRANSFORM toLab = MakeTransform(LcmsProfile("srgb"), LcmsProfile("lab"), INTENT_RELATIVE_COLORIMETRIC);
  ASSERT_NE(nullptr, toLab);
  // One white pixel, then one black. Both read the same in either triplet order.
  const uint8_t in[6] = {255, 255, 255, 0, 0, 0};
  // Each reader scales its samples by their largest value, so one set of expectations serves 5, 8,
  // 10 and 16 bits. L is in the lowest bits of the 10-bit layout but in the highest of the 555
  // one.
  struct {
    BMFORMAT format;
    int bytes;
    std::function<std::array<double, 3>(const uint8_t*)> read;  // L, a, b as fractions of their range
  } labs[] = {
      {BM_LabTRIPLETS, 3, [](const uint8_t* p) { return std::array<double, 3>{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0}; }},
      {BM_16b_Lab, 6, [](const uint8_t* p) {
         uint16_t w[3];
         std::memcpy(w, p, 6);
         return std::array<double, 3>{w[0] / 65535.0, w[1] / 65535.0, w[2] / 65535.0};
       }},
      {BM_10b_Lab, 4, [](const uint8_t* p) {
         uint32_t v;
         std::memcpy(&v, p, 4);
         return std::array<double, 3>{(v & 1023) / 1023.0, (v >> 10 & 1023) / 1023.0, (v >> 20 & 1023) / 1023.0};
       }},
      {BM_x555Lab, 2, [](const uint8_t* p) {
         uint16_t v;
         std::memcpy(&v, p, 2);
         return std::array<double, 3>{(v >> 10 & 31) / 31.0, (v >> 5 & 31) / 31.0, (v & 31) / 31.0};
       }},
  };
  for (const auto& l : labs) {
    std::vector<uint8_t> out(size_t(l.bytes) * 2 + 4);
    // The parameter is a plain PVOID, hence the cast; the function reads the input through a const
    // pointer.
    ASSERT_TRUE(TranslateBitmapBits(toLab, const_cast<uint8_t*>(in), BM_BGRTRIPLETS, 2, 1, 0, out.data(), l.format, 0, nullptr, 0))
        << std::hex << l.format;
    auto white = l.read(out.data()), black = l.read(out.data() + l.bytes);
    // One step of a 5-bit sample is 1 / 31, about 0.032, so within 0.02 the 555 layout must give
    // exactly 31 for white and 0 for black.
    EXPECT_NEAR(1.0, white[0], 0.02) << std::hex << l.format;
    EXPECT_NEAR(0.0, black[0], 0.02) << std::hex << l.format;
    // Neutral a and b cannot be exactly one half in five bits: 15 / 31 is 0.484 and 16 / 31 is
    // 0.516, both inside the margin of 0.04.
    for (int c = 1; c < 3; ++c) {
      EXPECT_NEAR(0.5, white[c], 0.04) << std::hex << l.format;
      EXPECT_NEAR(0.5, black[c], 0.04) << std::hex << l.format;
    }
  }
  DeleteColorTransform(toLab);

  // Grey through a grey profile into sRGB, 8 and 16 bits.
  HTRANSFORM grey = MakeTransform(LcmsProfile("gray"), LcmsProfile("srgb"), INTENT_RELATIVE_COLORIMETRIC);
  ASSERT_NE(nullptr, grey);
  const uint8_t g8[2] = {0, 255};
  // Two triplets are 6 bytes, rounded up to 8 by stride 0.
  uint8_t rgb[8] = {};
  ASSERT_TRUE(TranslateBitmapBits(grey, const_cast<uint8_t*>(g8), BM_GRAY, 2, 1, 0, rgb, BM_BGRTRIPLETS, 0, nullptr, 0));
  EXPECT_LT(rgb[0] + rgb[1] + rgb[2], 6);
  EXPECT_GT(rgb[3] + rgb[4] + rgb[5], 3 * 250);
  uint16_t back[4] = {};
  HTRANSFORM toGrey = MakeTransform(LcmsProfile("srgb"), LcmsProfile("gray"), INTENT_RELATIVE_COLORIMETRIC);
  // A 16-bit output rules out the direct 8-bit formats, so this call goes through UnpackRow and
  // PackRow, unlike the byte-to-byte grey call above.
  ASSERT_TRUE(TranslateBitmapBits(toGrey, const_cast<uint8_t*>(in), BM_BGRTRIPLETS, 2, 1, 0, back, BM_16b_GRAY, 0, nullptr, 0));
  EXPECT_GT(back[0], 65000);
  EXPECT_LT(back[1], 600);
  DeleteColorTransform(grey);
  DeleteColorTransform(toGrey);
}

// The transform runs from RGB to CMYK, so a layout of another space on either side is a mismatch.
// Layouts are looked up first, which makes the unknown format an invalid parameter; named colours
// are refused next, before the spaces are compared.
TEST(TranslateBitmapBits, RefusalsAndTheCallback) {
  Transforms t;
  std::vector<uint8_t> in(64), out(64);
  struct Case {
    BMFORMAT in, out;
    DWORD error;
  } cases[] = {
      {BM_GRAY, BM_KYMCQUADS, ERROR_COLORSPACE_MISMATCH},     {BM_CMYKQUADS, BM_KYMCQUADS, ERROR_COLORSPACE_MISMATCH},
      {BM_LabTRIPLETS, BM_KYMCQUADS, ERROR_COLORSPACE_MISMATCH}, {BM_RGBTRIPLETS, BM_RGBTRIPLETS, ERROR_COLORSPACE_MISMATCH},
      {BM_RGBTRIPLETS, BM_5CHANNEL, ERROR_COLORSPACE_MISMATCH}, {BM_NAMED_INDEX, BM_KYMCQUADS, ERROR_NOT_SUPPORTED},
      {static_cast<BMFORMAT>(0x0999), BM_KYMCQUADS, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so an error left by the previous one cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(TranslateBitmapBits(t.srgbToCmyk, in.data(), c.in, 2, 1, 0, out.data(), c.out, 0, nullptr, 0)) << c.in;
    EXPECT_EQ(c.error, GetLastError()) << std::hex << c.in;
  }
  int calls = 0;
  // Receives the number of rows finished, counted from 1, and counts its own calls through the
  // LPARAM. It returns true after row 1 and false after row 2.
  auto stopAtTwo = [](ULONG done, ULONG all, LPARAM data) -> BOOL {
    ++*reinterpret_cast<int*>(data);
    return done < 2;
  };
  // Rows of four pixels are 12 bytes in and 16 out, so the five rows need no padding.
  std::vector<uint8_t> big(3 * 4 * 5), bigOut(4 * 4 * 5);
  SetLastError(0);
  EXPECT_FALSE(TranslateBitmapBits(t.srgbToCmyk, big.data(), BM_RGBTRIPLETS, 4, 5, 0, bigOut.data(), BM_KYMCQUADS, 0,
                                   stopAtTwo, reinterpret_cast<LPARAM>(&calls)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CANCELLED), GetLastError());
  // Five rows were asked for, but the refusal after the second ends the loop, so no third call
  // comes.
  EXPECT_EQ(2, calls);
}

}  // namespace
