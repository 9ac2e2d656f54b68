// Capability options built in code (stored lists, fonts, user papers, profiles), the caches
// they fill, whether a keyword applies to the model at all, and the sorting of option lists.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "contextutil.h"
#include "drivercontext.h"
#include "hostinfo.h"
#include "optionfamilies.h"
#include "ptfeaturemodel.h"
#include "settingstore.h"
#include "userpaper.h"
#include "wstr.h"

namespace {

// Print Schema name given to user papers when the caller's records supply none for "UserPaper".
constexpr const char kCustomMediaSize[] = "psk:CustomMediaSize";
// Counts the terminating null, so a name keeps at most 90 bytes.
constexpr size_t kProfileDisplayBytes = 91;
// A byte offset into the entry, not a character index; the first text starts at byte 0.
constexpr size_t kResidentSecondTextAt = 82;

// Picks which of the three printer lists ListFamilyOptions reads for a colour keyword. Keywords
// can share a list: the text, photo and graph destination modes all use list 1.
struct ResidentProfileList {
  const char* keyword;
  int list;  // 0 simulation, 1 destination, 2 RGB source
};
constexpr ResidentProfileList kResidentProfileLists[] = {
    {"JobZVdmPrintQualityColoradjustSimulationProfileMode", 0},
    {"JobZVdmPrintQualityColoradjustDestinationProfileModeForText", 1},
    {"JobZVdmPrintQualityColoradjustDestinationProfileModeForPhoto", 1},
    {"JobZVdmPrintQualityColoradjustDestinationProfileModeForGraph", 1},
    {"JobZVdmPrintQualityColoradjustRGBColorProfileModeForPhoto", 2},
    {"JobZVdmPrintQualityColoradjustRGBColorProfileModeForGraph", 2},
    {"JobZVdmPrintQualityColoradjustRGBColorProfileModeForText", 2},
};

// The keywords whose availability tests another feature than their own UI feature.
struct FeatureOverride {
  // Replaces the uiFeature of the keyword's own entry when IsKeywordAvailable asks the model, and
  // also supplies a feature for a keyword that has no entry.
  const char* keyword;
  const char* uiFeature;
};
constexpr FeatureOverride kAvailabilityFeatures[] = {
    {"PageZVdmImageShiftSetup", "ImageShift_SwitchSetup"},
    {"JobZVdmCombinationType", "Engine2in1"},
    {"JobZVdmOHPInterleave", "OHP_Interleave"},
    {"JobZVdmOHPInterleaveType", "OHP_Interleave_op"},
    {"JobZVdmPerPageSettingListElementTab", "PPS_TabPaperSetting"},
    {"JobZVdmPerPageSettingListElementTabText", "PPS_TabPaper"},
    {"JobZVdmPerPageSettingListElementTabPosition", "PPS_TabPosition"},
    {"JobZVdmPerPageSettingListElementTray", "PPS_PaperSrc"},
    {"JobZVdmPerPageSettingListElementFeedDirection", "PPS_FeedDirection"},
    {"JobZVdmPerPageSettingListElementStaple", "PPS_Staple"},
    {"JobZVdmPerPageSettingListElementStapleStop", "PPS_FinishStapling"},
    {"JobZVdmPerPageSettingListElementHolePunch", "PPS_HolePunch"},
    {"JobZVdmPerPageSettingListElementGlossyMode", "PPS_GlossyMode"},
    {"JobZVdmPerPageSettingListElementInsertPageNumber", "PPS_InsertPage"},
    {"JobZVdmPerPageSettingHolePunchType", "PPS_PunchSetting"},
    {"JobZVdmPerPageSettingStapleType", "PPS_StapleSetting"},
    {"JobZVdmNumberingType", "NumberDlg_Type"},
    {"JobZVdmNumberingDensity", "NumberDlg_Color"},
    {"JobZVdmHeaderPosition", "HeaderPosition"},
    {"JobZVdmFooterPosition", "FooterPosition"},
    {"JobZVdmOverlayCreate", "Overlay"},
    {"JobZVdmPrintQualityColorMode2Color", "2Color"},
};

// The overlay keywords that need an option of the model's "Overlay_Switch" list.
struct OverlaySwitchNeed {
  // Checked only while the "Overlay_DlgType" setting is "SoftAndPrinter2Overlay". Passing is not
  // enough by itself: JobZVdmOverlayCreate needs "Ovl_Host_Create" here and is then still tested
  // against the "Overlay" feature.
  const char* keyword;
  const char* option;
};
constexpr OverlaySwitchNeed kOverlaySwitchNeeds[] = {
    {"JobZVdmOverlayDevOvlSurfacePrint", "Ovl_Device_Print"},
    {"JobZVdmOverlayDevOvlSurfaceSelName", "Ovl_Device_Print"},
    {"JobZVdmOverlayDevOvlSurfaceSelColor", "Ovl_Device_Print"},
    {"JobZVdmOverlayDevOvlSurfaceSelDensity", "Ovl_Device_Print"},
    {"JobZVdmOverlayDevOvlSurfaceSelPlacement", "Ovl_Device_Print"},
    {"JobZVdmOverlayDevOvlBackPrint", "Ovl_Device_Print"},
    {"JobZVdmOverlayDevOvlBackSelName", "Ovl_Device_Print"},
    {"JobZVdmOverlayDevOvlBackSelColor", "Ovl_Device_Print"},
    {"JobZVdmOverlayDevOvlBackSelDensity", "Ovl_Device_Print"},
    {"JobZVdmOverlayDevOvlBackSelPlacement", "Ovl_Device_Print"},
    {"JobZVdmOverlayDevOvlSameSurface", "Ovl_Device_Print"},
    {"JobZVdmOverlayDevOvlPages", "Ovl_Device_Print"},
    {"JobZVdmOverlayPrint", "Ovl_Host_Print"},
    {"JobZVdmOverlayList", "Ovl_Host_Print"},
    {"JobZVdmOverlayPrintPages", "Ovl_Host_Print"},
    {"JobZVdmOverlayPrintPlacement", "Ovl_Host_Print"},
    {"JobZVdmOverlayCreate", "Ovl_Host_Create"},
};

bool ListHas(const ModelOptionList& list, const char* key) {
  for (const ModelOption& o : list)
    if (o.key == key) return true;
  return false;
}

// The display name of a printer-resident profile entry: "%s (%s)" of its second and first text,
// or the second alone; cut to the 91 bytes it has room for, at a character boundary.
std::string ResidentProfileName(const BYTE* entry) {
  const std::string first = WideToAnsi(reinterpret_cast<const WCHAR*>(entry));
  // The buffer has one more unit than the field and starts zeroed, so the text is terminated even
  // when it fills the field to its last byte.
  WCHAR second[(kResidentProfileSize - kResidentSecondTextAt) / 2 + 1] = {};
  std::memcpy(second, entry + kResidentSecondTextAt, kResidentProfileSize - kResidentSecondTextAt);
  std::string name = WideToAnsi(second);
  if (!first.empty()) name += " (" + first + ")";
  if (name.size() > kProfileDisplayBytes - 1) {
    // Cut to whole characters of the ANSI code page.
    size_t keep = 0;
    while (keep < name.size()) {
      const size_t step = IsDBCSLeadByte(BYTE(name[keep])) ? 2 : 1;
      // Stops before a character that would cross the limit. With 89 bytes kept, a two-byte
      // character would make 91, over the 90 allowed, so the name ends at 89 bytes instead of on
      // half a character.
      if (keep + step > kProfileDisplayBytes - 1) break;
      keep += step;
    }
    name.resize(keep);
  }
  return name;
}

}  // namespace

