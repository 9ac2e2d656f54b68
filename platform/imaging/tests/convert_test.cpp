// The pixel formats and the converter: GUIDs against jxrlib's header, a round trip through every
// format, known values of the conversions the filters rely on, rectangles, strides and bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fixtures.h"
#include "pixelformats.h"

// Checks the pixel format table and the conversions between its entries, using small images whose
// results can be worked out by hand. Packed samples become a bitmap, pass through a format
// converter into a second bitmap, and are read back as packed bytes for comparison. The list
// declared here supplies names with 16-byte GUIDs from jxrlib, against which the table is held.
// The later tests cover pairs that must be refused, copying of rectangles with their strides and
// buffer sizes, and creation and locking of bitmaps. Each test makes its own factory, so no state
// passes between them.
std::vector<std::pair<std::string, std::vector<unsigned char>>> JxrPixelFormatGuids();

namespace {

using qxvimaging::FindPixelFormat;
using qxvimaging::PixelFormats;

// The match goes one way: each jxrlib name must be in the table with the same 16 bytes. A table
// entry that jxrlib lacks is caught only by the count of 66.
TEST(PixelFormats, SixtySixFormatsWhoseGuidsAreTheStandardOnes) {
  ASSERT_EQ(66u, PixelFormats().size());
  auto jxr = JxrPixelFormatGuids();
  for (const auto& [name, bytes] : jxr) {
    const qxvimaging::PixelFormatInfo* found = nullptr;
    for (const auto& f : PixelFormats())
      if (name == f.name) found = &f;
    // ASSERT rather than EXPECT, since the next line reads through the pointer.
    ASSERT_NE(nullptr, found) << name;
    EXPECT_EQ(0, std::memcmp(bytes.data(), found->guid, 16)) << name;
  }
}

// Wraps tightly packed rows in a bitmap. The stride is rounded up to whole bytes, so 16 pixels of
// 1 bit take (16 + 7) / 8 = 2 bytes. The creation result isn't returned, so callers that need to
// know test the reference. The cast is there because the WIC call takes a non-const pointer.
ComRef<IWICBitmap> BitmapOf(IWICImagingFactory* f, UINT w, UINT h, const GUID& format, const Bytes& packed, UINT bpp) {
  ComRef<IWICBitmap> b;
  UINT stride = (w * bpp + 7) / 8;
  f->CreateBitmapFromMemory(w, h, format, stride, UINT(packed.size()), const_cast<BYTE*>(packed.data()), b.Out());
  return b;
}

// Gives an empty reference when a step fails. The optional hr receives the result of Initialize
// alone: if caching the pixels fails afterwards, hr still says success, so test the returned
// reference too.
ComRef<IWICBitmapSource> Convert(IWICImagingFactory* f, IWICBitmapSource* s, const GUID& to, HRESULT* hr = nullptr) {
  ComRef<IWICFormatConverter> c;
  f->CreateFormatConverter(c.Out());
  HRESULT r = c->Initialize(s, to, WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom);
  if (hr) *hr = r;
  if (FAILED(r)) return ComRef<IWICBitmapSource>();
  // Cached in a bitmap, as the filters do.
  ComRef<IWICBitmap> b;
  if (FAILED(f->CreateBitmapFromSource(c.Get(), WICBitmapCacheOnDemand, b.Out()))) return ComRef<IWICBitmapSource>();
  return ComRef<IWICBitmapSource>(b.Get());
}

TEST(Converter, EveryRgbAndGreyFormatRoundTrips) {
  ComRef<IWICImagingFactory> f = Factory();
  // Grey values and colours exact in four bits (multiples of 17), and their luminance for grey.
  const Bytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 136, 136, 136, 51, 204, 102, 17, 17, 17};
  // The 24 bytes above make 8 pixels of three channels; change both together.
  const UINT w = 8;
  ComRef<IWICBitmap> source = BitmapOf(f.Get(), w, 1, GUID_WICPixelFormat24bppRGB, rgb, 24);
  ASSERT_TRUE(source);
  struct Row {
    GUID format;
    bool gray;
    // For the coarse formats this is about half the gap between neighbouring levels: 2 bits give
    // 0, 85, 170 and 255, so rounding moves a value by up to 42.5, hence 43. Four bits have a gap
    // of 17, hence 9, and five bits one of about 8.2, hence 5.
    double tolerance;  // in 8-bit steps
  } rows[] = {
      {GUID_WICPixelFormatBlackWhite, true, 128}, {GUID_WICPixelFormat2bppGray, true, 43},
      {GUID_WICPixelFormat4bppGray, true, 9},     {GUID_WICPixelFormat8bppGray, true, 1},
      {GUID_WICPixelFormat16bppGray, true, 1},    {GUID_WICPixelFormat32bppGrayFloat, true, 1},
      {GUID_WICPixelFormat16bppGrayFixedPoint, true, 1}, {GUID_WICPixelFormat16bppGrayHalf, true, 1},
      {GUID_WICPixelFormat32bppGrayFixedPoint, true, 1}, {GUID_WICPixelFormat16bppBGR555, false, 5},
      {GUID_WICPixelFormat16bppBGR565, false, 5}, {GUID_WICPixelFormat24bppBGR, false, 0},
      {GUID_WICPixelFormat32bppBGR, false, 0},    {GUID_WICPixelFormat32bppBGRA, false, 0},
      {GUID_WICPixelFormat32bppPBGRA, false, 0},  {GUID_WICPixelFormat48bppRGBFixedPoint, false, 1},
      {GUID_WICPixelFormat32bppBGR101010, false, 1}, {GUID_WICPixelFormat48bppRGB, false, 0},
      {GUID_WICPixelFormat64bppRGBA, false, 0},   {GUID_WICPixelFormat64bppPRGBA, false, 0},
      {GUID_WICPixelFormat96bppRGBFixedPoint, false, 1}, {GUID_WICPixelFormat128bppRGBAFloat, false, 1},
      {GUID_WICPixelFormat128bppPRGBAFloat, false, 1}, {GUID_WICPixelFormat128bppRGBFloat, false, 1},
      {GUID_WICPixelFormat64bppRGBAFixedPoint, false, 1}, {GUID_WICPixelFormat64bppRGBFixedPoint, false, 1},
      {GUID_WICPixelFormat128bppRGBAFixedPoint, false, 1}, {GUID_WICPixelFormat128bppRGBFixedPoint, false, 1},
      {GUID_WICPixelFormat64bppRGBAHalf, false, 1}, {GUID_WICPixelFormat64bppRGBHalf, false, 1},
      {GUID_WICPixelFormat48bppRGBHalf, false, 1}, {GUID_WICPixelFormat32bppRGBE, false, 2},
  };
  for (const Row& r : rows) {
    const char* name = FindPixelFormat(r.format)->name;
    HRESULT hr = E_FAIL;
    ComRef<IWICBitmapSource> there = Convert(f.Get(), source.Get(), r.format, &hr);
    ASSERT_TRUE(there) << name << std::hex << " " << hr;
    // Coming back to the source format lets one comparison serve every row of the table.
    ComRef<IWICBitmapSource> back = Convert(f.Get(), there.Get(), GUID_WICPixelFormat24bppRGB);
    ASSERT_TRUE(back) << name;
    Bytes got = Pixels(back.Get(), 24);
    ASSERT_EQ(rgb.size(), got.size()) << name;
    for (UINT x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        double want = rgb[x * 3 + c];
        // A grey format keeps only luminance, so all three channels must come back as this one
        // value: pure red gives 0.2126 x 255 = 54.2. The weights apply to the stored sRGB values,
        // without making them linear first.
        if (r.gray) want = 0.2126 * rgb[x * 3] + 0.7152 * rgb[x * 3 + 1] + 0.0722 * rgb[x * 3 + 2];
        // The extra 0.5 allows for rounding a fractional luminance to a byte. For colour rows with
        // tolerance 0 both sides are whole numbers, so it still demands equality.
        EXPECT_NEAR(want, got[x * 3 + c], r.tolerance + 0.5) << name << " pixel " << x << " channel " << c;
      }
    }
  }
}

