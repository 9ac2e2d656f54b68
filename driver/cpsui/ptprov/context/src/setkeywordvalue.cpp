// Writing keyword values into the private block: the companion fields of the image and binding
// shifts, the coarser unit of user paper sizes on printer models, the DEVMODE's own paper and
// tray fields, and the paper-profile records looked up by id.
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>

#include "blockbytes.h"
#include "contextutil.h"
#include "drivercontext.h"
#include "privatedevmode.h"
#include "secretkeywords.h"
#include "settingstore.h"
#include "winnls.h"
#include "wstr.h"

namespace {

// Millimetre conversion of thousandths of an inch into tenths: (v x 254 + 500) / 1000,
// truncated toward zero (so a negative v is not rounded symmetrically).
LONG PlainMm(LONG v) { return LONG((int64_t(v) * 254 + 500) / 1000); }
// Rounds the magnitude and puts the sign back, so that opposite shifts convert to opposite values:
// -500 gives -127, where PlainMm(-500) truncates -126.5 to -126.
LONG SignedMm(LONG v) { return v >= 0 ? PlainMm(v) : -PlainMm(-v); }

// A field named in the private block's field table; a name the table lacks fails the build.
#define DOC_FIELD(name) static_cast<int>(offsetof(DocDMode, name))

// Ties a keyword to the extra fields that must change with it. Both offsets are byte offsets into
// DocDMode; the companion is a 16-bit value in tenths of a millimetre, the direction a single
// byte.
struct ShiftCompanion {
  const char* keyword;
  int directionOffset;  // -1: none
  int companionOffset;
};

// The four signed shifts with a direction byte, then the intervals and offsets.
constexpr ShiftCompanion kDirectedShifts[] = {
    {"PageZVdmImageShiftLengthFrontHorizontal", DOC_FIELD(ImgShiftFronSide.byHShift), DOC_FIELD(ImgShiftFronSide.nX)},
    {"PageZVdmImageShiftLengthFrontVertical", DOC_FIELD(ImgShiftFronSide.byVShift), DOC_FIELD(ImgShiftFronSide.nY)},
    {"PageZVdmImageShiftLengthBackHorizontal", DOC_FIELD(ImgShiftBackSide.byHShift), DOC_FIELD(ImgShiftBackSide.nX)},
    {"PageZVdmImageShiftLengthBackVertical", DOC_FIELD(ImgShiftBackSide.byVShift), DOC_FIELD(ImgShiftBackSide.nY)},
};
// Intervals and offsets sit in separate tables because SetKeywordValue rounds them differently:
// SignedMm for the intervals, PlainMm for the offsets.
constexpr ShiftCompanion kIntervals[] = {
    {"PageZVdmImageShiftLengthFrontInterval", -1, DOC_FIELD(ImgShiftFronSide.nInterval)},
    {"PageZVdmImageShiftLengthBackInterval", -1, DOC_FIELD(ImgShiftBackSide.nInterval)},
};
constexpr ShiftCompanion kOffsets[] = {
    {"PageZVdmImageShiftLengthFrontOffset", -1, DOC_FIELD(ImgShiftFronSide.nOffset)},
    {"PageZVdmImageShiftLengthBackOffset", -1, DOC_FIELD(ImgShiftBackSide.nOffset)},
};
// These keywords are 4 bytes wide, but their companions still take 2 bytes, and are written only
// under the TYPE2 setting.
constexpr ShiftCompanion kIntervals2[] = {
    {"PageZVdmImageShiftLengthFrontInterval2", -1, DOC_FIELD(ImgShiftFronSide.nInterval2)},
    {"PageZVdmImageShiftLengthBackInterval2", -1, DOC_FIELD(ImgShiftBackSide.nInterval2)},
};
// Binding shifts arrive ten times finer than they are stored, so SetKeywordValue divides them by
// ten before it derives the companion.
constexpr ShiftCompanion kBindShifts[] = {
    {"PageZVdmBindShiftLengthFront", -1, DOC_FIELD(nBindingUp)},
    {"PageZVdmBindShiftLengthBack", -1, DOC_FIELD(nBindingDown)},
};

// For these keywords the value is a profile id, and the whole profile record is written at
// recordOffset in place of the bare id.
struct ProfileRecordPlace {
  const char* keyword;
  size_t recordOffset;
};
constexpr ProfileRecordPlace kProfileRecords[] = {
    {"PageZVdmPaperProfile", DOC_FIELD(InTrayPPFValue)},
    {"JobZVdmFrontCoverPaperProfileID", DOC_FIELD(FCoverPPFValue)},
    {"JobZVdmBackCoverPaperProfileID", DOC_FIELD(BCoverPPFValue)},
    {"JobZVdmPerfectBindingCoverSize", DOC_FIELD(PBCoverPPFValue)},
};

constexpr const char* kScaledUserPaper[] = {
    "PageZVdmOrgUserPaperSettingWidth",
    "PageZVdmOrgUserPaperSettingLength",
    "PageZVdmOutUserPaperSettingWidth",
    "PageZVdmOutUserPaperSettingLength",
};

// The array length is deduced, so a row added to a table is searched without further change. The
// result points into the static table; null means that the keyword has no row there.
template <size_t N>
const ShiftCompanion* Find(const ShiftCompanion (&rows)[N], const char* keyword) {
  for (const ShiftCompanion& r : rows)
    if (std::strcmp(r.keyword, keyword) == 0) return &r;
  return nullptr;
}

bool IsScaledUserPaper(const char* keyword) {
  for (const char* k : kScaledUserPaper)
    if (std::strcmp(k, keyword) == 0) return true;
  return false;
}

int16_t Get16(const void* value) { return blockbytes::I16(value, 0); }
void Put16(void* value, LONG v) { blockbytes::Put16(value, 0, v); }
int32_t Get32(const void* value) { return blockbytes::I32(value, 0); }
void Put32(void* value, LONG v) { blockbytes::Put32(value, 0, v); }

// Whether v fits a field of `size` bytes of the given type (signed, unsigned, or a feature,
// whose stored values may be read either way).
bool FitsField(LONG v, LONG size, LONG type) {
  // Must come before the shifts below: a 32-bit LONG always fits 4 bytes, and shifting a 32-bit
  // long by 32 would be undefined.
  if (size >= 4) return true;
  const LONG bits = size * 8;
  const LONG smin = -(1L << (bits - 1)), smax = (1L << (bits - 1)) - 1, umax = (1L << bits) - 1;
  if (type == KEYWORD_TYPE_SIGNED) return v >= smin && v <= smax;
  if (type == KEYWORD_TYPE_UNSIGNED) return v >= 0 && v <= umax;
  // A one-byte feature therefore accepts -128 to 255, and 300 is refused.
  return v >= smin && v <= umax;
}

}  // namespace

