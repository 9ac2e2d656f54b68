// Sections "InterSheet1" to "InterSheet10": the user's ten per-page exception lists.
#include <string>

#include "fieldvalues.h"
#include "settingsrecord.h"

namespace {

// Binds a member to its document key and storage kind. The two names may differ (bEntrySet travels
// as "fgUseTabPaper"), so renaming a member must leave the key text as it is.
#define ENTRY(member, key, kind) SETTINGS_FIELD(PerPageEntry, member, key, kind)

// The entry's carried fields in writing order, keyed "ISPerPage<n>.<name>".
const SettingsField kEntryFields[] = {
    ENTRY(szPageRange, "szPageNumber", kWChar),
    ENTRY(nPrintType, "nPrintType", kInt32),
    ENTRY(nPaperSource, "nPaperSource", kInt32),
    ENTRY(nFeedDirection, "nFeedDirection", kInt32),
    ENTRY(nStaple, "nStaple", kInt16),
    ENTRY(nHolePunch, "nHolePunch", kInt16),
    ENTRY(nStapleStop, "fgStapleEnd", kInt32),
    ENTRY(bEntrySet, "fgUseTabPaper", kInt32),
    ENTRY(nTabOutPaperSize, "nOutPaperSize", kInt16),
    ENTRY(byTabUserPaperSizeUnit, "byPPS_UserPaperUnit", kUInt8),
    ENTRY(nTabUserPaperWidthMM, "sizPPS_UserPaperMM.cx", kInt32),
    ENTRY(nTabUserPaperHeightMM, "sizPPS_UserPaperMM.cy", kInt32),
    ENTRY(nTabUserPaperWidthInch, "sizPPS_UserPaperIN.cx", kInt32),
    ENTRY(nTabUserPaperHeightInch, "sizPPS_UserPaperIN.cy", kInt32),
    ENTRY(nTabPaperProfile, "nPaperProFileInfoIndex", kInt16),
    ENTRY(szPPFName, "nPPSPPFValue.szPPFName", kWChar),
    ENTRY(nPPFIndex, "nPPSPPFValue.nPPFIndex", kInt16),
    ENTRY(nPPFPaper, "nPPSPPFValue.nPPFPaper", kInt16),
    ENTRY(szPPFPaperSize[0], "nPPSPPFValue.szPPFPaperSize.cx", kInt32),
    ENTRY(szPPFPaperSize[1], "nPPSPPFValue.szPPFPaperSize.cy", kInt32),
    ENTRY(nPPFFeedDirection, "nPPSPPFValue.nPPFFeedDirection", kInt16),
    ENTRY(nPPFType, "nPPSPPFValue.nPPFType", kInt16),
    ENTRY(nPPFWeightUnit, "nPPSPPFValue.nPPFWeightUnit", kInt16),
    ENTRY(nPPFWeight, "nPPSPPFValue.nPPFWeight", kInt16),
    ENTRY(nPPFColor, "nPPSPPFValue.nPPFColor", kInt16),
    ENTRY(nPPFHole, "nPPSPPFValue.nPPFHole", kUInt8),
    ENTRY(nGlossyMode, "nPPSGlossyMode", kInt32),
    ENTRY(szEntryText, "TabText.szText", kWChar),
    ENTRY(nTabPosition, "TabText.nTabPos", kInt32),
    ENTRY(nTabTextOrientation, "TabText.nOrient", kInt32),
    ENTRY(nTabTextPositionV, "TabText.nPositionV", kInt32),
    ENTRY(nTabTextPositionH, "TabText.nPositionH", kInt32),
    ENTRY(szTabTextFontName, "TabText.szFontName", kWChar),
    ENTRY(nTabTextFontStyle, "TabText.nStyle", kInt32),
    ENTRY(nTabTextFontSize, "TabText.dwSize", kInt32),
    ENTRY(reserved780, "TabText.nRealTabPos", kInt32),
    ENTRY(nTabTextFontColor, "TabText.TextColor", kInt32),
    ENTRY(reserved788, "nIndex", kInt32),
};

// The order is the storage layout: name m belongs to the 32-bit value at byte 4 * m of a 36-byte
// record, so "nGap", index 7, sits at byte 28. Reordering the names would move values to other
// fields.
const char* const kTabPaperNames[9] = {"nPaperSize", "sizPaper.cx", "sizPaper.cy", "ofsHorzTab", "nNumberOfTab",
                                       "nSpaceAbove", "nSpaceBelow", "nGap", "nTextPosition"};

// Builds the field by arithmetic, since byTabSetting is addressed as bytes. Record 1, member 2
// ("sizPaper.cy") lies 36 + 8 = 44 bytes into byTabSetting.
StoredField TabPaperField(int record, int member) {
  return StoredField{(uint16_t)(offsetof(PerPageEntryList, byTabSetting) + 36 * record + 4 * member), 4,
                     StoredField::kInt32, 0, 0};
}

const SettingsField kListName = SETTINGS_FIELD(PerPageEntryList, szListName, "InterSheetListName", kWChar);
// Used for writing only. Reading takes the same key through ReadSettingsCount, so that the bound
// is checked before anything is allocated.
const SettingsField kListCount = SETTINGS_FIELD(PerPageEntryList, nCount, "ISPerPageNum", kUInt32);

// The two tab-paper records: under the shared keys "TabPaper[j]." (the second record's values
// stand, as the shared keys were always written) and under "TabPaper[0]." and "TabPaper[1]." so
// that both survive a round trip. Reading takes a record's own key first.
void TabPapers(BOOL write, SettingsDocument* doc, LPCWSTR section, PerPageEntryList* list, SectionOutcome* out) {
  for (int r = 0; r < 2; ++r) {
    for (int m = 0; m < 9; ++m) {
      StoredField f = TabPaperField(r, m);
      std::u16string shared = WideKey(std::string("TabPaper[j].") + kTabPaperNames[m]);
      std::u16string own = WideKey("TabPaper[" + std::to_string(r) + "]." + kTabPaperNames[m]);
      if (write) {
        out->Record(WriteFieldValue(doc, section, shared.c_str(), list, f));
      } else {
        // The choice is made per value, so a document may mix both forms. Where just the shared
        // keys exist, both records receive the same values.
        const std::u16string& key = HasSettingsKey(doc, section, own.c_str()) ? own : shared;
        out->Record(ReadFieldValue(doc, section, key.c_str(), list, f));
      }
    }
  }
  if (!write) return;
  for (int r = 0; r < 2; ++r)
    for (int m = 0; m < 9; ++m)
      out->Record(WriteFieldValue(doc, section,
                                  WideKey("TabPaper[" + std::to_string(r) + "]." + kTabPaperNames[m]).c_str(), list,
                                  TabPaperField(r, m)));
}

}  // namespace

