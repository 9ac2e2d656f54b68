// Value to ticket option name and back, for the keyword families that build their names in
// code and, for every other keyword, through the keyword tables; storing a ticket option.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "contextutil.h"
#include "drivercontext.h"
#include "optionfamilies.h"
#include "privatedevmode.h"
#include "userpaper.h"

namespace {

// Translates between the numeric value of a driver keyword and the option name a ticket uses for
// it, and stores a ticket option in its keyword. The keyword's family picks the rule: some
// families build names in code, and the others search the keyword's option table through
// TableValueToName and TableNameToValue. GetTrayEntryOption and GetFullBleedPaperOption try a
// special name first and report through a found flag, so ValueToOptionName can fall back to the
// table. SetKeywordFromOption runs the name through OptionNameToValue, picks the target keyword
// and writes the number at the size of its field. Lengths passed by pointer are the buffer's
// capacity on entry and the name's length on return.
constexpr LONG kEntryTrayValue = 0x7FFF;
constexpr LONG kUsePaperProfile = 2359;
constexpr size_t kPaperSizeAt = offsetof(DocDMode, nPaperSize);
constexpr size_t kProfileIndexAt = offsetof(DocDMode, InTrayPPFValue.nPPFIndex);
constexpr size_t kProfilePaperAt = offsetof(DocDMode, InTrayPPFValue.nPPFPaper);
// Doubles as the marker for copy protection: SetKeywordFromOption writes 1 here when the option
// went to the machine string keyword and 0 otherwise, and ValueToOptionName reads it to choose the
// keyword to look in.
constexpr size_t kCopyProtectMachineByteAt = offsetof(DocDMode, nStampType);
constexpr const char kCustomMediaSize[] = "psk:CustomMediaSize";
constexpr const char kMachineSetting[] = "MachineSetting";

// An empty name: the buffer gets an empty text when it has room; the length is 0.
HRESULT PutEmpty(char* buffer, LONG* length) {
  // The capacity is still in *length here, so this test has to come before the length is
  // overwritten with 0.
  if (buffer && *length >= 1) buffer[0] = 0;
  *length = 0;
  return S_OK;
}

// Accepts both the signed and the unsigned reading of a field: one byte takes -128 to 255, two
// bytes take -32768 to 65535. Four bytes or more hold every LONG, and returning early for them
// also keeps the shifts below within range.
bool FitsFeatureField(LONG v, LONG size) {
  if (size >= 4) return true;
  if (size < 1) return false;
  const LONG bits = size * 8;
  return v >= -(1L << (bits - 1)) && v <= (1L << bits) - 1;
}

}  // namespace

// The first record with the value wins. A value that no record has still returns S_OK and leaves
// buffer and length untouched, so success alone does not prove that a name was written; only an
// unknown keyword or a failing PutName is an error.
HRESULT CDriverContext::TableValueToName(const char* keyword, LONG value, char* buffer, LONG* length,
                                         std::string* printSchemaName) const {
  const KeywordEntry* e = Entry(keyword);
  if (!e) return E_FAIL;
  for (const KeywordOptionRecord& r : e->options) {
    if (r.value != value) continue;
    HRESULT hr = ctxutil::PutName(r.optionKeyword, buffer, length);
    if (FAILED(hr)) return hr;
    // A record without a print schema name leaves the caller's string as it was instead of
    // clearing it.
    if (printSchemaName && !r.printSchemaName.empty()) *printSchemaName = r.printSchemaName;
    return S_OK;
  }
  return S_OK;
}

// Stricter than the opposite direction: a name that matches no record is E_FAIL, and *value is
// then left unchanged. The comparison is exact, including upper and lower case.
HRESULT CDriverContext::TableNameToValue(const char* keyword, const char* option, LONG* value) const {
  const KeywordEntry* e = Entry(keyword);
  if (!e || e->options.empty()) return E_FAIL;
  for (const KeywordOptionRecord& r : e->options)
    if (r.optionKeyword == option) {
      *value = r.value;
      return S_OK;
    }
  return E_FAIL;
}

