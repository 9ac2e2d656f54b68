// Sections "Overlay", "Watermark_Private", "Watermark_Public" and "Watermark_Order": the
// user's overlay forms, the two watermark lists and the watermark order.
#include <string>

#include "fieldvalues.h"
#include "settingsrecord.h"

namespace {

// The path shares its storage with the printer fields below, so an entry is carried through one of
// the two tables, never both.
const SettingsField kFormPath = SETTINGS_FIELD(SettingsFormEntry, szPath, "szPath", kWChar);
const SettingsField kFormPrinter[] = {
    SETTINGS_FIELD(SettingsFormEntry, printer.szFname, "szFname", kChar),
    SETTINGS_FIELD(SettingsFormEntry, printer.szFormName, "szFormName", kChar),
    SETTINGS_FIELD(SettingsFormEntry, printer.dwSrcType, "dwSrcType", kInt32),
};

#define WM(member, key, kind) SETTINGS_FIELD(WatermarkRecord, member, key, kind)
const SettingsField kWatermarkFields[] = {
    WM(szKey, "szKey", kChar),           WM(szWmkTitle, "szWmkTitle", kWChar),
    WM(szWmkStr, "szWmkStr", kWChar),    WM(szFontName, "szFontName", kWChar),
    WM(nStyle, "nStyle", kInt16),        WM(wSize, "wSize", kUInt16),
    WM(crColor, "crColor", kInt32),      WM(nAngle, "nAngle", kInt16),
    WM(ptWmkPosX, "ptWmkPos.x", kInt32), WM(ptWmkPosY, "ptWmkPos.y", kInt32),
    WM(ptStrPosX, "ptStrPOS.x", kInt32), WM(ptStrPosY, "ptStrPOS.y", kInt32),
    WM(wFrame, "wFrame", kUInt16),       WM(bBkGrnd, "bBkGrnd", kUInt8),
    WM(bFstPg, "bFstPg", kUInt8),        WM(bMultiStamp, "bMultiStamp", kUInt8),
};

// szKey and bPublic travel beside the name, so an order entry is stored in full and not as an
// index into the watermark lists.
const SettingsField kOrderFields[] = {
    SETTINGS_FIELD(WatermarkOrderEntry, szKey, "szKey", kChar),
    SETTINGS_FIELD(WatermarkOrderEntry, bPublic, "bPublic", kInt32),
    SETTINGS_FIELD(WatermarkOrderEntry, szName, "szName", kWChar),
};

// Reads a count key; a count above the bound fails the section (ERROR_INVALID_DATA, the key
// named) and reads as absent.
bool ReadCount(const SettingsDocument* doc, LPCWSTR section, LPCWSTR key, uint32_t bound, uint32_t* count,
               SectionOutcome* out) {
  bool failed = false;
  bool present = ReadSettingsCount(doc, section, key, bound, count, &failed);
  if (failed) out->Fail(ERROR_INVALID_DATA);
  return present;
}

// The array is zero-filled because missing keys leave their fields untouched. It comes from the
// process heap and must be released there.
template <typename T>
T* AllocateArray(uint32_t count) {
  return static_cast<T*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(T) * (size_t)count));
}