// Runs the ten lists in turn and keeps going after a bad key; only a failed allocation ends it
// early, with the lists read so far left attached to the record. flags is looked at only when
// reading and must then not be null.
BOOL SerializeInterSheetSections(BOOL write, SettingsDocument* doc, SettingsRecord* record, const BYTE* flags) {
  if (!doc || !record) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SectionOutcome out;
  for (size_t n = 1; n <= kInterSheetLists; ++n) {
    // The flag does not change during the loop, so a cleared flag returns on the first pass,
    // before any slot is touched.
    if (!write && !flags[kSectionInterSheet]) return TRUE;
    std::u16string section = WideKey("InterSheet" + std::to_string(n));
    PerPageEntryList*& slot = record->interSheet[n - 1];
    if (!write) {
      // Made before the document is searched, so a list without a section in the document still
      // replaces the old one, with no entries.
      PerPageEntryList* fresh = CreatePerPageEntryList();
      if (!fresh) {
        out.Fail(ERROR_NOT_ENOUGH_MEMORY);
        return out.Result();
      }
      slot = fresh;  // the previous list stays with whoever attached it
    } else if (!slot) {
      // A missing list writes nothing, not even a zero count, and keys the document already has
      // for it stay.
      continue;
    }
    PerPageEntryList* list = slot;
    const WCHAR* s = section.c_str();
    if (write) {
      out.Record(WriteFieldValue(doc, s, WideKey(kListName.key).c_str(), list, kListName.field));
      out.Record(WriteFieldValue(doc, s, WideKey(kListCount.key).c_str(), list, kListCount.field));
    } else {
      // The name is cut to 16 characters and terminated.
      out.Record(ReadFieldValue(doc, s, WideKey(kListName.key).c_str(), list, kListName.field));
      list->szListName[16] = 0;
      uint32_t count = 0;
      bool failed = false;
      // An absent count and a refused one both give an empty list. The refusal also fails the
      // section, yet the tab papers are still read.
      if (!ReadSettingsCount(doc, s, u"ISPerPageNum", kMaxInterSheetEntries, &count, &failed)) count = 0;
      if (failed) out.Fail(ERROR_INVALID_DATA);
      // Count and pointer are set to empty first and filled only after the allocation succeeded,
      // so nCount is never above zero without an array behind it.
      list->nCount = 0;
      list->pEntries = nullptr;
      if (count > 0) {
        // The memory must be zero-filled: ReadFieldValue leaves a field alone when its key is
        // missing, so zero is the value such fields end up with.
        auto* entries = static_cast<PerPageEntry*>(
            HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(PerPageEntry) * count));
        if (!entries) {
          out.Fail(ERROR_NOT_ENOUGH_MEMORY);
          return out.Result();
        }
        list->pEntries = entries;
        list->nCount = count;
      }
    }
    for (uint32_t e = 0; list->pEntries && e < list->nCount; ++e) {
      // Keys count from 1 while the array counts from 0: pEntries[0] is stored under
      // "ISPerPage1.szPageNumber" and its sister keys.
      std::string prefix = "ISPerPage" + std::to_string(e + 1) + ".";
      for (const SettingsField& f : kEntryFields) {
        std::u16string key = WideKey(prefix + f.key);
        out.Record(write ? WriteFieldValue(doc, s, key.c_str(), &list->pEntries[e], f.field)
                         : ReadFieldValue(doc, s, key.c_str(), &list->pEntries[e], f.field));
      }
    }
    // The tab papers belong to the list and not to an entry, so they are handled once per list,
    // even when it has no entries.
    TabPapers(write, doc, s, list, &out);
  }
  return out.Result();
}
