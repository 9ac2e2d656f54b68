// Construction and load order of the core device model, its feature settings and single values.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "devicemodelcore.h"
#include "recordlayout.h"
#include "sectionaccess.h"
#include "sectionreaders.h"
#include "winspool.h"
#include "wstr.h"

namespace {

// Starts with its own separator because DefaultDataFilePath appends it directly to the driver
// directory.
const WCHAR kDataFileTail[] = u"\\3\\QXVDDPRC.QDT";

}  // namespace

// Converts hundredths of a millimetre to dots, with 2540 of them to the inch, rounding halves up.
// For example, 21000 at 600 dpi is 4960.63 and gives 4961. The product is formed in double so that
// a large x times dpi cannot overflow a LONG, and an x or dpi below 1 gives 0.
LONG ModelMm100ToDots(LONG x, LONG dpi) {
  if (x < 1 || dpi < 1) return 0;
  return static_cast<LONG>(std::floor(static_cast<double>(x) * dpi / 2540.0 + 0.5));
}

// Removes one accelerator mark. The bracketed form goes first and whole, so "Save(&S)..." becomes
// "Save...", while "&Save" only loses its ampersand. An opening "(&" without a closing bracket
// falls through to the plain case, so "A(&B" becomes "A(B".
std::string StripAccelerator(const std::string& text) {
  size_t open = text.find("(&");
  if (open != std::string::npos) {
    size_t close = text.find(')', open + 2);
    if (close != std::string::npos) return text.substr(0, open) + text.substr(close + 1);
  }
  size_t amp = text.find('&');
  if (amp != std::string::npos) return text.substr(0, amp) + text.substr(amp + 1);
  return text;
}

// Builds the path used by the default constructor. The capacity counts characters, including the
// terminator, and path is written only when the result is true.
bool CDeviceModelCore::DefaultDataFilePath(WCHAR* path, DWORD capacity) {
  if (!path || !capacity) return false;
  WCHAR dir[260] = {};
  DWORD needed = 0;
  // The size argument of this call is in bytes, hence sizeof(dir) and not the 260 characters.
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof(dir), &needed)) return false;
  std::u16string full(dir);
  full += kDataFileTail;
  // Equality is refused as well, since the terminator needs one more place: 259 characters is the
  // longest path that fits a 260 buffer.
  if (full.size() >= 260 || full.size() >= capacity) return false;
  std::copy(full.begin(), full.end(), path);
  path[full.size()] = 0;
  return true;
}

CDeviceModelCore::CDeviceModelCore() {
  WCHAR path[260];
  if (DefaultDataFilePath(path, 260)) Load(path);
}

CDeviceModelCore::CDeviceModelCore(LPCWSTR path) {
  if (path) Load(path);
}

// Works on a handle that belongs to the caller. Neither the destructor nor CloseDataFile closes
// it, and option lists are read from it on demand, so it must stay open until the model is
// destroyed or CloseDataFile has dropped it.
CDeviceModelCore::CDeviceModelCore(DriverDataFile* lent) : dataFile_(lent), ownsDataFile_(false) {
  if (dataFile_) LoadFromFile();
}

CDeviceModelCore::~CDeviceModelCore() {
  if (dataFile_ && ownsDataFile_) CloseDriverDataFile(dataFile_);
}

void CDeviceModelCore::Load(LPCWSTR path) {
  dataFile_ = OpenDriverDataFileW(path);
  ownsDataFile_ = true;
  if (dataFile_) LoadFromFile();
}

// The feature settings have to come first because building an option list consults them. A list
// built earlier would pass the enabled check whatever the file says, miss its setting-based
// adjustments, and could stay in the cache that way.
void CDeviceModelCore::LoadFromFile() {
  LoadFeatureSettings();
  LoadFigureType();
  Load1200DpiFlag();
  LoadTrayOptionLists();
  LoadDeviceInformation();
  LoadVendorName();
  LoadLimitPair("UserLargePaper_Width", "UserLargePaper_Length", &userLargePaperWidth_, &userLargePaperLength_);
  LoadLimitPair("UserLongLengthPaper_Width", "UserLongLengthPaper_Length", &userLongPaperWidth_,
                &userLongPaperLength_);
  LoadPerPageOutPaperSizes();
  LoadCoverSizes();
}

