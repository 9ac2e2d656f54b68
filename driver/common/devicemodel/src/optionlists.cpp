// The option-list builder: from a feature name to its section (with the model's renamings and
// the page-section fall-back), the reader of the section's record kind, the cache, and the
// adjustments some lists get from the feature settings.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "devicemodelcore.h"
#include "modeltables.h"
#include "recordlayout.h"

namespace {

// Features that show in the outline dialog when the model's "Outline" setting is "Enable".
const char* const kOutlineFeatures[] = {"Smoothing", "Thinning", "EdgeType", "AutoTrapping"};

// Kinds whose lists ViewOptionList stores in optionLists_, which is also where the ticket name
// lookups search. Kinds 2, 6 and 9 are read from the file at each request, and kind 10 has its own
// store in keyTextLists_.
constexpr bool IsKeptKind(int kind) {
  return kind == 0 || kind == 1 || kind == 3 || kind == 4 || kind == 5 || kind == 7 || kind == 8;
}

// Erases at most one option and keeps the order of the rest; a key that is not in the list changes
// nothing.
void RemoveFirst(ModelOptionList* list, const char* key) {
  auto it = std::find_if(list->begin(), list->end(), [key](const ModelOption& o) { return o.key == key; });
  if (it != list->end()) list->erase(it);
}

}  // namespace

// Picks the reader for a section kind. Kind 10 is not handled here because ViewOptionList sends it
// to ReadKeyTextSection, so it would end in E_FAIL like an unknown kind. The two paper readers
// take the offset array, count and record size directly instead of the section.
HRESULT CDeviceModelCore::ReadOptionSection(int kind, const DriverDataSectionHeader& header,
                                        const DriverDataSectionDescriptor& d, ModelOptionList* out) {
  feature::SectionInfo section;
  section.header = header;
  section.descriptor = d;
  switch (kind) {
    case 0: return ReadOptionRecords(section, kCollate, out);
    case 1: return ReadOptionRecords(section, kFeature, out);
    case 2: return ReadOptionRecords(section, kSimple, out);
    case 3: return ReadOptionRecords(section, kMediaTray, out);
    case 4: return ReadOutPaperSizeSection(d.entryOffsets, d.count, sizeof(OutPaperSizeRecordLayout), out);
    case 5: return ReadPaperSizeOptions(d.entryOffsets, d.count, sizeof(PaperSizeRecordLayout), out);
    case 6: return ReadOptionRecords(section, kResolution, out);
    case 7:
    case 8: return ReadOptionRecords(section, kShort, out);
    case 9: return ReadOptionRecords(section, kWatermark, out);
    default: return E_FAIL;
  }
}

// Copying form of ViewOptionList. The copy is skipped when the options were read straight into
// out. A list found in optionLists_ replaces whatever out held, while a fresh read appends to it,
// so callers normally pass an empty list.
HRESULT CDeviceModelCore::GetOptionList(LPCSTR requested, ModelOptionList* out) {
  const ModelOptionList* list = nullptr;
  HRESULT result = ViewOptionList(requested, out, &list);
  try {
    if (list && list != out) *out = *list;
  } catch (const std::bad_alloc&) {
  }
  return result;
}

