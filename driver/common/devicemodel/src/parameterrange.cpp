// Parameter ranges of the range sections, in the units the ticket uses.
#include <cstddef>
#include <cstring>

#include "devicemodelcore.h"
#include "recordlayout.h"
#include "units.h"

namespace {

bool OneOf(const char* name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

}  // namespace

// `range` is filled in the order default, minimum, maximum. `found` tells whether it holds
// anything: S_OK with 0 means the section has no range of the kind asked for.
HRESULT CDeviceModelCore::GetParameterRange(LPCSTR section, LONG type, ParameterRange* range, LONG* found,
                                        LPCSTR keyword) const {
  if (!dataFile_) return E_FAIL;
  if (!section || !*section || !range || !found || type < -8 || type > -2) return E_INVALIDARG;
  HRESULT result = S_OK;
  std::string name = section;
  if (name == "WM_ColorSetting") {
    LPCSTR value = nullptr;
    // With a mono watermark the colour range is answered from the density section instead. A
    // failed lookup keeps the original section, but its error code is still what the method
    // returns, even when a range is found.
    result = GetFeatureSetting("WatermarkColor", &value);
    if (SUCCEEDED(result) && value && std::strcmp(value, "TypeMono") == 0) name = "WM_TextDensity";
  }
  // Type -4 belongs to neither group and ends with `found` 0 once the section has been read.
  const bool isInteger = type == -2 || type == -7 || type == -8;
  const bool isText = type == -3 || type == -5 || type == -6;
  // An unreadable section still gives integer types a usable range, 0 to 255 with default 127;
  // other types get `found` 0 unless the name is the text density.
  auto nothingRead = [&]() {
    if (isInteger || name == "WM_TextDensity") {
      *range = {127, 0, 255};
      *found = 1;
    } else {
      *found = 0;
    }
    return result;
  };
  // The text kind and length limits first; the number range after them is read only when a
  // number is asked for.
  feature::SectionInfo info;
  RangeSectionBody body{};
  if (!feature::OpenSection(dataFile_, name.c_str(), &info) ||
      !feature::ReadSectionBody(dataFile_, info, 0, offsetof(RangeSectionBody, minimum), &body))
    return nothingRead();
  if (isText) {
    // Only these two text kinds carry length limits, and they have no default, so 0 is returned in
    // its place.
    if (body.textKind == 101 || body.textKind == 102) {
      *range = {0, body.shortestText, body.longestText};
      *found = 1;
    } else {
      *found = 0;
    }
    return result;
  }
  if (type == -4) {
    *found = 0;
    return result;
  }
  // The second read goes to the same offset in `body` as in the section, so the text limits read
  // before stay intact.
  if (!feature::ReadSectionBody(dataFile_, info, offsetof(RangeSectionBody, minimum),
                                sizeof(body) - offsetof(RangeSectionBody, minimum),
                                reinterpret_cast<BYTE*>(&body) + offsetof(RangeSectionBody, minimum)))
    return nothingRead();
  const LONG mn = body.minimum, mx = body.maximum, df = body.defaultValue;
  *found = 1;
  // Scaled shifts truncate: 50 becomes 50 * 10000 / 254 = 1968. The ImgShiftMFP H and V sections
  // ignore the stored minimum and mirror the maximum, here -1968 to 1968. Text density counts the
  // other way round, so a stored default of 55 is returned as 200, always within 0 to 255.
  const char* n = name.c_str();
  if (OneOf(n, {"UserPaper_Width", "UserPaper_Length"})) {
    // These keywords take the stored tenths of a millimetre unchanged; any other keyword, or none,
    // gets thousandths of an inch.
    const bool millimetres =
        keyword && OneOf(keyword, {"PageZVdmOrgUserPaperSettingWidthMM", "PageZVdmOrgUserPaperSettingLengthMM",
                                   "PageZVdmOutUserPaperSettingWidthMM", "PageZVdmOutUserPaperSettingLengthMM"});
    *range = millimetres ? ParameterRange{df, mn, mx}
                         : ParameterRange{ConvertMm10ToInch1000(df), ConvertMm10ToInch1000(mn), ConvertMm10ToInch1000(mx)};
  } else if (OneOf(n, {"ImgShiftMFP_FrontH", "ImgShiftMFP_FrontV", "ImgShiftMFP_BackH", "ImgShiftMFP_BackV"})) {
    *range = {df * 10000 / 254, mx * -10000 / 254, mx * 10000 / 254};
  } else if (OneOf(n, {"ImgShiftMFP_FrontI", "ImgShiftMFP_FrontO", "ImgShiftMFP_BackI", "ImgShiftMFP_BackO",
                       "ImgShiftPrn_FrontH", "ImgShiftPrn_FrontV", "ImgShiftPrn_BackH", "ImgShiftPrn_BackV",
                       "BindShift_Front", "BindShift_Back"})) {
    *range = {df * 10000 / 254, mn * 10000 / 254, mx * 10000 / 254};
  } else if (name == "WM_TextDensity") {
    *range = {df < 0 ? 0 : (df > 255 ? 255 : 255 - df), 0, 255};
  } else {
    *range = {df, mn, mx};
  }
  return result;
}
