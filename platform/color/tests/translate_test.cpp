// Single colours through transforms, checked against LittleCMS's own transicc.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "colorpeer.h"
#include "windows.h"

namespace {

// Gives a host path, so the transform and transicc can both read the very same profile file.
std::string System(const char* name) { return BinDir() + "/" + name; }
constexpr double kStep = 100.0 / 255.0;  // one 8-bit step in transicc's percentages

// 8-bit RGB triples as transicc takes them: primaries, secondaries, grey, white, black and three
// mixed colours.
const std::vector<std::vector<double>> kRgb = {
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255},
    {128, 128, 128}, {255, 255, 255}, {0, 0, 0}, {200, 120, 40}, {10, 90, 200}, {250, 240, 230},
};

// Widens 0..255 to 0..65535 with both ends exact: 255 * 257 = 65535, and 128 becomes 32896.
WORD Word8(double v) { return static_cast<WORD>(std::lround(v * 257.0)); }

TEST(TranslateColors, SrgbToThePrinterProfileLikeTransiccForEveryIntent) {
  // The four ICC intents have the same numbers in the API and in transicc's -t option, so one
  // counter drives both.
  for (DWORD intent = 0; intent <= 3; ++intent) {
    HTRANSFORM t = MakeTransform(System("sRGB Color Space Profile.icm"), System("xdCMYKPrinter.icc"), intent);
    ASSERT_NE(nullptr, t) << intent;
    auto peer = Transicc(System("sRGB Color Space Profile.icm"), System("xdCMYKPrinter.icc"), int(intent), kRgb);
    // Answers are paired with inputs by index, so the counts must agree before any row is read.
    ASSERT_EQ(kRgb.size(), peer.size());
    for (size_t i = 0; i < kRgb.size(); ++i) {
      COLOR in{}, out{};
      in.rgb = {Word8(kRgb[i][0]), Word8(kRgb[i][1]), Word8(kRgb[i][2])};
      ASSERT_TRUE(TranslateColors(t, &in, 1, COLOR_RGB, &out, COLOR_CMYK));
      // transicc answers in percent of ink. Dividing a word by 655.35 gives the same scale, 65535
      // becoming 100, and the tolerance of kStep is then about 0.39 percent.
      const WORD got[4] = {out.cmyk.cyan, out.cmyk.magenta, out.cmyk.yellow, out.cmyk.black};
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(peer[i][c], got[c] / 655.35, kStep) << "intent " << intent << " colour " << i << " ink " << c;
    }
    DeleteColorTransform(t);
  }
}

TEST(TranslateColors, ScrgbWordsConvertLikeTheirSrgbColours) {
  // sc#1,1,0,0 travels as the words of (v + 2) x 0.25 and must land where #FF0000 does.
  HTRANSFORM sc = MakeTransform(System("xdwscRGB.icc"), System("xdCMYKPrinter.icc"), INTENT_RELATIVE_COLORIMETRIC);
  HTRANSFORM s = MakeTransform(System("sRGB Color Space Profile.icm"), System("xdCMYKPrinter.icc"),
                               INTENT_RELATIVE_COLORIMETRIC);
  ASSERT_TRUE(sc && s);
  // The same colour twice: linear scRGB components and 8-bit sRGB. The grey pair follows the sRGB
  // curve, where 128 / 255 decodes to about 0.21586.
  struct Pair {
    double linear[3];
    double srgb8[3];
  } pairs[] = {
      {{1, 0, 0}, {255, 0, 0}}, {{0, 1, 0}, {0, 255, 0}}, {{0, 0, 1}, {0, 0, 255}},
      {{1, 1, 1}, {255, 255, 255}}, {{0, 0, 0}, {0, 0, 0}}, {{0.2158605, 0.2158605, 0.2158605}, {128, 128, 128}},
  };
  for (const Pair& p : pairs) {
    COLOR a{}, b{}, outA{}, outB{};
    // Treats red, green and blue as three consecutive words, so one loop can fill them.
    WORD* aw = &a.rgb.red;
    // A component of 1 gives 3 * 0.25 * 65535 = 49151.25, cut to 49151, and 0 gives 32767. The
    // offset of 2 leaves room for negative components.
    for (int c = 0; c < 3; ++c) aw[c] = static_cast<WORD>((p.linear[c] + 2) * 0.25 * 65535);
    b.rgb = {Word8(p.srgb8[0]), Word8(p.srgb8[1]), Word8(p.srgb8[2])};
    ASSERT_TRUE(TranslateColors(sc, &a, 1, COLOR_RGB, &outA, COLOR_CMYK));
    ASSERT_TRUE(TranslateColors(s, &b, 1, COLOR_RGB, &outB, COLOR_CMYK));
    // 257 is one 8-bit step on the 16-bit scale. The two paths start from differently rounded
    // words, so exact equality cannot be expected.
    EXPECT_NEAR(outA.cmyk.cyan, outB.cmyk.cyan, 257);
    EXPECT_NEAR(outA.cmyk.magenta, outB.cmyk.magenta, 257);
    EXPECT_NEAR(outA.cmyk.yellow, outB.cmyk.yellow, 257);
    EXPECT_NEAR(outA.cmyk.black, outB.cmyk.black, 257);
  }
  DeleteColorTransform(sc);
  DeleteColorTransform(s);
}