HRESULT CDriverContext::ValueToOptionName(const char* keyword, LONG value, char* buffer, LONG* length,
                                          std::string* printSchemaName) {
  if (!keyword || !*keyword || !length) return E_INVALIDARG;
  try {
    const OptionFamilyRow* row = FindOptionFamily(keyword);
    // A keyword without a family row is treated as a table keyword. The cases below may use row
    // without a null check, because any other family can only have come from an existing row.
    switch (row ? row->family : FAMILY_TABLE) {
      case FAMILY_WATERMARK_LIST:
        // These names count from 1 while the values count from 0, so value 0 is numbered 1.
        // OptionNameToValue takes the 1 off again.
        return ctxutil::PutName(ctxutil::Numbered("List", value + 1), buffer, length);
      case FAMILY_OVERLAY_LIST:
        // A negative overlay value means no entry: the result is an empty name and success, not an
        // error.
        if (value < 0) return PutEmpty(buffer, length);
        return ctxutil::PutName(ctxutil::Numbered("List", value + 1), buffer, length);
      case FAMILY_FONT_NAME: {
        LONG size = 0;
        GetKeywordSize(keyword, &size);
        // Less than 2 bytes cannot hold one wide character, and the upper bound keeps an odd size
        // from driving the allocation below.
        if (size < 2 || size > 4096) return E_FAIL;
        // The two extra zero bytes guarantee a terminating wide null even when the stored face
        // name fills its whole field. The value argument plays no part in this family; the name
        // comes from the stored text.
        std::vector<BYTE> face(size_t(size) + 2, 0);
        LONG got = size;
        HRESULT hr = GetKeywordValue(keyword, face.data(), &got);
        if (FAILED(hr)) return hr;
        const std::string narrow = WideToAnsi(reinterpret_cast<const WCHAR*>(face.data()));
        EnsureFontList();
        for (const OptionRecord& f : fontList_)
          if (!narrow.empty() && f.displayName == narrow) return ctxutil::PutName(f.name, buffer, length);
        // An empty face name or one missing from the list is not an error; buffer and length stay
        // as they were.
        return S_OK;
      }
      case FAMILY_FONT_COLOR: {
        const KeywordEntry* e = Entry(keyword);
        if (!e) return E_FAIL;
        // Custom is passed over in the search so that a named colour with the same number is
        // preferred wherever it stands in the table. Custom is then the answer for every colour
        // left unmatched.
        for (const KeywordOptionRecord& r : e->options)
          if (r.optionKeyword != "Custom" && r.value == value) return ctxutil::PutName(r.optionKeyword, buffer, length);
        return ctxutil::PutName("Custom", buffer, length);
      }
      case FAMILY_COPY_PROTECT_TYPE: {
        // With TYPE2 both kinds of string type share one keyword, and the number tells them apart:
        // 101 to 108 are named from the machine table, so 101 goes there while 109 uses the
        // keyword's own table. The passed value is only the starting content of stored.
        if (SettingIs("CopyProtect", "TYPE2")) {
          LONG stored = value;
          ReadNumber(keyword, &stored);
          const char* under = (stored >= 101 && stored <= 108) ? "JobZVdmCopyProtectStringTypeMachine" : keyword;
          return TableValueToName(under, stored, buffer, length, printSchemaName);
        }
        // Outside TYPE2 the marker byte decides. When it is 1, the value argument is ignored and
        // the number is read from the machine keyword, which is where SetKeywordFromOption put it.
        if (BlockU8(kCopyProtectMachineByteAt) == 1) {
          LONG machine = 0;
          HRESULT hr = ReadNumber("JobZVdmCopyProtectStringTypeMachine", &machine);
          if (FAILED(hr)) return hr;
          return TableValueToName("JobZVdmCopyProtectStringTypeMachine", machine, buffer, length, printSchemaName);
        }
        return TableValueToName(keyword, value, buffer, length, printSchemaName);
      }
      case FAMILY_PROFILE_MODE_128:
        // Ten values from 128 on are list entries numbered from 0, so 130 gives number 2; anything
        // else is an ordinary table option. The 256 family works the same way from its own base.
        if (value >= 128 && value <= 137) return ctxutil::PutName(ctxutil::Numbered("List", value - 128), buffer, length);
        return TableValueToName(keyword, value, buffer, length, printSchemaName);
      case FAMILY_PROFILE_MODE_256:
        if (value >= 256 && value <= 265) return ctxutil::PutName(ctxutil::Numbered("List", value - 256), buffer, length);
        return TableValueToName(keyword, value, buffer, length, printSchemaName);
      case FAMILY_ENTRY_NAME:
      case FAMILY_ENTRY_NAME_PER_PAGE:
        // Entry names count from 0 on both sides, unlike the watermark and overlay lists, so no 1
        // is added here.
        if (value < 0) return PutEmpty(buffer, length);
        return ctxutil::PutName(ctxutil::Numbered("List", value), buffer, length);
      case FAMILY_PROFILE_ID:
        if (value < 0) return PutEmpty(buffer, length);
        return ctxutil::PutName(ctxutil::IdName(value), buffer, length);
      case FAMILY_TAB_USER_SIZE:
        if (value < 0) return PutEmpty(buffer, length);
        return ctxutil::PutName(ctxutil::Decimal(value), buffer, length);
      case FAMILY_PAPER: {
        if (ctxutil::Is(keyword, "PageZVdmOutputPaperSize") && value == kUsePaperProfile) {
          HRESULT hr = ctxutil::PutName("UsePaperProfile", buffer, length);
          if (FAILED(hr) || !printSchemaName) return hr;
          // The option name is fixed, but the print schema name has to describe the real paper:
          // the profile's paper when a profile index is set, otherwise the input paper size.
          const LONG id = BlockI16(kProfileIndexAt) != 0 ? BlockI16(kProfilePaperAt) : BlockI16(kPaperSizeAt);
          if (id & kCustomPaperBit) {
            *printSchemaName = kCustomMediaSize;
            return S_OK;
          }
          char name[256] = {};
          LONG n = sizeof(name);
          std::string ps;
          // Name and length go to local scratch variables because only the print schema name is
          // wanted; the caller's buffer already holds UsePaperProfile and must not be overwritten.
          // A full-bleed name, if found, takes the place of the table's.
          TableValueToName(keyword, id, name, &n, &ps);
          LONG found = 0;
          std::string fullBleed;
          char fb[256] = {};
          LONG fbLength = sizeof(fb);
          if (SUCCEEDED(GetFullBleedPaperOption(keyword, id, fb, &fbLength, &fullBleed, &found)) && found)
            ps = fullBleed;
          if (!ps.empty()) *printSchemaName = ps;
          return S_OK;
        }
        // The whole value, custom bit included, goes into the name, because OptionNameToValue
        // accepts a UserPaper number only when that bit is set.
        if (value & kCustomPaperBit) {
          HRESULT hr = ctxutil::PutName(ctxutil::Numbered("UserPaper", value), buffer, length);
          if (SUCCEEDED(hr) && printSchemaName) *printSchemaName = kCustomMediaSize;
          return hr;
        }
        LONG found = 0;
        // The full-bleed attempt may change *length even when it yields nothing, so the capacity
        // is kept and put back before the table lookup uses it.
        LONG callerLength = *length;
        HRESULT hr = GetFullBleedPaperOption(keyword, value, buffer, length, printSchemaName, &found);
        if (SUCCEEDED(hr) && found) return hr;
        *length = callerLength;
        return TableValueToName(keyword, value, buffer, length, printSchemaName);
      }
      case FAMILY_ENTRY_TRAY: {
        LONG found = 0;
        const LONG callerLength = *length;
        HRESULT hr = GetTrayEntryOption(keyword, row->setting, value, buffer, length, printSchemaName, &found);
        // A failing tray lookup is returned at once, whereas a failing full-bleed lookup for
        // papers falls through to the table.
        if (FAILED(hr)) return hr;
        if (found) return S_OK;
        *length = callerLength;
        return TableValueToName(keyword, value, buffer, length, printSchemaName);
      }
      case FAMILY_TABLE:
        break;
    }
    return TableValueToName(keyword, value, buffer, length, printSchemaName);
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

// The list and entry-name families return S_OK even for text they cannot read and then leave
// *value alone, so the caller has to preset it, as SetKeywordFromOption does with 0.
HRESULT CDriverContext::OptionNameToValue(const char* keyword, const char* option, LONG* value) {
  if (!keyword || !*keyword || !option || !*option || !value) return E_INVALIDARG;
  try {
    LONG n = 0;
    switch (OptionFamilyOf(keyword)) {
      case FAMILY_WATERMARK_LIST:
      case FAMILY_OVERLAY_LIST:
        // Number 3 gives value 2; number 0 would give -1 and is raised to 0.
        if (ctxutil::NumberAfter(option, "List", &n)) *value = n - 1 < 0 ? 0 : n - 1;
        return S_OK;
      case FAMILY_COPY_PROTECT_TYPE:
        // The name itself tells which table it belongs to. SetKeywordFromOption makes the same
        // substring test to pick the keyword it writes, so the two must stay in step.
        if (std::strstr(option, kMachineSetting))
          return TableNameToValue("JobZVdmCopyProtectStringTypeMachine", option, value);
        return TableNameToValue(keyword, option, value);
      case FAMILY_PROFILE_MODE_128:
        if (ctxutil::NumberAfter(option, "List", &n)) {
          *value = 128 + n;
          return S_OK;
        }
        return TableNameToValue(keyword, option, value);
      case FAMILY_PROFILE_MODE_256:
        if (ctxutil::NumberAfter(option, "List", &n)) {
          *value = 256 + n;
          return S_OK;
        }
        return TableNameToValue(keyword, option, value);
      case FAMILY_ENTRY_NAME:
        if (ctxutil::NumberAfter(option, "List", &n)) *value = n < 0 ? 0 : n;
        return S_OK;
      // Text without any number ends as 0 through atol, and negative numbers are raised to 0, so
      // this family does not reject a name.
      case FAMILY_PROFILE_ID:
        // "Id" and the number; the bare number of older tickets reads the same.
        if (!ctxutil::NumberAfter(option, "Id", &n)) n = std::atol(option);
        *value = n < 0 ? 0 : n;
        return S_OK;
      case FAMILY_PAPER:
        // The name written for the paper-profile output option reads back as that option.
        if (ctxutil::Is(keyword, "PageZVdmOutputPaperSize") && std::strcmp(option, "UsePaperProfile") == 0) {
          *value = kUsePaperProfile;
          return S_OK;
        }
        // All three conditions must hold; otherwise the name is looked up in the table like any
        // other paper.
        if (PaperNameReadsUserPaper(keyword) && ctxutil::NumberAfter(option, "UserPaper", &n) && (n & kCustomPaperBit)) {
          *value = n;
          return S_OK;
        }
        return TableNameToValue(keyword, option, value);
      default:
        return TableNameToValue(keyword, option, value);
    }
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

// The optional valueHolder receives the number before the range check and the write, so it can be
// filled even when the call then fails.
HRESULT CDriverContext::SetKeywordFromOption(LONG* valueHolder, const char* keyword, const char* option) {
  if (!keyword || !*keyword || !option || !*option) return E_INVALIDARG;
  // Under this setting the overlay print option is skipped: success is reported and nothing is
  // stored.
  if (ctxutil::Is(keyword, "JobZVdmOverlayPrint") && SettingIs("Overlay_DlgType", "SoftAndPrinter2Overlay"))
    return S_OK;
  LONG value = 0;
  HRESULT hr = OptionNameToValue(keyword, option, &value);
  if (FAILED(hr)) return hr;
  const char* target = keyword;
  if (OptionFamilyOf(keyword) == FAMILY_COPY_PROTECT_TYPE) {
    BYTE machine = 0;
    if (!SettingIs("CopyProtect", "TYPE2") && std::strstr(option, kMachineSetting)) {
      machine = 1;
      target = "JobZVdmCopyProtectStringTypeMachine";
    }
    // Written for every copy protection option, also as 0. Otherwise a 1 left by an earlier
    // machine setting would keep ValueToOptionName reading the machine keyword.
    WriteBlock(kCopyProtectMachineByteAt, &machine, 1);
  }
  LONG size = -1;
  hr = GetKeywordSize(target, &size);
  if (FAILED(hr)) return hr;
  if (valueHolder) *valueHolder = value;
  // Fields of any other size get the number as a four-byte integer, and SetKeywordValue is told 4
  // rather than the field's size.
  if (size != 1 && size != 2 && size != 4) {
    int32_t wide = value;
    return SetKeywordValue(target, &wide, 4, 0);
  }
  // A ticket value never writes outside its field: one that does not fit is refused.
  if (!FitsFeatureField(value, size)) return E_INVALIDARG;
  BYTE buffer[4] = {};
  const int32_t v = value;
  // Copies the low bytes, which come first on Windows: 300 in a two-byte field is stored as 2C 01.
  // The check above ensures that the bytes left out carry no information.
  std::memcpy(buffer, &v, size_t(size));
  return SetKeywordValue(target, buffer, size, 0);
}

// Gives the entry tray value the print schema name of the input tray now selected. S_OK with
// *found at 0 means the caller should use the table.
HRESULT CDriverContext::GetTrayEntryOption(const char* keyword, const char* featureSetting, LONG value, char* buffer,
                                           LONG* length, std::string* printSchemaName, LONG* found) {
  if (!keyword || !featureSetting || !length || !found) return E_INVALIDARG;
  *found = 0;
  LPCSTR setting = nullptr;
  if (!deviceModel_ || FAILED(deviceModel_->GetFeatureSetting(featureSetting, &setting))) return E_FAIL;
  if (setting && std::strcmp(setting, "Printer") == 0) return S_OK;
  if (value != kEntryTrayValue) return S_OK;
  LONG tray = 0;
  HRESULT hr = ReadNumber("PageZVdmInputTray", &tray);
  if (FAILED(hr)) return hr;
  // The first input tray record that has both the current tray number and a print schema name
  // supplies it; records without one are passed over.
  std::string ps;
  if (const KeywordEntry* input = Entry("PageZVdmInputTray"))
    for (const KeywordOptionRecord& r : input->options)
      if (r.value == tray && !r.printSchemaName.empty()) {
        ps = r.printSchemaName;
        break;
      }
  const KeywordEntry* e = Entry(keyword);
  if (!e) return S_OK;
  for (const KeywordOptionRecord& r : e->options) {
    if (r.value != kEntryTrayValue) continue;
    hr = ctxutil::PutName(r.optionKeyword, buffer, length);
    if (FAILED(hr)) return hr;
    // Without a schema name *found stays 0 although buffer and length have already been written,
    // which is why the caller restores its capacity before the table lookup.
    if (!ps.empty()) {
      if (printSchemaName) *printSchemaName = ps;
      *found = 1;
    }
    return S_OK;
  }
  return S_OK;
}

// Finds the second ticket name a paper has for full-bleed printing. Each unmet condition, from the
// device setting to the missing second name, ends in S_OK with *found at 0; errors are kept for
// bad arguments, a missing keyword entry and a name that cannot be put in the buffer.
HRESULT CDriverContext::GetFullBleedPaperOption(const char* keyword, LONG paperId, char* buffer, LONG* length,
                                                std::string* printSchemaName, LONG* found) {
  if (!keyword || !length || !found) return E_INVALIDARG;
  *found = 0;
  const char* feature = PaperUiFeature(keyword);
  if (!feature || !deviceModel_ || !SettingIs("FullBleed", "Enable")) return S_OK;
  LONG fullBleed = 0;
  if (FAILED(ReadNumber("PageZVdmFullBleed", &fullBleed)) || !fullBleed) return S_OK;
  LONG has = 0;
  if (FAILED(deviceModel_->HasSecondTicketName(paperId, feature, &has)) || !has) return S_OK;
  LPCSTR ticketName = nullptr;
  HRESULT hr = deviceModel_->GetOptionTicketNameByValue(paperId, feature, TRUE, &ticketName);
  if (FAILED(hr) || !ticketName) return S_OK;
  const KeywordEntry* e = Entry(keyword);
  if (!e) return E_FAIL;
  for (const KeywordOptionRecord& r : e->options) {
    if (r.value != paperId) continue;
    // The option name is the table's usual one; only the print schema name differs for full bleed.
    hr = ctxutil::PutName(r.optionKeyword, buffer, length);
    if (FAILED(hr)) return hr;
    if (printSchemaName) *printSchemaName = ticketName;
    *found = 1;
    return S_OK;
  }
  return S_OK;
}