// Reads a bounded count and, when present, replaces the array with a zero-filled one of that
// many entries. False when the section must end at once (no memory).
template <typename T>
bool ReadArray(const SettingsDocument* doc, LPCWSTR section, LPCWSTR key, uint32_t bound, T** array,
               uint32_t* count, SectionOutcome* out) {
  uint32_t n = 0;
  // True here means only that memory did not run out. An absent or refused count keeps the old
  // array and count, and a refusal shows solely in out->failed.
  if (!ReadCount(doc, section, key, bound, &n, out)) return true;
  *array = nullptr;
  *count = 0;
  // A count of 0 that is present empties the list, unlike an absent one. The old array is not
  // freed here.
  if (n == 0) return true;
  *array = AllocateArray<T>(n);
  // The count is still 0 at this point, so a failed allocation leaves a consistent empty list
  // behind.
  if (!*array) {
    out->Fail(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  *count = n;
  return true;
}

template <typename T, size_t N>
void Items(BOOL write, SettingsDocument* doc, LPCWSTR section, const char* prefix, T* items, uint32_t count,
           const SettingsField (&fields)[N], SectionOutcome* out) {
  // Numbers the keys from 1, so items[0] has the prefix "Form1." or "WMInfo1.". A null array is
  // skipped whatever its count, and a failing field does not keep the others from being handled.
  for (uint32_t i = 0; items && i < count; ++i) {
    std::string base = prefix + std::to_string(i + 1) + ".";
    for (const SettingsField& f : fields) {
      std::u16string key = WideKey(base + f.key);
      out->Record(write ? WriteFieldValue(doc, section, key.c_str(), &items[i], f.field)
                        : ReadFieldValue(doc, section, key.c_str(), &items[i], f.field));
    }
  }
}

}  // namespace

// overlayDlgType must be the same kind of model for writing and reading, since it selects the keys
// and the half of the union they fill. flags is needed only for reading.
BOOL SerializeOverlaySection(BOOL write, SettingsDocument* doc, SettingsRecord* record, const BYTE* flags,
                             LONG overlayDlgType) {
  if (!doc || !record) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const WCHAR* s = u"Overlay";
  SectionOutcome out;
  if (write) {
    out.Record(SetSettingsInt(doc, s, u"FormListNum", (LONG)record->formCount));
  } else {
    // A cleared flag succeeds without touching the record's forms.
    if (!flags[kSectionForms]) return TRUE;
    // With "FormListNum" absent, the forms already in the record stay and the item keys are read
    // into them.
    if (!ReadArray(doc, s, u"FormListNum", kMaxSettingsForms, &record->forms, &record->formCount, &out))
      return out.Result();
  }
  bool software = overlayDlgType == 1 || overlayDlgType == 2;
  if (software) {
    // Items takes its field table as an array reference and derives the length from it, so the
    // single path field is wrapped in an array of one.
    const SettingsField path[] = {kFormPath};
    Items(write, doc, s, "Form", record->forms, record->formCount, path, &out);
  } else {
    Items(write, doc, s, "Form", record->forms, record->formCount, kFormPrinter, &out);
  }
  return out.Result();
}

BOOL SerializeWatermarkSection(BOOL write, SettingsDocument* doc, SettingsRecord* record, const BYTE* flags,
                               BOOL shared) {
  if (!doc || !record) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const WCHAR* s = shared ? u"Watermark_Public" : u"Watermark_Private";
  // References to the record's own members let one body serve both lists, and ReadArray then
  // updates the record directly.
  WatermarkRecord*& list = shared ? record->sharedWatermarks : record->userWatermarks;
  uint32_t& count = shared ? record->sharedWatermarkCount : record->userWatermarkCount;
  SectionOutcome out;
  if (write) {
    out.Record(SetSettingsInt(doc, s, u"WMInfoCnt", (LONG)count));
  } else {
    // The shared list needs both flags, while the private list needs only kSectionWatermarks.
    if (!flags[kSectionWatermarks] || (shared && !flags[kSectionSharedWatermarks])) return TRUE;
    // Without "WMInfoCnt" the list becomes empty; a count beyond the bound leaves it as it was.
    if (!HasSettingsKey(doc, s, u"WMInfoCnt")) {
      // Only the pointer is dropped, so whoever owns the previous array must still hold it
      // elsewhere.
      list = nullptr;
      count = 0;
    } else if (!ReadArray(doc, s, u"WMInfoCnt", kMaxSettingsWatermarks, &list, &count, &out) || out.failed) {
      // Reached when memory ran out or the count was refused. ReadArray returns true for a
      // refusal, hence the extra test of out.failed; without it, item keys would be read into the
      // old list.
      return out.Result();
    }
  }
  Items(write, doc, s, "WMInfo", list, count, kWatermarkFields, &out);
  return out.Result();
}

BOOL SerializeWatermarkOrderSection(BOOL write, SettingsDocument* doc, SettingsRecord* record, const BYTE* flags) {
  if (!doc || !record) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const WCHAR* s = u"Watermark_Order";
  SectionOutcome out;
  if (write) {
    out.Record(SetSettingsInt(doc, s, u"WMOrderCnt", (LONG)record->watermarkOrderCount));
  } else {
    // The order has no flag of its own and follows kSectionWatermarks, even when the shared list
    // is left out.
    if (!flags[kSectionWatermarks]) return TRUE;
    if (!ReadArray(doc, s, u"WMOrderCnt", kMaxSettingsWatermarkOrder, &record->watermarkOrder,
                   &record->watermarkOrderCount, &out))
      return out.Result();
  }
  // The entries are taken as they stand: nothing here checks that an szKey has a matching
  // watermark in either list.
  Items(write, doc, s, "WMOrder", record->watermarkOrder, record->watermarkOrderCount, kOrderFields, &out);
  return out.Result();
}