// Drops the file but keeps what was already loaded, so the settings and single values still
// answer. ViewOptionList fails from then on, even for lists it has cached. Clearing the pointer
// keeps the destructor from closing the file a second time, and a second call here gives E_FAIL.
HRESULT CDeviceModelCore::CloseDataFile() {
  if (!dataFile_) return E_FAIL;
  if (ownsDataFile_) CloseDriverDataFile(dataFile_);
  dataFile_ = nullptr;
  return S_OK;
}

void CDeviceModelCore::LoadFeatureSettings() { settings_.Load(dataFile_); }

void CDeviceModelCore::LoadFigureType() {
  feature::WalkSettingEntries<DriverDataSettingEntry>(dataFile_, "PaperSizeFigure", [this](LPCSTR key, LPCSTR value) {
    // A FigureType with neither known value is treated like a foreign key, so a later entry can
    // still set the type.
    if (std::strcmp(key, "FigureType") != 0) return true;
    if (std::strcmp(value, "Printer") == 0) figureType_ = 0;
    else if (std::strcmp(value, "MFP") == 0) figureType_ = 1;
    else return true;
    return false;
  });
}

// Fills resolutionDpi_ with one horizontal value per record and sets the 1200 dpi flag in the same
// pass.
void CDeviceModelCore::Load1200DpiFlag() {
  feature::SectionInfo section;
  if (!feature::OpenSection(dataFile_, "Resolution", &section)) return;
  const DWORD count = feature::EntryCount(dataFile_, section);
  for (DWORD i = 0; i < count; ++i) {
    EntryRecordData rec;
    if (!ReadEntryRecord(dataFile_, EntryRecord::Resolution, feature::EntryOffset(dataFile_, section, i), &rec)) {
      // The zero holds the place of an unreadable record. Positions must match the values
      // ReadOptionRecords gives resolution options, which are record indexes, and GetResolutionDpi
      // answers a zero with S_FALSE.
      resolutionDpi_.push_back(0);
      continue;
    }
    // Resolutions are compared in their low 16 bits, as the feature record keeps them.
    resolutionDpi_.push_back(static_cast<WORD>(rec.resolution.horizontal));
    // Both axes must be 1200, so a 1200 by 600 record leaves the flag alone.
    if (static_cast<WORD>(rec.resolution.horizontal) == 1200 && static_cast<WORD>(rec.resolution.vertical) == 1200)
      has1200Dpi_ = 1;
  }
}

// S_FALSE passes a SUCCEEDED test although horizontal was not written, so callers have to compare
// with S_OK.
HRESULT CDeviceModelCore::GetResolutionDpi(LONG index, LONG* horizontal) const {
  if (!horizontal) return E_INVALIDARG;
  if (index < 0 || size_t(index) >= resolutionDpi_.size() || resolutionDpi_[size_t(index)] == 0) return S_FALSE;
  *horizontal = resolutionDpi_[size_t(index)];
  return S_OK;
}

// The walk goes through the whole section, so the last of several equal keys wins. LoadVendorName
// differs: it stops at the first match.
void CDeviceModelCore::LoadDeviceInformation() {
  feature::WalkSettingEntries<DriverDataSettingEntry>(dataFile_, "DevInfo", [this](LPCSTR key, LPCSTR value) {
    if (std::strcmp(key, "PDLType") == 0) pdlType_ = value;
    else if (std::strcmp(key, "PrintableWidth") == 0) printableWidth_ = value;
    return true;
  });
}

void CDeviceModelCore::LoadVendorName() {
  feature::WalkSettingEntries<DriverDataLongSettingEntry>(dataFile_, "RegistryKeySetting", [this](LPCSTR key, LPCSTR value) {
    if (std::strcmp(key, "VendorName") != 0) return true;
    vendorName_ = value;
    return false;
  });
}

// The limits are taken whole: the feature record keeps only their low 16 bits.
void CDeviceModelCore::LoadLimitPair(LPCSTR widthSection, LPCSTR lengthSection, LimitPair* width, LimitPair* length) {
  LimitSectionBody limits;
  // Without a readable width section the length is not tried and both pairs keep their former
  // values. If only the length fails, the new width still stands.
  if (!feature::ReadLimitSection(dataFile_, widthSection, &limits)) return;
  *width = {limits.minimum, limits.maximum};
  if (feature::ReadLimitSection(dataFile_, lengthSection, &limits)) *length = {limits.minimum, limits.maximum};
}

