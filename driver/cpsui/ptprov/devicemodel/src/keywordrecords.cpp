// What the keyword maps take from the model: the paper properties of the paper-size keywords and
// the merge of a kept option list into a keyword's option records.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devicemodel.h"

namespace {

// Turns what the model holds into keyword data in two ways. Paper geometry at 600 dpi becomes
// lists of eight named figures, filed in the property map by keyword and option, and the per-page
// tab keywords then borrow the figures of the main paper-size keyword. Separately, an option list
// kept by the model is merged with a keyword's own options, given either as records or as constant
// table rows; both entry points share one template and differ in how they fetch an option.
const char* const kPropertyNames[8] = {"Width",      "Height",     "WidthDot",          "HeightDot",
                                       "MarginDotX", "MarginDotY", "PrintableWidthDot", "PrintableHeightDot"};

// The order here must match kPropertyNames, since one index picks both the name and the figure.
// `i` must be 0 to 7; there is no check.
LONG Figure(const PaperGeometry& g, int i) {
  const LONG f[8] = {g.width,      g.length,    g.widthDot,          g.heightDot,
                     g.marginLeft, g.marginTop, g.printableWidthDot, g.printableHeightDot};
  return f[i];
}

OptionPropertyList Properties(const PaperGeometry& g) {
  OptionPropertyList list;
  list.reserve(8);
  for (int i = 0; i < 8; ++i) list.push_back({kPropertyNames[i], Figure(g, i)});
  return list;
}

}  // namespace

// Adds to maps the caller owns and returns S_OK even when memory runs out, so what was entered
// before that point stays.
HRESULT CDeviceModel::BuildPaperSizeParameters(KeywordTypeMap* typeMap, OptionPropertyMap* propertyMap) const {
  if (!typeMap || !propertyMap) return E_INVALIDARG;
  try {
    const std::pair<const char*, int> keywords[] = {{"PageZVdmPaperSize", GEOMETRY_PAPER},
                                                    {"PageZVdmOutputPaperSize", GEOMETRY_OUTPUT},
                                                    {"PageZVdmOutputHalfPaperSize", GEOMETRY_HALF},
                                                    {"PageZVdmOutputQuarterPaperSize", GEOMETRY_QUARTER}};
    for (const auto& [keyword, index] : keywords) {
      const PaperGeometryList& list = GeometryList600(index);
      auto entry = typeMap->find(keyword);
      auto props = propertyMap->find(keyword);
      if (entry != typeMap->end() && props != propertyMap->end()) {
        for (const PaperGeometry& g : list) {
          // Only geometry marked valid may add to or change a set that is already there.
          if (g.valid != 1) continue;
          // The geometry carries the model's option name while the property set is keyed by option
          // keyword, so the type map's records translate one into the other. The first matching
          // record wins.
          const KeywordOptionRecord* found = nullptr;
          for (const KeywordOptionRecord& r : entry->second.options)
            if (!g.name.empty() && SameOptionName(r.uiOptionName, g.name)) {
              found = &r;
              break;
            }
          // With no record for this paper, the model's own name serves as the key.
          if (!found) {
            props->second.emplace(g.name, Properties(g));
            continue;
          }
          auto existing = props->second.find(found->optionKeyword.view());
          if (existing == props->second.end()) {
            props->second.emplace(found->optionKeyword, Properties(g));
            continue;
          }
          // A set that already exists is updated in place: properties with one of the eight names
          // get the new figure, others keep theirs, and none are added.
          for (OptionProperty& p : existing->second)
            for (int i = 0; i < 8; ++i)
              if (p.name == kPropertyNames[i]) p.value = Figure(g, i);
        }
      } else {
        // Reached when either map lacks the keyword. The sets are then keyed by the model's paper
        // names, as there is no pairing of records and sets to translate through.
        OptionPropertySets fresh;
        for (const PaperGeometry& g : list) fresh.emplace(g.name, Properties(g));
        if (!fresh.empty()) propertyMap->emplace(keyword, std::move(fresh));
      }
    }
    // This has to follow the loop above, because it copies from the PageZVdmPaperSize sets built
    // there. Tab options without a paper set of the same keyword are left out.
    for (const char* tab : {"JobZVdmPerPageSettingTabPaperSizeIndex1", "JobZVdmPerPageSettingTabPaperSizeIndex2"}) {
      auto entry = typeMap->find(tab);
      auto paper = propertyMap->find("PageZVdmPaperSize");
      if (entry == typeMap->end() || paper == propertyMap->end()) continue;
      OptionPropertySets fresh;
      for (const KeywordOptionRecord& r : entry->second.options) {
        auto p = paper->second.find(r.optionKeyword.view());
        if (p != paper->second.end() && !p->second.empty()) fresh.emplace(r.optionKeyword, p->second);
      }
      if (!fresh.empty()) propertyMap->emplace(tab, std::move(fresh));
    }
  } catch (const std::bad_alloc&) {
  }
  return S_OK;
}

