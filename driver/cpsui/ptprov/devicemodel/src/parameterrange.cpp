// Parameter ranges of the range sections, in the units the ticket uses, and the separator-page
// defaults of the "SeparatorPage" record.
#include <cstring>

#include "devicemodel.h"
#include "units.h"

namespace {

// Delivers limits and defaults from the data file in the form the ticket needs. The range lookup
// finds a section by name, reads its text lengths or numeric limits according to the requested
// type, and converts them by section name. The separator-page reader overwrites a caller's
// prepared list with the values of one default record and stores the trailer title in the model,
// from where GetTrailerTitleText lends it. Data that is absent mostly leads to fallbacks rather
// than errors.
bool OneOf(const char* name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

}  // namespace

HRESULT CDeviceModel::GetParameterRange(LPCSTR section, LONG type, ParameterRange* range, LONG* found,
                                        LPCSTR keyword) const {
  if (!dataFile_) return E_FAIL;
  if (!section || !*section || !range || !found || type < -8 || type > -2) return E_INVALIDARG;
  HRESULT result = S_OK;
  std::string name = section;
  // With a mono watermark the colour section gives way to the density section. The changed name
  // also steers the fallback and the conversion below.
  if (name == "WM_ColorSetting") {
    LPCSTR value = nullptr;
    result = GetFeatureSetting("WatermarkColor", &value);
    if (SUCCEEDED(result) && value && std::strcmp(value, "TypeMono") == 0) name = "WM_TextDensity";
  }
  const bool isInteger = type == -2 || type == -7 || type == -8;
  const bool isText = type == -3 || type == -5 || type == -6;
  // Used when the section or its limits cannot be read. Integer types and the density still get a
  // usable range, default 127 within 0 to 255; for other types `found` is 0. ParameterRange is
  // ordered default, minimum, maximum.
  auto nothingRead = [&]() {
    if (isInteger || name == "WM_TextDensity") {
      *range = {127, 0, 255};
      *found = 1;
    } else {
      *found = 0;
    }
    return result;
  };
  DWORD header = FindDriverDataSection(dataFile_, name.c_str());
  DriverDataSectionHeader h{};
  DriverDataSectionDescriptor d{};
  // These nine words start at offset 64 and take 36 bytes, so they end at 100, where the numeric
  // limits begin.
  LONG head[9] = {};  // six unused words, text kind, shortest and longest text length
  if (!header || !ReadSectionHeader(dataFile_, header, &h) ||
      !ReadSectionDescriptor(dataFile_, header + sizeof(DriverDataSectionHeader), &d) ||
      !ReadDriverDataBlock(dataFile_, header + 64, sizeof(head), head))
    return nothingRead();
  if (isText) {
    // For these two text kinds the range holds the permitted lengths, with 0 as default.
    if (head[6] == 101 || head[6] == 102) {
      *range = {0, head[7], head[8]};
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
  LONG limits[3] = {};  // minimum, maximum, default
  if (!ReadDriverDataBlock(dataFile_, header + 100, sizeof(limits), limits)) return nothingRead();
  const LONG mn = limits[0], mx = limits[1], df = limits[2];
  *found = 1;
  const char* n = name.c_str();
  // Keywords ending in MM get the stored figures unchanged; any other keyword, or none, gets
  // thousandths of an inch.
  if (OneOf(n, {"UserPaper_Width", "UserPaper_Length"})) {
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

// The caller supplies entries with names and fallback values; only entries whose name is known
// here can change. A missing section or record leaves them all as they were and returns S_OK.
HRESULT CDeviceModel::ReadSeparatorPageDefaults(std::vector<SeparatorPageDefault>* list) {
  if (!list || list->empty()) return E_INVALIDARG;
  if (!dataFile_) return E_FAIL;
  DWORD header = 0;
  DriverDataSectionDescriptor d{};
  if (!FindRecordSection("SeparatorPage", &header, &d)) return S_OK;
  LONG rec[32] = {};
  if (!d.defaultEntry || !ReadDriverDataBlock(dataFile_, d.defaultEntry, sizeof(rec), rec)) return S_OK;
  struct Field {
    const char* name;
    int offset;
    bool text;
  };
  // Offsets are in bytes and must be multiples of 4 below 128, as they index the 32 words of the
  // record. Text fields hold the position of the text, the others the number itself.
  static const Field kFields[] = {
      {"TitleText", 12, true},           {"TitleFontName", 20, true},         {"TitleFontSizePoint", 24, false},
      {"UserSubjectText", 52, true},     {"UserFontName", 60, true},          {"UserFontSizePoint", 64, false},
      {"ModelFontName", 80, true},       {"ModelFontSizePoint", 84, false},   {"CopyCountSubjectText", 112, true},
      {"CopyCountFontName", 120, true},  {"CopyCountFontSizePoint", 124, false},
  };
  try {
    for (SeparatorPageDefault& entry : *list) {
      for (const Field& f : kFields) {
        if (entry.name != f.name) continue;
        const LONG word = rec[f.offset / 4];
        if (f.text) {
          std::string text = ReadText(static_cast<DWORD>(word));
          // Empty texts, like numbers of 0 or less, leave the caller's fallback in place.
          if (!text.empty()) entry.value = text;
        } else if (word > 0) {
          entry.value = std::to_string(word);
        }
      }
    }
    std::string trailer = ReadText(static_cast<DWORD>(rec[32 / 4]));
    // An empty title keeps the earlier one. Replacing it can invalidate pointers that
    // GetTrailerTitleText has handed out.
    if (!trailer.empty()) trailerTitleText_ = trailer;
  } catch (const std::bad_alloc&) {
    // Entries handled before memory ran out keep their new values.
    return E_FAIL;
  }
  return S_OK;
}