// Position 0 stands for "no text". Otherwise the text comes from the whole-file buffer if there is
// one, or through a bounded read.
std::string CDeviceModelCore::ReadText(DWORD position) const {
  if (!position || !dataFile_) return std::string();
  // The option lists read a few thousand texts at every start: over the whole-file buffer a text
  // is taken where it lies, with the bounds of ReadDriverDataString (the bytes past the end of
  // the file end the text; no terminator within the longest text gives an empty one).
  if (const BYTE* buffer = GetDriverDataBuffer(dataFile_)) {
    const DWORD size = GetDriverDataFileSize(dataFile_);
    if (position >= size) return std::string();
    const DWORD room = std::min<DWORD>(size - position, DRIVERDATA_MAX_STRING);
    const char* text = reinterpret_cast<const char*>(buffer + position);
    const size_t n = strnlen(text, room);
    // Only a text that fills the longest length is rejected as unterminated. Near the end of the
    // file room is smaller: with five bytes left and no zero among them, those five are the text.
    return n == DRIVERDATA_MAX_STRING ? std::string() : std::string(text, n);
  }
  CHAR buf[DRIVERDATA_MAX_STRING] = {};
  if (!ReadDriverDataString(dataFile_, position, buf, sizeof(buf))) return std::string();
  return buf;
}

// Prefers the narrow text and turns to the wide one, converted to UTF-8, only when the narrow one
// is empty.
std::string CDeviceModelCore::ReadDisplayText(DWORD narrowPosition, DWORD widePosition) const {
  std::string text = ReadText(narrowPosition);
  if (!text.empty() || !widePosition || !dataFile_) return text;
  if (const BYTE* buffer = GetDriverDataBuffer(dataFile_)) {
    // The bounds of ReadDriverDataWString: a unit not in the file whole ends the text; an empty
    // text or one without a terminator within the longest gives none. The units are copied out
    // as bytes, since a text may start at an odd offset.
    const DWORD size = GetDriverDataFileSize(dataFile_);
    if (widePosition >= size) return text;
    // The division drops an odd last byte: seven bytes left give three units.
    const DWORD whole = std::min<DWORD>((size - widePosition) / sizeof(WCHAR), DRIVERDATA_MAX_WSTRING);
    const BYTE* at = buffer + widePosition;
    auto unit = [at](DWORD i) {
      WCHAR u;
      std::memcpy(&u, at + i * sizeof(WCHAR), sizeof(WCHAR));
      return u;
    };
    DWORD n = 0;
    WCHAR seen = 0;  // the units' bits together: below 0x80, the UTF-8 is the units as bytes
    CHAR bytes[DRIVERDATA_MAX_WSTRING];  // the units as bytes, taken in the same pass
    for (WCHAR u; n < whole && (u = unit(n)) != 0; ++n) {
      seen |= u;
      bytes[n] = static_cast<CHAR>(u);
    }
    if (n == 0 || n == DRIVERDATA_MAX_WSTRING) return text;
    // One unit at or above 0x80 sets a high bit in seen, and the narrowed bytes are then useless
    // and the units are converted properly. "AB" gives 0x41 | 0x42 = 0x43 and takes the short way
    // below.
    if (seen >= 0x80) {
      WCHAR wide[DRIVERDATA_MAX_WSTRING];
      std::memcpy(wide, at, n * sizeof(WCHAR));
      return Utf16ToUtf8(std::u16string_view(wide, n));
    }
    text.assign(bytes, n);
    return text;
  }
  WCHAR wide[DRIVERDATA_MAX_WSTRING] = {};
  if (!ReadDriverDataWString(dataFile_, widePosition, wide, DRIVERDATA_MAX_WSTRING)) return text;
  return Utf16ToUtf8(wide);
}

HRESULT CDeviceModelCore::GetFeatureSetting(LPCSTR key, LPCSTR* value) const {
  return settings_.GetFeatureSetting(key, value);
}

HRESULT CDeviceModelCore::IsFeatureEnabled(LPCSTR key, LONG* enabled) const {
  return settings_.IsFeatureEnabled(key, enabled);
}

int CDeviceModelCore::FeatureSettingEquals(LPCSTR key, LPCSTR value) const {
  return settings_.FeatureSettingEquals(key, value);
}