// Appends to records without clearing them, so whatever the caller had there stays in front. The
// display name is not carried over; only the name and the standard option are.
HRESULT CDriverContext::ToOptionRecords(const OptionRecordList& entries, std::vector<KeywordOptionRecord>* records) {
  if (!records) return E_INVALIDARG;
  for (const OptionRecord& e : entries) {
    if (e.name.empty()) continue;
    records->push_back(KeywordOptionRecord{e.name, 0, "", "", e.standardOption});
  }
  return S_OK;
}

// Only a successful read sets fontListRead_, so after a failure the next call tries again. A
// successful read that finds no fonts still counts as read.
HRESULT CDriverContext::EnsureFontList() {
  if (fontListRead_) return S_OK;
  HRESULT hr = E_FAIL;
  try {
    hr = EnumerateInstalledFonts(&fontList_);
  } catch (const std::exception&) {
    hr = E_FAIL;
  }
  // Drops entries gathered before a failure, so no partial list is left for later use.
  if (FAILED(hr)) fontList_.clear();
  fontListRead_ = SUCCEEDED(hr);
  return hr;
}

// There is no read flag here: a filled list is the sign that papers were collected, so as long as
// it stays empty each call collects again.
HRESULT CDriverContext::EnsureUserPaperList() {
  if (!userPaperList_.empty()) return S_OK;
  LPCSTR pdl = nullptr;
  // The PDL name falls back to "PS" when there is no model, the query fails, or the answer is null
  // or empty.
  if (!deviceModel_ || FAILED(deviceModel_->GetPdlType(&pdl)) || !pdl || !*pdl) pdl = "PS";
  try {
    UserPaperSource source(printer_, printerKey_, vendorName_, GetTicketFeatureRecord());
    source.SetPdlName(pdl);
    return source.CollectUserPapers(&userPaperList_, false);
  } catch (const std::exception&) {
    userPaperList_.clear();
    return E_FAIL;
  }
}

