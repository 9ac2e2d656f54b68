// Media-size properties of the paper keywords: the model's geometry at the resolution class,
// user papers with their printable areas, the special output paper options, the full-bleed and
// hard-disk borderless rule, capability property sets, and the separator page's properties.
#include <cstddef>
#include <cstring>

#include "contextutil.h"
#include "drivercontext.h"
#include "optionfamilies.h"
#include "privatedevmode.h"
#include "userpaper.h"
#include "wstr.h"

namespace {

constexpr size_t kPaperSizeAt = offsetof(DocDMode, nPaperSize);
constexpr size_t kUserWidthAt = offsetof(DocDMode, sizInUserDefPaperMM_cx);
// The user sizes in these 16-bit fields are multiplied by 10 to get 1/100 mm: 2100 becomes 21000,
// which is 210 mm.
constexpr size_t kUserLengthAt = offsetof(DocDMode, sizInUserDefPaperMM_cy);
constexpr size_t kOutPaperSizeAt = offsetof(DocDMode, nOutPaperSize);
constexpr size_t kOutUserWidthAt = offsetof(DocDMode, sizOutUserDefPaperMM_cx);
constexpr size_t kOutUserLengthAt = offsetof(DocDMode, sizOutUserDefPaperMM_cy);
constexpr size_t kProfileIndexAt = offsetof(DocDMode, InTrayPPFValue.nPPFIndex);
constexpr size_t kProfilePaperAt = offsetof(DocDMode, InTrayPPFValue.nPPFPaper);
// The profile's sizes are 32-bit and ten times finer than the target unit, so they are divided by
// 10: 210000 also becomes 21000.
constexpr size_t kProfileWidthAt = offsetof(DocDMode, InTrayPPFValue.szPPFPaperSize_cx);
constexpr size_t kProfileLengthAt = offsetof(DocDMode, InTrayPPFValue.szPPFPaperSize_cy);
constexpr LONG kUsePaperSize = 357, kUsePaperProfile = 2359, kUserSize = 256;
constexpr LONG kSaveHdd = 15, kSaveHddAndPrint = 16, kHddController = 1;

// The two tab paper keywords are looked up under PageZVdmPaperSize wherever options, geometry or
// table properties are needed.
bool IsTabPaperKeyword(const char* keyword) {
  return ctxutil::Is(keyword, "JobZVdmPerPageSettingTabPaperSizeIndex1") ||
         ctxutil::Is(keyword, "JobZVdmPerPageSettingTabPaperSizeIndex2");
}

// Decides which keywords get model geometry, the 1200-dpi doubling and the borderless rule. The
// tab papers and the separator page's paper are tested by name in addition to the paper family.
bool UsesPaperGeometry(const char* keyword) {
  return OptionFamilyOf(keyword) == FAMILY_PAPER || IsTabPaperKeyword(keyword) ||
         ctxutil::Is(keyword, "JobZVdmSeparatePageAppliedPaperSize");
}

// Any keyword other than the half and quarter papers counts as whole.
LONG ModeOf(const char* keyword) {
  if (ctxutil::Is(keyword, "PageZVdmOutputHalfPaperSize")) return USER_PAPER_HALF;
  if (ctxutil::Is(keyword, "PageZVdmOutputQuarterPaperSize")) return USER_PAPER_QUARTER;
  return USER_PAPER_WHOLE;
}

// The eight media-size properties in their fixed order.
OptionEntryList MediaSize(LONG width, LONG height, LONG widthDot, LONG heightDot, LONG marginX, LONG marginY,
                          LONG printableWidth, LONG printableHeight) {
  // The names are part of the contract. ApplyBorderlessMargins finds entries by them, and the
  // 1200-dpi doubling picks those containing "Dot", which leaves Width and Height in 1/100 mm.
  return OptionEntryList{{"Width", width, ""},
                         {"Height", height, ""},
                         {"WidthDot", widthDot, ""},
                         {"HeightDot", heightDot, ""},
                         {"MarginDotX", marginX, ""},
                         {"MarginDotY", marginY, ""},
                         {"PrintableWidthDot", printableWidth, ""},
                         {"PrintableHeightDot", printableHeight, ""}};
}

// Copies the table's entries, so callers can scale or overwrite them without changing the shared
// table.
OptionEntryList FromTable(const OptionPropertyList& list) {
  OptionEntryList out;
  out.reserve(list.size());
  for (const OptionProperty& p : list) out.push_back(TicketOptionEntry{std::string(p.name), p.value, ""});
  return out;
}

}  // namespace