// A profile of n ink channels written by LittleCMS: each channel darkens the Lab lightness and
// pushes a and b in a direction of its own.
std::string NChannelProfile(int n) {
  // Indexed with n - 4 below, so n has to lie between 4 and 8.
  static const cmsColorSpaceSignature spaces[] = {cmsSigCmykData, cmsSigMCH5Data, cmsSigMCH6Data, cmsSigMCH7Data,
                                                  cmsSigMCH8Data};
  std::string path = QxvRootDir() + "/lcms-" + std::to_string(n) + "ch.icc";
  cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(p, 4.3);
  cmsSetDeviceClass(p, cmsSigOutputClass);
  cmsSetColorSpace(p, spaces[n - 4]);
  cmsSetPCS(p, cmsSigLabData);
  cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsPipeline* pipe = cmsPipelineAlloc(nullptr, n, 3);
  // Three grid points per channel keep the table small, 3^8 = 6561 nodes at eight channels. The
  // sampled function is linear in each channel, so interpolating between so few nodes loses
  // little.
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 3, n, 3, nullptr);
  cmsStageSampleCLut16bit(
      clut,
      [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
        int n = *static_cast<int*>(cargo);
        // No ink is white at L = 100. Each channel takes at most 80 / n off, so full ink on all of
        // them ends at L = 20 whatever n is.
        cmsCIELab lab{100, 0, 0};
        for (int i = 0; i < n; ++i) {
          double v = in[i] / 65535.0;
          lab.L -= 80.0 / n * v;
          lab.a += 30 * v * std::cos(i * 2.3);
          lab.b += 30 * v * std::sin(i * 2.3);
        }
        cmsFloat2LabEncoded(out, &lab);
        return TRUE;
      },
      &n, 0);
  // Null curves make identity stages. They are needed on both sides of the table because the tag's
  // format stores a table only between two sets of curves.
  cmsPipelineInsertStage(pipe, cmsAT_END, cmsStageAllocToneCurves(nullptr, n, nullptr));
  cmsPipelineInsertStage(pipe, cmsAT_END, clut);
  cmsPipelineInsertStage(pipe, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  cmsWriteTag(p, cmsSigAToB0Tag, pipe);
  // Writing the tag made a copy, so the pipeline can go now. It owns the inserted stages and frees
  // them too, which is why clut is not freed separately.
  cmsPipelineFree(pipe);
  cmsSaveProfileToFile(p, path.c_str());
  cmsCloseProfile(p);
  return path;
}