// Clears entries but only adds to records, which may be null. ListFamilyOptions has to run before
// the append, because it searches the caller's own records for the "UserPaper" name. A keyword
// with no options built in code gives S_OK and a count of 0.
HRESULT CDriverContext::ListKeywordOptions(const char* keyword, OptionRecordList* entries,
                                           std::vector<KeywordOptionRecord>* records, LONG* count) {
  if (!keyword || !*keyword || !entries || !count) return E_FAIL;
  try {
    entries->clear();
    HRESULT hr = ListFamilyOptions(keyword, entries, records);
    *count = LONG(entries->size());
    if (*count > 0 && records) ToOptionRecords(*entries, records);
    return hr;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

// Branches return as soon as they match, so order matters within a family:
// JobZVdmPerPageSettingListElementTabOutPaperSize is FAMILY_PROFILE_ID and must be caught before
// the general branch for that family. A store that cannot be loaded or counted returns its error
// before anything is pushed. A keyword that fits no branch falls through to S_OK with entries
// unchanged.
HRESULT CDriverContext::ListFamilyOptions(const char* keyword, OptionRecordList* entries,
                                          const std::vector<KeywordOptionRecord>* records) {
  const OptionFamily family = OptionFamilyOf(keyword);
  if (family == FAMILY_PAPER) {
    // The result is ignored: a failed collection does not fail the keyword, which then lists
    // whatever userPaperList_ holds.
    EnsureUserPaperList();
    std::string ps = kCustomMediaSize;
    if (records)
      for (const KeywordOptionRecord& r : *records)
        if (r.optionKeyword == "UserPaper" && !r.printSchemaName.empty()) {
          // The first "UserPaper" record with a Print Schema name wins, and that one name is given
          // to all the user papers in the list.
          ps = r.printSchemaName;
          break;
        }
    // The half and quarter output sizes get the same option names, but with an empty display name.
    const bool sized = ctxutil::Is(keyword, "PageZVdmPaperSize") || ctxutil::Is(keyword, "PageZVdmOutputPaperSize");
    for (const UserPaperEntry& u : userPaperList_)
      entries->push_back(OptionRecord{u.optionName, sized ? u.displayName : std::string(), ps});
    return S_OK;
  }
  if (family == FAMILY_WATERMARK_LIST) {
    CWatermarkStore store(printer_, printerKey_, vendorName_);
    LONG total = 0, mode = 0;
    HRESULT hr = store.GetTotalCount(&total);
    if (FAILED(hr)) return hr;
    store.GetReadMode(&mode);
    for (LONG i = 0; i < total; ++i) {
      BYTE record[kWatermarkRecordSize] = {};
      // A failed read still adds an option, with an empty display name, so the numbering follows
      // the index: the record at index 2 is "List0003" whether or not those before it could be
      // read.
      hr = mode == 1 ? store.ReadWatermarkOrdered(i, record) : store.ReadWatermarkUnordered(i, record);
      std::string name;
      if (SUCCEEDED(hr)) {
        WCHAR wide[33] = {};
        // Copies the 64 bytes at offset 32, which are 32 units; the 33rd stays zero and ends the
        // text.
        std::memcpy(wide, record + 32, 64);
        name = WideToAnsi(wide);
      }
      entries->push_back(OptionRecord{ctxutil::Numbered("List", i + 1), name, std::string()});
    }
    return S_OK;
  }
  if (family == FAMILY_OVERLAY_LIST) {
    CPTListStore store(printer_, printerKey_, vendorName_, CPTListStore::FORMS);
    DWORD forms = 0;
    HRESULT hr = store.GetFormCount(&forms);
    if (FAILED(hr)) return hr;
    // The cap holds the list to 10000 options however many forms the store reports.
    for (DWORD i = 0; i < forms && i < 10000; ++i) {
      char name[261] = {};
      DWORD size = sizeof(name);
      // Blanks the name so that nothing a failed call left in the buffer is shown; the form keeps
      // its number.
      if (FAILED(store.GetFormDisplayName(LONG(i), name, &size))) name[0] = 0;
      entries->push_back(OptionRecord{ctxutil::Numbered("List", LONG(i) + 1), name, std::string()});
    }
    return S_OK;
  }
  // The tab text font keyword is matched by name because it has no row in kOptionFamilies. A
  // failed font enumeration is not reported; it gives an empty list with S_OK.
  if (family == FAMILY_FONT_NAME || ctxutil::Is(keyword, "JobZVdmPerPageSettingListElementTabTextFontName")) {
    EnsureFontList();
    for (const OptionRecord& f : fontList_) entries->push_back(OptionRecord{f.name, f.displayName, std::string()});
    return S_OK;
  }
  if (family == FAMILY_COPY_PROTECT_TYPE) {
    // The options come from the machine string keyword, not from the keyword asked for; without
    // that entry the list is empty.
    if (const KeywordEntry* machine = Entry("JobZVdmCopyProtectStringTypeMachine"))
      for (const KeywordOptionRecord& r : machine->options)
        entries->push_back(OptionRecord{r.optionKeyword, r.displayName, std::string()});
    return S_OK;
  }
  if (family == FAMILY_ENTRY_NAME || family == FAMILY_ENTRY_NAME_PER_PAGE) {
    // The row lists are large: kept off the stack.
    auto heap = std::make_unique<CEntryPaperNameStore>(printer_, printerKey_, vendorName_);
    CEntryPaperNameStore& store = *heap;
    HRESULT hr = store.Load();
    if (FAILED(hr)) return hr;
    SHORT count = 0;
    store.GetCount(&count);
    for (LONG i = 0; i <= count && i <= LONG(kEntryPaperNameRows) - 1; ++i) {
      const WCHAR* text = nullptr;
      SHORT id = 0;
      // The list ends at the first row that lacks a text or an id, and later rows are not looked
      // at. Option names use the stored id, not the row index, so a first row with id 7 becomes
      // "List0007".
      if (store.GetEntry(i, &text) != S_OK || store.GetEntryId(i, &id) != S_OK || !text || !text[0]) break;
      // The text field runs up to the id. Copying just those bytes into a zeroed buffer with one
      // spare unit keeps the conversion from running on into the id.
      WCHAR bounded[(kEntryPaperNameIdOffset - kEntryPaperNameTextOffset) / 2 + 1] = {};
      std::memcpy(bounded, text, kEntryPaperNameIdOffset - kEntryPaperNameTextOffset);
      entries->push_back(OptionRecord{ctxutil::Numbered("List", id), WideToAnsi(bounded), std::string()});
    }
    return S_OK;
  }
  if (family == FAMILY_PROFILE_ID && ctxutil::Is(keyword, "JobZVdmPerPageSettingListElementTabOutPaperSize")) {
    const std::vector<ValueKey>* list = nullptr;
    if (deviceModel_ && SUCCEEDED(deviceModel_->GetPerPageOutPaperList(&list)) && list)
      for (const ValueKey& v : *list) entries->push_back(OptionRecord{ctxutil::IdName(v.value), v.key, std::string()});
    // User papers come after the model's own sizes, and here they show their option name instead
    // of their display name.
    EnsureUserPaperList();
    for (const UserPaperEntry& u : userPaperList_)
      entries->push_back(OptionRecord{ctxutil::IdName(u.paperId), u.optionName, std::string()});
    return S_OK;
  }
  if (family == FAMILY_PROFILE_ID) {
    // The row lists are large: kept off the stack.
    auto heap = std::make_unique<CPaperProfileStore>(printer_, printerKey_, vendorName_);
    CPaperProfileStore& store = *heap;
    HRESULT hr = store.Load();
    if (FAILED(hr)) return hr;
    SHORT count = 0;
    store.GetCount(&count);
    // A count above the row limit is treated as no profiles: the list stays empty, the cover entry
    // below is not added either, and the call still succeeds.
    if (count > SHORT(kPaperProfileRows)) return S_OK;
    for (LONG i = 0; i <= count; ++i) {
      SHORT id = 0;
      const BYTE* row = nullptr;
      if (FAILED(store.GetId(i, &id)) || FAILED(store.GetRow(i, &row))) break;
      WCHAR name[75] = {};
      // 148 bytes are 74 units, and the 75th stays zero as the terminator.
      std::memcpy(name, row, 148);
      entries->push_back(OptionRecord{ctxutil::IdName(id), WideToAnsi(name), std::string()});
    }
    // The perfect binding cover takes one extra kind of entry from the model, the one whose value
    // is PPF_INDEX_PB_COVER_USER_PAPER; the model's other cover sizes are passed over here.
    if (ctxutil::Is(keyword, "JobZVdmPerfectBindingCoverSize")) {
      const std::vector<ValueKey>* covers = nullptr;
      if (deviceModel_ && SUCCEEDED(deviceModel_->GetCoverSizeList(&covers)) && covers)
        for (const ValueKey& v : *covers)
          if (v.value == PPF_INDEX_PB_COVER_USER_PAPER)
            entries->push_back(OptionRecord{ctxutil::IdName(v.value), v.key, std::string()});
    }
    return S_OK;
  }
  for (const ResidentProfileList& p : kResidentProfileLists) {
    if (!ctxutil::Is(keyword, p.keyword)) continue;
    CPTListStore store(printer_, printerKey_, vendorName_, CPTListStore::PROFILES);
    DWORD count = 0;
    HRESULT hr = p.list == 0 ? store.GetSimulationProfileCount(&count)
                 : p.list == 1 ? store.GetDestinationProfileCount(&count)
                               : store.GetRgbSourceProfileCount(&count);
    if (FAILED(hr)) return hr;
    // At most 10 profiles are listed, numbered from 0, so the first is "List0000" where watermarks
    // and overlays begin at "List0001".
    for (DWORD n = 0; n < count && n < 10; ++n) {
      BYTE entry[kResidentProfileSize] = {};
      // A profile that cannot be read keeps its number and gets an empty display name, so the
      // numbers of those after it do not shift.
      hr = p.list == 0 ? store.GetSimulationProfile(LONG(n), entry)
           : p.list == 1 ? store.GetDestinationProfile(LONG(n), entry)
                         : store.GetRgbSourceProfile(LONG(n), entry);
      entries->push_back(
          OptionRecord{ctxutil::Numbered("List", LONG(n)), SUCCEEDED(hr) ? ResidentProfileName(entry) : "", ""});
    }
    return S_OK;
  }
  return S_OK;
}

// Answers 1 unless a test rules the keyword out. The tests go from the host process through tray
// count, colour and overlay options and the disabled keywords to the model's feature. Missing
// information counts as available: an empty feature name or a failed option list query does not
// turn a keyword off.
HRESULT CDriverContext::IsKeywordAvailable(const char* keyword, LONG* applies) {
  if (!keyword || !*keyword || !applies) return E_INVALIDARG;
  *applies = 1;
  // The keyword's entry is found once, for its kind here and its feature below.
  const KeywordEntry* e = Entry(keyword);
  const LONG kind = e ? e->kind : 0;
  if (kind == KEYWORD_KIND_DERIVED && std::u16string(hostProcessName_) == u"printfilterpipelinesvc.exe") {
    *applies = 0;
    return S_OK;
  }
  // "JobZVdmTray" is 11 characters, so the number starts at offset 11 and the length test leaves
  // out the bare name. Tray numbers count from 0: with 3 trays, JobZVdmTray2 passes this test and
  // JobZVdmTray3 does not apply.
  if (std::strstr(keyword, "JobZVdmTray") && !std::strstr(keyword, "JobZVdmTrayAuto") && std::strlen(keyword) > 11) {
    const LONG index = std::atol(keyword + 11);
    LONG trays = 0;
    if (deviceModel_ && SUCCEEDED(deviceModel_->GetTrayCount(&trays)) && index >= trays) {
      *applies = 0;
      return S_OK;
    }
  }
  if (deviceModel_ && (ctxutil::Is(keyword, "JobZVdmPrintQualityICMMethod") ||
                       ctxutil::Is(keyword, "JobZVdmPrintQualityICMTarget"))) {
    ModelOptionList own;
    // The pointer starts at own and is passed by address, so the call can point it at another
    // list; the result must be read through list, not through own.
    const ModelOptionList* list = &own;
    if (SUCCEEDED(deviceModel_->ViewOptionList("ColorSetting", &own, &list)) &&
        (list->empty() || !ListHas(*list, "Color_ICM"))) {
      *applies = 0;
      return S_OK;
    }
  }
  static const ctxutil::KeywordIndex<OverlaySwitchNeed> kOverlaySwitchIndex(kOverlaySwitchNeeds);
  if (const OverlaySwitchNeed* need = kOverlaySwitchIndex.Find(keyword);
      need && SettingIs("Overlay_DlgType", "SoftAndPrinter2Overlay")) {
    ModelOptionList own;
    const ModelOptionList* list = &own;
    if (SUCCEEDED(deviceModel_->ViewOptionList("Overlay_Switch", &own, &list)) &&
        (list->empty() || !ListHas(*list, need->option))) {
      *applies = 0;
      return S_OK;
    }
  }
  // Comes before the feature test, so a disabled keyword is off even when the model has its
  // feature enabled.
  if (disabledIndex_.count(std::string_view(keyword))) {  // the keyword measured once, not per comparison
    *applies = 0;
    return S_OK;
  }
  // Available whatever the model says of its feature, but only once the disabled keywords have
  // been checked.
  if (ctxutil::Is(keyword, "JobZVdmPrintQualityColoradjustSmoothing")) return S_OK;
  KeywordText feature = e ? e->uiFeature : KeywordText();
  static const ctxutil::KeywordIndex<FeatureOverride> kAvailabilityIndex(kAvailabilityFeatures);
  if (const FeatureOverride* o = kAvailabilityIndex.Find(keyword)) feature = o->uiFeature;
  // Assigned last, so for toner save it takes precedence over the feature found above.
  if (ctxutil::Is(keyword, "JobZVdmPrintQualityTonerSave")) feature = "Dnst_TonerSave";
  if (feature.empty() || !deviceModel_) return S_OK;
  LONG enabled = 1;
  HRESULT hr = deviceModel_->IsFeatureEnabled(feature.c_str(), &enabled);
  // On this path applies is still 1, so callers have to look at the result before using it.
  if (FAILED(hr)) return hr;
  *applies = enabled;
  return S_OK;
}

// Sorts in place and keeps the first of each run of equal names: B, A, B becomes A, B, B and then
// A, B.
HRESULT CDriverContext::SortUniqueOptions(std::vector<KeywordOptionRecord>* records) {
  if (!records) return E_INVALIDARG;
  try {
    // Bytes are compared as unsigned, so those from 0x80 up sort after ASCII even where char is
    // signed.
    auto less = [](const KeywordOptionRecord& a, const KeywordOptionRecord& b) {
      if (a.optionKeyword.empty() || b.optionKeyword.empty()) return false;
      return std::lexicographical_compare(a.optionKeyword.begin(), a.optionKeyword.end(), b.optionKeyword.begin(),
                                          b.optionKeyword.end(), [](char x, char y) {
                                            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                                          });
    };
    // A stable insertion sort: the order is not a strict weak one (a record without a name is
    // neither before nor after any other), which the library sorts do not allow.
    for (size_t i = 1; i < records->size(); ++i) {
      size_t j = i;
      while (j > 0 && less((*records)[i], (*records)[j - 1])) --j;
      // Moves record i down to j and shifts those between up by one. With B, C, A, the record at i
      // = 2 walks back to j = 0, giving A, B, C. A record without a name stops the walk, so later
      // records do not pass it.
      if (j != i) std::rotate(records->begin() + long(j), records->begin() + long(i), records->begin() + long(i) + 1);
    }
    // Compares neighbours only, which is why the sort has to run first. Neighbouring records
    // without a name count as equal and become one.
    auto last = std::unique(records->begin(), records->end(), [](const KeywordOptionRecord& a,
                                                                  const KeywordOptionRecord& b) {
      return a.optionKeyword == b.optionKeyword;
    });
    records->erase(last, records->end());
    return S_OK;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}
