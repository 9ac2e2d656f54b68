// The transform's cache of single colours: a repeated value gives bit for bit what translating it
// again gives, the cache follows the transform's profiles, and it stays within its capacity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "colorchanneldata.h"
#include "colorconverter.h"
#include "colorvaluecache.h"
#include "testsupport.h"

namespace {

struct Colour {
  const char16_t* profile;  // the source system profile
  int kind;
  int sampleType;
  std::vector<float> values;  // bytes for kByte
};

ColorChannelData Source(const Colour& c) {
  ColorChannelData d;
  d.Reset(c.sampleType);
  d.SetKind(c.kind);
  for (float v : c.values) {
    if (c.sampleType == ColorChannelData::kByte) d.AppendByte(BYTE(v));
    else d.AppendFloat(v);
  }
  return d;
}

// The five floats (alpha and four inks) of one conversion to the printer's context colour.
std::vector<float> Convert(ColorConverter& conv, const Colour& c, bool useCache) {
  EXPECT_EQ(S_OK, conv.OpenSourceSystemProfile(c.profile));
  ColorChannelData source = Source(c), target;
  EXPECT_EQ(S_OK, target.Initialise(ColorChannelData::kFloat, ColorChannelData::kContext, 5, 0));
  EXPECT_EQ(S_OK, ConvertColorValue(conv, source, target, useCache));
  std::vector<float> out;
  for (DWORD i = 0; i < 5; ++i) out.push_back(target.FloatAt(i));
  return out;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// sRGB bytes, scRGB floats (also outside 0..1 and past the clamp at 2), context colours of
// four inks; neighbours that differ in a single channel step, and the same channel values
// under different source profiles.
const std::vector<Colour> kColours = {
    {u"sRGB Color Space Profile.icm", ColorChannelData::kSrgb, ColorChannelData::kByte, {255, 0, 0}},
    {u"sRGB Color Space Profile.icm", ColorChannelData::kSrgb, ColorChannelData::kByte, {254, 0, 0}},
    {u"sRGB Color Space Profile.icm", ColorChannelData::kSrgb, ColorChannelData::kByte, {0, 128, 255}},
    {u"sRGB Color Space Profile.icm", ColorChannelData::kSrgb, ColorChannelData::kByte, {0, 0, 0}},
    {u"sRGB Color Space Profile.icm", ColorChannelData::kSrgb, ColorChannelData::kByte, {255, 255, 255}},
    {u"sRGB Color Space Profile.icm", ColorChannelData::kSrgb, ColorChannelData::kByte, {128, 64, 32, 200}},
    {u"xdwscRGB.icc", ColorChannelData::kScRgb, ColorChannelData::kFloat, {1.0f, 0.5f, 0.25f, 0.125f}},
    {u"xdwscRGB.icc", ColorChannelData::kScRgb, ColorChannelData::kFloat, {1.0f, 0.5f, 0.25f, 0.12501f}},
    {u"xdwscRGB.icc", ColorChannelData::kScRgb, ColorChannelData::kFloat, {0.5f, -0.25f, 1.5f, 0.0f}},
    {u"xdwscRGB.icc", ColorChannelData::kScRgb, ColorChannelData::kFloat, {1.0f, 3.0f, -3.0f, 2.0f}},
    {u"xdCMYKPrinter.icc", ColorChannelData::kContext, ColorChannelData::kFloat, {1.0f, 0.2f, 0.4f, 0.6f, 0.1f}},
    {u"xdCMYKPrinter.icc", ColorChannelData::kContext, ColorChannelData::kFloat, {1.0f, 0.0f, 0.0f, 0.0f, 1.0f}},
};

TEST(ColorValueCache, RepeatedColoursMatchUncachedTranslation) {
  for (int intent = 0; intent < 4; ++intent) {
    ColorConverter uncached, cached;
    uncached.Configure(u"xdCMYKPrinter.icc", intent);
    cached.Configure(u"xdCMYKPrinter.icc", intent);
    std::vector<std::vector<float>> expected;
    for (const auto& c : kColours) expected.push_back(Convert(uncached, c, false));
    EXPECT_EQ(0u, uncached.Transform().ColorValues().Size());
    // Each colour three times: translated once, then answered from the cache. Neighbours one
    // step apart are held side by side; a change of source profile rebuilds the transform.
    for (size_t i = 0; i < kColours.size(); ++i) {
      for (int round = 0; round < 3; ++round)
        EXPECT_TRUE(SameBits(expected[i], Convert(cached, kColours[i], true)))
            << "intent " << intent << " colour " << i << " round " << round;
      EXPECT_GE(cached.Transform().ColorValues().Size(), 1u);
    }
  }
}

TEST(ColorValueCache, FollowsTheTransformsProfilesAndStaysBounded) {
  ColorConverter conv;
  conv.Configure(u"xdCMYKPrinter.icc", 1);
  Colour grey{u"sRGB Color Space Profile.icm", ColorChannelData::kSrgb, ColorChannelData::kByte, {100, 100, 100}};
  Convert(conv, grey, true);
  Convert(conv, grey, true);
  EXPECT_EQ(1u, conv.Transform().ColorValues().Size());
  // Another source profile builds another transform, which starts with an empty cache.
  const unsigned builds = conv.Transform().BuildCount();
  Colour ink{u"xdCMYKPrinter.icc", ColorChannelData::kContext, ColorChannelData::kFloat, {1, 0.1f, 0.2f, 0.3f, 0.4f}};
  Convert(conv, ink, true);
  EXPECT_EQ(builds + 1, conv.Transform().BuildCount());
  EXPECT_EQ(1u, conv.Transform().ColorValues().Size());

  // More distinct values than the cache holds: it never passes its capacity, and values seen
  // before and after it was refilled still match the uncached translation.
  ColorConverter reference;
  reference.Configure(u"xdCMYKPrinter.icc", 1);
  conv.OpenSourceSystemProfile(u"sRGB Color Space Profile.icm");
  size_t largest = 0;
  const unsigned total = unsigned(ColorValueCache::kCapacity) + 500;
  for (unsigned n = 0; n < total; ++n) {
    Colour c{u"sRGB Color Space Profile.icm", ColorChannelData::kSrgb, ColorChannelData::kByte,
             {float(n & 255), float((n >> 8) & 255), float((n * 7) & 255)}};
    std::vector<float> got = Convert(conv, c, true);
    largest = std::max(largest, conv.Transform().ColorValues().Size());
    if (n % 97 == 0 || n + 3 >= total) {
      EXPECT_TRUE(SameBits(Convert(reference, c, false), got)) << n;
      EXPECT_TRUE(SameBits(got, Convert(conv, c, true))) << n;
    }
  }
  EXPECT_EQ(ColorValueCache::kCapacity, largest);
  EXPECT_LE(conv.Transform().ColorValues().Size(), ColorValueCache::kCapacity);
}

TEST(ColorValueCache, KeyHoldsEveryChannelByteAndBothTypes) {
  ColorValueCache cache;
  COLOR in{}, a{}, b{}, c{}, found{};
  in.cmyk = {1, 2, 3, 4};
  a.cmyk = {10, 0, 0, 0};
  b.cmyk = {20, 0, 0, 0};
  c.cmyk = {30, 0, 0, 0};
  cache.Store(in, COLOR_CMYK, COLOR_CMYK, a);
  cache.Store(in, COLOR_CMYK, COLOR_RGB, b);
  cache.Store(in, COLOR_RGB, COLOR_CMYK, c);
  EXPECT_EQ(3u, cache.Size());
  ASSERT_TRUE(cache.Find(in, COLOR_CMYK, COLOR_RGB, &found));
  EXPECT_EQ(20, found.cmyk.cyan);
  COLOR eighthByte = in;
  eighthByte.hifi.channel[7] ^= 1;  // the last byte a COLOR carries (eight-channel values)
  EXPECT_FALSE(cache.Find(eighthByte, COLOR_CMYK, COLOR_CMYK, &found));
  cache.Clear();
  EXPECT_FALSE(cache.Find(in, COLOR_CMYK, COLOR_CMYK, &found));
}

}  // namespace