TEST(Converter, InkFormatsRoundTripAmongThemselves) {
  ComRef<IWICImagingFactory> f = Factory();
  // Formats are grouped by ink count, because a conversion between different counts, such as five
  // channels to CMYK, is refused.
  for (int n = 3; n <= 8; ++n) {
    Bytes samples;
    // The step of 53 is odd, so no value repeats within 256 samples, and swapped or lost channels
    // show up.
    for (int i = 0; i < 4 * n; ++i) samples.push_back(uint8_t((i * 53 + 7) % 256));
    // Depends on the order of the table: the plain 8-bit n-channel formats sit from index 40, so n
    // = 5 reads index 42. Four inks start from CMYK instead. Inserting a format before these
    // entries shifts the index.
    const GUID base = n == 4 ? GUID_WICPixelFormat32bppCMYK : *PixelFormats()[size_t(40 + (n - 3))].guid;
    ComRef<IWICBitmap> source = BitmapOf(f.Get(), 4, 1, base, samples, UINT(8 * n));
    ASSERT_TRUE(source) << n;
    for (const auto& fmt : PixelFormats()) {
      if (fmt.model != qxvimaging::Model::Cmyk && fmt.model != qxvimaging::Model::NChannel) continue;
      if (fmt.colorChannels != n) continue;
      ComRef<IWICBitmapSource> there = Convert(f.Get(), source.Get(), *fmt.guid);
      ASSERT_TRUE(there) << fmt.name;
      ComRef<IWICBitmapSource> back = Convert(f.Get(), there.Get(), base);
      ASSERT_TRUE(back) << fmt.name;
      // Equality without tolerance: a detour through any format of the same ink count must give
      // back each byte.
      EXPECT_EQ(samples, Pixels(back.Get(), UINT(8 * n))) << fmt.name;
    }
  }
}

