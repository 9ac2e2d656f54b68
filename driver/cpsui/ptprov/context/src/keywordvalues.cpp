// Reading keyword values: the raw copy from the private block or the DEVMODE with the
// adjustments of the scaled, signed and model-dependent keywords, and the derived keywords
// computed from the stores and the model.
#include <cstddef>
#include <cstring>
#include <memory>

#include "contextutil.h"
#include "drivercontext.h"
#include "privatedevmode.h"
#include "ptfeaturemodel.h"
#include "secretkeywords.h"
#include "settingstore.h"
#include "userpaper.h"
#include "winspool.h"
#include "wstr.h"

namespace {

// The keywords whose stored value is changed on the way out, and how.
struct ReadAdjustment {
  enum Kind {
    DIRECTED_SHIFT,     // negated unless the shift direction byte says otherwise (or shifts are TYPE2)
    BIND_SHIFT,         // stored in millimetres, read in tenths
    SCALED_USER_PAPER,  // tenths for models of figure type 0
    OUTPUT_PAPER,       // "use the paper size" of an oversize paper reads as the default paper
    FULL_BLEED,         // off where the two-overlay dialog's paper table cannot bleed
    OVERLAY_PRINT,      // on while the two-overlay dialog's mode prints an overlay
  };
  const char* keyword;
  Kind kind;
  size_t directionOffset;  // DIRECTED_SHIFT: the private-block byte of the shift's direction
};
// The last column is read only for DIRECTED_SHIFT rows, so the other kinds carry 0 there. A new
// signed keyword needs the byte offset of its own direction flag in the private block.
constexpr ReadAdjustment kReadAdjustments[] = {
    {"PageZVdmImageShiftLengthFrontHorizontal", ReadAdjustment::DIRECTED_SHIFT, 3162},
    {"PageZVdmImageShiftLengthFrontVertical", ReadAdjustment::DIRECTED_SHIFT, 3163},
    {"PageZVdmImageShiftLengthBackHorizontal", ReadAdjustment::DIRECTED_SHIFT, 3187},
    {"PageZVdmImageShiftLengthBackVertical", ReadAdjustment::DIRECTED_SHIFT, 3188},
    {"PageZVdmBindShiftLengthFront", ReadAdjustment::BIND_SHIFT, 0},
    {"PageZVdmBindShiftLengthBack", ReadAdjustment::BIND_SHIFT, 0},
    {"PageZVdmOrgUserPaperSettingWidth", ReadAdjustment::SCALED_USER_PAPER, 0},
    {"PageZVdmOrgUserPaperSettingLength", ReadAdjustment::SCALED_USER_PAPER, 0},
    {"PageZVdmOutUserPaperSettingWidth", ReadAdjustment::SCALED_USER_PAPER, 0},
    {"PageZVdmOutUserPaperSettingLength", ReadAdjustment::SCALED_USER_PAPER, 0},
    {"PageZVdmOutputPaperSize", ReadAdjustment::OUTPUT_PAPER, 0},
    {"PageZVdmFullBleed", ReadAdjustment::FULL_BLEED, 0},
    {"JobZVdmOverlayPrint", ReadAdjustment::OVERLAY_PRINT, 0},
};

// The index is built from the table on the first call and kept for later ones. A keyword that
// needs no adjustment gives null, which the caller takes as "leave the value alone".
const ReadAdjustment* FindReadAdjustment(const char* keyword) {
  static const ctxutil::KeywordIndex<ReadAdjustment> index(kReadAdjustments);
  return index.Find(keyword);
}

// The derived per-page keywords: tab setting reader, and whether the keyword names tab paper 2.
using TabReader = HRESULT (CPTListStore::*)(LONG, LONG*);
// One row binds a keyword to the store method that reads it. Index1 and Index2 keywords share
// their readers and differ only in tabPaper, which is used just when PPS_TabPaperSetting is TYPE2.
struct TabKeyword {
  const char* keyword;
  TabReader reader;
  LONG tabPaper;
};
const TabKeyword kTabKeywords[] = {
    {"JobZVdmPerPageSettingTabPaperSizeIndex1", &CPTListStore::GetTabPaperSize, 1},
    {"JobZVdmPerPageSettingTabCountIndex1", &CPTListStore::GetTabCount, 1},
    {"JobZVdmPerPageSettingTabAdjustSpaceAboveIndex1", &CPTListStore::GetTabSpaceAbove, 1},
    {"JobZVdmPerPageSettingTabAdjustSpaceBelowIndex1", &CPTListStore::GetTabSpaceBelow, 1},
    {"JobZVdmPerPageSettingTabAdjustGapIndex1", &CPTListStore::GetTabGap, 1},
    {"JobZVdmPerPageSettingTabAdjustTextPositionIndex1", &CPTListStore::GetTabTextPosition, 1},
    {"JobZVdmPerPageSettingTabPaperSizeIndex2", &CPTListStore::GetTabPaperSize, 2},
    {"JobZVdmPerPageSettingTabCountIndex2", &CPTListStore::GetTabCount, 2},
    {"JobZVdmPerPageSettingTabAdjustSpaceAboveIndex2", &CPTListStore::GetTabSpaceAbove, 2},
    {"JobZVdmPerPageSettingTabAdjustSpaceBelowIndex2", &CPTListStore::GetTabSpaceBelow, 2},
    {"JobZVdmPerPageSettingTabAdjustGapIndex2", &CPTListStore::GetTabGap, 2},
    {"JobZVdmPerPageSettingTabAdjustTextPositionIndex2", &CPTListStore::GetTabTextPosition, 2},
};

// Byte offsets for the direct BlockI16 reads below. Those reads bypass GetKeywordValue and
// therefore see the stored number without the read adjustments.
constexpr size_t kPaperSizeAt = offsetof(DocDMode, nPaperSize);
constexpr size_t kOutPaperSizeAt = offsetof(DocDMode, nOutPaperSize);
constexpr size_t kProfileIndexAt = offsetof(DocDMode, InTrayPPFValue.nPPFIndex);
constexpr size_t kProfilePaperAt = offsetof(DocDMode, InTrayPPFValue.nPPFPaper);
// As an output paper, 357 stands for the page paper. 2359 stands for the paper profile's paper, or
// for the page paper while the profile index is 0.
constexpr LONG kUsePaperSize = 357, kUsePaperProfile = 2359;

// Goes by width alone: 2-byte values are sign-extended, 1-byte values are taken as unsigned, and
// any other width below 4 gives 0. memcpy keeps the read valid for a buffer of any alignment.
LONG ReadWidth(const void* buffer, LONG size) {
  if (size >= 4) {
    int32_t v;
    std::memcpy(&v, buffer, 4);
    return v;
  }
  if (size == 2) {
    int16_t v;
    std::memcpy(&v, buffer, 2);
    return v;
  }
  return size == 1 ? *static_cast<const uint8_t*>(buffer) : 0;
}

// Counterpart of ReadWidth. The value is cut to the field's width, and a width other than 1, 2 or
// at least 4 leaves the buffer as it was.
void WriteWidth(void* buffer, LONG size, LONG v) {
  if (size >= 4) {
    const int32_t s = v;
    std::memcpy(buffer, &s, 4);
  } else if (size == 2) {
    const int16_t s = int16_t(v);
    std::memcpy(buffer, &s, 2);
  } else if (size == 1) {
    *static_cast<uint8_t*>(buffer) = uint8_t(v);
  }
}

}  // namespace

