// Build-time program: writes the three system profiles into the folder it is given.
//   "sRGB Color Space Profile.icm": the standard sRGB profile.
//   "xdwscRGB.icc": sRGB primaries and white with linear curves that decode the word encoding of
//     scRGB values, w = (v + 2) x 0.25, back to v (clipped to 0..1 light).
//   "xdCMYKPrinter.icc": an output profile for a four-colour printer, Lab based, whose device
//     model is ideal subtractive inks (each ink takes away its complement of sRGB) with black
//     generated from the grey part of a colour.
#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "systemprofiles.h"

namespace {

struct Samplers {
  cmsHTRANSFORM labToSrgb;
  cmsHTRANSFORM srgbToLab;
};

void SetText(cmsHPROFILE p, cmsTagSignature tag, const char* text) {
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", text);
  cmsWriteTag(p, tag, mlu);
  cmsMLUfree(mlu);
}

// The header's creation date and time (bytes 24 to 35: year, month, day, hours, minutes and
// seconds, each a big-endian 16-bit number) are those LittleCMS stamps when the profile object is
// made. A fixed date makes the profiles, and every package a filter embeds them in, the same
// bytes from one build to the next.
constexpr size_t kHeaderDateOffset = 24;
constexpr unsigned kFixedDate[6] = {2000, 1, 1, 0, 0, 0};

bool Save(cmsHPROFILE p, const std::string& path) {
  cmsUInt32Number size = 0;
  std::vector<unsigned char> bytes;
  bool ok = cmsSaveProfileToMem(p, nullptr, &size) && size >= 128;
  if (ok) {
    bytes.resize(size);
    ok = cmsSaveProfileToMem(p, bytes.data(), &size);
  }
  if (ok) {
    for (size_t i = 0; i < 6; ++i) {
      bytes[kHeaderDateOffset + 2 * i] = static_cast<unsigned char>(kFixedDate[i] >> 8);
      bytes[kHeaderDateOffset + 2 * i + 1] = static_cast<unsigned char>(kFixedDate[i] & 0xFF);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0) ok = false;
  }
  if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return ok;
}

// CMYK (16-bit) to Lab (16-bit v4 encoding).
cmsInt32Number CmykToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  auto* s = static_cast<Samplers*>(cargo);
  double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
  float rgb[3] = {float((1 - c) * (1 - k)), float((1 - m) * (1 - k)), float((1 - y) * (1 - k))};
  cmsCIELab lab;
  cmsDoTransform(s->srgbToLab, rgb, &lab, 1);
  cmsFloat2LabEncoded(out, &lab);
  return TRUE;
}

// Lab (16-bit v4 encoding) to CMYK: the sRGB colour of the Lab value, clipped to the gamut, its
// complements as ink amounts, and the common part of the three moved to black.
cmsInt32Number LabToCmyk(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  auto* s = static_cast<Samplers*>(cargo);
  cmsCIELab lab;
  cmsLabEncoded2Float(&lab, in);
  float rgb[3];
  cmsDoTransform(s->labToSrgb, &lab, rgb, 1);
  double c = 1 - std::clamp<double>(rgb[0], 0, 1), m = 1 - std::clamp<double>(rgb[1], 0, 1),
         y = 1 - std::clamp<double>(rgb[2], 0, 1);
  double k = std::min({c, m, y});
  if (k >= 1.0 - 1e-9) {
    c = m = y = 0;
  } else {
    c = (c - k) / (1 - k);
    m = (m - k) / (1 - k);
    y = (y - k) / (1 - k);
  }
  const double v[4] = {c, m, y, k};
  for (int i = 0; i < 4; ++i) out[i] = static_cast<cmsUInt16Number>(std::clamp(v[i], 0.0, 1.0) * 65535.0 + 0.5);
  return TRUE;
}

cmsPipeline* SampledPipeline(int in, int out, int grid, cmsSAMPLER16 sampler, Samplers* s) {
  cmsPipeline* pipe = cmsPipelineAlloc(nullptr, in, out);
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, grid, in, out, nullptr);
  if (!pipe || !clut || !cmsStageSampleCLut16bit(clut, sampler, s, 0)) {
    if (clut) cmsStageFree(clut);
    if (pipe) cmsPipelineFree(pipe);
    return nullptr;
  }
  // Identity curves around the table: the shape the v4 lookup-table tag types store.
  bool ok = cmsPipelineInsertStage(pipe, cmsAT_END, cmsStageAllocToneCurves(nullptr, in, nullptr)) &&
            cmsPipelineInsertStage(pipe, cmsAT_END, clut) &&
            cmsPipelineInsertStage(pipe, cmsAT_END, cmsStageAllocToneCurves(nullptr, out, nullptr));
  if (!ok) {
    cmsPipelineFree(pipe);
    return nullptr;
  }
  return pipe;
}

