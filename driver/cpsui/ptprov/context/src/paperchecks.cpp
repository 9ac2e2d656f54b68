// Paper size checks: large custom and long-length papers, papers beyond every limit, the
// printable width limit of custom papers and the country's default paper.
#include <cstddef>
#include <cstring>

#include "contextutil.h"
#include "drivercontext.h"
#include "driverdatafile.h"
#include "privatedevmode.h"
#include "ptfeaturemodel.h"
#include "userpaper.h"

namespace {

// Classifies papers by size and looks up limits and defaults. IsLargeCustomPaper and
// IsLongLengthPaper share one check and differ only in the setting and the limits they pass;
// IsOversizePaper asks both before it compares the size with the user-paper maximum. Sizes from
// GetUserPaperSizeOf are ten times finer than the limits, so they are either divided by 10 or
// compared with ten times the limit. The yes-or-no checks answer 0 whenever something they need is
// missing.
constexpr size_t kUserWidthAt = offsetof(DocDMode, sizInUserDefPaperMM_cx);
constexpr size_t kUserLengthAt = offsetof(DocDMode, sizInUserDefPaperMM_cy);
constexpr const char kWidthKeyword[] = "PageZVdmOrgUserPaperSettingWidthMM";
constexpr const char kLengthKeyword[] = "PageZVdmOrgUserPaperSettingLengthMM";

// Keeps the low 16 bits as a signed number, so 0xFFFF becomes -1. Within applies it to the limits
// but not to the tested value; a limit above 32767 would turn negative, 40000 into -25536.
LONG Low16(LONG v) { return SHORT(v & 0xFFFF); }
bool Within(LONG v, LONG lo, LONG hi) { return v >= Low16(lo) && v <= Low16(hi); }

}  // namespace

// Shared by the large and long-length checks: `setting` must read "Enable" and the paper must
// lie outside the ordinary user-paper range and inside the given limits.
static LONG IsSpecialCustomPaper(CDriverContext* context, LONG paperValue, const char* setting,
                                 HRESULT (CDeviceModel::*limits)(LimitPair*, LimitPair*) const,
                                 const DocDMode* block, LONG sizeFromSource(CDriverContext*, LONG, LONG*, LONG*)) {
  CDeviceModel* model = context->DeviceModel();
  if (!model || !model->FeatureSettingEquals(setting, "Enable")) return 0;
  LimitPair width, length;
  if (FAILED((model->*limits)(&width, &length))) return 0;
  LONG w = 0, l = 0;
  // A custom paper value is resolved through the size callback. Any other value takes the width
  // and length stored in the private block, so block may be null only for custom papers.
  if (paperValue & kCustomPaperBit) {
    if (!sizeFromSource(context, paperValue, &w, &l)) return 0;
  } else {
    if (!block) return 0;
    SHORT sw, sl;
    // Copying the bytes reads the 16-bit fields without relying on their alignment.
    std::memcpy(&sw, reinterpret_cast<const BYTE*>(block) + kUserWidthAt, 2);
    std::memcpy(&sl, reinterpret_cast<const BYTE*>(block) + kUserLengthAt, 2);
    w = sw;
    l = sl;
  }
  ParameterDefinition dw, dl;
  LONG fw = 0, fl = 0;
  context->GetParameterDef(kWidthKeyword, &dw, &fw);
  context->GetParameterDef(kLengthKeyword, &dl, &fl);
  // Without both definitions the ordinary range is unknown, and the paper cannot be called
  // special.
  if (!fw || !fl) return 0;
  // One side outside the ordinary range is enough to go on. If the ordinary maximum were 3200 by
  // 4572, a 3000 by 9000 sheet would pass here on its length and then have to fit the special
  // limits on both sides.
  if (Within(w, dw.minimum, dw.maximum) && Within(l, dl.minimum, dl.maximum)) return 0;
  return Within(w, width.minimum, width.maximum) && Within(l, length.minimum, length.maximum) ? 1 : 0;
}

// The user paper's full size at 600 dpi, in tenths of a millimetre.
static LONG UserPaperTenths(CDriverContext* context, LONG paperValue, LONG* w, LONG* l) {
  // Only the first two results, width and length, are used; 21000 becomes 2100, which is 210 mm.
  LONG out[4] = {};
  if (FAILED(context->GetUserPaperSizeOf(paperValue, USER_PAPER_WHOLE, 600, out))) return 0;
  *w = out[0] / 10;
  *l = out[1] / 10;
  return 1;
}

HRESULT CDriverContext::GetUserPaperSizeOf(LONG paperId, LONG mode, LONG resolution, LONG out[4]) {
  LPCSTR pdl = nullptr;
  // A model that cannot name its page description language is treated as PS. The name is set on
  // the source before the size is asked for.
  if (!deviceModel_ || FAILED(deviceModel_->GetPdlType(&pdl)) || !pdl || !*pdl) pdl = "PS";
  UserPaperSource source(printer_, printerKey_, vendorName_, GetTicketFeatureRecord());
  source.SetPdlName(pdl);
  return source.GetUserPaperSize(paperId, out, mode, resolution);
}

LONG CDriverContext::IsLargeCustomPaper(LONG paperValue) {
  try {
    // The setting name and the limits getter must belong together; IsLongLengthPaper passes the
    // long-length pair to the same check.
    return IsSpecialCustomPaper(this, paperValue, "UseLargeCustomPaper", &CDeviceModel::GetUserLargePaperLimits,
                                privateBlock_, UserPaperTenths);
  } catch (const std::exception&) {
    return 0;
  }
}