// Finds or builds a feature's list without copying it. On return *list points either at out or at
// a list the model keeps, so callers must read through *list, as out may have been emptied. The
// steps are the enabled check, the alias, the caches, the choice of section or page, reading,
// adjusting and keeping.
HRESULT CDeviceModelCore::ViewOptionList(LPCSTR requested, ModelOptionList* out, const ModelOptionList** list) {
  if (list) *list = out;
  if (!dataFile_) return E_FAIL;
  if (!requested || !*requested || !out || !list) return E_INVALIDARG;
  HRESULT result = S_OK;
  try {
    // The name and the section are terminated texts: the caller's, the model's or constants.
    std::string_view name = requested;
    // Starts at 1 because a failed lookup does not write it. Only a setting of "Disable" ends the
    // request with an empty list; a missing key counts as enabled.
    LONG enabled = 1;
    result = IsFeatureEnabled(requested, &enabled);
    if (SUCCEEDED(result) && !enabled) {
      out->clear();
      return result;
    }
    // The enabled check used the requested name, but the cache and the section go by the alias.
    // With CopyProtect at TYPE2, "CPE_TextSize" is read and kept as "CSE_TextSize", and its keys
    // are renamed back to the CPE_ form by ApplyCopySecurityNames.
    LPCSTR alias = nullptr;
    if (SUCCEEDED(GetCopyProtectAlias(requested, &alias)) && alias) name = alias;

    auto kept = optionLists_.find(name);
    // Has to be noted before anything is read, since out fills up later. Key-text lists are taken
    // from or moved into the cache only when the caller's list began empty.
    const bool startsEmpty = out->empty();
    auto read = startsEmpty ? keyTextLists_.find(name) : keyTextLists_.end();
    if (kept != optionLists_.end()) {
      *list = &kept->second;
    } else if (read != keyTextLists_.end()) {
      *list = &read->second.second;
      // The result of the first read was kept with the list, so a repeated request reports the
      // same outcome.
      result = read->second.first;
    } else {
      const char* section = name.data();
      // Only the section changes here; the cache key stays the feature's name. The adjustments
      // below go by the section, which is how the 4Bind portrait list gets its landscape half.
      if (name == "BindingEdge") {
        section = FeatureSettingEquals("BindingEdge", "4Bind") ? "BindingEdge_PRN_Portrait" : "BindingEdge_MFP";
      } else if (name == "CPE_String" && FeatureSettingEquals("CopyProtect_DlgType", "TYPE3")) {
        section = "CPE_StringTYPE3_op";
      }
      // "Chapter" always takes its page; a section found but unreadable gives an empty list.
      feature::SectionInfo info;
      bool opened = std::strcmp(section, "Chapter") != 0 && feature::OpenSection(dataFile_, section, &info);
      const char* fallbackPage = nullptr;
      // A zero offset means there is no such section and sends the feature to its page. "Chapter"
      // gets here with the offset unset because the comparison above skips the open.
      if (!info.offset) {
        const char* page = FallbackPageOf(section);
        if (!page) return result;
        for (const char* f : kOutlineFeatures)
          if (std::strcmp(section, f) == 0 && FeatureSettingEquals("Outline", "Enable")) page = "Dlg_Outline";
        opened = feature::OpenSection(dataFile_, page, &info);
        if (!info.offset) return result;
        section = page;
        fallbackPage = page;
      }
      if (!opened) return result;
      const DriverDataSectionHeader& h = info.header;
      const DriverDataSectionDescriptor& d = info.descriptor;
      // After a fall-back, section holds the page's name, so the kind is that of the page and not
      // of the feature.
      const int kind = SectionKindOf(section);
      if (kind == 10) {
        // The first feature to fall back on a page has ReadKeyTextSection fill this table, and the
        // next ones skip the file. If "Smoothing" has already read "Dlg_Outline", a "Thinning"
        // that falls back on the same page is served from here.
        if (fallbackPage && !displayNameTables_.empty()) {
          auto page = displayNameTables_.find(std::string_view(fallbackPage));
          if (page != displayNameTables_.end()) {
            // The page's texts as first read: seen where the model keeps them, or added to the
            // caller's own list.
            if (startsEmpty) *list = &page->second;
            else out->insert(out->end(), page->second.begin(), page->second.end());
            return result;
          }
        }
        result = ReadKeyTextSection(h.firstNode, d.count, sizeof(DriverDataListNode), out, fallbackPage);
        AdjustOptionList(section, out, &result);
        // Lists read from a page are left out, as displayNameTables_ already holds them under the
        // page's name.
        if (!fallbackPage && startsEmpty) {
          // If the name is already present, try_emplace moves nothing, so out keeps its options
          // and *list still points at it.
          auto [it, added] = keyTextLists_.try_emplace(std::string(name), result, std::move(*out));
          if (added) {
            out->clear();
            *list = &it->second.second;
          }
        }
      } else {
        HRESULT read = ReadOptionSection(kind, h, d, out);
        result = read;
        AdjustOptionList(section, out, &result);
        // Tests the reader's own result, because AdjustOptionList may have overwritten result with
        // the outcome of a setting lookup. A missing setting must not keep a well-read list out of
        // the cache.
        if (SUCCEEDED(read) && IsKeptKind(kind)) {
          // A list read into an empty one moves into the model's keeping; the caller sees it there.
          if (startsEmpty) {
            auto [it, added] = optionLists_.try_emplace(std::string(name), std::move(*out));
            if (added) {
              out->clear();
              *list = &it->second;
            }
          } else {
            optionLists_.emplace(name, *out);
          }
        }
      }
    }
    if (name == "InTray")
      for (const ModelOption& o : **list)
        if (o.key != "InTrayAuto") ++trayCount_;
  } catch (const std::bad_alloc&) {
  }
  return result;
}