TEST(TranslateColors, ContextColoursOfFourToEightChannelsLikeTransicc) {
  const std::string srgb = LcmsProfile("srgb");
  for (int n = 4; n <= 8; ++n) {
    const std::string profile = NChannelProfile(n);
    HTRANSFORM t = MakeTransform(profile, srgb, INTENT_PERCEPTUAL);
    ASSERT_NE(nullptr, t) << n;
    std::vector<std::vector<double>> lines;
    for (int k = 0; k < 4; ++k) {
      std::vector<double> l;
      for (int c = 0; c < n; ++c) l.push_back(((c * 37 + k * 53) % 101));
      lines.push_back(l);
    }
    auto peer = Transicc(profile, srgb, 0, lines);
    ASSERT_EQ(lines.size(), peer.size()) << n;
    for (size_t i = 0; i < lines.size(); ++i) {
      COLOR in{}, out{};
      if (n == 4) {
        // Four channels travel as words and more as bytes, from the same percentages: 26 becomes
        // 17039 as a word and 66 as a byte.
        WORD* w = &in.cmyk.cyan;
        for (int c = 0; c < 4; ++c) w[c] = static_cast<WORD>(std::lround(lines[i][c] / 100 * 65535));
      } else {
        for (int c = 0; c < n; ++c) in.hifi.channel[c] = static_cast<BYTE>(std::lround(lines[i][c] / 100 * 255));
      }
      // Relies on the types for five to eight channels following COLOR_CMYK in order, so n = 6
      // gives COLOR_CMYK + 2.
      COLORTYPE type = n == 4 ? COLOR_CMYK : static_cast<COLORTYPE>(COLOR_CMYK + (n - 4));
      ASSERT_TRUE(TranslateColors(t, &in, 1, type, &out, COLOR_RGB)) << n;
      // Bytes carry the input with 8-bit steps, so allow one step more than the words.
      EXPECT_NEAR(peer[i][0], out.rgb.red / 257.0, 2.0) << n << " " << i;
      EXPECT_NEAR(peer[i][1], out.rgb.green / 257.0, 2.0) << n << " " << i;
      EXPECT_NEAR(peer[i][2], out.rgb.blue / 257.0, 2.0) << n << " " << i;
    }
    // The same channels as a generic 3-channel colour do not suit this profile.
    COLOR in{}, out{};
    SetLastError(0);
    EXPECT_FALSE(TranslateColors(t, &in, 1, COLOR_3_CHANNEL, &out, COLOR_RGB));
    EXPECT_EQ(static_cast<DWORD>(ERROR_COLORSPACE_MISMATCH), GetLastError());
    DeleteColorTransform(t);
  }
}

