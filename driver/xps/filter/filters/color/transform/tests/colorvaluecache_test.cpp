// The transform's tables of single colours: a repeated value gives bit for bit what translating it
// again gives, the tables follow the transform's profiles, and they stay within their capacity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "colorchanneldata.h"
#include "colorconverter.h"
#include "boundedvaluetable.h"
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
    EXPECT_EQ(0u, uncached.Transform().ChannelValues().Size());
    // Each colour three times: translated once, then answered from the cache. Neighbours one
    // step apart are held side by side; a change of source profile rebuilds the transform.
    for (size_t i = 0; i < kColours.size(); ++i) {
      for (int round = 0; round < 3; ++round)
        EXPECT_TRUE(SameBits(expected[i], Convert(cached, kColours[i], true)))
            << "intent " << intent << " colour " << i << " round " << round;
    }
    // Then all of them again in reverse: each source's values, held beside their neighbours,
    // still give the uncached results.
    for (size_t i = kColours.size(); i-- > 0;)
      EXPECT_TRUE(SameBits(expected[i], Convert(cached, kColours[i], true))) << "intent " << intent << " colour " << i;
  }
}

TEST(ColorValueCache, FollowsTheTransformsProfilesAndStaysBounded) {
  ColorConverter conv;
  conv.Configure(u"xdCMYKPrinter.icc", 1);
  Colour grey{u"sRGB Color Space Profile.icm", ColorChannelData::kSrgb, ColorChannelData::kByte, {100, 100, 100}};
  Convert(conv, grey, true);
  Convert(conv, grey, true);
  EXPECT_EQ(1u, conv.Transform().ChannelValues().Size());
  // Another source profile builds another transform, which starts with an empty cache.
  const unsigned builds = conv.Transform().BuildCount();
  Colour ink{u"xdCMYKPrinter.icc", ColorChannelData::kContext, ColorChannelData::kFloat, {1, 0.1f, 0.2f, 0.3f, 0.4f}};
  Convert(conv, ink, true);
  EXPECT_EQ(builds + 1, conv.Transform().BuildCount());
  EXPECT_EQ(1u, conv.Transform().ChannelValues().Size());

  // More distinct values than the cache holds: it never passes its capacity, and values seen
  // before and after it was refilled still match the uncached translation.
  ColorConverter reference;
  reference.Configure(u"xdCMYKPrinter.icc", 1);
  conv.OpenSourceSystemProfile(u"sRGB Color Space Profile.icm");
  size_t largest = 0;
  const unsigned total = unsigned(ChannelValueCache::kCapacity) + 500;
  for (unsigned n = 0; n < total; ++n) {
    Colour c{u"sRGB Color Space Profile.icm", ColorChannelData::kSrgb, ColorChannelData::kByte,
             {float(n & 255), float((n >> 8) & 255), float((n * 7) & 255)}};
    std::vector<float> got = Convert(conv, c, true);
    largest = std::max(largest, conv.Transform().ChannelValues().Size());
    if (n % 97 == 0 || n + 3 >= total) {
      EXPECT_TRUE(SameBits(Convert(reference, c, false), got)) << n;
      EXPECT_TRUE(SameBits(got, Convert(conv, c, true))) << n;
    }
  }
  EXPECT_EQ(ChannelValueCache::kCapacity, largest);
  EXPECT_LE(conv.Transform().ChannelValues().Size(), ChannelValueCache::kCapacity);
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

// The parsed-value key: every channel of every sample type reaches it (a change in any one
// channel alone gives another key), and bytes an earlier, longer value left in the buffer past
// the channels do not (a value reset and refilled keys as a fresh one).
TEST(ColorValueCache, ParsedValueKeyHoldsEachChannelAndNothingPast) {
  using C = ColorChannelData;
  const struct {
    int sampleType, kind;
    DWORD count;
  } shapes[] = {
      {C::kByte, C::kSrgb, 3}, {C::kByte, C::kContext, 9}, {C::kWord, C::kContext, 9},
      {C::kFloat, C::kScRgb, 4}, {C::kFloat, C::kContext, 9},
  };
  auto fill = [](C& d, int type, int kind, DWORD count, DWORD changed) {
    d.Reset(type);
    d.SetKind(kind);
    for (DWORD i = 0; i < count; ++i) {
      const int v = int(10 + 7 * i) + (i == changed ? 1 : 0);
      if (type == C::kByte) d.AppendByte(BYTE(v));
      else if (type == C::kWord) d.SetWord(i, WORD(v * 300));
      else d.AppendFloat(float(v) / 100.0f);
    }
  };
  C target;
  ASSERT_EQ(S_OK, target.Initialise(C::kFloat, C::kContext, 5, 0.0f));
  for (const auto& s : shapes) {
    SCOPED_TRACE(std::to_string(s.sampleType) + " x " + std::to_string(s.count));
    C base;
    fill(base, s.sampleType, s.kind, s.count, ~DWORD(0));
    ChannelValueKey baseKey{};
    ASSERT_TRUE(base.MakeValueKey(target, &baseKey));
    for (DWORD changed = 0; changed < s.count; ++changed) {
      C other;
      fill(other, s.sampleType, s.kind, s.count, changed);
      ChannelValueKey key{};
      ASSERT_TRUE(other.MakeValueKey(target, &key));
      EXPECT_FALSE(key == baseKey) << "channel " << changed;
    }
    // The same value after a nine-channel value of 0xEE bytes in the same buffer.
    C reused;
    reused.Reset(C::kByte);
    reused.SetKind(C::kContext);
    for (int i = 0; i < 9; ++i) reused.AppendByte(0xEE);
    C reusedFloat;
    reusedFloat.Reset(C::kFloat);
    for (int i = 0; i < 9; ++i) reusedFloat.AppendFloat(-1.0e30f);
    for (C* d : {&reused, &reusedFloat}) {
      fill(*d, s.sampleType, s.kind, s.count, ~DWORD(0));
      ChannelValueKey key{};
      ASSERT_TRUE(d->MakeValueKey(target, &key));
      EXPECT_TRUE(key == baseKey);
      EXPECT_EQ(ChannelValueKeyHash()(key), ChannelValueKeyHash()(baseKey));
    }
  }
}

// Values whose channel bytes coincide but which differ in sample type, kind, channel count or
// target: each converted after the other through one cached converter gives what it gives
// alone through an uncached one, and the source is left as the uncached conversion leaves it.
struct Value {
  int sampleType, kind;
  std::vector<float> channels;  // bytes for kByte
};

ColorChannelData Make(const Value& v) { return Source(Colour{nullptr, v.kind, v.sampleType, v.channels}); }

// A context-colour target of alpha and `count - 1` inks in floats or in bytes.
ColorChannelData Target(int sampleType, DWORD count = 5) {
  ColorChannelData t;
  if (sampleType == ColorChannelData::kFloat) {
    t.Initialise(ColorChannelData::kFloat, ColorChannelData::kContext, count, 0.0f);
  } else {
    t.Reset(sampleType);
    t.SetKind(ColorChannelData::kContext);
    for (DWORD i = 0; i < count; ++i) t.AppendByte(0);
  }
  return t;
}

struct Result {
  HRESULT hr;
  std::vector<uint8_t> target, source;  // the channel buffers' bytes in use
};

std::vector<uint8_t> Bytes(const ColorChannelData& d) {
  std::vector<uint8_t> out;
  for (DWORD i = 0; i < d.GetChannelCount(); ++i) {
    if (d.GetSampleType() == ColorChannelData::kByte) {
      out.push_back(d.ByteAt(i));
    } else {
      float f = d.FloatAt(i);
      uint8_t b[4];
      std::memcpy(b, &f, 4);
      out.insert(out.end(), b, b + 4);
    }
  }
  return out;
}

Result ConvertInto(ColorConverter& conv, const Value& v, int targetType, bool useCache, DWORD targetCount = 5) {
  ColorChannelData source = Make(v), target = Target(targetType, targetCount);
  Result r;
  r.hr = ConvertColorValue(conv, source, target, useCache);
  r.target = Bytes(target);
  r.source = Bytes(source);
  return r;
}

TEST(ColorValueCache, ValuesThatShareChannelBytesKeepTheirOwnResults) {
  using C = ColorChannelData;
  const float nan = std::nanf("");
  struct Case {
    const char* what;
    Value a, b;
    int targetA, targetB;
    DWORD countA = 5, countB = 5;  // of the targets
  } cases[] = {
      {"sRGB floats against scRGB floats", {C::kFloat, C::kSrgb, {0.5f, 0.25f, 0.75f}},
       {C::kFloat, C::kScRgb, {0.5f, 0.25f, 0.75f}}, C::kFloat, C::kFloat},
      {"three channels against alpha and three", {C::kByte, C::kSrgb, {10, 20, 30}},
       {C::kByte, C::kSrgb, {10, 20, 30, 40}}, C::kFloat, C::kFloat},
      {"three channels against alpha and three that end in zero", {C::kByte, C::kSrgb, {10, 20, 30}},
       {C::kByte, C::kSrgb, {10, 20, 30, 0}}, C::kFloat, C::kFloat},
      {"alpha and three against three", {C::kByte, C::kSrgb, {10, 20, 30, 40}}, {C::kByte, C::kSrgb, {20, 30, 40}},
       C::kFloat, C::kFloat},
      {"bytes against the float with the same four bytes", {C::kByte, C::kSrgb, {0, 0, 128, 63}},
       {C::kFloat, C::kSrgb, {1.0f, 0.0f, 0.0f}}, C::kFloat, C::kFloat},
      {"one value into float and into byte targets", {C::kByte, C::kSrgb, {200, 100, 50}},
       {C::kByte, C::kSrgb, {200, 100, 50}}, C::kFloat, C::kByte},
      {"one value into targets of four inks and of three", {C::kByte, C::kSrgb, {200, 100, 50}},
       {C::kByte, C::kSrgb, {200, 100, 50}}, C::kFloat, C::kFloat, 5, 4},
      {"a shorter value after a longer one in the same buffer bytes", {C::kFloat, C::kScRgb, {1.0f, 0.5f, 0.5f, 0.5f}},
       {C::kFloat, C::kScRgb, {0.5f, 0.5f, 0.5f}}, C::kFloat, C::kFloat},
      {"values clamped alike", {C::kFloat, C::kSrgb, {1.5f, -0.25f, nan}}, {C::kFloat, C::kSrgb, {1.0f, 0.0f, 0.0f}},
       C::kFloat, C::kFloat},
      {"scRGB beyond its range, held as it stands", {C::kFloat, C::kScRgb, {3.0f, -3.0f, 0.5f}},
       {C::kFloat, C::kScRgb, {2.0f, -2.0f, 0.5f}}, C::kFloat, C::kFloat},
  };
  for (const Case& c : cases) {
    ColorConverter cached, reference;
    for (ColorConverter* conv : {&cached, &reference}) {
      conv->Configure(u"xdCMYKPrinter.icc", 2);
      ASSERT_EQ(S_OK, conv->OpenSourceSystemProfile(u"sRGB Color Space Profile.icm"));
    }
    const Result wantA = ConvertInto(reference, c.a, c.targetA, false, c.countA);
    const Result wantB = ConvertInto(reference, c.b, c.targetB, false, c.countB);
    for (int round = 0; round < 2; ++round) {
      for (int which = 0; which < 2; ++which) {
        const Result got = which ? ConvertInto(cached, c.b, c.targetB, true, c.countB)
                                 : ConvertInto(cached, c.a, c.targetA, true, c.countA);
        const Result& want = which ? wantB : wantA;
        EXPECT_EQ(want.hr, got.hr) << c.what << " value " << which << " round " << round;
        EXPECT_EQ(want.target, got.target) << c.what << " value " << which << " round " << round;
        EXPECT_EQ(want.source, got.source) << c.what << " value " << which << " round " << round;
      }
    }
  }
}

TEST(ColorValueCache, ConvertedValuesFollowTheIntentAndAreNotKeptForFailures) {
  const Value grey{ColorChannelData::kByte, ColorChannelData::kSrgb, {90, 120, 150}};
  ColorConverter conv;
  conv.Configure(u"xdCMYKPrinter.icc", 0);
  ASSERT_EQ(S_OK, conv.OpenSourceSystemProfile(u"sRGB Color Space Profile.icm"));
  const Result absolute = ConvertInto(conv, grey, ColorChannelData::kFloat, true);
  ASSERT_EQ(S_OK, absolute.hr);
  EXPECT_EQ(1u, conv.Transform().ChannelValues().Size());
  // Another intent for the same converter: the value is translated anew under it.
  conv.Configure(u"xdCMYKPrinter.icc", 3);
  ColorConverter saturation;
  saturation.Configure(u"xdCMYKPrinter.icc", 3);
  ASSERT_EQ(S_OK, saturation.OpenSourceSystemProfile(u"sRGB Color Space Profile.icm"));
  const Result want = ConvertInto(saturation, grey, ColorChannelData::kFloat, false);
  EXPECT_NE(absolute.target, want.target);
  EXPECT_EQ(want.target, ConvertInto(conv, grey, ColorChannelData::kFloat, true).target);
  EXPECT_EQ(want.target, ConvertInto(conv, grey, ColorChannelData::kFloat, true).target);

  // A value the exchange refuses fails every time and is not held: four context channels
  // against the RGB source profile, and a target of the wrong kind.
  const size_t held = conv.Transform().ChannelValues().Size();
  const Value ink{ColorChannelData::kFloat, ColorChannelData::kContext, {1.0f, 0.2f, 0.3f, 0.4f, 0.5f}};
  for (int round = 0; round < 2; ++round) {
    ColorChannelData source = Make(ink), target = Target(ColorChannelData::kFloat);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_COLORSPACE_MISMATCH), ConvertColorValue(conv, source, target));
    ColorChannelData rgb = Make(grey), wrongKind;
    wrongKind.Initialise(ColorChannelData::kFloat, ColorChannelData::kSrgb, 3, 0.0f);
    EXPECT_NE(S_OK, ConvertColorValue(conv, rgb, wrongKind));
  }
  EXPECT_EQ(held, conv.Transform().ChannelValues().Size());
}