// Runs on a freshly read list before it is kept, so cached lists are already adjusted. At most one
// branch applies, chosen by the section name. Several branches replace *result with the outcome of
// their setting lookup.
void CDeviceModelCore::AdjustOptionList(std::string_view s, ModelOptionList* out, HRESULT* result) {
  LPCSTR value = nullptr;
  if (s == "BindingEdge_PRN_Portrait" || s == "BookletBinding_Port") {
    // The landscape options are fetched as a feature of their own and put after the portrait ones.
    // Neither landscape name has a branch here, so the recursion ends after one level.
    ModelOptionList more;
    *result = GetOptionList(s == "BookletBinding_Port" ? "BookletBinding_Land" : "BindingEdge_PRN_Landscape", &more);
    out->insert(out->end(), more.begin(), more.end());
  } else if (s == "SelectColor") {
    LONG enabled = 0;
    *result = IsFeatureEnabled("2Color", &enabled);
    // A missing "2Color" setting counts as enabled and keeps the option; it goes only on "Disable"
    // or a failed lookup.
    if (FAILED(*result) || !enabled) RemoveFirst(out, "2Color");
  } else if ((s == "FrontCover" || s == "BackCover") && !out->empty()) {
    const bool front = s == "FrontCover";
    *result = GetFeatureSetting(front ? "FCoverPrint" : "BCoverPrint", &value);
    // Without a setting to choose by, the keys of both sets stay in the list.
    if (FAILED(*result) || !value) return;
    static const char* const kDriverFront[] = {"Blank_FCover_PJL", "Print_FCover_PJL", "PrintGlossy_Fcover_PJL"};
    static const char* const kOtherFront[] = {"Blank_FCover", "Print_S_FCover", "Print_D_FCover"};
    static const char* const kDriverBack[] = {"Blank_BCover_PJL", "Print_BCover_PJL", "PrintGlossy_Bcover_PJL"};
    static const char* const kOtherBack[] = {"Blank_BCover", "Print_S_BCover", "Print_D_BCover"};
    // The set chosen is the one to remove: "Driver" takes out the _PJL keys and leaves the plain
    // ones, and any other value does the opposite.
    const bool driver = std::strcmp(value, "Driver") == 0;
    const char* const* keys = front ? (driver ? kDriverFront : kOtherFront) : (driver ? kDriverBack : kOtherBack);
    for (int i = 0; i < 3; ++i) RemoveFirst(out, keys[i]);
  } else if ((s == "Smoothing_op" || s == "Thinning_op") && !out->empty()) {
    for (ModelOption& o : *out) {
      // The value is the first run of digits in the key: "Level_10b2" would give 10. A key without
      // digits keeps the value from its record.
      auto digit = std::find_if(o.key.begin(), o.key.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
      if (digit == o.key.end()) continue;
      LONG n = 0;
      for (auto it = digit; it != o.key.end() && std::isdigit(static_cast<unsigned char>(*it)); ++it) n = n * 10 + (*it - '0');
      o.value = n;
      o.valueSet = 1;
    }
  } else if (s == "MediaType_WeightUnitDev") {
    auto recode = [](ModelOptionList* list) {
      for (ModelOption& o : *list) {
        LONG code = 0;
        // An empty key is skipped since GetMediaWeightCode would accept it as code 0. A unit it
        // does not know leaves the value as read.
        if (!o.key.empty() && SUCCEEDED(GetMediaWeightCode(o.key.c_str(), &code))) o.value = code;
      }
    };
    recode(out);
    auto kept = optionLists_.find(s);
    if (kept != optionLists_.end()) recode(&kept->second);
  } else if (s == "HDDSave") {
    auto recode = [](ModelOptionList* list) {
      for (ModelOption& o : *list) {
        if (o.key == "HDDEngine") o.value = 0;
        else if (o.key == "HDDContoller") o.value = 1;
      }
    };
    recode(out);
    auto kept = optionLists_.find(s);
    if (kept != optionLists_.end()) recode(&kept->second);
  } else if (s == "PerPageListTabPaper" && !out->empty()) {
    *result = GetFeatureSetting("PPS_TabPaperSetting", &value);
    if (FAILED(*result)) return;
    // TYPE2 keeps the TAB1 and TAB2 pair, and anything else, a missing setting included, keeps the
    // single "PPSTabUse".
    if (value && std::strcmp(value, "TYPE2") == 0) {
      RemoveFirst(out, "PPSTabUse");
    } else {
      RemoveFirst(out, "PPSTabUse_TAB1");
      RemoveFirst(out, "PPSTabUse_TAB2");
    }
  } else if (s == "Ovl_Pages" && !out->empty()) {
    *result = GetFeatureSetting("SoftOverlay_DlgType", &value);
    if (FAILED(*result)) return;
    RemoveFirst(out, value && std::strcmp(value, "TYPE2") == 0 ? "Ovl_FirstPage" : "Ovl_FirstPageOnly");
  } else if (s.compare(0, 4, "CSE_") == 0 && !out->empty()) {
    // The position in this array is passed on as the group number, so the order must match
    // kCopySecurityGroups in optionreaders.cpp.
    static const char* const kGroups[] = {"CSE_String",       "CSE_TextSize",   "CSE_TextAngle", "CSE_CP_Color",
                                          "CSE_CP_Placement", "CSE_CP_Pattern", "CSE_CP_Effect"};
    for (int g = 0; g < 7; ++g)
      if (s == kGroups[g]) *result = ApplyCopySecurityNames(s.data(), g, out);
  } else if (s == "WM_Color" && !out->empty()) {
    *result = GetFeatureSetting("WatermarkColor", &value);
    if (SUCCEEDED(*result) && value && std::strcmp(value, "TypeMono") == 0) {
      // With "TypeMono" the list shrinks to the colour setting option under the key
      // "WM_TextDensity", with its other fields as read. The file's own "WM_TextDensity" option is
      // dropped in both branches.
      ModelOptionList kept;
      for (const ModelOption& o : *out)
        if (o.key == "WM_ColorSetting") {
          kept.push_back(o);
          kept.back().key = "WM_TextDensity";
        }
      *out = kept;
    } else {
      RemoveFirst(out, "WM_TextDensity");
    }
  }
}

// Follows a chain of nodes, each giving the position of the next, and appends one option per node.
// For a page it also collects the texts that later features reuse.
HRESULT CDeviceModelCore::ReadKeyTextSection(DWORD firstNode, DWORD count, DWORD nodeSize, ModelOptionList* out,
                                         LPCSTR pageName) {
  if (!firstNode || !out) return E_INVALIDARG;
  ModelOptionList pageTexts;  // a page's key and display texts, kept for the next features on it
  // A chain names no more nodes than the file holds: a damaged count or a chain that loops ends
  // after at most that many reads.
  const DWORD fit = GetDriverDataFileSize(dataFile_) / sizeof(DriverDataListNode);
  if (count > fit) count = fit;
  out->reserve(out->size() + count);
  if (pageName) pageTexts.reserve(count);
  DWORD at = firstNode;
  DriverDataListNode node{};
  // Over the whole-file buffer a node is copied from where it lies (the bytes of the node past
  // the end of the file read as zero, as ReadDriverDataBlock gives them).
  const BYTE* buffer = GetDriverDataBuffer(dataFile_);
  const DWORD fileSize = GetDriverDataFileSize(dataFile_);
  std::vector<BYTE> raw;
  // Sized for the larger of the two because a whole node is copied out below, even when nodeSize
  // is smaller.
  if (!buffer) raw.assign(std::max<DWORD>(nodeSize, sizeof(node)), 0);
  for (DWORD i = 0; i < count; ++i) {
    // The link must be taken before node is cleared for the next read.
    if (i > 0) at = node.next;
    // The chain ended before count was reached. Options read so far stay in out, but the page's
    // texts are not kept.
    if (!at) return E_FAIL;
    node = DriverDataListNode{};
    if (buffer) {
      if (at < fileSize)
        std::memcpy(&node, buffer + at, std::min<DWORD>({fileSize - at, nodeSize, DWORD(sizeof(node))}));
    } else {
      std::fill(raw.begin(), raw.end(), BYTE(0));
      if (ReadDriverDataBlock(dataFile_, at, nodeSize, raw.data())) std::memcpy(&node, raw.data(), sizeof(node));
    }
    ModelOption o;
    o.key = ReadText(node.key);
    // Both fields are used as text positions here, whatever their names: reserved for the narrow
    // display text and value for the wide one.
    std::string text = ReadDisplayText(node.reserved, node.value);
    if (!text.empty()) {
      // Most texts carry no accelerator mark and are kept as read.
      std::string stripped = text.find('&') == std::string::npos ? std::move(text) : StripAccelerator(text);
      if (!stripped.empty()) o.displayName = std::move(stripped);
    }
    // Also covers a display text that was nothing but an accelerator mark. The key is shown as it
    // is, without stripping.
    if (o.displayName.empty()) o.displayName = o.key;
    // The copy has to be made before o is moved into out. It holds only the key and the display
    // name.
    if (pageName && !o.displayName.empty()) {
      ModelOption& kept = pageTexts.emplace_back();
      kept.key = o.key;
      kept.displayName = o.displayName;
    }
    out->push_back(std::move(o));
  }
  if (pageName && !pageTexts.empty()) displayNameTables_.emplace(pageName, std::move(pageTexts));
  return S_OK;
}
