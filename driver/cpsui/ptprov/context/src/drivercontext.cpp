// Construction, binding, clearing and the table accessors of the driver context.
#include "drivercontext.h"

#include <cstring>

#include "contextutil.h"
#include "derivedkeywords.h"
#include "driverdatafile.h"
#include "hostinfo.h"
#include "winspool.h"
#include "wstr.h"

// Nothing is thrown or returned for a step that fails here; the members it would have filled keep
// their empty or initial values. The disabled list can be built before the keyword tables because
// it needs only the model and the constant availability table.
CDriverContext::CDriverContext(CDeviceModel* model) : tables_(model) {
  if (model) {
    deviceModel_ = model;
    // The 2 is only a start value for the call; when the model gives no figure type, figureType_
    // keeps what it had.
    LONG figure = 2;
    if (SUCCEEDED(model->GetFigureType(&figure))) figureType_ = figure;
  }
  separatorPageDefaults_.clear();
  userPaperList_.clear();
  fontList_.clear();  // enumerated by EnsureFontList when a font keyword first needs it
  for (auto& nodes : perPageNodes_) nodes.clear();
  perPageEditLines_ = 0;
  disabledKeywords_.clear();
  disabledIndex_.clear();
  vendorName_ = nullptr;
  BuildDisabledKeywordList();
  // The conditions run from left to right: the host process name and the vendor name are read only
  // once the tables have loaded and the model has given its edit line count. Otherwise vendorName_
  // stays null.
  if (SUCCEEDED(InitKeywordTables()) && deviceModel_ &&
      SUCCEEDED(deviceModel_->GetPerPageListEditLines(&perPageEditLines_))) {
    WCHAR name[kHostProcessNameChars] = {};
    if (SUCCEEDED(GetHostProcessName(name, kHostProcessNameChars, TRUE))) {
      std::memcpy(hostProcessName_, name, sizeof(name));
      hostProcessName_[kHostProcessNameChars - 1] = 0;
    }
    LPCSTR vendor = nullptr;
    vendorName_ = SUCCEEDED(deviceModel_->GetVendorName(&vendor)) ? vendor : nullptr;
  }
}

CDriverContext::~CDriverContext() { Clear(); }

// A null argument leaves the earlier pointer in place, so the two blocks can be bound in separate
// calls. Only the pointers are kept: the caller's blocks must live as long as the context reads
// them, and Clear is the way to unbind them.
HRESULT CDriverContext::SetDevMode(DEVMODEW* devMode, DocDMode* privateBlock) {
  if (devMode) devMode_ = devMode;
  if (privateBlock) privateBlock_ = privateBlock;
  return S_OK;
}

// Builds the settings key as driver name, backslash, printer name. Leading backslashes of the
// printer name are dropped, so driver "Drv" and printer "\\host\Office" give "Drv\host\Office".
HRESULT CDriverContext::BindPrinter(HANDLE printer) {
  if (!printer) return E_INVALIDARG;
  printer_ = printer;
  // The key must name the printer: a driver and printer name that do not fit together are
  // refused rather than cut, so two printers never share one settings key.
  WCHAR driver[kPrinterKeyChars] = {};
  WCHAR name[kPrinterKeyChars] = {};
  std::memset(printerKey_, 0, sizeof(printerKey_));
  if (FAILED(GetDriverNameFromHandle(printer, driver, kPrinterKeyChars))) return E_FAIL;
  StringCchCopyW(printerKey_, kPrinterKeyChars, driver);
  if (FAILED(GetPrinterNameFromHandle(printer, name, kPrinterKeyChars))) return E_FAIL;
  const WCHAR* bare = name;
  while (*bare == u'\\') ++bare;
  // Counts the characters without the NUL, so a sum equal to kPrinterKeyChars is already too long.
  // The key is then zeroed, which leaves no half-built key behind.
  const size_t need = wcslen(driver) + 1 + wcslen(bare);
  if (need >= kPrinterKeyChars) {
    std::memset(printerKey_, 0, sizeof(printerKey_));
    return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  }
  StringCchCatW(printerKey_, kPrinterKeyChars, u"\\");
  StringCchCatW(printerKey_, kPrinterKeyChars, bare);
  return S_OK;
}