// Loads the profile store, looks the id up and writes the record found into the private block. The
// block is written on failure too, and the result still reports the failed load or lookup.
HRESULT CDriverContext::StorePaperProfile(const char* keyword, LONG id, size_t recordOffset) {
  BYTE record[kPaperProfileRecordSize] = {};
  HRESULT hr = E_FAIL;
  try {
    // Created inside the try block so that a standard exception from construction, loading or
    // lookup becomes E_FAIL and the record is still cleared below.
    auto store = std::make_unique<CPaperProfileStore>(printer_, printerKey_, vendorName_);
    hr = store->Load();
    if (SUCCEEDED(hr)) hr = store->FindById(SHORT(id), record);
  } catch (const std::exception&) {
    hr = E_FAIL;
  }
  // Drops whatever a failed lookup may have left in the buffer; the zeros then replace the
  // previous profile in the block, so no stale record stays behind.
  if (FAILED(hr)) std::memset(record, 0, sizeof(record));
  (void)keyword;
  WriteBlock(recordOffset, record, sizeof(record));
  return hr;
}

// Stores a raw value whose size must equal the keyword's field size. The buffer is in and out:
// some branches rewrite it in the stored unit, and the copy at the end takes that rewritten form.
// S_OK does not prove that something was stored, since several cases below are skipped with
// success.
HRESULT CDriverContext::SetKeywordValue(const char* keyword, void* value, LONG size, LONG devModeFlag) {
  if (!keyword || !*keyword || !value) return E_INVALIDARG;
  const KeywordPlace place = PlaceOf(keyword);
  LONG offset = -1, fieldSize = -1;
  HRESULT hr = OffsetAt(place, &offset);
  if (FAILED(hr)) return hr;
  hr = SizeAt(keyword, place, &fieldSize);
  if (FAILED(hr)) return hr;
  const LONG kind = place.entry->kind;
  // A size mismatch is ignored, not reported: 4 bytes for a 2-byte keyword write nothing and still
  // return S_OK.
  if (size != fieldSize) return S_OK;
  // A ciphertext field keeps what the encryption service stored.
  if (IsCipherTextKeyword(keyword)) return S_OK;

  if (kind == KEYWORD_KIND_DERIVED) return S_OK;
  if (kind == KEYWORD_KIND_PUBLIC) {
    // The signs are tested first because a negative offset or size would turn into a huge size_t
    // in the sum.
    if (!devMode_ || offset < 0 || size < 0 || size_t(offset) + size_t(size) > sizeof(DEVMODEW)) return E_FAIL;
    std::memcpy(reinterpret_cast<BYTE*>(devMode_) + offset, value, size_t(size));
    return S_OK;
  }
  if (kind != KEYWORD_KIND_PRIVATE) return S_OK;
  if (!privateBlock_) return E_FAIL;
  if (offset < 0 || size <= 0 || size_t(offset) + size_t(size) > kDocDModeSize) return E_FAIL;

  // At most one branch of this chain runs. Its side effects come first; unless a profile record is
  // stored, control then reaches the common copy into the keyword's own field.
  if (const ShiftCompanion* s = Find(kDirectedShifts, keyword); s && size == 2) {
    const LONG v = Get16(value);
    // TYPE2 keeps the sign in both the field and the companion, and leaves the direction byte as
    // it was.
    if (SettingIs("ImageShiftType", "TYPE2")) {
      const int16_t c = int16_t(SignedMm(v));
      WriteBlock(size_t(s->companionOffset), &c, 2);
    } else {
      // Otherwise the sign moves to the direction byte, 1 for zero or more and 0 for negative:
      // -500 stores direction 0, field 500 and companion 127.
      const BYTE direction = v >= 0 ? 1 : 0;
      WriteBlock(size_t(s->directionOffset), &direction, 1);
      const LONG magnitude = v < 0 ? -v : v;
      Put16(value, magnitude);
      const int16_t c = int16_t(PlainMm(magnitude));
      WriteBlock(size_t(s->companionOffset), &c, 2);
    }
  } else if (const ShiftCompanion* s = Find(kIntervals, keyword); s && size == 2) {
    const int16_t c = int16_t(SignedMm(Get16(value)));
    WriteBlock(size_t(s->companionOffset), &c, 2);
  } else if (const ShiftCompanion* s = Find(kOffsets, keyword); s && size == 2) {
    const int16_t c = int16_t(PlainMm(Get16(value)));
    WriteBlock(size_t(s->companionOffset), &c, 2);
  } else if (const ShiftCompanion* s = Find(kIntervals2, keyword); s && size == 4) {
    // Without TYPE2 the companion keeps its old value, while the keyword's own field is still
    // stored below.
    if (SettingIs("ImageShiftType", "TYPE2")) {
      const int16_t c = int16_t(InchThousandthsToTenthMM(Get32(value)));
      WriteBlock(size_t(s->companionOffset), &c, 2);
    }
  } else if (const ShiftCompanion* s = Find(kBindShifts, keyword); s && size == 2) {
    // The companion is derived from the divided value: 1960 is stored as 196, and (196 x 254 +
    // 500) / 1000 gives 50.
    const LONG divided = Get16(value) / 10;
    Put16(value, divided);
    const int16_t c = int16_t(PlainMm(divided));
    WriteBlock(size_t(s->companionOffset), &c, 2);
  } else if (IsScaledUserPaper(keyword) && size == 4) {
    // The division drops the last digit: 8268 is stored as 826 and reads back as 8260.
    if (figureType_ == 0) Put32(value, Get32(value) / 10);
  } else if ((ctxutil::Is(keyword, "PageZVdmOrgUserPaperSettingWidthMM") ||
              ctxutil::Is(keyword, "PageZVdmOrgUserPaperSettingLengthMM")) &&
             size == 2) {
    // The flag only decides whether the DEVMODE's paper size follows; the private field is stored
    // either way.
    if (devModeFlag && devMode_) {
      if (ctxutil::Is(keyword, "PageZVdmOrgUserPaperSettingWidthMM"))
        devMode_->dmPaperWidth = Get16(value);
      else
        devMode_->dmPaperLength = Get16(value);
    }
  } else if (ctxutil::Is(keyword, "PageZVdmInputTray") && size == 2) {
    if (devMode_) devMode_->dmDefaultSource = Get16(value);
  } else {
    for (const ProfileRecordPlace& p : kProfileRecords) {
      if (std::strcmp(p.keyword, keyword) != 0 || size != 2) continue;
      const LONG id = Get16(value);
      // This id names no stored profile, so the loop ends without a lookup and the id itself is
      // copied into the field below.
      if (ctxutil::Is(keyword, "JobZVdmPerfectBindingCoverSize") && id == PPF_INDEX_PB_COVER_USER_PAPER) break;
      // Returns past the common copy, so the id is not written separately; the record written
      // there is the whole result.
      return StorePaperProfile(keyword, id, p.recordOffset);
    }
  }

  // Texts never leave their field unterminated.
  const LONG type = place.entry->type;
  BYTE* field = reinterpret_cast<BYTE*>(privateBlock_) + offset;
  std::memcpy(field, value, size_t(size));
  if (type == KEYWORD_TYPE_ANSI_TEXT) field[size - 1] = 0;
  if (type == KEYWORD_TYPE_WIDE_TEXT && size >= 2) {
    // Masking the low bit finds the last whole 16-bit unit: a 62-byte field gets zeros at bytes 60
    // and 61, and an odd size leaves its last byte alone.
    field[(size & ~1) - 1] = 0;
    field[(size & ~1) - 2] = 0;
  }
  return S_OK;
}