// Reads a keyword as a number through GetKeywordValue, so adjusted and derived keywords arrive as
// a caller of that method would see them. On failure *value is not touched; several callers ignore
// the result and rely on the default they set beforehand.
HRESULT CDriverContext::ReadNumber(const char* keyword, LONG* value) {
  // Zeroed because GetKeywordValue can succeed without writing, for instance when the field is
  // wider than these 4 bytes. The number is then 0.
  BYTE buffer[4] = {};
  LONG size = sizeof(buffer);
  HRESULT hr = GetKeywordValue(keyword, buffer, &size);
  if (FAILED(hr)) return hr;
  LONG type = 0;
  GetKeywordType(keyword, &type);
  int32_t v = 0;
  if (size >= 4) {
    std::memcpy(&v, buffer, 4);
  } else if (size == 2) {
    // A 2-byte field reports size 2 even though GetKeywordValue widened it to 4 bytes. The low
    // half is taken and extended again by type: FFFF gives 65535 for an unsigned keyword and -1
    // for any other.
    int16_t s;
    std::memcpy(&s, buffer, 2);
    v = type == KEYWORD_TYPE_UNSIGNED ? int32_t(uint16_t(s)) : int32_t(s);
  } else if (size == 1) {
    // The default is the reverse of the 2-byte case: a byte counts as unsigned unless the type
    // says signed, so FF is 255 by default and -1 only for a signed keyword.
    v = type == KEYWORD_TYPE_SIGNED ? int32_t(int8_t(buffer[0])) : int32_t(buffer[0]);
  } else {
    return E_FAIL;
  }
  *value = v;
  return S_OK;
}