HRESULT CDeviceModelCore::GetPerPageListEditLines(LONG* lines) const { return settings_.GetPerPageListEditLines(lines); }

HRESULT CDeviceModelCore::GetFigureType(LONG* type) const {
  if (!type) return E_INVALIDARG;
  *type = figureType_;
  return S_OK;
}

HRESULT CDeviceModelCore::GetTrayCount(LONG* count) const {
  if (!count) return E_INVALIDARG;
  *count = trayCount_;
  return S_OK;
}

// The pointer leads into the model's own string: the caller must not free it or use it after the
// model is gone. A file without the entry can give an empty text with S_OK, where GetVendorName
// fails instead.
HRESULT CDeviceModelCore::GetPdlType(LPCSTR* type) const {
  if (!type) return E_INVALIDARG;
  *type = pdlType_.c_str();
  return S_OK;
}

// The text is parsed at each call. A missing or non-numeric one gives 0, still with S_OK.
HRESULT CDeviceModelCore::GetPrintableWidth(LONG* width) const {
  if (!width) return E_INVALIDARG;
  *width = std::atoi(printableWidth_.c_str());
  return S_OK;
}

HRESULT CDeviceModelCore::GetVendorName(LPCSTR* name) const {
  if (!name) return E_INVALIDARG;
  if (vendorName_.empty()) return E_FAIL;
  *name = vendorName_.c_str();
  return S_OK;
}

HRESULT CDeviceModelCore::GetUserLargePaperLimits(LimitPair* width, LimitPair* length) const {
  if (!width || !length) return E_INVALIDARG;
  *width = userLargePaperWidth_;
  *length = userLargePaperLength_;
  return S_OK;
}

HRESULT CDeviceModelCore::GetUserLongPaperLimits(LimitPair* width, LimitPair* length) const {
  if (!width || !length) return E_INVALIDARG;
  *width = userLongPaperWidth_;
  *length = userLongPaperLength_;
  return S_OK;
}

// Each output pointer may be null if the caller does not want that list. One whose list is empty
// is left untouched while the result is still S_OK, so callers should set their pointers to null
// beforehand.
HRESULT CDeviceModelCore::GetResolutionTables(const PaperGeometryList** paper, const PaperGeometryList** output,
                                          const PaperGeometryList** half, const PaperGeometryList** quarter,
                                          LONG resolution) const {
  const PaperGeometryList* set = nullptr;
  if (resolution == 600) set = paperGeometry600_;
  else if (resolution == 1200) set = paperGeometry1200_;
  else return E_FAIL;
  // The order here has to be that of the lists inside each geometry set, since the index i picks
  // from both.
  const PaperGeometryList** outs[GEOMETRY_LISTS] = {paper, output, half, quarter};
  for (int i = 0; i < GEOMETRY_LISTS; ++i)
    if (outs[i] && !set[i].empty()) *outs[i] = &set[i];
  return S_OK;
}

namespace {
// The first pair with the given paper wins, and out keeps its value when none matches.
HRESULT FindPairedValue(const std::vector<std::pair<LONG, LONG>>& pairs, LONG paper, LONG* out) {
  if (!out) return E_INVALIDARG;
  for (const auto& [p, v] : pairs)
    if (p == paper) {
      *out = v;
      return S_OK;
    }
  return E_FAIL;
}
}  // namespace

HRESULT CDeviceModelCore::GetHalfPaperValue(LONG paper, LONG* half) const {
  return FindPairedValue(halfPaperCodes_, paper, half);
}

HRESULT CDeviceModelCore::GetQuarterPaperValue(LONG paper, LONG* quarter) const {
  return FindPairedValue(quarterPaperCodes_, paper, quarter);
}

// An empty list is reported as a null pointer with S_OK, whereas GetCoverSizeList hands out the
// address of its list even when that is empty.
HRESULT CDeviceModelCore::GetPerPageOutPaperList(const std::vector<ValueKey>** list) const {
  if (!list) return E_INVALIDARG;
  *list = perPageOutPaperSizes_.empty() ? nullptr : &perPageOutPaperSizes_;
  return S_OK;
}

HRESULT CDeviceModelCore::GetCoverSizeList(const std::vector<ValueKey>** list) const {
  if (!list) return E_FAIL;
  *list = &coverSizes_;
  return S_OK;
}
