// Colour values: channel limits, alpha, the exchange with COLOR, and single colours through the
// converter against transicc.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "colorchanneldata.h"
#include "colorconverter.h"
#include "testsupport.h"
#include "windows.h"

namespace {

ColorChannelData Floats(int kind, std::initializer_list<float> values) {
  ColorChannelData d;
  d.Reset(ColorChannelData::kFloat);
  d.SetKind(kind);
  for (float v : values) d.AppendFloat(v);
  return d;
}

// Reads 16-bit word i of the COLOR union through memcpy, which avoids aliasing trouble. Word 0 is
// red or cyan and word 2 is blue or yellow, depending on the type.
WORD Word(const COLOR& c, int i) {
  WORD w;
  std::memcpy(&w, reinterpret_cast<const BYTE*>(&c) + 2 * i, 2);
  return w;
}

TEST(ColorChannelData, NineChannelsAtMost) {
  ColorChannelData d;
  d.Reset(ColorChannelData::kByte);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(S_OK, d.AppendByte(BYTE(i)));
  // Values 0 to 8 filled the nine channels, so this tenth one is refused.
  EXPECT_EQ(STRSAFE_E_INSUFFICIENT_BUFFER, d.AppendByte(9));
  EXPECT_EQ(E_INVALIDARG, d.AppendFloat(1.0f));
  // Three channels would fit, so it is the byte sample type that is refused here. The next line
  // has the right type but one channel too many.
  EXPECT_EQ(E_INVALIDARG, d.Initialise(ColorChannelData::kByte, 0, 3, 0));
  EXPECT_EQ(E_INVALIDARG, d.Initialise(ColorChannelData::kFloat, 0, 10, 0));
  EXPECT_EQ(E_INVALIDARG, d.Clamp(0, 1));
}

TEST(ColorChannelData, AlphaChannels) {
  // Alpha is told from the channel count: kinds 0 and 1 have it with four channels and not with
  // three, while kind 2 has it in front of four inks.
  EXPECT_TRUE(Floats(0, {1, 0, 0, 0}).HasAlpha());
  EXPECT_TRUE(Floats(1, {1, 0, 0, 0}).HasAlpha());
  EXPECT_FALSE(Floats(0, {1, 0, 0}).HasAlpha());
  EXPECT_TRUE(Floats(2, {1, 0, 0, 0, 0}).HasAlpha());
  // Starts at a value no alpha has, so a result that was never written would show.
  float a = -1;
  ColorChannelData bytes;
  bytes.Reset(ColorChannelData::kByte);
  for (BYTE b : {BYTE(128), BYTE(1), BYTE(2), BYTE(3)}) bytes.AppendByte(b);
  ASSERT_EQ(S_OK, bytes.GetAlpha(&a));
  EXPECT_FLOAT_EQ(128 / 255.0f, a);
  // A value without alpha still succeeds and reads as 0.0, whereas CopyAlphaFrom below writes full
  // alpha for such a source.
  ASSERT_EQ(S_OK, Floats(0, {1, 0, 0}).GetAlpha(&a));
  EXPECT_EQ(0.0f, a);
  // Alpha copied into a byte target: 0.5 x 255 truncated; 1.0 when the source has none.
  ColorChannelData target;
  target.Reset(ColorChannelData::kByte);
  target.SetKind(2);
  for (int i = 0; i < 5; ++i) target.AppendByte(0);
  ASSERT_EQ(S_OK, target.CopyAlphaFrom(Floats(0, {0.5f, 1, 1, 1})));
  EXPECT_EQ(127, target.ByteAt(0));
  ASSERT_EQ(S_OK, target.CopyAlphaFrom(Floats(0, {1, 1, 1})));
  EXPECT_EQ(255, target.ByteAt(0));
  ASSERT_EQ(S_OK, target.CopyAlphaFrom(Floats(0, {7.0f, 1, 1, 1})));  // clamped to 1.0
  EXPECT_EQ(255, target.ByteAt(0));
}

TEST(ColorChannelData, ToColorClampsAndScales) {
  COLOR c{};
  COLORTYPE t{};
  // scRGB channels run from -2 to 2 and are spread over the whole word as (v + 2) / 4 x 65535.
  // Alpha has no place in the COLOR, so word 0 is red.
  ColorChannelData sc = Floats(1, {1.0f, 2.5f, -3.0f, 0.5f});  // alpha, then R G B
  ASSERT_EQ(S_OK, sc.ToColor(&c, &t));
  EXPECT_EQ(COLOR_RGB, t);
  EXPECT_EQ(65535, Word(c, 0));  // 2.5 taken as 2.0
  EXPECT_EQ(0, Word(c, 1));      // -3 taken as -2.0
  // 0.5 gives 2.5 x 0.25 x 65535 = 40959.375, cut to 40959.
  EXPECT_EQ(WORD(2.5f * 0.25f * 65535.0f), Word(c, 2));
  ColorChannelData ctx = Floats(2, {1.0f, 1.2f, 0.25f, 0.0f, 0.5f});
  ASSERT_EQ(S_OK, ctx.ToColor(&c, &t));
  EXPECT_EQ(COLOR_CMYK, t);
  EXPECT_EQ(65535, Word(c, 0));
  // ToColor alters its own source: the 1.2 is now 1.0.
  EXPECT_FLOAT_EQ(1.0f, ctx.FloatAt(1));  // clamped in the value itself
  // Alpha and eight inks. Types with more than four channels hold a byte for each, not a word.
  ColorChannelData eight = Floats(2, {1, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 1.0f});
  ASSERT_EQ(S_OK, eight.ToColor(&c, &t));
  EXPECT_EQ(COLOR_8_CHANNEL, t);
  // 0.1 x 255 = 25.5 is truncated to 25, not rounded.
  EXPECT_EQ(BYTE(0.1f * 255.0f), c.hifi.channel[0]);
  EXPECT_EQ(255, c.hifi.channel[7]);
  ColorChannelData srgb;
  srgb.Reset(ColorChannelData::kByte);
  for (BYTE b : {BYTE(128), BYTE(255), BYTE(0)}) srgb.AppendByte(b);
  ASSERT_EQ(S_OK, srgb.ToColor(&c, &t));
  EXPECT_EQ(MulDiv(128, 65535, 255), Word(c, 0));
  // 65535 is 255 x 257, so a byte scales without remainder: 128 x 257 = 32896.
  EXPECT_EQ(32896, Word(c, 0));
  ColorChannelData empty;
  // A value that was never reset is pending, while the fixed sample type below is refused as such.
  EXPECT_EQ(E_PENDING, empty.ToColor(&c, &t));
  ColorChannelData fixed;
  fixed.Reset(ColorChannelData::kFixed);
  EXPECT_EQ(E_NOTIMPL, fixed.ToColor(&c, &t));
}

TEST(ColorChannelData, FromColorChecksTypeAndKind) {
  COLOR c{};
  // 13107 is exactly a fifth of 65535. 32768 is slightly over half, hence the small tolerance
  // below.
  c.cmyk = {65535, 32768, 0, 13107};
  ColorChannelData ctx = Floats(2, {0.75f, 0, 0, 0, 0});
  ASSERT_EQ(S_OK, ctx.FromColor(c, COLOR_CMYK));
  EXPECT_FLOAT_EQ(0.75f, ctx.FloatAt(0));  // the alpha is not touched
  EXPECT_FLOAT_EQ(1.0f, ctx.FloatAt(1));
  EXPECT_NEAR(0.5f, ctx.FloatAt(2), 1e-4);
  EXPECT_NEAR(0.2f, ctx.FloatAt(4), 1e-4);
  ColorChannelData sc = Floats(1, {0, 0, 0});
  c.rgb = {65535, 0, 32768};
  ASSERT_EQ(S_OK, sc.FromColor(c, COLOR_RGB));
  // The way back from word to scRGB: 65535 becomes 2.0 and 0 becomes -2.0.
  EXPECT_FLOAT_EQ(2.0f, sc.FloatAt(0));
  EXPECT_FLOAT_EQ(-2.0f, sc.FloatAt(1));
  const struct {
    int kind;
    COLORTYPE type;
    HRESULT hr;
  } cases[] = {
      {2, COLOR_RGB, HRESULT(0x80070032)}, {0, COLOR_CMYK, HRESULT(0x80070032)}, {0, COLOR_GRAY, E_NOTIMPL},
      {0, COLOR_Lab, E_NOTIMPL},           {0, COLOR_NAMED, E_NOTIMPL},          {0, COLORTYPE(13), E_FAIL},
      {2, COLOR_6_CHANNEL, E_FAIL},  // four colour channels, six in the colour
  };
  for (const auto& k : cases) {
    ColorChannelData d = Floats(k.kind, {0, 0, 0, 0, 0});
    // Kind 0 gets its regular three channels, so that the colour type and not the count causes the
    // refusal.
    if (k.kind == 0) d = Floats(0, {0, 0, 0});
    EXPECT_EQ(k.hr, d.FromColor(c, k.type)) << k.kind << " " << k.type;
  }
}

// The byte and word channels both ways, for every value: a byte becomes the word of the same
// fraction and a word the nearest byte (halves up), as MulDiv scales them.
TEST(ColorChannelData, ByteAndWordScalingForEveryValue) {
  COLOR c{};
  COLORTYPE t{};
  for (int b = 0; b < 256; ++b) {
    ColorChannelData rgb;  // three byte channels: 16-bit words in the COLOR
    rgb.Reset(ColorChannelData::kByte);
    for (int i = 0; i < 3; ++i) rgb.AppendByte(BYTE(b));
    ASSERT_EQ(S_OK, rgb.ToColor(&c, &t));
    // All three channels hold the same byte, so looking at one of them is enough.
    ASSERT_EQ(MulDiv(b, 65535, 255), Word(c, 2)) << b;

    ColorChannelData words;  // alpha and five word channels from five COLOR bytes
    words.Reset(ColorChannelData::kWord);
    words.SetKind(ColorChannelData::kContext);
    for (DWORD i = 0; i < 6; ++i) words.SetWord(i, 0);
    c = {};
    // Only the fifth byte is set. It has to arrive in channel 5, because channel 0 is the alpha,
    // which a COLOR does not carry.
    c.hifi.channel[4] = BYTE(b);
    ASSERT_EQ(S_OK, words.FromColor(c, COLOR_5_CHANNEL));
    ASSERT_EQ(MulDiv(b, 65535, 255), words.WordAt(5)) << b;
  }
  for (int w = 0; w < 65536; ++w) {
    ColorChannelData words;
    words.Reset(ColorChannelData::kWord);
    words.SetKind(ColorChannelData::kContext);
    for (DWORD i = 0; i < 6; ++i) words.SetWord(i, WORD(w));
    ASSERT_EQ(S_OK, words.ToColor(&c, &t));
    ASSERT_EQ(COLOR_5_CHANNEL, t);
    // The step from 0 to 1 lies between w = 128 (0.498) and w = 129 (0.502).
    ASSERT_EQ(MulDiv(w, 255, 65535), c.hifi.channel[4]) << w;

    ColorChannelData rgb;
    rgb.Reset(ColorChannelData::kByte);
    for (int i = 0; i < 3; ++i) rgb.AppendByte(0);
    c = {};
    c.rgb.blue = WORD(w);
    ASSERT_EQ(S_OK, rgb.FromColor(c, COLOR_RGB));
    ASSERT_EQ(MulDiv(w, 255, 65535), rgb.ByteAt(2)) << w;
  }
}

TEST(ConvertColor, SrgbAndScrgbColoursLikeTransicc) {
  ColorConverter conv;
  conv.Configure(u"xdCMYKPrinter.icc", 1);  // relative colorimetric
  const std::string srgb = SystemProfile("sRGB Color Space Profile.icm"), printer = SystemProfile("xdCMYKPrinter.icc");
  const std::vector<std::vector<double>> colours = {{255, 0, 0}, {0, 128, 255}, {200, 200, 200}, {20, 60, 30}};
  for (const auto& rgb : colours) {
    // Opened anew for each colour, because the second half of the loop switches the converter to
    // the scRGB profile.
    ASSERT_EQ(S_OK, conv.OpenSourceSystemProfile(u"sRGB Color Space Profile.icm"));
    ColorChannelData source;
    source.Reset(ColorChannelData::kByte);
    for (double v : rgb) source.AppendByte(BYTE(v));
    ColorChannelData target;
    ASSERT_EQ(S_OK, target.Initialise(ColorChannelData::kFloat, ColorChannelData::kContext, 5, 0));
    ASSERT_EQ(S_OK, ConvertColorValue(conv, source, target));
    std::vector<double> peer = Transicc(srgb, printer, 1, rgb);
    ASSERT_EQ(4u, peer.size());
    // transicc reports inks in percent and the target holds fractions after its alpha, hence the
    // division by 100 and the index k + 1. The tolerance is one byte step.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(peer[k] / 100.0, target.FloatAt(DWORD(k + 1)), 1.0 / 255) << k;

    // The same colour as scRGB through the scRGB profile.
    ASSERT_EQ(S_OK, conv.OpenSourceSystemProfile(u"xdwscRGB.icc"));
    auto linear = [](double v) {
      v /= 255.0;
      // The sRGB curve undone, as scRGB is linear: 128 is 0.502 of full scale and becomes about
      // 0.216.
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    ColorChannelData sc = Floats(1, {1.0f, float(linear(rgb[0])), float(linear(rgb[1])), float(linear(rgb[2]))});
    ColorChannelData scTarget;
    scTarget.Initialise(ColorChannelData::kFloat, ColorChannelData::kContext, 5, 0);
    ASSERT_EQ(S_OK, ConvertColorValue(conv, sc, scTarget));
    // Compared with the same sRGB result as above although the colour came through another
    // profile, so the bound is a little wider.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(peer[k] / 100.0, scTarget.FloatAt(DWORD(k + 1)), 1.5 / 255) << k;
  }
  // A context colour of four inks against the CMYK printer profile: CMYK to CMYK.
  ASSERT_EQ(S_OK, conv.OpenSourceSystemProfile(u"xdCMYKPrinter.icc"));
  ColorChannelData ink = Floats(2, {1.0f, 0.2f, 0.4f, 0.6f, 0.1f});
  ColorChannelData out;
  out.Initialise(ColorChannelData::kFloat, ColorChannelData::kContext, 5, 0);
  ASSERT_EQ(S_OK, ConvertColorValue(conv, ink, out));
  // The same inks in percent: 0.2 is passed as 20. Alpha is left out.
  std::vector<double> peer = Transicc(printer, printer, 1, {20, 40, 60, 10});
  ASSERT_EQ(4u, peer.size());
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(peer[k] / 100.0, out.FloatAt(DWORD(k + 1)), 1.0 / 255) << k;
  // Three-channel values do not suit the CMYK source profile.
  ColorChannelData rgbValue = Floats(0, {1, 0, 0});
  // The converter still has the CMYK source profile open from above, so an RGB value is a
  // mismatch.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_COLORSPACE_MISMATCH), ConvertColorValue(conv, rgbValue, out));
}

}  // namespace