TEST(Converter, KnownValues) {
  ComRef<IWICImagingFactory> f = Factory();
  // 32bppBGRA to 64bppRGBA: the alpha of 128 becomes 128 x 257.
  ComRef<IWICBitmap> bgra = BitmapOf(f.Get(), 1, 1, GUID_WICPixelFormat32bppBGRA, {10, 20, 30, 128}, 32);
  // A byte v widens to v x 257, which repeats it in both halves of the word, so 255 becomes 65535
  // and the full range is kept.
  Bytes wide = Pixels(Convert(f.Get(), bgra.Get(), GUID_WICPixelFormat64bppRGBA).Get(), 64);
  uint16_t words[4];
  std::memcpy(words, wide.data(), 8);
  // Red is the third byte in BGRA but the first word in RGBA, so this checks the reordering as
  // well as the widening.
  EXPECT_EQ(30 * 257, words[0]);
  EXPECT_EQ(10 * 257, words[2]);
  EXPECT_EQ(128 * 257, words[3]);
  // Premultiplied: the colour is scaled by the alpha.
  Bytes pre = Pixels(Convert(f.Get(), bgra.Get(), GUID_WICPixelFormat32bppPBGRA).Get(), 32);
  // 10 x 128 / 255 = 5.02, 20 gives 10.04 and 30 gives 15.06, each rounded to the nearest byte;
  // alpha stays as it was.
  EXPECT_EQ((Bytes{5, 10, 15, 128}), pre);
  // Grey to RGB repeats the value.
  ComRef<IWICBitmap> grey = BitmapOf(f.Get(), 2, 1, GUID_WICPixelFormat8bppGray, {77, 200}, 8);
  EXPECT_EQ((Bytes{77, 77, 77, 200, 200, 200}), Pixels(Convert(f.Get(), grey.Get(), GUID_WICPixelFormat24bppRGB).Get(), 24));
  // 96bppRGBFixedPoint to 128bppRGBFloat keeps linear values (s7.24: 1.0 is 2^24).
  int32_t fixed[3] = {1 << 24, -(1 << 23), 3 << 22};
  Bytes fx(12);
  std::memcpy(fx.data(), fixed, 12);
  ComRef<IWICBitmap> fixedBitmap = BitmapOf(f.Get(), 1, 1, GUID_WICPixelFormat96bppRGBFixedPoint, fx, 96);
  // The target has four floats a pixel although it carries three colours; the fourth is left
  // unchecked.
  Bytes fl = Pixels(Convert(f.Get(), fixedBitmap.Get(), GUID_WICPixelFormat128bppRGBFloat).Get(), 128);
  float floats[4];
  std::memcpy(floats, fl.data(), 16);
  EXPECT_FLOAT_EQ(1.0f, floats[0]);
  // The negative value must survive: going from fixed point to float doesn't clamp to 0..1.
  EXPECT_FLOAT_EQ(-0.5f, floats[1]);
  EXPECT_FLOAT_EQ(0.75f, floats[2]);
  // Integer (sRGB) to float (linear) formats apply the sRGB curve: 128 is 0.2158 light.
  ComRef<IWICBitmap> mid = BitmapOf(f.Get(), 1, 1, GUID_WICPixelFormat24bppRGB, {128, 128, 128}, 24);
  fl = Pixels(Convert(f.Get(), mid.Get(), GUID_WICPixelFormat128bppRGBAFloat).Get(), 128);
  std::memcpy(floats, fl.data(), 16);
  EXPECT_NEAR(0.21586, floats[0], 1e-4);
  // The source has no alpha, so the converter supplies an opaque one.
  EXPECT_FLOAT_EQ(1.0f, floats[3]);
  // Half floats: 0x3C00 is 1.0, 0x3800 is 0.5.
  uint16_t half[4] = {0x3C00, 0x3800, 0x0000, 0x3C00};
  Bytes hb(8);
  std::memcpy(hb.data(), half, 8);
  ComRef<IWICBitmap> halfBitmap = BitmapOf(f.Get(), 1, 1, GUID_WICPixelFormat64bppRGBAHalf, hb, 64);
  fl = Pixels(Convert(f.Get(), halfBitmap.Get(), GUID_WICPixelFormat128bppRGBAFloat).Get(), 128);
  std::memcpy(floats, fl.data(), 16);
  // Half floats are already linear, so 0.5 stays 0.5 here, unlike the integer 128 above.
  EXPECT_FLOAT_EQ(1.0f, floats[0]);
  EXPECT_FLOAT_EQ(0.5f, floats[1]);
  // 8bppIndexed reads through its palette.
  ComRef<IWICBitmap> indexed = BitmapOf(f.Get(), 2, 1, GUID_WICPixelFormat8bppIndexed, {1, 0}, 8);
  ComRef<IWICPalette> p;
  f->CreatePalette(p.Out());
  WICColor colors[2] = {0xFF102030, 0xFFA0B0C0};
  p->InitializeCustom(colors, 2);
  // The indices mean nothing without colours, so the palette has to be attached before the
  // conversion.
  indexed->SetPalette(p.Get());
  // The indices are 1 then 0, so the second colour comes first. WICColor is 0xAARRGGBB, hence
  // 0xFFA0B0C0 reads as A0, B0, C0.
  EXPECT_EQ((Bytes{0xA0, 0xB0, 0xC0, 0x10, 0x20, 0x30}),
            Pixels(Convert(f.Get(), indexed.Get(), GUID_WICPixelFormat24bppRGB).Get(), 24));
}