TEST(TranslateColors, TypesThatDoNotSuitTheProfilesAreRefused) {
  HTRANSFORM t = MakeTransform(System("sRGB Color Space Profile.icm"), System("xdCMYKPrinter.icc"), 0);
  ASSERT_NE(nullptr, t);
  // The error tells the refusals apart: a real type that does not suit its profile is a mismatch,
  // COLOR_NAMED is not supported, and 13, which is no type at all, is an invalid parameter.
  struct Case {
    COLORTYPE in, out;
    DWORD error;
  } cases[] = {
      {COLOR_CMYK, COLOR_CMYK, ERROR_COLORSPACE_MISMATCH}, {COLOR_RGB, COLOR_RGB, ERROR_COLORSPACE_MISMATCH},
      {COLOR_GRAY, COLOR_CMYK, ERROR_COLORSPACE_MISMATCH}, {COLOR_Lab, COLOR_CMYK, ERROR_COLORSPACE_MISMATCH},
      {COLOR_RGB, COLOR_5_CHANNEL, ERROR_COLORSPACE_MISMATCH}, {COLOR_NAMED, COLOR_CMYK, ERROR_NOT_SUPPORTED},
      {static_cast<COLORTYPE>(13), COLOR_CMYK, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    COLOR in{}, out{};
    SetLastError(0);
    EXPECT_FALSE(TranslateColors(t, &in, 1, c.in, &out, c.out)) << c.in << " " << c.out;
    EXPECT_EQ(c.error, GetLastError()) << c.in << " " << c.out;
  }
  // A generic three-channel colour suits the RGB profile.
  COLOR in{}, out{};
  in.gen3ch = {65535, 0, 0};
  EXPECT_TRUE(TranslateColors(t, &in, 1, COLOR_3_CHANNEL, &out, COLOR_CMYK));
  DeleteColorTransform(t);
}

// Colour type numbers outside the enumeration, on either side and in either argument, are
// invalid parameters (not another type's layout).
TEST(TranslateColors, TypeNumbersOutsideTheEnumerationAreInvalid) {
  HTRANSFORM t = MakeTransform(System("sRGB Color Space Profile.icm"), System("xdCMYKPrinter.icc"), 0);
  ASSERT_NE(nullptr, t);
  // 0 and 13 lie just outside the two ends of the range. The two largest values turn negative as
  // signed numbers, where a check of the upper bound alone would let them pass.
  for (DWORD bad : {0u, 13u, 14u, 0x80000001u, 0xFFFFFFFFu}) {
    COLOR in{}, out{};
    SetLastError(0);
    EXPECT_FALSE(TranslateColors(t, &in, 1, static_cast<COLORTYPE>(bad), &out, COLOR_CMYK)) << bad;
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError()) << bad;
    SetLastError(0);
    // The input type is valid here, so the error has to come from the output type.
    EXPECT_FALSE(TranslateColors(t, &in, 1, COLOR_RGB, &out, static_cast<COLORTYPE>(bad))) << bad;
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError()) << bad;
  }
  DeleteColorTransform(t);
}