TEST(ColorValueCache, ConvertedValuesStayBoundedAndExact) {
  ColorConverter cached, reference;
  for (ColorConverter* conv : {&cached, &reference}) {
    conv->Configure(u"xdCMYKPrinter.icc", 1);
    ASSERT_EQ(S_OK, conv->OpenSourceSystemProfile(u"xdwscRGB.icc"));
  }
  size_t largest = 0;
  const unsigned total = unsigned(ChannelValueCache::kCapacity) * 2 + 300;
  for (unsigned n = 0; n < total; ++n) {
    // scRGB floats a fraction of a word step apart: distinct keys, often the same COLOR.
    const Value v{ColorChannelData::kFloat, ColorChannelData::kScRgb,
                  {float(n % 97) / 96.0f, float(n) / float(total) * 1.5f, 0.25f + float(n % 7) * 1e-6f}};
    const Result got = ConvertInto(cached, v, ColorChannelData::kFloat, true);
    largest = std::max(largest, cached.Transform().ChannelValues().Size());
    if (n % 61 == 0 || n + 2 >= total) {
      EXPECT_EQ(ConvertInto(reference, v, ColorChannelData::kFloat, false).target, got.target) << n;
      EXPECT_EQ(got.target, ConvertInto(cached, v, ColorChannelData::kFloat, true).target) << n;
    }
  }
  EXPECT_EQ(ChannelValueCache::kCapacity, largest);
}

}  // namespace