// Checks a number against the keyword's type, range and width, then hands it to SetKeywordValue in
// a local buffer of the field's exact size, so rewriting that buffer never reaches the caller.
HRESULT CDriverContext::SetKeywordNumber(const char* keyword, LONG value, LONG devModeFlag) {
  if (!keyword || !*keyword) return E_INVALIDARG;
  const KeywordPlace place = PlaceOf(keyword);
  LONG size = -1;
  HRESULT hr = SizeAt(keyword, place, &size);
  if (FAILED(hr)) return hr;
  const LONG type = place.entry->type;
  if (type == KEYWORD_TYPE_ANSI_TEXT || type == KEYWORD_TYPE_WIDE_TEXT) return E_INVALIDARG;
  if (size != 1 && size != 2 && size != 4) return E_INVALIDARG;
  // The parameter range, looked at where it lies (a copy of the definition would copy its texts).
  if (auto d = parameterDefMap_.find(keyword); d != parameterDefMap_.end()) {
    const ParameterDefinition& def = d->second;
    // Only negative type codes are range-checked. A range of 0 to 0, or one whose minimum exceeds
    // its maximum, counts as no limit.
    if (type < 0 && def.minimum <= def.maximum && !(def.minimum == 0 && def.maximum == 0) &&
        (value < def.minimum || value > def.maximum))
      return E_INVALIDARG;
  }
  // Shifts and user paper sizes are given in the ticket's unit and scaled down when stored, so
  // the width is checked on the stored form.
  LONG stored = value;
  if (Find(kBindShifts, keyword)) stored = value / 10;
  if (Find(kDirectedShifts, keyword) && !SettingIs("ImageShiftType", "TYPE2")) stored = value < 0 ? -value : value;
  if (!FitsField(stored, size, type)) return E_INVALIDARG;
  BYTE buffer[4] = {};
  if (size == 1) buffer[0] = BYTE(value);
  if (size == 2) Put16(buffer, value);
  if (size == 4) Put32(buffer, value);
  return SetKeywordValue(keyword, buffer, size, devModeFlag);
}