namespace {

// The merge of a kept model list into a keyword's `count` table options, which `at(i)` gives as
// (option keyword, model option name). Options the model keeps take its value and ticket name;
// the model's own options follow. The merged records carry no display text: the ticket side
// names options by keyword.
template <class At>
std::vector<KeywordOptionRecord> MergedRecords(const ModelOptionList& kept, size_t count, At at) {
  auto fromModel = [](const ModelOption& o) { return KeywordOptionRecord{o.key, o.value, o.key, "", o.ticketName}; };
  std::vector<KeywordOptionRecord> merged;
  merged.reserve(kept.size());
  // Without table options there is no order or keyword to follow, so the model's options that have
  // a value are taken in their own order.
  if (count == 0) {
    for (const ModelOption& o : kept)
      if (o.valueSet == 1) merged.push_back(fromModel(o));
    return merged;
  }
  // Table order decides the order of the result. For table options A, B, C and kept options B, D
  // this pass yields B; A and C drop out because the model does not keep them.
  for (size_t i = 0; i < count; ++i) {
    const std::pair<KeywordText, KeywordText> option = at(i);
    // A row without a model option name cannot be matched, so it is left out.
    if (option.second.empty()) continue;
    for (const ModelOption& o : kept) {
      if (!SameOptionName(o.key, option.second)) continue;
      if (o.valueSet == 1)
        merged.push_back({option.first, o.value, option.second, "", o.ticketName});
      // The first kept option of that name settles the row, even if it has no value and so adds
      // nothing.
      break;
    }
  }
  if (merged.size() < kept.size()) {
    // Appends kept options the table did not name, using the model's key as keyword too. In the
    // example above D follows B.
    for (const ModelOption& o : kept) {
      if (o.valueSet != 1) continue;
      bool present = false;
      for (size_t i = 0; i < merged.size() && !present; ++i) present = SameOptionName(merged[i].uiOptionName, o.key);
      if (!present) merged.push_back(fromModel(o));
    }
  }
  return merged;
}

}  // namespace

HRESULT CDeviceModel::MergeOptionRecords(LPCSTR uiFeature, const ModelOptionList* modelOptions,
                                         std::vector<KeywordOptionRecord>* records) const {
  // `modelOptions` only has to be non-empty; the values merged come from the list the model keeps
  // under `uiFeature`.
  if (!uiFeature || !*uiFeature || !modelOptions || modelOptions->empty() || !records) return E_INVALIDARG;
  auto kept = OptionLists().find(uiFeature);
  // No kept list leaves the caller's records as they were.
  if (kept == OptionLists().end()) return S_OK;
  try {
    // The old records are read while the new ones are built in a separate vector, and are replaced
    // only once that is complete. If memory runs out during the build they stay unchanged.
    const std::vector<KeywordOptionRecord>& r = *records;
    *records = MergedRecords(kept->second, r.size(), [&r](size_t i) {
      return std::pair<KeywordText, KeywordText>(r[i].optionKeyword, r[i].uiOptionName);
    });
  } catch (const std::bad_alloc&) {
  }
  return S_OK;
}

HRESULT CDeviceModel::MergeOptionRows(LPCSTR uiFeature, const ModelOptionList* modelOptions,
                                      const KeywordOptionRow* rows, size_t count,
                                      std::vector<KeywordOptionRecord>* records) const {
  // Null `rows` is accepted only with a count of 0.
  if (!uiFeature || !*uiFeature || !modelOptions || modelOptions->empty() || !records || (count && !rows))
    return E_INVALIDARG;
  try {
    auto kept = OptionLists().find(uiFeature);
    if (kept == OptionLists().end()) {
      // Nothing to merge: the table's own options stand.
      records->clear();
      records->reserve(count);
      for (size_t i = 0; i < count; ++i) records->push_back({rows[i].name, rows[i].value, rows[i].uiName, "", ""});
      return S_OK;
    }
    *records = MergedRecords(kept->second, count, [rows](size_t i) {
      return std::pair<KeywordText, KeywordText>(rows[i].name, rows[i].uiName);
    });
  } catch (const std::bad_alloc&) {
    // Unlike MergeOptionRecords, the input is not in `records`, so a failed merge leaves an empty
    // list rather than older contents.
    records->clear();
  }
  return S_OK;
}