LONG CDriverContext::IsLongLengthPaper(LONG paperValue) {
  try {
    return IsSpecialCustomPaper(this, paperValue, "UseLongLengthPaper", &CDeviceModel::GetUserLongPaperLimits,
                                privateBlock_, UserPaperTenths);
  } catch (const std::exception&) {
    return 0;
  }
}

LONG CDriverContext::IsOversizePaper(LONG paperValue) {
  try {
    // The order matters: a long-length paper is never oversize, even when it also lies within the
    // large limits, while a large paper always is.
    if (IsLongLengthPaper(paperValue)) return 0;
    if (IsLargeCustomPaper(paperValue)) return 1;
    if (paperValue & kCustomPaperBit) {
      LONG out[4] = {};
      if (FAILED(GetUserPaperSizeOf(paperValue, USER_PAPER_WHOLE, 600, out))) return 0;
      // The keys must be spelled as ExceedsUserPaperMaximum looks for them. The raw sizes go in
      // undivided, since that method scales the limits instead.
      OptionEntryList list{{"Width", out[0], ""}, {"Height", out[1], ""}};
      return ExceedsUserPaperMaximum(&list);
    }
    const KeywordEntry* paper = Entry("PageZVdmPaperSize");
    if (!paper) return 0;
    for (const KeywordOptionRecord& r : paper->options) {
      // Standard papers take their size from the option properties. The first record with the
      // value decides, and a paper without properties counts as not oversize.
      if (r.value != paperValue) continue;
      auto feature = tables_.OptionProperties().find("PageZVdmPaperSize");
      if (feature == tables_.OptionProperties().end()) return 0;
      auto option = feature->second.find(r.optionKeyword);
      if (option == feature->second.end() || option->second.empty()) return 0;
      OptionEntryList list;
      for (const OptionProperty& p : option->second) list.push_back(TicketOptionEntry{std::string(p.name), p.value, ""});
      return ExceedsUserPaperMaximum(&list);
    }
    return 0;
  } catch (const std::exception&) {
    return 0;
  }
}

LONG CDriverContext::ExceedsUserPaperMaximum(const OptionEntryList* properties) const {
  if (!properties || properties->empty()) return 0;
  ParameterDefinition dw, dl;
  LONG fw = 0, fl = 0;
  GetParameterDef(kWidthKeyword, &dw, &fw);
  GetParameterDef(kLengthKeyword, &dl, &fl);
  if (!fw || !fl) return 0;
  LONG width = 0, height = 0;
  for (const TicketOptionEntry& e : *properties) {
    // Stops once both sides are known. A side that is missing or zero stays 0 in the comparison
    // below.
    if (width != 0 && height != 0) break;
    if (e.key == "Width") width = e.value;
    if (e.key == "Height") height = e.value;
  }
  // With a maximum of 3200 the bound is 32000: that size still passes and 32001 exceeds it. The
  // 64-bit product cannot overflow.
  return (int64_t(width) > 10 * int64_t(dw.maximum) || int64_t(height) > 10 * int64_t(dl.maximum)) ? 1 : 0;
}

// Lowers the printable width in place, and only for models whose custom paper type is TYPE3. A
// printable width of 0 means there is no limit.
HRESULT CDriverContext::ClampPrintableWidth(OptionEntryList* properties, LONG resolution) const {
  if (!properties) return S_OK;
  if (!deviceModel_) return S_OK;
  LPCSTR type = nullptr;
  HRESULT hr = deviceModel_->GetFeatureSetting("CustomPaperType", &type);
  if (FAILED(hr)) return hr;
  if (!type || std::strcmp(type, "TYPE3") != 0) return S_OK;
  LONG printable = 0;
  hr = deviceModel_->GetPrintableWidth(&printable);
  if (FAILED(hr)) return hr;
  if (printable == 0) return S_OK;
  // The width is in tenths of a millimetre and an inch has 254 of them: 3200 at 600 dpi gives 7559
  // dots, rounded down. The 64-bit product prevents overflow before the division.
  const LONG limit = LONG(int64_t(resolution) * printable / 254);
  for (TicketOptionEntry& e : *properties)
    if (e.key == "PrintableWidthDot" && e.value > limit) e.value = limit;
  return S_OK;
}

HRESULT CDriverContext::GetDefaultPaperValue(LONG* value) const {
  if (!value) return E_INVALIDARG;
  const FeatureRecord* record = GetTicketFeatureRecord();
  if (!record) return E_FAIL;
  DriverDataFile* file = nullptr;
  OpenDeviceDataFile(&file);
  if (!file) return E_FAIL;
  // From here on failures are collected in result instead of returned, so that the data file is
  // closed at the single exit below.
  HRESULT result = S_OK;
  const std::string key = FindDefaultPaperKeyByCountry(record, file);
  if (key.empty()) {
    result = E_FAIL;
  } else if (const KeywordEntry* paper = Entry("PageZVdmPaperSize")) {
    // The key is compared with the option's UI name, not its keyword. If no option matches, *value
    // stays unchanged and the result is still S_OK, so the caller needs a starting value of its
    // own.
    for (const KeywordOptionRecord& r : paper->options)
      if (!r.uiOptionName.empty() && r.uiOptionName == key) {
        *value = r.value;
        break;
      }
  } else {
    result = E_FAIL;
  }
  CloseDeviceDataFile(file);
  return result;
}