bool MakeCmykPrinter(const std::string& path) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  Samplers s{cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE),
             cmsCreateTransform(srgb, TYPE_RGB_FLT, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE)};
  cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(p, 4.3);
  cmsSetDeviceClass(p, cmsSigOutputClass);
  cmsSetColorSpace(p, cmsSigCmykData);
  cmsSetPCS(p, cmsSigLabData);
  cmsSetHeaderRenderingIntent(p, INTENT_PERCEPTUAL);
  SetText(p, cmsSigProfileDescriptionTag, "CMYK Printer Profile");
  SetText(p, cmsSigCopyrightTag, "No copyright, use freely");
  cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsPipeline* toLab = SampledPipeline(4, 3, 11, CmykToLab, &s);
  cmsPipeline* toCmyk = SampledPipeline(3, 4, 33, LabToCmyk, &s);
  bool ok = s.labToSrgb && s.srgbToLab && toLab && toCmyk;
  if (!ok) std::fprintf(stderr, "cannot build the printer tables\n");
  // One device model for every intent: the perceptual tables stand for the others.
  ok = ok && cmsWriteTag(p, cmsSigAToB0Tag, toLab) && cmsWriteTag(p, cmsSigBToA0Tag, toCmyk) &&
       cmsLinkTag(p, cmsSigAToB1Tag, cmsSigAToB0Tag) && cmsLinkTag(p, cmsSigAToB2Tag, cmsSigAToB0Tag) &&
       cmsLinkTag(p, cmsSigBToA1Tag, cmsSigBToA0Tag) && cmsLinkTag(p, cmsSigBToA2Tag, cmsSigBToA0Tag);
  ok = ok && Save(p, path);
  if (toLab) cmsPipelineFree(toLab);
  if (toCmyk) cmsPipelineFree(toCmyk);
  if (s.labToSrgb) cmsDeleteTransform(s.labToSrgb);
  if (s.srgbToLab) cmsDeleteTransform(s.srgbToLab);
  cmsCloseProfile(p);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  return ok;
}

bool MakeScRgb(const std::string& path) {
  // Encoded word e = (v + 2) / 4: light v = 4e - 2 from e = 0.5 on, 0 below (the ICC parametric
  // curve of type 2 with gamma 1, a = 4, b = -2), which also inverts exactly for output.
  const cmsFloat64Number params[3] = {1.0, 4.0, -2.0};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 2, params);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
  cmsCIExyYTRIPLE primaries = {{0.6400, 0.3300, 1.0}, {0.3000, 0.6000, 1.0}, {0.1500, 0.0600, 1.0}};
  cmsHPROFILE p = cmsCreateRGBProfile(&d65, &primaries, curves);
  bool ok = p != nullptr;
  if (p) {
    SetText(p, cmsSigProfileDescriptionTag, "scRGB Color Space Profile");
    SetText(p, cmsSigCopyrightTag, "No copyright, use freely");
    ok = Save(p, path);
    cmsCloseProfile(p);
  }
  cmsFreeToneCurve(curve);
  return ok;
}

bool MakeSrgb(const std::string& path) {
  cmsHPROFILE p = cmsCreate_sRGBProfile();
  SetText(p, cmsSigProfileDescriptionTag, "sRGB Color Space Profile");
  bool ok = Save(p, path);
  cmsCloseProfile(p);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number code, const char* text) {
    std::fprintf(stderr, "LittleCMS error %u: %s\n", code, text);
  });
  const std::string dir = std::string(argv[1]) + "/";
  bool ok = MakeSrgb(dir + qxvcolor::kSrgbProfileName) && MakeScRgb(dir + qxvcolor::kScrgbProfileName) &&
            MakeCmykPrinter(dir + qxvcolor::kCmykPrinterProfileName);
  return ok ? 0 : 1;
}