TEST(Converter, WhatCannotBeConverted) {
  ComRef<IWICImagingFactory> f = Factory();
  ComRef<IWICFormatConverter> c;
  f->CreateFormatConverter(c.Out());
  struct {
    GUID from, to;
    BOOL can;
  } cases[] = {
      {GUID_WICPixelFormat40bpp5Channels, GUID_WICPixelFormat32bppCMYK, FALSE},
      {GUID_WICPixelFormat24bppRGB, GUID_WICPixelFormat8bppIndexed, FALSE},
      {GUID_WICPixelFormatDontCare, GUID_WICPixelFormat24bppRGB, FALSE},
      {GUID_WICPixelFormat24bppRGB, GUID_WICPixelFormat40bpp5Channels, FALSE},
      {GUID_WICPixelFormat32bppCMYK, GUID_WICPixelFormat24bppRGB, TRUE},
      {GUID_WICPixelFormat64bppCMYK, GUID_WICPixelFormat32bpp4Channels, TRUE},
      {GUID_WICPixelFormat96bppRGBFixedPoint, GUID_WICPixelFormat128bppRGBFloat, TRUE},
      {GUID_WICPixelFormat32bppRGBE, GUID_WICPixelFormat128bppRGBAFloat, TRUE},
  };
  for (const auto& k : cases) {
    // 2 is neither TRUE nor FALSE, so an answer that was never written fails the comparison.
    BOOL can = 2;
    // The call itself succeeds even for an impossible pair; the verdict is in the last argument.
    ASSERT_EQ(S_OK, c->CanConvert(k.from, k.to, &can));
    EXPECT_EQ(k.can, can) << FindPixelFormat(k.from)->name << " -> " << FindPixelFormat(k.to)->name;
  }
  ComRef<IWICBitmap> five;
  f->CreateBitmap(2, 2, GUID_WICPixelFormat40bpp5Channels, WICBitmapCacheOnLoad, five.Out());
  // Initialize must agree with CanConvert: the pair refused in the first case fails here too, with
  // an error code.
  EXPECT_EQ(WINCODEC_ERR_UNSUPPORTEDOPERATION,
            c->Initialize(five.Get(), GUID_WICPixelFormat32bppCMYK, WICBitmapDitherTypeNone, nullptr, 0,
                          WICBitmapPaletteTypeCustom));
}