// Builds an image of the entire field, cutting the text to fit, and stores it through
// SetKeywordValue.
HRESULT CDriverContext::SetKeywordText(const char* keyword, const WCHAR* text) {
  if (!keyword || !*keyword || !text) return E_INVALIDARG;
  // A ticket's text in a ciphertext field would put the secret in the clear into every stored
  // DEVMODE.
  if (IsCipherTextKeyword(keyword)) return E_ACCESSDENIED;
  const KeywordPlace place = PlaceOf(keyword);
  LONG size = -1;
  HRESULT hr = SizeAt(keyword, place, &size);
  if (FAILED(hr)) return hr;
  const LONG type = place.entry->type;
  if (size < 1 || size > 4096) return E_INVALIDARG;
  // Zero-filled at full field size: this supplies the terminator, overwrites the tail of a longer
  // earlier text and meets SetKeywordValue's size test.
  std::vector<BYTE> field(size_t(size), 0);
  if (type == KEYWORD_TYPE_WIDE_TEXT) {
    const size_t units = size_t(size) / 2;
    if (units == 0) return E_INVALIDARG;
    size_t n = wcslen(text);
    // One unit is kept for the terminator, so a 62-byte field holds 30 characters and a NUL.
    if (n > units - 1) n = units - 1;
    std::memcpy(field.data(), text, n * 2);
  } else if (type == KEYWORD_TYPE_ANSI_TEXT) {
    // Converted whole, then cut at a character boundary that leaves room for the NUL.
    int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return E_FAIL;
    std::string narrow(size_t(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), bytes, nullptr, nullptr);
    // The converted length included the NUL; dropping it lets the loop below count text bytes
    // only.
    narrow.resize(std::strlen(narrow.c_str()));
    size_t n = wcslen(text);
    // Characters may take different numbers of bytes in the ANSI code page, so the text is
    // shortened by one wide unit and converted again until it fits. At n = 0 the text is empty,
    // which ends the loop even for a one-byte field.
    while (narrow.size() + 1 > size_t(size) && n > 0) {
      --n;
      bytes = WideCharToMultiByte(CP_ACP, 0, text, int(n), nullptr, 0, nullptr, nullptr);
      narrow.assign(size_t(bytes > 0 ? bytes : 0), '\0');
      if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, text, int(n), narrow.data(), bytes, nullptr, nullptr);
    }
    std::memcpy(field.data(), narrow.data(), narrow.size());
  } else {
    return E_INVALIDARG;
  }
  return SetKeywordValue(keyword, field.data(), size, 0);
}
