// What the keyword maps take from the model: the paper properties of the paper-size keywords and
// the merge of a kept option list into a keyword's option records.
#include <map>
#include <string>
#include <vector>

#include "devicemodel.h"

namespace {

const char* const kPropertyNames[8] = {"Width",      "Height",     "WidthDot",          "HeightDot",
                                       "MarginDotX", "MarginDotY", "PrintableWidthDot", "PrintableHeightDot"};

LONG Figure(const PaperGeometry& g, int i) {
  const LONG f[8] = {g.width,      g.length,    g.widthDot,          g.heightDot,
                     g.marginLeft, g.marginTop, g.printableWidthDot, g.printableHeightDot};
  return f[i];
}

OptionPropertyList Properties(const PaperGeometry& g) {
  OptionPropertyList list;
  for (int i = 0; i < 8; ++i) list.push_back({kPropertyNames[i], Figure(g, i)});
  return list;
}

}  // namespace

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
          if (g.valid != 1) continue;
          const KeywordOptionRecord* found = nullptr;
          for (const KeywordOptionRecord& r : entry->second.options)
            if (!g.name.empty() && r.uiOptionName == g.name) {
              found = &r;
              break;
            }
          if (!found) {
            props->second.emplace(g.name, Properties(g));
            continue;
          }
          auto existing = props->second.find(found->optionKeyword);
          if (existing == props->second.end()) {
            props->second.emplace(found->optionKeyword, Properties(g));
            continue;
          }
          for (OptionProperty& p : existing->second)
            for (int i = 0; i < 8; ++i)
              if (p.name == kPropertyNames[i]) p.value = Figure(g, i);
        }
      } else {
        OptionPropertySets fresh;
        for (const PaperGeometry& g : list) fresh.emplace(g.name, Properties(g));
        if (!fresh.empty()) propertyMap->emplace(keyword, std::move(fresh));
      }
    }
    for (const char* tab : {"JobZVdmPerPageSettingTabPaperSizeIndex1", "JobZVdmPerPageSettingTabPaperSizeIndex2"}) {
      auto entry = typeMap->find(tab);
      auto paper = propertyMap->find("PageZVdmPaperSize");
      if (entry == typeMap->end() || paper == propertyMap->end()) continue;
      OptionPropertySets fresh;
      for (const KeywordOptionRecord& r : entry->second.options) {
        auto p = paper->second.find(r.optionKeyword);
        if (p != paper->second.end() && !p->second.empty()) fresh.emplace(r.optionKeyword, p->second);
      }
      if (!fresh.empty()) propertyMap->emplace(tab, std::move(fresh));
    }
  } catch (const std::bad_alloc&) {
  }
  return S_OK;
}

HRESULT CDeviceModel::MergeOptionRecords(LPCSTR uiFeature, const ModelOptionList* modelOptions,
                                         std::vector<KeywordOptionRecord>* records) const {
  if (!uiFeature || !*uiFeature || !modelOptions || modelOptions->empty() || !records) return E_INVALIDARG;
  auto kept = OptionLists().find(uiFeature);
  if (kept == OptionLists().end()) return S_OK;
  const ModelOptionList& k = kept->second;
  try {
    // The merged records carry no display text: the ticket side names options by keyword.
    auto fromModel = [](const ModelOption& o) { return KeywordOptionRecord{o.key, o.value, o.key, "", o.ticketName}; };
    std::vector<KeywordOptionRecord> merged;
    merged.reserve(k.size());
    if (records->empty()) {
      for (const ModelOption& o : k)
        if (o.valueSet == 1) merged.push_back(fromModel(o));
    } else {
      for (const KeywordOptionRecord& r : *records) {
        if (r.uiOptionName.empty()) continue;
        for (const ModelOption& o : k) {
          if (o.key != r.uiOptionName) continue;
          if (o.valueSet == 1) merged.push_back({r.optionKeyword, o.value, r.uiOptionName, "", o.ticketName});
          break;
        }
      }
      if (merged.size() < k.size()) {
        for (const ModelOption& o : k) {
          if (o.valueSet != 1) continue;
          bool present = false;
          for (size_t i = 0; i < merged.size() && !present; ++i) present = merged[i].uiOptionName == o.key;
          if (!present) merged.push_back(fromModel(o));
        }
      }
    }
    *records = std::move(merged);
  } catch (const std::bad_alloc&) {
  }
  return S_OK;
}