TEST(Bitmaps, CopyPixelsByRectangleAndStride) {
  ComRef<IWICImagingFactory> f = Factory();
  Bytes px;
  // 5 x 3 pixels of 3 bytes: each of the 45 bytes is its own offset, so a wrong row or column
  // can't match by chance.
  for (int i = 0; i < 5 * 3 * 3; ++i) px.push_back(uint8_t(i));
  ComRef<IWICBitmap> b = BitmapOf(f.Get(), 5, 3, GUID_WICPixelFormat24bppRGB, px, 24);
  WICRect r{1, 1, 3, 2};
  // The last row needs no padding: one stride of 16 plus 9 bytes, 25 in all. The filler 0xEE lies
  // above the largest sample, 44.
  Bytes out(16 + 9, 0xEE);
  ASSERT_EQ(S_OK, b->CopyPixels(&r, 16, UINT(out.size()), out.data()));
  // A source row is 15 bytes and the rectangle starts one row down and one pixel in, so its first
  // byte is px[18].
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 9; ++i) EXPECT_EQ(px[size_t(1 + y) * 15 + 3 + i], out[size_t(y) * 16 + i]);
  EXPECT_EQ(0xEE, out[9]);  // padding between rows untouched
  // Three pixels need 9 bytes, so a stride of 8 is refused however large the buffer.
  EXPECT_EQ(E_INVALIDARG, b->CopyPixels(&r, 8, 100, out.data()));
  // One byte below the 25 that the rectangle needs.
  EXPECT_EQ(WINCODEC_ERR_INSUFFICIENTBUFFER, b->CopyPixels(&r, 16, 24, out.data()));
  // Columns 3 to 5 of an image whose last column is 4: refused, not clipped.
  WICRect outside{3, 0, 3, 1};
  EXPECT_EQ(E_INVALIDARG, b->CopyPixels(&outside, 16, 100, out.data()));
  // Less than a byte a pixel, from a pixel inside a byte.
  ComRef<IWICBitmap> bw = BitmapOf(f.Get(), 16, 1, GUID_WICPixelFormatBlackWhite, {0xB5, 0x0F}, 1);
  WICRect part{3, 0, 8, 1};
  BYTE one = 0;
  ASSERT_EQ(S_OK, bw->CopyPixels(&part, 1, 1, &one));
  // The low five bits of the first byte, 10101, move to the top and the first three of the second,
  // 000, follow: 10101000.
  EXPECT_EQ(0xA8, one);  // bits 3..10 of 10110101 00001111
}

TEST(Bitmaps, SizesPastTheBoundAreRefused) {
  ComRef<IWICImagingFactory> f = Factory();
  ComRef<IWICBitmap> b;
  // 40 GB can still be counted in 64 bits but is above the bound. The next size, at 18 bytes a
  // pixel, no longer fits in 64 bits and has its own error code.
  EXPECT_EQ(WINCODEC_ERR_VALUEOUTOFRANGE, f->CreateBitmap(100000, 100000, GUID_WICPixelFormat32bppBGRA, WICBitmapCacheOnLoad, b.Out()));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW),
            f->CreateBitmap(0xFFFFFFFFu, 0xFFFFFFFFu, GUID_WICPixelFormat144bpp8ChannelsAlpha, WICBitmapCacheOnLoad, b.Out()));
  EXPECT_EQ(E_INVALIDARG, f->CreateBitmap(0, 5, GUID_WICPixelFormat24bppRGB, WICBitmapCacheOnLoad, b.Out()));
  EXPECT_EQ(WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT,
            f->CreateBitmap(5, 5, GUID_WICPixelFormatDontCare, WICBitmapCacheOnLoad, b.Out()));
  ASSERT_EQ(S_OK, f->CreateBitmap(7, 2, GUID_WICPixelFormat24bppRGB, WICBitmapCacheOnLoad, b.Out()));
  ComRef<IWICBitmapLock> lock;
  ASSERT_EQ(S_OK, b->Lock(nullptr, WICBitmapLockWrite, lock.Out()));
  UINT stride = 0;
  lock->GetStride(&stride);
  EXPECT_EQ(24u, stride);  // 21 bytes rounded up to a multiple of 4
  ComRef<IWICBitmapLock> second;
  // While the write lock is held, a reader is turned away at once.
  EXPECT_EQ(WINCODEC_ERR_ALREADYLOCKED, b->Lock(nullptr, WICBitmapLockRead, second.Out()));
}

}  // namespace