// *size holds the buffer's capacity on entry and the keyword's size on return. Private and public
// fields are copied from the block or the DEVMODE, while derived keywords are handed to
// GetDerivedValue. Exceptions end here as E_FAIL.
HRESULT CDriverContext::GetKeywordValue(const char* keyword, void* buffer, LONG* size) {
  if (!keyword || !*keyword) return E_FAIL;
  if (!size) return E_INVALIDARG;
  try {
    const KeywordPlace place = PlaceOf(keyword);
    LONG keySize = -1, offset = -1;
    HRESULT hr = SizeAt(keyword, place, &keySize);
    if (FAILED(hr)) return hr;
    // The entry is read only after SizeAt has succeeded, so the size check has to stay ahead of
    // the kind tests.
    const LONG kind = place.entry->kind;
    if (kind == KEYWORD_KIND_DERIVED) return GetDerivedValue(keyword, buffer, size);
    OffsetAt(place, &offset);
    // Kept before *size is overwritten, since both the capacity test and the widening below need
    // the caller's number.
    const LONG callerSize = *size;
    *size = keySize;
    // A null or short buffer makes this a size query: S_OK, *size filled in, no data written. A
    // caller that passes a buffer must compare the returned size with its own to know whether it
    // got a value.
    if (!buffer || callerSize < keySize || keySize <= 0 || offset < 0) return S_OK;
    if (kind == KEYWORD_KIND_PUBLIC) {
      // The copy must stay within the public DEVMODEW structure; a field that reaches past its end
      // is refused.
      if (!devMode_ || size_t(offset) + size_t(keySize) > sizeof(DEVMODEW)) return E_FAIL;
      std::memcpy(buffer, reinterpret_cast<const BYTE*>(devMode_) + offset, size_t(keySize));
      return S_OK;
    }
    if (kind != KEYWORD_KIND_PRIVATE) return E_FAIL;
    // These keywords read as zeros over their whole size and still report success, so the stored
    // bytes do not leave through this method.
    if (IsCipherTextKeyword(keyword)) {
      std::memset(buffer, 0, size_t(keySize));
      return S_OK;
    }
    if (!ReadBlock(size_t(offset), buffer, size_t(keySize))) return E_FAIL;
    // A caller with exactly 4 bytes gets a 2-byte field widened by its type, with negative type
    // codes taken as unsigned. For type 0 or above, FF9C becomes -100. *size still says 2.
    if (callerSize == 4 && keySize == 2) {
      const LONG type = place.entry->type;
      int16_t s;
      std::memcpy(&s, buffer, 2);
      const int32_t wide = type >= 0 ? int32_t(s) : int32_t(uint16_t(s));
      std::memcpy(buffer, &wide, 4);
    }
    // The widened value has to be adjusted over all 4 bytes. Negating 5 in the low 2 bytes only
    // would leave 0000FFFB, which a 4-byte reader sees as 65531 instead of -5.
    AdjustReadValue(keyword, buffer, (callerSize == 4 && keySize == 2) ? 4 : keySize);
    return S_OK;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

// Changes the value in place after it was copied, so the private block keeps what was stored.
// Nothing is reported back: where a lookup fails, the value simply stays as read.
void CDriverContext::AdjustReadValue(const char* keyword, void* buffer, LONG width) {
  // `width`: the bytes of the value in the buffer (a 2-byte field read into 4 bytes is extended).
  if (width > 4) return;
  const LONG w = width;
  const ReadAdjustment* adjustment = FindReadAdjustment(keyword);
  if (!adjustment) return;
  switch (adjustment->kind) {
    case ReadAdjustment::DIRECTED_SHIFT:
      // A direction byte of 0 turns a stored 5 into -5; any other byte leaves it at 5. Under TYPE2
      // the byte is not consulted at all.
      if (!SettingIs("ImageShiftType", "TYPE2") && BlockU8(adjustment->directionOffset) == 0)
        WriteWidth(buffer, w, -ReadWidth(buffer, w));
      return;
    case ReadAdjustment::BIND_SHIFT:
      // A stored 3 millimetres is read as 30.
      WriteWidth(buffer, w, ReadWidth(buffer, w) * 10);
      return;
    case ReadAdjustment::SCALED_USER_PAPER:
      if (figureType_ == 0) WriteWidth(buffer, w, ReadWidth(buffer, w) * 10);
      return;
    case ReadAdjustment::OUTPUT_PAPER:
      // Both conditions are needed: the stored choice is 357 and the page paper itself is
      // oversize. If no default paper can be had, 357 is returned unchanged.
      if (ReadWidth(buffer, w) == kUsePaperSize && IsOversizePaper(BlockI16(kPaperSizeAt))) {
        LONG paper = kUsePaperSize;
        if (SUCCEEDED(GetDefaultPaperValue(&paper))) WriteWidth(buffer, w, paper);
      }
      return;
    case ReadAdjustment::FULL_BLEED:
      if (SettingIs("Overlay_DlgType", "SoftAndPrinter2Overlay")) {
        // The table is built anew for each read of this keyword, but only when the two-overlay
        // dialog is set.
        PaperSizeTable table(printer_, printerKey_, vendorName_, GetTicketFeatureRecord());
        if (table.NeedsFullBleedFallback(privateBlock_, SettingIs("FullBleed", "Enable"),
                                         SettingIs("FullBleedDepend", "Enable")))
          WriteWidth(buffer, w, 0);
      }
      return;
    case ReadAdjustment::OVERLAY_PRINT: {
      LONG mode = 0;
      // This can only switch the value on; in other modes the stored value stands. The nested
      // ReadNumber does not loop back here, because JobZVdmOverlayMode has no row in
      // kReadAdjustments.
      if (SettingIs("Overlay_DlgType", "SoftAndPrinter2Overlay") &&
          SUCCEEDED(ReadNumber("JobZVdmOverlayMode", &mode)) && mode == 2)
        WriteWidth(buffer, w, 1);
      return;
    }
  }
}

// ---- Derived keywords ----------------------------------------------------------------------

HRESULT CDriverContext::GetDerivedValue(const char* keyword, void* buffer, LONG* size) {
  const LONG keySize = DerivedSizeOf(keyword);
  if (ctxutil::Is(keyword, "PageZVdmOutputHalfPaperSize") || ctxutil::Is(keyword, "PageZVdmOutputQuarterPaperSize")) {
    // The result is written as a 32-bit number, so a keyword table that gives another size is
    // refused.
    if (keySize != 4) return E_FAIL;
    const LONG callerSize = *size;
    *size = 4;
    if (!buffer || callerSize < 4) return S_OK;
    const bool quarter = ctxutil::Is(keyword, "PageZVdmOutputQuarterPaperSize");
    LONG id = BlockI16(kOutPaperSizeAt);
    const LONG page = BlockI16(kPaperSizeAt);
    const bool profile = BlockI16(kProfileIndexAt) != 0;
    bool fromPage = false;
    // Finds the real sheet behind the output choice before halving it. With output 2359, profile
    // index 0 gives the page paper and any other index gives the profile's paper.
    if (id == kUsePaperSize || (id == kUsePaperProfile && !profile)) {
      id = page;
      fromPage = true;
    } else if (id == kUsePaperProfile) {
      id = BlockI16(kProfilePaperAt);
    }
    LONG result = id;
    // User-paper ids and the user size 256 are returned as they are; other ids are translated by
    // the model into its half or quarter paper.
    if (!(id & kCustomPaperBit) && id != 256) {
      // The raw block read skipped the OUTPUT_PAPER adjustment, so the swap of an oversize page
      // paper for the default one is repeated here. It applies only when the id came from the page
      // paper.
      if (fromPage && IsOversizePaper(id)) GetDefaultPaperValue(&id);
      result = id;
      if (deviceModel_) {
        LONG mapped = 0;
        HRESULT hr = quarter ? deviceModel_->GetQuarterPaperValue(id, &mapped) : deviceModel_->GetHalfPaperValue(id, &mapped);
        // A paper the model cannot map keeps its whole-size id, and the call still succeeds.
        if (SUCCEEDED(hr)) result = mapped;
      }
    }
    const int32_t v = result;
    std::memcpy(buffer, &v, 4);
    return S_OK;
  }
  if (ctxutil::Is(keyword, "PageZVdmWatermarkTransparentPercent")) {
    const LONG callerSize = *size;
    *size = 4;
    if (buffer && callerSize >= 4) {
      // No store or block is consulted: the answer is 50 for any job.
      const int32_t v = 50;
      std::memcpy(buffer, &v, 4);
    }
    return S_OK;
  }
  if (ctxutil::Is(keyword, "PageZVdmWatermarkSharing")) {
    const LONG callerSize = *size;
    *size = 4;
    if (!buffer || callerSize < 4) return S_OK;
    LONG index = 0;
    // The sharing state belongs to the watermark currently chosen in PageZVdmWatermarkList, so it
    // changes with that keyword. Errors from either lookup go to the caller, with *size already
    // set to 4.
    HRESULT hr = ReadNumber("PageZVdmWatermarkList", &index);
    if (FAILED(hr)) return hr;
    CWatermarkStore store(printer_, printerKey_, vendorName_);
    LONG state = 0;
    hr = store.GetSharingState(index, &state);
    if (FAILED(hr)) return hr;
    const int32_t v = state;
    std::memcpy(buffer, &v, 4);
    return S_OK;
  }
  if (ctxutil::Is(keyword, "JobZVdmPrintQualityICMProfileName")) {
    const LONG callerSize = *size;
    *size = keySize;
    if (!buffer || callerSize < keySize || !printer_) return S_OK;
    // The value is read whole and as much of it as fits is kept, terminated inside the field.
    DWORD type = 0, needed = 0;
    // The first call only asks for the length, which is why its result is ignored and needed is
    // tested instead. No data, or more than 1 MiB, leaves the caller's buffer untouched with S_OK.
    GetPrinterDataExW(printer_, u"CopyFiles\\ICM", u"Files", &type, nullptr, 0, &needed);
    if (needed == 0 || needed > 1u << 20) return S_OK;
    std::vector<BYTE> data(needed + 2, 0);
    if (GetPrinterDataExW(printer_, u"CopyFiles\\ICM", u"Files", &type, data.data(), needed, &needed) != ERROR_SUCCESS)
      return S_OK;
    std::vector<BYTE> field(size_t(keySize), 0);
    // At most keySize - 2 bytes go into the zeroed field, so its last character stays zero. This
    // requires a keyword size of at least 2.
    std::memcpy(field.data(), data.data(), std::min<size_t>(needed, size_t(keySize) - 2));
    std::memcpy(buffer, field.data(), field.size());
    return S_OK;
  }
  for (const TabKeyword& t : kTabKeywords)
    if (ctxutil::Is(keyword, t.keyword)) return ReadPerPageDerived(keyword, buffer, size);
  if (ctxutil::Is(keyword, "JobZVdmPerPageSettingListNameText")) return ReadPerPageDerived(keyword, buffer, size);
  if (ctxutil::Is(keyword, "JobZVdmOverlayFileName") || ctxutil::Is(keyword, "JobZVdmOtherOverlayFileName") ||
      ctxutil::Is(keyword, "JobZVdmOverlayOverlayName"))
    return ReadOverlayDerived(keyword, buffer, size);
  // Derived keywords without a value of their own (the per-page list elements).
  *size = keySize;
  // Success here means only that the size is known; the buffer has not been written.
  return S_OK;
}

LONG CDriverContext::DerivedSizeOf(const char* keyword) const {
  // Starts at -1 so that a lookup that sets nothing does not pass for a real size.
  LONG size = -1;
  GetKeywordSize(keyword, &size);
  return size;
}

// Answers from the list chosen in JobZVdmPerPageSettingList. The name's size is the length of the
// stored text, while the tab settings are 4-byte numbers.
HRESULT CDriverContext::ReadPerPageDerived(const char* keyword, void* buffer, LONG* size) {
  LONG list = 0;
  HRESULT hr = ReadNumber("JobZVdmPerPageSettingList", &list);
  if (FAILED(hr)) return hr;
  CPTListStore store(printer_, printerKey_, vendorName_, CPTListStore::INTER_SHEET_LISTS);
  if (ctxutil::Is(keyword, "JobZVdmPerPageSettingListNameText")) {
    // 34 bytes are 17 characters with the terminator; the array holds one more, so a name that
    // fills the whole length still ends in zero.
    constexpr DWORD kNameBytes = 34;
    WCHAR name[kNameBytes / 2 + 1] = {};
    DWORD got = kNameBytes;
    // With no list chosen the name is empty: size 0 and success, without asking the store.
    if (list <= 0) {
      *size = 0;
      return S_OK;
    }
    hr = store.GetListName(list, name, &got);
    if (FAILED(hr)) return hr;
    if (got > kNameBytes) got = kNameBytes;
    const LONG callerSize = *size;
    *size = LONG(got);
    if (buffer && callerSize >= LONG(got)) {
      std::memcpy(buffer, name, got);
      // The copy stays a terminated text whatever the stored value held.
      if (got >= 2) reinterpret_cast<BYTE*>(buffer)[got - 1] = reinterpret_cast<BYTE*>(buffer)[got - 2] = 0;
    }
    return S_OK;
  }
  for (const TabKeyword& t : kTabKeywords) {
    if (!ctxutil::Is(keyword, t.keyword)) continue;
    const LONG callerSize = *size;
    *size = 4;
    if (!buffer || callerSize < 4) return S_OK;
    // Has to come before the reader call, on the same store object, because it selects which tab
    // paper the reader answers for. Without TYPE2 the Index1 and Index2 keywords go to the same
    // reader with the same arguments.
    if (SettingIs("PPS_TabPaperSetting", "TYPE2")) store.SetTabSettingNumber(t.tabPaper);
    LONG value = 0;
    hr = (store.*t.reader)(list, &value);
    if (FAILED(hr)) return hr;
    const int32_t v = value;
    std::memcpy(buffer, &v, 4);
    return S_OK;
  }
  return E_FAIL;
}

// S_FALSE means the keyword does not apply to the present overlay settings; *size is set but the
// buffer is not written. The store is consulted even for a pure size query, so such a query can
// fail too.
HRESULT CDriverContext::ReadOverlayDerived(const char* keyword, void* buffer, LONG* size) {
  const LONG keySize = DerivedSizeOf(keyword);
  const LONG callerSize = *size;
  *size = keySize;
  CPTListStore store(printer_, printerKey_, vendorName_, CPTListStore::FORMS);
  const bool twoOverlay = SettingIs("Overlay_DlgType", "SoftAndPrinter2Overlay");
  bool creating = false;
  if (twoOverlay) {
    LONG mode = 0;
    ReadNumber("JobZVdmOverlayMode", &mode);
    // Modes 1 and 4 count as creating a form. A failed read leaves mode at 0, which means not
    // creating.
    creating = mode == 1 || mode == 4;
  } else {
    LONG create = 0;
    if (SUCCEEDED(ReadNumber("JobZVdmOverlayCreate", &create))) {
      char name[256] = {};
      LONG length = sizeof(name);
      // The option is compared by its name, so the number behind "ON" may differ between keyword
      // tables.
      creating = SUCCEEDED(TableValueToName("JobZVdmOverlayCreate", create, name, &length, nullptr)) && length > 0 &&
                 std::strcmp(name, "ON") == 0;
    }
  }
  WCHAR text[kFormPathBytes / 2 + 1] = {};
  DWORD got = kFormPathBytes;
  HRESULT hr = S_OK;
  if (ctxutil::Is(keyword, "JobZVdmOverlayFileName")) {
    if (creating) {
      hr = store.GetCreateFormPath(text, &got);
    } else {
      LONG index = 0;
      hr = ReadNumber("JobZVdmOverlayList", &index);
      // A negative index means no form is chosen and is an error here, not an empty name.
      if (SUCCEEDED(hr)) hr = index >= 0 ? store.GetForm(index, text, &got) : E_FAIL;
    }
  } else if (ctxutil::Is(keyword, "JobZVdmOtherOverlayFileName")) {
    LONG print = 0, pages = 0, index = 0;
    ReadNumber("JobZVdmOtherOverlayPrint", &print);
    ReadNumber("JobZVdmOverlayPrintPages", &pages);
    // The second overlay has a file only under the TYPE2 dialog, with its print option at 1 and
    // the pages option at 2.
    if (!SettingIs("SoftOverlay_DlgType", "TYPE2") || print != 1 || pages != 2) return S_FALSE;
    hr = ReadNumber("JobZVdmOtherOverlayList", &index);
    if (SUCCEEDED(hr)) hr = index >= 0 ? store.GetForm(index, text, &got) : E_FAIL;
  } else {
    if (!creating) return S_FALSE;
    hr = store.GetCreateFormName(text, &got);
  }
  if (FAILED(hr)) return hr;
  // A reported length beyond the local array is refused before it can be used as a copy length.
  if (got > kFormPathBytes) return E_FAIL;
  if (buffer && callerSize >= keySize) {
    std::memset(buffer, 0, size_t(keySize));
    // The field was cleared first and its last 2 bytes are never copied over, so a long path is
    // cut short but still terminated.
    std::memcpy(buffer, text, std::min<size_t>(got, size_t(keySize) - 2));
  }
  return S_OK;
}