// Drops the borrowed pointers and empties the tables. Pointers that Entry or PlaceOf gave out
// earlier point into those tables and must not be used afterwards.
HRESULT CDriverContext::Clear() {
  try {
    devMode_ = nullptr;
    privateBlock_ = nullptr;
    printer_ = nullptr;
    perPageEditLines_ = 0;
    devModeLocationMap_.clear();
    // The parameter definitions stay (the context keeps its own copy); everything else goes.
    tables_.Clear();
    // From here on InitKeywordTables refuses to run, so a cleared context does not load its tables
    // again.
    cleared_ = true;
    for (auto& nodes : perPageNodes_) nodes.clear();
    separatorPageDefaults_.clear();
    userPaperList_.clear();
    fontList_.clear();
    fontListRead_ = false;
    disabledKeywords_.clear();
    disabledIndex_.clear();
    return S_OK;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

// Loads the tables on the first call and copies the parameter definitions and separator-page
// defaults out of them. While the revision is unchanged, later calls only repeat the load's
// result. The copies are made even if the load reports a failure, so whatever did load can be
// used.
HRESULT CDriverContext::InitKeywordTables() {
  if (cleared_) return E_FAIL;
  HRESULT hr = tables_.InitKeywordTables();
  if (copiesCurrent_ && copiedRevision_ == tables_.Revision()) return hr;
  try {
    // Set to false before the first assignment: if a copy throws halfway, the next call takes both
    // copies again.
    copiesCurrent_ = false;
    parameterDefMap_ = tables_.ParameterDefs();
    separatorPageDefaults_ = tables_.SeparatorPageDefaults();
    copiesCurrent_ = true;
    copiedRevision_ = tables_.Revision();
  } catch (const std::exception&) {
    return E_FAIL;
  }
  return hr;
}

HRESULT CDriverContext::RegisterKeywordGroup(const KeywordLocationRow* locations, size_t locationBound,
                                             const KeywordOptionRow* options, size_t optionBound,
                                             const KeywordTypeRow* types, size_t typeBound,
                                             const ParameterDefRow* parameterDefs, size_t parameterDefBound) {
  HRESULT hr = tables_.RegisterKeywordGroup(locations, locationBound, options, optionBound, types, typeBound,
                                            parameterDefs, parameterDefBound);
  // A group changes the tables' definitions but not their separator-page defaults, so current
  // copies stay current once the new definitions are added.
  const bool wasCurrent = copiesCurrent_;
  copiesCurrent_ = false;
  try {
    // emplace leaves a definition that is already there alone, so this adds just the keywords the
    // copy does not have yet.
    for (const auto& [k, v] : tables_.ParameterDefs()) parameterDefMap_.emplace(k, v);
  } catch (const std::exception&) {
    return E_FAIL;
  }
  // Registering raises the revision by one. A copy taken at 4 is still current when the tables now
  // stand at 5; a larger step means something else changed as well, and the next InitKeywordTables
  // copies everything anew.
  if (wasCurrent && copiedRevision_ + 1 == tables_.Revision()) {
    copiesCurrent_ = true;
    copiedRevision_ = tables_.Revision();
  }
  return hr;
}

HRESULT CDriverContext::BuildDisabledKeywordList() {
  if (!deviceModel_) return E_FAIL;
  HRESULT hr = tables_.BuildDisabledKeywordList();
  try {
    disabledKeywords_ = tables_.DisabledKeywords();
    // The set holds a keyword once even if several settings withhold it, and std::less<> lets it
    // be searched with a string_view or a C string without making a std::string.
    disabledIndex_ = std::set<std::string, std::less<>>(disabledKeywords_.begin(), disabledKeywords_.end());
  } catch (const std::exception&) {
    return E_FAIL;
  }
  return hr;
}

HRESULT CDriverContext::CopyTabPaperTicketNames() { return tables_.CopyTabPaperTicketNames(); }

// Returns null for an unknown keyword. The entry belongs to tables_ and is gone after Clear.
const KeywordEntry* CDriverContext::Entry(const char* keyword) const {
  if (!keyword || !*keyword) return nullptr;
  return tables_.Find(keyword).type;
}

// Finds the entry and its location with one table lookup for private keywords; public ones take
// their location from devModeLocationMap_, and other kinds get none. The keyword must not be null,
// since Find takes a string_view; the public getters check that first.
CDriverContext::KeywordPlace CDriverContext::PlaceOf(const char* keyword) const {
  KeywordPlace place;
  const KeywordSlot slot = tables_.Find(keyword);
  place.entry = slot.type;
  if (!place.entry) return place;
  if (place.entry->kind == KEYWORD_KIND_PRIVATE) {
    place.location = slot.location;
  } else if (place.entry->kind == KEYWORD_KIND_PUBLIC) {
    auto it = devModeLocationMap_.find(keyword);
    if (it != devModeLocationMap_.end()) place.location = &it->second;
  }
  return place;
}

// An unknown keyword still gives S_OK and leaves *kind as it was, so the caller should set a start
// value. GetKeywordType differs: it returns E_FAIL for an unknown keyword.
HRESULT CDriverContext::GetKeywordKind(const char* keyword, LONG* kind) const {
  if (!keyword || !*keyword || !kind) return E_INVALIDARG;
  if (const KeywordEntry* e = Entry(keyword)) *kind = e->kind;
  return S_OK;
}

HRESULT CDriverContext::GetKeywordType(const char* keyword, LONG* type) const {
  if (!keyword || !*keyword || !type) return E_INVALIDARG;
  const KeywordEntry* e = Entry(keyword);
  if (!e) return E_FAIL;
  *type = e->type;
  return S_OK;
}

HRESULT CDriverContext::GetKeywordOffset(const char* keyword, LONG* offset) const {
  if (!keyword || !*keyword || !offset) return E_INVALIDARG;
  return OffsetAt(PlaceOf(keyword), offset);
}

// Gives -1 for a derived keyword. A known keyword without a location returns S_OK with *offset
// unchanged, so a caller that must notice this presets it.
HRESULT CDriverContext::OffsetAt(const KeywordPlace& place, LONG* offset) {
  if (!place.entry) return E_FAIL;
  if (place.entry->kind == KEYWORD_KIND_DERIVED) {
    *offset = -1;
  } else if (place.location) {
    *offset = place.location->offset;
  }
  return S_OK;
}

HRESULT CDriverContext::GetKeywordSize(const char* keyword, LONG* size) const {
  if (!keyword || !*keyword || !size) return E_INVALIDARG;
  return SizeAt(keyword, PlaceOf(keyword), size);
}

// A private or public keyword without a location leaves *size unchanged and returns S_OK. Unlike
// OffsetAt, a kind outside the three cases is an error.
HRESULT CDriverContext::SizeAt(const char* keyword, const KeywordPlace& place, LONG* size) {
  if (!place.entry) return E_FAIL;
  switch (place.entry->kind) {
    case KEYWORD_KIND_PRIVATE:
    case KEYWORD_KIND_PUBLIC:
      if (place.location) *size = place.location->size;
      return S_OK;
    case KEYWORD_KIND_DERIVED:
      *size = DerivedKeywordSize(keyword);
      return S_OK;
    default:
      return E_FAIL;
  }
}

// The name returned is not a copy: it points into a string held by the context and lasts only as
// long as the map entry that owns it.
HRESULT CDriverContext::GetUIFeatureName(const char* keyword, const char** name) const {
  if (!keyword || !name) return E_INVALIDARG;
  *name = nullptr;
  try {
    LONG type = 0;
    HRESULT hr = GetKeywordType(keyword, &type);
    if (FAILED(hr)) return hr;
    // A negative type marks a parameter, whose feature comes from its definition; zero or more
    // marks an option keyword, whose entry carries the feature itself.
    if (type < 0) {
      auto it = parameterDefMap_.find(keyword);
      if (it == parameterDefMap_.end()) return E_FAIL;
      *name = it->second.uiFeature.c_str();
      return S_OK;
    }
    const KeywordEntry* e = Entry(keyword);
    if (!e) return E_FAIL;
    *name = e->uiFeature.c_str();
    return S_OK;
  } catch (const std::exception&) {
    *name = nullptr;
    return E_FAIL;
  }
}

// *found tells whether there is a definition, as S_OK comes back either way. With *found 0 the
// caller's structure keeps its contents, except perhaps the display name.
HRESULT CDriverContext::GetParameterDef(const char* keyword, ParameterDefinition* definition, LONG* found) const {
  if (!keyword || !*keyword || !definition || !found) return E_INVALIDARG;
  auto it = parameterDefMap_.find(keyword);
  if (it != parameterDefMap_.end()) {
    *definition = it->second;
    *found = 1;
  } else {
    *found = 0;
  }
  // The entry's display name wins over the one in the definition, and it is filled in even for a
  // keyword that has no definition.
  if (const KeywordEntry* e = Entry(keyword)) definition->displayName = e->displayName;
  return S_OK;
}

// Either output may be null, so a caller can ask for the count alone. The records are a copy and
// stay valid after Clear.
HRESULT CDriverContext::GetKeywordOptionList(const char* keyword, std::vector<KeywordOptionRecord>* records,
                                             LONG* count) const {
  if (!keyword || !*keyword) return E_FAIL;
  try {
    const KeywordEntry* e = Entry(keyword);
    if (!e) return E_FAIL;
    if (records) *records = e->options;
    if (count) *count = LONG(e->options.size());
    return S_OK;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT CDriverContext::GetPerPageEditLines(LONG* lines) const {
  if (!lines) return E_INVALIDARG;
  *lines = perPageEditLines_;
  return S_OK;
}

// Writes only when at least one margin is zero or negative; otherwise *out keeps its value. The
// product is formed in 64 bits and the division cuts: a length of 21000 at 600 gives 12600000 /
// 2540 = 4960.
HRESULT CDriverContext::FullSizeDots(LONG* out, LONG firstMargin, LONG secondMargin, LONG length,
                                    LONG resolution) const {
  if (out && (firstMargin <= 0 || secondMargin <= 0)) *out = LONG(int64_t(length) * resolution / 2540);
  return S_OK;
}

HRESULT CDriverContext::CloseDeviceDataFile(DriverDataFile* file) const {
  if (file) CloseDriverDataFile(file);
  return S_OK;
}

// Failing to find the directory or to fit the path still returns S_OK, so the caller has to test
// *file for null.
HRESULT OpenDeviceDataFile(DriverDataFile** file) {
  if (!file) return E_INVALIDARG;
  *file = nullptr;
  WCHAR dir[MAX_PATH] = {};
  DWORD needed = 0;
  // The call counts its buffer in bytes, hence sizeof(dir) and not MAX_PATH.
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof(dir), &needed))
    return S_OK;
  WCHAR path[MAX_PATH] = {};
  if (FAILED(StringCchCopyW(path, MAX_PATH, dir)) || FAILED(StringCchCatW(path, MAX_PATH, u"\\3\\QXVDDPRC.QDT")))
    return S_OK;
  *file = OpenDriverDataFileW(path);
  return S_OK;
}

// Rounds to the nearest tenth, halves away from zero, the same for both signs: 250 gives (63500 +
// 500) / 1000 = 64 and -250 gives -64.
LONG InchThousandthsToTenthMM(LONG value) {
  // Widened before the sign is turned, because the lowest LONG has no positive counterpart in 32
  // bits.
  const int64_t magnitude = value < 0 ? -int64_t(value) : int64_t(value);
  const int64_t tenths = (magnitude * 254 + 500) / 1000;
  return LONG(value < 0 ? -tenths : tenths);
}

// ---- Private-block access ------------------------------------------------------------------

bool CDriverContext::ReadBlock(size_t offset, void* out, size_t bytes) const {
  // The offset is checked first, so the subtraction cannot wrap; adding offset and bytes instead
  // could overflow and let a bad range pass.
  if (!privateBlock_ || offset > kDocDModeSize || bytes > kDocDModeSize - offset) return false;
  std::memcpy(out, reinterpret_cast<const BYTE*>(privateBlock_) + offset, bytes);
  return true;
}

bool CDriverContext::WriteBlock(size_t offset, const void* in, size_t bytes) {
  if (!privateBlock_ || offset > kDocDModeSize || bytes > kDocDModeSize - offset) return false;
  std::memcpy(reinterpret_cast<BYTE*>(privateBlock_) + offset, in, bytes);
  return true;
}

// Copies the bytes out, so the offset need not be aligned, and extends the sign. Without a bound
// block or with an offset outside it the result is 0, which looks the same as a stored 0.
LONG CDriverContext::BlockI16(size_t offset) const {
  int16_t v = 0;
  ReadBlock(offset, &v, 2);
  return v;
}

// Unsigned, unlike the wider readers: a byte of 0xFF reads as 255.
LONG CDriverContext::BlockU8(size_t offset) const {
  uint8_t v = 0;
  ReadBlock(offset, &v, 1);
  return v;
}

LONG CDriverContext::BlockI32(size_t offset) const {
  int32_t v = 0;
  ReadBlock(offset, &v, 4);
  return v;
}

// Without a model every setting counts as not equal.
bool CDriverContext::SettingIs(const char* key, const char* value) const {
  return deviceModel_ && deviceModel_->FeatureSettingEquals(key, value) != 0;
}