// Gives 600, 1200 or -1 for a resolution outside these two classes. A null argument means the
// context's own block, and without any block the answer is 600. Callers have to check for -1
// before counting dots.
int CDriverContext::GetResolution(const DocDMode* privateBlock) {
  const DocDMode* block = privateBlock ? privateBlock : privateBlock_;
  if (!block) return 600;
  auto it = tables_.Locations().find("JobZVdmPrintQualityResolution");
  // The offset comes from loaded tables, so it is checked against the block's size before the
  // single byte is read.
  if (it == tables_.Locations().end() || it->second.offset < 0 || size_t(it->second.offset) >= kDocDModeSize) return -1;
  const LONG value = reinterpret_cast<const BYTE*>(block)[it->second.offset];
  // The number counts the model's own resolutions: the one it names is the job's. Only a number
  // the model has no resolution for is named by the keyword's table options.
  LONG dpi = 0;
  // Once the model names a dpi its answer is final: 300, for example, gives -1 without a look at
  // the option names.
  if (deviceModel_ && deviceModel_->GetResolutionDpi(value, &dpi) == S_OK)
    return dpi == 600 || dpi == 1200 ? int(dpi) : -1;
  char name[256] = {};
  LONG length = sizeof(name);
  if (FAILED(TableValueToName("JobZVdmPrintQualityResolution", value, name, &length, nullptr)) || length == 0) return -1;
  // The order decides for a name that holds both numbers: "600x1200" would count as 600.
  if (std::strstr(name, "600")) return 600;
  if (std::strstr(name, "1200")) return 1200;
  return -1;
}

HRESULT CDriverContext::GetPaperSizeProperties(const char* keyword, const char* option, OptionEntryList* properties,
                                               MarginQuad* margins) {
  return PaperGeometryAt(keyword, option, GetResolution(nullptr), properties, margins);
}