namespace {
namespace table {

// Keys whose hash is chosen by the test: every key of one bucket collides, so look-ups probe.
struct Key {
  uint32_t id, bucket;
  bool operator==(const Key& o) const { return id == o.id; }
};
struct Hash {
  size_t operator()(const Key& k) const { return k.bucket; }
};
using Table = BoundedValueTable<Key, int, Hash>;

// The slot a missed look-up hands out is used only while the table is as it was: values stored
// in between, a grown index or a refill must not make Store overwrite another key or place a
// key where Find will not reach it.
TEST(BoundedValueTable, SlotsFromMissesSurviveChangesInBetween) {
  Table t;
  Table::Slot first, second;
  EXPECT_EQ(nullptr, t.Find(Key{1, 5}, &first));  // the empty table: no index yet
  EXPECT_EQ(nullptr, t.Find(Key{2, 5}, &second));
  t.Store(Key{1, 5}, 10, &first);
  t.Store(Key{2, 5}, 20, &second);  // its slot was found before key 1 took bucket 5
  ASSERT_NE(nullptr, t.Find(Key{1, 5}));
  ASSERT_NE(nullptr, t.Find(Key{2, 5}));
  EXPECT_EQ(10, *t.Find(Key{1, 5}));
  EXPECT_EQ(20, *t.Find(Key{2, 5}));

  // Misses in one bucket, then stores that grow the index past its first size (64 slots, at
  // most half full), each with a slot found before the others were placed.
  std::vector<Table::Slot> slots(100);
  for (uint32_t i = 0; i < 100; ++i) EXPECT_EQ(nullptr, t.Find(Key{100 + i, 7}, &slots[i]));
  for (uint32_t i = 0; i < 100; ++i) t.Store(Key{100 + i, 7}, int(1000 + i), &slots[i]);
  EXPECT_EQ(102u, t.Size());
  for (uint32_t i = 0; i < 100; ++i) {
    const int* v = t.Find(Key{100 + i, 7});
    ASSERT_NE(nullptr, v) << i;
    EXPECT_EQ(int(1000 + i), *v) << i;
  }
  EXPECT_EQ(10, *t.Find(Key{1, 5}));

  // A slot that found a key replaces its value in place.
  Table::Slot held;
  ASSERT_NE(nullptr, t.Find(Key{150, 7}, &held));
  t.Store(Key{150, 7}, -1, &held);
  EXPECT_EQ(-1, *t.Find(Key{150, 7}));
  EXPECT_EQ(102u, t.Size());

  // Full: the next new key starts the table afresh, its slot from before the refill unused.
  for (uint32_t i = 0; t.Size() < Table::kCapacity; ++i) t.Store(Key{10000 + i, i % 13}, 0);
  Table::Slot late;
  EXPECT_EQ(nullptr, t.Find(Key{99999, 3}, &late));
  t.Store(Key{99999, 3}, 42, &late);
  EXPECT_EQ(1u, t.Size());
  ASSERT_NE(nullptr, t.Find(Key{99999, 3}));
  EXPECT_EQ(42, *t.Find(Key{99999, 3}));
  EXPECT_EQ(nullptr, t.Find(Key{1, 5}));
}

}  // namespace table
}  // namespace