TEST(Transforms, OutliveTheirProfilesAndRejectForeignHandles) {
  ProfileHolder a, b;
  a.h = OpenByPath(LcmsProfile("srgb"));
  b.h = OpenByPath(LcmsProfile("lab"));
  HPROFILE chain[2] = {a.h, b.h};
  // One intent per profile; the other transforms in these tests pass a single intent for the whole
  // chain.
  DWORD intents[2] = {INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC};
  HTRANSFORM t = CreateMultiProfileTransform(chain, 2, intents, 2, NORMAL_MODE, 0);
  ASSERT_NE(nullptr, t);
  CloseColorProfile(a.h);
  CloseColorProfile(b.h);
  // Nulled so that the holders do not close the handles a second time. chain keeps the old values,
  // which are used again below.
  a.h = b.h = nullptr;
  COLOR in{}, out{};
  in.rgb = {65535, 65535, 65535};
  ASSERT_TRUE(TranslateColors(t, &in, 1, COLOR_RGB, &out, COLOR_Lab));
  EXPECT_NEAR(65535, out.Lab.L, 300);  // white is L = 100
  EXPECT_TRUE(DeleteColorTransform(t));

  // The handle was deleted successfully just above, so a second delete must report it as invalid.
  SetLastError(0);
  EXPECT_FALSE(DeleteColorTransform(t));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  // These are the stale handle values: a closed profile must be refused when a new transform is
  // built.
  HPROFILE closed[2] = {chain[0], chain[1]};
  DWORD intent = 0;
  SetLastError(0);
  EXPECT_EQ(nullptr, CreateMultiProfileTransform(closed, 2, &intent, 1, BEST_MODE, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  ProfileHolder c;
  c.h = OpenByPath(LcmsProfile("srgb"));
  // Intents run from 0 to 3, so 4 is the first number past them.
  DWORD bad = 4;
  SetLastError(0);
  EXPECT_EQ(nullptr, CreateMultiProfileTransform(&c.h, 1, &bad, 1, BEST_MODE, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

// A transform a thread has just used is refused once deleted, by that thread and by another
// that used it too, for colours and for bitmaps; deleting one transform leaves the others
// usable on every thread.
TEST(Transforms, DeletedHandlesAreRefusedOnEveryThread) {
  ProfileHolder a, b;
  a.h = OpenByPath(LcmsProfile("srgb"));
  b.h = OpenByPath(LcmsProfile("lab"));
  HPROFILE chain[2] = {a.h, b.h};
  DWORD intent = INTENT_PERCEPTUAL;
  HTRANSFORM kept = CreateMultiProfileTransform(chain, 2, &intent, 1, NORMAL_MODE, 0);
  HTRANSFORM deleted = CreateMultiProfileTransform(chain, 2, &intent, 1, NORMAL_MODE, 0);
  ASSERT_NE(nullptr, kept);
  ASSERT_NE(nullptr, deleted);
  // Clears the last error, makes the call and stores the error at once, so that no later call can
  // change it. The last error belongs to the calling thread, so each thread passes its own
  // variable.
  auto colourWorks = [](HTRANSFORM t, DWORD* error) {
    COLOR in{}, out{};
    in.rgb = {65535, 0, 0};
    SetLastError(0);
    BOOL ok = TranslateColors(t, &in, 1, COLOR_RGB, &out, COLOR_Lab);
    *error = GetLastError();
    return ok;
  };
  // The same probe through the bitmap entry point, with a single red pixel, because refusing a
  // handle for colours does not prove it is refused for bitmaps.
  auto bitmapWorks = [](HTRANSFORM t, DWORD* error) {
    BYTE in[3] = {255, 0, 0}, out[4] = {};
    SetLastError(0);
    BOOL ok = TranslateBitmapBits(t, in, BM_RGBTRIPLETS, 1, 1, 0, out, BM_LabTRIPLETS, 0, nullptr, 0);
    *error = GetLastError();
    return ok;
  };
  DWORD e = 0;
  ASSERT_TRUE(colourWorks(deleted, &e));  // remembered by this thread
  bool otherUsed = false, otherRefused = false, otherKeptWorks = false;
  std::mutex m;
  std::condition_variable cv;
  // Guarded by m. 1 means the other thread has used the transform, 2 means this thread has deleted
  // it.
  int stage = 0;
  std::thread other([&] {
    DWORD oe = 0;
    otherUsed = colourWorks(deleted, &oe);  // remembered by the other thread
    {
      std::unique_lock<std::mutex> l(m);
      stage = 1;
      cv.notify_all();
      // Waiting gives up the mutex, which lets the main thread see stage 1 and later store 2. The
      // predicate guards against spurious wakeups.
      cv.wait(l, [&] { return stage == 2; });
    }
    // The && makes sure oe is read only after the call has filled it.
    otherRefused = !colourWorks(deleted, &oe) && oe == ERROR_INVALID_HANDLE;
    otherKeptWorks = colourWorks(kept, &oe) && bitmapWorks(kept, &oe);
  });
  {
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [&] { return stage == 1; });
  }
  // Runs between the two stages: the other thread has already used the handle and is now waiting,
  // so no call is using it during the delete.
  ASSERT_TRUE(DeleteColorTransform(deleted));
  {
    std::lock_guard<std::mutex> l(m);
    stage = 2;
  }
  cv.notify_all();
  // The join orders the other thread's writes before the reads below, so the three plain bools
  // need no lock.
  other.join();
  EXPECT_TRUE(otherUsed);
  EXPECT_TRUE(otherRefused);
  EXPECT_TRUE(otherKeptWorks);
  EXPECT_FALSE(colourWorks(deleted, &e));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), e);
  EXPECT_FALSE(bitmapWorks(deleted, &e));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), e);
  EXPECT_TRUE(colourWorks(kept, &e));
  EXPECT_TRUE(bitmapWorks(kept, &e));
  EXPECT_TRUE(DeleteColorTransform(kept));
  // kept worked a moment ago on this thread, so this shows again that recent use does not keep a
  // deleted handle alive.
  EXPECT_FALSE(colourWorks(kept, &e));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), e);
}

}  // namespace