// S_OK means the geometry was found, S_FALSE that the model has no valid entry for a known option,
// and a failure that the keyword, option, resolution or model is unusable. Callers must compare
// with S_OK, since SUCCEEDED would also accept the case where nothing was written.
HRESULT CDriverContext::PaperGeometryAt(const char* keyword, const char* option, int resolution,
                                        OptionEntryList* properties, MarginQuad* margins) {
  if (!keyword || !*keyword || !option || !*option || !properties) return E_INVALIDARG;
  try {
    const char* base = IsTabPaperKeyword(keyword) ? "PageZVdmPaperSize" : keyword;
    const KeywordEntry* e = Entry(base);
    if (!e) return E_FAIL;
    const KeywordOptionRecord* record = nullptr;
    // The option keyword leads to the record whose uiOptionName is the key of the model's geometry
    // lists; the two names need not be equal.
    for (const KeywordOptionRecord& r : e->options)
      if (r.optionKeyword == option) {
        record = &r;
        break;
      }
    if (!record) return E_FAIL;
    if ((resolution != 600 && resolution != 1200) || !deviceModel_) return E_FAIL;
    const PaperGeometryList* lists[GEOMETRY_LISTS] = {};
    HRESULT hr = deviceModel_->GetResolutionTables(&lists[GEOMETRY_PAPER], &lists[GEOMETRY_OUTPUT],
                                                   &lists[GEOMETRY_HALF], &lists[GEOMETRY_QUARTER], resolution);
    if (FAILED(hr)) return hr;
    // The page paper's list is the default, which also serves the tab papers and the separator
    // page's paper.
    const PaperGeometryList* list = lists[GEOMETRY_PAPER];
    if (ctxutil::Is(base, "PageZVdmOutputPaperSize")) list = lists[GEOMETRY_OUTPUT];
    if (ctxutil::Is(base, "PageZVdmOutputHalfPaperSize")) list = lists[GEOMETRY_HALF];
    if (ctxutil::Is(base, "PageZVdmOutputQuarterPaperSize")) list = lists[GEOMETRY_QUARTER];
    if (!list) return S_FALSE;
    for (const PaperGeometry& g : *list) {
      // Invalid entries are passed over rather than ending the search, so a later valid one with
      // the same name is still used.
      if (g.name != record->uiOptionName || !g.valid) continue;
      *properties = MediaSize(g.width, g.length, g.widthDot, g.heightDot, g.marginLeft, g.marginTop,
                              g.printableWidthDot, g.printableHeightDot);
      // The property set carries only the left and top margins. A caller that has to work out a
      // printable area also needs the right and bottom ones from here.
      if (margins) *margins = MarginQuad{g.marginLeft, g.marginTop, g.marginRight, g.marginBottom};
      return S_OK;
    }
    return S_FALSE;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

// Turns a finished property set into a borderless one when the job calls for it. With full bleed
// on, only the full-bleed rules decide; the hard-disk rule is tried only when it is off or not
// offered.
HRESULT CDriverContext::ApplyBorderlessMargins(const char* keyword, const char* option, OptionEntryList* properties,
                                               LONG* applied) {
  if (applied) *applied = 0;
  if (!keyword || !properties) return E_INVALIDARG;
  bool apply = false;
  LONG fullBleed = 0;
  // The value is read through ReadNumber, so a full bleed that AdjustReadValue has turned off for
  // the chosen paper counts as off here too.
  if (SettingIs("FullBleed", "Enable") && SUCCEEDED(ReadNumber("PageZVdmFullBleed", &fullBleed)) && fullBleed) {
    // With FullBleedDepend enabled any paper qualifies. Otherwise the model must have a second
    // ticket name for this very paper.
    if (SettingIs("FullBleedDepend", "Enable")) {
      apply = true;
    } else if (option && deviceModel_) {
      LONG value = 0;
      const KeywordEntry* e = Entry(IsTabPaperKeyword(keyword) ? "PageZVdmPaperSize" : keyword);
      // A feature name specific to the keyword is preferred; the entry's own one is the fallback.
      const char* feature = PaperUiFeature(keyword);
      if (!feature && e) feature = e->uiFeature.c_str();
      if (e && feature && SUCCEEDED(TableNameToValue(IsTabPaperKeyword(keyword) ? "PageZVdmPaperSize" : keyword,
                                                     option, &value))) {
        LONG has = 0;
        apply = SUCCEEDED(deviceModel_->HasSecondTicketName(value, feature, &has)) && has;
      }
    }
  } else {
    LONG method = 0, hdd = 0;
    // Both parts must hold: an output method that saves to the hard disk (15 or 16) and a
    // hard-disk setting of 1.
    apply = SUCCEEDED(ReadNumber("JobZVdmOutputMethod", &method)) && (method == kSaveHdd || method == kSaveHddAndPrint) &&
            SUCCEEDED(ReadNumber("JobZVdmHDDSave", &hdd)) && hdd == kHddController;
  }
  if (!apply) return S_OK;
  ctxutil::SetProperty(properties, "MarginDotX", 0);
  ctxutil::SetProperty(properties, "MarginDotY", 0);
  // The printable area is taken from the sheet itself, not by adding the margins back. A sheet
  // 4960 dots wide with a printable width of 4760 ends up with margins 0 and a printable width of
  // 4960.
  ctxutil::SetProperty(properties, "PrintableWidthDot", ctxutil::Property(*properties, "WidthDot"));
  ctxutil::SetProperty(properties, "PrintableHeightDot", ctxutil::Property(*properties, "HeightDot"));
  if (applied) *applied = 1;
  return S_OK;
}

// A user-sized paper of the keyword: the model's "UserPaper" margins with the given size
// (1/100 mm) and its dots at `resolution`.
HRESULT CDriverContext::SizedUserPaperProperties(const char* keyword, LONG width100, LONG height100,
                                                 OptionEntryList* properties, LONG resolution) {
  // Only the margins of the model's paper are used; its own measurements are replaced by the
  // caller's size.
  OptionEntryList model;
  MarginQuad m;
  // The margins in the dots the size is counted at: a model that gives its papers at 600 dpi
  // only has them doubled for a 1200-dpi job, as its papers' sizes are.
  if (PaperGeometryAt(keyword, "UserPaper", int(resolution), &model, &m) != S_OK && resolution == 1200 &&
      PaperGeometryAt(keyword, "UserPaper", 600, &model, &m) == S_OK)
    m = MarginQuad{m.left * 2, m.top * 2, m.right * 2, m.bottom * 2};
  const LONG widthDot = ctxutil::HundredthsToDots(width100, resolution);
  const LONG heightDot = ctxutil::HundredthsToDots(height100, resolution);
  // Both margins of each direction come off the sheet: 4960 dots with 100 on either side leave
  // 4760.
  LONG printableWidth = widthDot - m.left - m.right;
  LONG printableHeight = heightDot - m.bottom - m.top;
  // These calls may change the printable sizes through the pointers, so they have to run before
  // the property set is built from them.
  FullSizeDots(&printableWidth, m.left, m.right, width100, resolution);
  FullSizeDots(&printableHeight, m.top, m.bottom, height100, resolution);
  *properties = MediaSize(width100, height100, widthDot, heightDot, m.left, m.top, printableWidth, printableHeight);
  // The clamp comes before the borderless rule, which may then widen the printable area to the
  // full sheet. In the other order the clamp would work on the borderless width.
  ClampPrintableWidth(properties, resolution);
  return ApplyBorderlessMargins(keyword, "UserPaper", properties, nullptr);
}

// Gives the properties of a stored user paper, found by its id. The keyword's mode goes into the
// size lookup, so the half and quarter keywords ask for their own size rather than dividing it
// here.
HRESULT CDriverContext::UserPaperProperties(const char* keyword, LONG paperId, OptionEntryList* properties) {
  // Without a resolution class there is no geometry to give a user paper's dots.
  const int resolution = GetResolution(nullptr);
  if (resolution != 600 && resolution != 1200) return E_FAIL;
  LONG size[4] = {};
  HRESULT hr = GetUserPaperSizeOf(paperId, ModeOf(keyword), resolution, size);
  if (FAILED(hr)) return hr;
  return SizedUserPaperProperties(keyword, size[0], size[1], properties, resolution);
}

// Sends each option to the method that knows it: the separator page's "ON" when a map is supplied,
// stored user papers by the custom bit in value, and the rest to GetDerivedOptionProperties.
HRESULT CDriverContext::GetOptionProperties(const char* keyword, const char* option, LONG value,
                                            OptionEntryList* properties, LONG* count, TicketOptionPropertyMap* optionMap) {
  if (!keyword || !*keyword || !option || !*option) return E_INVALIDARG;
  OptionEntryList list;
  try {
    if (ctxutil::Is(keyword, "JobZVdmSeparatePage") && ctxutil::Is(option, "ON") && optionMap)
      return SeparatorPageProperties(properties, count, optionMap);
    // User papers are recognised by value, not by option name. If their size cannot be found the
    // error is returned, with no fallback to the tables.
    if (OptionFamilyOf(keyword) == FAMILY_PAPER && (value & kCustomPaperBit)) {
      HRESULT hr = UserPaperProperties(keyword, value, &list);
      if (FAILED(hr)) return hr;
      if (properties) *properties = list;
      if (count) *count = LONG(list.size());
      return S_OK;
    }
  } catch (const std::exception&) {
  }
  // An exception in the block above also ends up here, so the option then gets the ordinary
  // lookup.
  return GetDerivedOptionProperties(keyword, option, properties, count);
}

// Tries its sources in order: options that refer to another paper or a user size, the model's
// geometry, then the loaded table. The early returns matter because SizedUserPaperProperties has
// already applied the borderless rule to its result.
HRESULT CDriverContext::GetDerivedOptionProperties(const char* keyword, const char* option,
                                                   OptionEntryList* properties, LONG* count) {
  if (!keyword || !*keyword || !option || !*option) return E_INVALIDARG;
  try {
    OptionEntryList list;
    // A user paper's dots at the job's resolution, as the filters read it; the DEVMODE's print
    // quality only when the private block names no resolution of its own.
    const int jobResolution = GetResolution(nullptr);
    const LONG quality = (jobResolution == 600 || jobResolution == 1200) ? jobResolution
                                                                         : (devMode_ ? devMode_->dmPrintQuality : 600);
    const bool page = ctxutil::Is(keyword, "PageZVdmPaperSize");
    const bool output = ctxutil::Is(keyword, "PageZVdmOutputPaperSize");
    const bool halfOrQuarter =
        ctxutil::Is(keyword, "PageZVdmOutputHalfPaperSize") || ctxutil::Is(keyword, "PageZVdmOutputQuarterPaperSize");
    // Hands over the list together with the result, so on a failure the caller's outputs are
    // replaced too, by whatever the list holds at that point.
    auto finish = [&](HRESULT hr) {
      if (properties) *properties = list;
      if (count) *count = LONG(list.size());
      return hr;
    };
    // Properties of the page paper with that id (a user paper's own set for user ids).
    auto pagePaper = [&](LONG id) -> HRESULT {
      // The page paper's keyword is used even when the request was for the output paper, so the
      // margins and geometry are those of the page paper.
      if (id & kCustomPaperBit) return UserPaperProperties("PageZVdmPaperSize", id, &list);
      char name[256] = {};
      LONG length = sizeof(name);
      HRESULT hr = TableValueToName("PageZVdmPaperSize", id, name, &length, nullptr);
      // An id whose option name is empty is no error; it gives an empty list.
      if (FAILED(hr) || length == 0) return FAILED(hr) ? hr : S_OK;
      LONG n = 0;
      // The nested call works on its own list and assigns it to this one at the end. It asks for
      // the page paper, so the output-only options that lead here cannot recurse again.
      return GetDerivedOptionProperties("PageZVdmPaperSize", name, &list, &n);
    };
    if ((page || output) && ctxutil::Is(option, "UserPaper")) {
      const LONG w = BlockI16(page ? kUserWidthAt : kOutUserWidthAt) * 10;
      const LONG h = BlockI16(page ? kUserLengthAt : kOutUserLengthAt) * 10;
      return finish(SizedUserPaperProperties(keyword, w, h, &list, quality));
    }
    if (output && ctxutil::Is(option, "UsePaperSize")) return finish(pagePaper(BlockI16(kPaperSizeAt)));
    // This option has no fixed size, so it succeeds with no properties at all.
    if (output && ctxutil::Is(option, "NearyPaperSize")) return finish(S_OK);
    if (output && ctxutil::Is(option, "UsePaperProfile")) {
      const bool profile = BlockI16(kProfileIndexAt) != 0;
      // Without a profile the page paper takes its place, the same rule GetDerivedValue uses for
      // the half and quarter ids.
      const LONG id = profile ? BlockI16(kProfilePaperAt) : BlockI16(kPaperSizeAt);
      if (profile && id == kUserSize)
        return finish(SizedUserPaperProperties("PageZVdmPaperSize", BlockI32(kProfileWidthAt) / 10,
                                               BlockI32(kProfileLengthAt) / 10, &list, quality));
      return finish(pagePaper(id));
    }
    if (halfOrQuarter && ctxutil::Is(option, "UserPaper")) {
      const LONG out = BlockI16(kOutPaperSizeAt);
      const bool profile = BlockI16(kProfileIndexAt) != 0;
      LONG w, l;
      // Selects whose user size is to be divided: the page's, the profile's or the output's own.
      // The choice has to match the one GetDerivedValue makes for the paper id, or id and size
      // would describe different sheets.
      if (out == kUsePaperSize || (out == kUsePaperProfile && !profile)) {
        w = BlockI16(kUserWidthAt) * 10;
        l = BlockI16(kUserLengthAt) * 10;
      } else if (out == kUsePaperProfile) {
        w = BlockI32(kProfileWidthAt) / 10;
        l = BlockI32(kProfileLengthAt) / 10;
      } else {
        w = BlockI16(kOutUserWidthAt) * 10;
        l = BlockI16(kOutUserLengthAt) * 10;
      }
      if (ModeOf(keyword) == USER_PAPER_HALF) {
        // Halving cuts the length and turns the sheet: 21000 x 29700 becomes 14850 x 21000. A
        // quarter halves both sides without turning and gives 10500 x 14850.
        const LONG half = l / 2;
        l = w;
        w = half;
      } else {
        w /= 2;
        l /= 2;
      }
      return finish(SizedUserPaperProperties(keyword, w, l, &list, quality));
    }
    if (UsesPaperGeometry(keyword)) {
      HRESULT hr = GetPaperSizeProperties(keyword, option, &list, nullptr);
      // S_FALSE is treated like a failure, so that the empty list sends the request on to the
      // table below.
      if (hr != S_OK) list.clear();
    }
    // The doubling for 1200 dpi belongs inside this branch: geometry from the model is already in
    // the job's dots and must not be scaled again. A table width of 4960 dots becomes 9920.
    if (list.empty()) {
      auto feature = tables_.OptionProperties().find(IsTabPaperKeyword(keyword) ? "PageZVdmPaperSize" : keyword);
      if (feature != tables_.OptionProperties().end()) {
        auto set = feature->second.find(option);
        if (set != feature->second.end()) list = FromTable(set->second);
      }
      // The table's papers are given in dots at 600 dpi; a job at 1200 dpi (which the filters
      // are told by JobZVdmPrintQualityResolutionForFilter) gets its papers in its own dots.
      if (UsesPaperGeometry(keyword) && GetResolution(nullptr) == 1200)
        for (TicketOptionEntry& e : list)
          if (e.key.find("Dot") != std::string::npos) e.value *= 2;
    }
    // The watermark colour's "Custom" option carries the stored colour; a font option its face.
    if (ctxutil::Is(keyword, "PageZVdmWatermarkTextFontColor") && ctxutil::Is(option, "Custom") && !list.empty()) {
      LONG colour = 0;
      ReadNumber(keyword, &colour);
      // The red part is in the lowest byte. A stored 0x336699 gives R 153, G 102 and B 51, and an
      // unreadable colour gives 0 for all three.
      ctxutil::SetProperty(&list, "R", colour & 0xFF);
      ctxutil::SetProperty(&list, "G", (colour >> 8) & 0xFF);
      ctxutil::SetProperty(&list, "B", (colour >> 16) & 0xFF);
      return finish(S_OK);
    }
    if (ctxutil::Is(keyword, "PageZVdmWatermarkTextFontName")) {
      // Must run before fontList_ is searched. An option that matches no font keeps whatever the
      // table gave and still succeeds.
      EnsureFontList();
      for (const OptionRecord& f : fontList_)
        if (f.name == option) {
          list = OptionEntryList{{f.displayName, 0, ""}};
          break;
        }
      return finish(S_OK);
    }
    // Comes last, after any doubling, because it copies WidthDot and HeightDot into the printable
    // sizes.
    if (!list.empty() && UsesPaperGeometry(keyword)) ApplyBorderlessMargins(keyword, option, &list, nullptr);
    return finish(S_OK);
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

// Collects the property sets of a keyword's options for listing them. Table sets are copied as
// they are, without the model's geometry or the borderless rule, and each output is optional. If
// option is not found, properties is left alone.
HRESULT CDriverContext::ListOptionProperties(const char* keyword, TicketOptionPropertyMap* optionMap, const char* option,
                                             OptionEntryList* properties, TicketOptionPropertyMap* separatePageMap) {
  if (!keyword || !*keyword) return E_INVALIDARG;
  try {
    auto feature = tables_.OptionProperties().find(keyword);
    if (feature != tables_.OptionProperties().end()) {
      for (const auto& [name, set] : feature->second) {
        if (optionMap) (*optionMap)[name] = FromTable(set);
        if (option && properties && name == option) *properties = FromTable(set);
        // The separator page's "ON" carries texts, not numbers, so it gets a second set built from
        // the separator page defaults.
        if (separatePageMap && ctxutil::Is(keyword, "JobZVdmSeparatePage") && name == "ON") {
          OptionEntryList strings;
          for (const SeparatorPageDefault& d : separatorPageDefaults_) strings.push_back(TicketOptionEntry{d.name, 0, d.value});
          (*separatePageMap)[name] = strings;
        }
      }
    }
    if (OptionFamilyOf(keyword) == FAMILY_PAPER && optionMap) {
      // Fills the list the loop reads, so it has to come first.
      EnsureUserPaperList();
      const LONG mode = ModeOf(keyword);
      for (const UserPaperEntry& u : userPaperList_) {
        // The sizes are in 1/1000 mm here, ten times finer than in SizedUserPaperProperties.
        LONG w = u.width, l = u.length;
        if (mode == USER_PAPER_HALF) {
          w = u.length / 2;
          l = u.width;
        } else if (mode == USER_PAPER_QUARTER) {
          w = u.width / 2;
          l = u.length / 2;
        }
        // Goes through thousandths of an inch, rounded, to dots at 600 dpi: 210000 gives 8268 and
        // then 4960. The fixed margins of 100 dots leave 4760 printable, and the Width property
        // becomes 21000. The products are formed in 64 bits to stay clear of LONG's range.
        const LONG widthDot = LONG(((int64_t(w) * 10 + 127) / 254) * 600 / 1000);
        const LONG heightDot = LONG(((int64_t(l) * 10 + 127) / 254) * 600 / 1000);
        (*optionMap)[u.optionName] =
            MediaSize((w + 5) / 10, (l + 5) / 10, widthDot, heightDot, 100, 100, widthDot - 200, heightDot - 200);
      }
    }
    return S_OK;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

// Expects a non-null optionMap, which GetOptionProperties checks before calling. The same set goes
// into the map under "ON" and, if asked for, into properties.
HRESULT CDriverContext::SeparatorPageProperties(OptionEntryList* properties, LONG* count, TicketOptionPropertyMap* optionMap) {
  LONG type = 0;
  char name[32] = {};
  LONG length = sizeof(name);
  if (SUCCEEDED(ReadNumber("JobZVdmSeparatePageType", &type)) &&
      SUCCEEDED(ValueToOptionName("JobZVdmSeparatePageType", type, name, &length, nullptr)) && length > 0 &&
      std::strcmp(name, "CopyTrailer") == 0) {
    LPCSTR trailer = nullptr;
    const bool hasText = deviceModel_ && SUCCEEDED(deviceModel_->GetTrailerTitleText(&trailer)) && trailer && *trailer;
    // The title is written into the shared defaults, so ListOptionProperties also shows it from
    // then on. Without a text from the model the fixed "SeparatePage(End)" is used.
    for (SeparatorPageDefault& d : separatorPageDefaults_)
      if (d.name == "TitleText") d.value = hasText ? trailer : "SeparatePage(End)";
  }
  OptionEntryList strings;
  for (const SeparatorPageDefault& d : separatorPageDefaults_) strings.push_back(TicketOptionEntry{d.name, 0, d.value});
  (*optionMap)["ON"] = strings;
  if (properties) *properties = strings;
  if (count) *count = LONG(strings.size());
  return S_OK;
}

// Adds an ISOA4 paper feature under the node for the separator page's paper keyword; for other
// keywords it returns S_OK and does nothing. The mode must match the document's class, or the cast
// fails and the call returns E_INVALIDARG.
HRESULT CDriverContext::WriteDefaultPaperSize(const char* keyword, LONG mode, CPrintSchemaDocument* document,
                                              IXMLDOMElement* parent, IXMLDOMNode* node) {
  if (!keyword || !*keyword || !document || !parent || !node) return E_INVALIDARG;
  if (!ctxutil::Is(keyword, "JobZVdmSeparatePageAppliedPaperSize")) return S_OK;
  // Widens character by character, which is enough for keywords in plain ASCII.
  std::u16string wide(keyword, keyword + std::strlen(keyword));
  ComRef<IXMLDOMElement> element;
  HRESULT hr;
  if (mode == CONTEXT_MODE_TICKET) {
    auto* ticket = dynamic_cast<CPTDocument*>(document);
    if (!ticket) return E_INVALIDARG;
    ComRef<IXMLDOMNode> existing;
    Bstr query(u".//*[local-name()='ScoredProperty']");
    // A ticket that already has a scored property below the node keeps it, so a repeated call does
    // not add a second paper.
    if (SUCCEEDED(node->selectSingleNode(query.Get(), existing.Out())) && existing)
      return S_OK;
    OptionEntryList a4;
    LONG count = 0;
    // The ticket gets ISOA4 as the job would print it, at its resolution and with the borderless
    // rule applied.
    hr = GetDerivedOptionProperties("PageZVdmPaperSize", "ISOA4", &a4, &count);
    if (FAILED(hr)) return hr;
    hr = ticket->CreateOptionFeature(wide.c_str(), nullptr, &a4, element.Out(), nullptr, nullptr);
  } else {
    auto* caps = dynamic_cast<CPCDocument*>(document);
    if (!caps) return E_INVALIDARG;
    // Capabilities take the set straight from the table, independent of the job's settings, and a
    // missing ISOA4 is an error.
    auto feature = tables_.OptionProperties().find("PageZVdmPaperSize");
    if (feature == tables_.OptionProperties().end()) return E_FAIL;
    auto set = feature->second.find("ISOA4");
    if (set == feature->second.end()) return E_FAIL;
    const OptionEntryList a4 = FromTable(set->second);
    hr = caps->CreateOptionFeature(wide.c_str(), nullptr, &a4, element.Out(), nullptr);
  }
  if (FAILED(hr)) return hr;
  ComRef<IXMLDOMNode> added;
  // The document only creates the element; this call is what puts it into the tree.
  return node->appendChild(element.Get(), added.Out());
}
