/*
 * Builds the keyword maps from the constant group tables and the device model, and answers lookups
 * in them. InitKeywordTables does this once: it registers every group, loads the option properties
 * and then lets the model add its own values. Within a group, locations come first, then types
 * with their options, then parameter definitions, which need the type entries. Find uses a hash
 * index that points into the maps, so the index is rebuilt after the maps change. The revision
 * number rises with each such change and tells the driver context when its copies are out of date.
 */
#include "keywordloader.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// Types whose default value is kept as text; RegisterGroup fills their definitions differently
// from numeric ones.
bool IsTextType(int32_t type) { return type == -3 || type == -5 || type == -6; }

// Turns table rows into records whose last two text fields stay empty, so options taken straight
// from the table have no text there from the model.
std::vector<KeywordOptionRecord> TableRecords(const KeywordOptionRow* first, size_t count) {
  std::vector<KeywordOptionRecord> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) out.push_back({first[i].name, first[i].value, first[i].uiName, "", ""});
  return out;
}

}  // namespace

void KeywordTableMaps::Clear() {
  built_ = false;
  // Raised here as well, so that copies taken before the clearing no longer pass as current.
  ++revision_;
  // The index goes first because its entries point at keys and values inside the maps emptied
  // below.
  index_.clear();
  indexed_ = false;  // the maps are asked themselves (they are empty)
  locations_.clear();
  types_.clear();
  parameterDefs_.clear();
  optionProperties_.clear();
  separatorPageDefaults_.clear();
  disabledKeywords_.clear();
}

namespace {

// Hash and length are compared first, so the bytes are read only for a likely match. The check for
// size 0 keeps memcmp away from the null pointer an empty string_view may hold.
bool SameKeyword(uint32_t hash, uint32_t size, const char* keyword, uint32_t entryHash, uint32_t entrySize,
                 const char* entryKeyword) {
  return entryHash == hash && entrySize == size && (size == 0 || std::memcmp(entryKeyword, keyword, size) == 0);
}

}  // namespace

// Returns the keyword's own entry or the free one where it belongs, stepping on by one and
// wrapping at the end: with 16 entries, a hash ending in 15 tries 15, then 0. The size must be a
// power of two for the mask to work, and one entry must be free or the search for a new keyword
// would not end.
KeywordTableMaps::IndexEntry& KeywordTableMaps::IndexFor(std::string_view keyword, size_t hash) {
  const size_t mask = index_.size() - 1;
  const uint32_t tag = static_cast<uint32_t>(hash), size = static_cast<uint32_t>(keyword.size());
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    IndexEntry& e = index_[i];
    if (!e.keyword || SameKeyword(tag, size, keyword.data(), e.hash, e.size, e.keyword)) return e;
  }
}

void KeywordTableMaps::Reindex() {
  // Off during the rebuild: if something throws, Find goes to the maps and not to a half-filled
  // index.
  indexed_ = false;
  // Both maps are sorted by keyword: a walk over the two meets each keyword once, with its
  // entries in either. The first walk counts the keywords, the second places each.
  auto walk = [this](auto&& visit) {
    auto t = types_.begin();
    auto l = locations_.begin();
    while (t != types_.end() || l != locations_.end()) {
      // With types a and c and locations b and c, the walk visits a with its type, b with its
      // location and c once with both.
      if (l == locations_.end() || (t != types_.end() && t->first < l->first)) {
        visit(t->first, &t->second, nullptr);
        ++t;
      } else if (t == types_.end() || l->first < t->first) {
        visit(l->first, nullptr, &l->second);
        ++l;
      } else {
        visit(t->first, &t->second, &l->second);
        ++t;
        ++l;
      }
    }
  };
  size_t keywords = 0;
  walk([&](std::string_view, const KeywordEntry*, const KeywordLocation*) { ++keywords; });
  // Doubled until it holds at least one and a half times the keywords, which leaves free entries
  // to end each search: 100 keywords need 150 and get 256.
  size_t size = 16;
  while (size < keywords + keywords / 2) size *= 2;
  index_.assign(size, IndexEntry{});
  walk([&](std::string_view keyword, const KeywordEntry* type, const KeywordLocation* location) {
    const size_t hash = std::hash<std::string_view>{}(keyword);
    IndexEntry& e = IndexFor(keyword, hash);
    e.hash = static_cast<uint32_t>(hash);
    e.size = static_cast<uint32_t>(keyword.size());
    // Text and values are not copied. The entry stays good only while the map elements do, so
    // adding or erasing elements calls for another Reindex.
    e.keyword = keyword.data();
    e.slot = KeywordSlot{type, location};
  });
  indexed_ = true;
}

// Either pointer of the result may be null on its own, since a keyword can have a type without a
// location or the reverse; an unknown keyword gives both null.
KeywordSlot KeywordTableMaps::Find(std::string_view keyword) const {
  if (indexed_ && keyword.size() <= UINT32_MAX) {
    const size_t hash = std::hash<std::string_view>{}(keyword);
    const size_t mask = index_.size() - 1;
    const uint32_t tag = static_cast<uint32_t>(hash), size = static_cast<uint32_t>(keyword.size());
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const IndexEntry& e = index_[i];
      // A free entry ends the search: had the keyword been indexed, it would have been placed here
      // at the latest.
      if (!e.keyword) return KeywordSlot{};
      if (SameKeyword(tag, size, keyword.data(), e.hash, e.size, e.keyword)) return e.slot;
    }
  }
  // Without an index the maps are searched directly, with the same result.
  KeywordSlot slot;
  if (auto t = types_.find(keyword); t != types_.end()) slot.type = &t->second;
  if (auto l = locations_.find(keyword); l != locations_.end()) slot.location = &l->second;
  return slot;
}

bool KeywordTableMaps::IsKeywordDisabled(const std::string& keyword) const {
  for (const std::string& k : disabledKeywords_)
    if (k == keyword) return true;
  return false;
}

HRESULT KeywordTableMaps::InitKeywordTables() {
  // A failed build is remembered too and its result returned again without a new attempt, until
  // Clear resets built_.
  if (built_) return builtResult_;
  ++revision_;
  builtResult_ = BuildKeywordTables();
  built_ = true;
  return builtResult_;
}

HRESULT KeywordTableMaps::BuildKeywordTables() {
  // Its destructor indexes the maps on every way out, after an early return or an exception as
  // well, so entries loaded before a failure can be found. It catches what Reindex throws because
  // an exception leaving a destructor would end the program.
  struct IndexOnExit {
    KeywordTableMaps* maps;
    ~IndexOnExit() {
      try {
        maps->Reindex();
      } catch (const std::exception&) {
        maps->index_.clear();  // lookups go to the maps themselves
      }
    }
  } index{this};
  try {
    // Calls RegisterGroup and not RegisterKeywordGroup, so that the index is built once at the end
    // and not after each group. The first group that fails stops the load.
    for (const KeywordGroupTables& g : kKeywordGroupTables) {
      HRESULT hr = RegisterGroup(g.locations, g.locationRows, g.options, g.optionRows, g.types, g.typeRows,
                                 g.parameterDefs, 10 * g.parameterDefRows);
      if (FAILED(hr)) return hr;
    }
    HRESULT result = LoadOptionPropertyTable();
    if (model_) {
      model_->BuildPaperSizeParameters(&types_, &optionProperties_);
      result = model_->ReadSeparatorPageDefaults(&separatorPageDefaults_);
    }
    // Comes last, since it copies names between entries that the groups above must have
    // registered.
    if (model_ && (model_->FeatureSettingEquals("PPS_TabPaperSetting", "Enable") ||
                   model_->FeatureSettingEquals("PPS_TabPaperSetting", "TYPE1") ||
                   model_->FeatureSettingEquals("PPS_TabPaperSetting", "TYPE2")))
      result = CopyTabPaperTicketNames();
    return result;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT KeywordTableMaps::RegisterKeywordGroup(const KeywordLocationRow* locations, size_t locationBound,
                                               const KeywordOptionRow* options, size_t optionBound,
                                               const KeywordTypeRow* types, size_t typeBound,
                                               const ParameterDefRow* parameterDefs, size_t parameterDefBound) {
  ++revision_;
  HRESULT hr = RegisterGroup(locations, locationBound, options, optionBound, types, typeBound, parameterDefs,
                             parameterDefBound);
  try {
    // Runs even when the group failed, because RegisterGroup may have added entries before it gave
    // up.
    Reindex();
  } catch (const std::exception&) {
    index_.clear();  // lookups go to the maps themselves
  }
  return hr;
}

HRESULT KeywordTableMaps::RegisterGroup(const KeywordLocationRow* locations, size_t locationBound,
                                        const KeywordOptionRow* options, size_t optionBound,
                                        const KeywordTypeRow* types, size_t typeBound,
                                        const ParameterDefRow* parameterDefs, size_t parameterDefBound) {
  // Every table must be present and every bound above zero. The loops below stop at the bound or
  // at the end row, whichever comes first.
  if (!locations || !options || !types || !parameterDefs || !locationBound || !optionBound || !typeBound ||
      !parameterDefBound)
    return E_INVALIDARG;
  HRESULT result = S_OK;
  try {
    // emplace keeps an existing entry, here as with the types and definitions below: the first
    // registration of a keyword stands and a later group cannot replace it.
    for (size_t i = 0; i < locationBound && locations[i].keyword; ++i)
      locations_.emplace(locations[i].keyword, KeywordLocation{locations[i].size, locations[i].offset});

    struct FeatureRow {
      // Index of the feature's header row; its options are the rows right after it.
      size_t position;
      const char* uiFeature;
    };
    // Keyed by the table's own texts, which live as long as the tables; hashed, as every type
    // row asks for its feature once.
    std::unordered_map<std::string_view, FeatureRow> features;
    size_t optionRows = 0;
    while (optionRows < optionBound && options[optionRows].name) ++optionRows;
    features.reserve(optionRows / 4 + 1);
    for (size_t i = 0; i < optionRows; ++i)
      if (options[i].value == kKeywordFeatureRow) features.emplace(options[i].name, FeatureRow{i, options[i].uiName});

    for (size_t t = 0; t < typeBound && types[t].keyword; ++t) {
      const KeywordTypeRow& row = types[t];
      KeywordEntry entry;
      entry.kind = row.kind;
      entry.type = row.type;
      // A parameter has no options. Its feature and display names are filled in further down, from
      // its definition row.
      if (row.type < 0) {
        types_.emplace(row.keyword, std::move(entry));
        continue;
      }
      auto f = features.find(row.keyword);
      // An option keyword without a header row is left out of the types, so later lookups treat it
      // as unknown.
      if (f == features.end()) continue;
      entry.uiFeature = f->second.uiFeature ? f->second.uiFeature : "";
      // Takes at most row.type rows and never runs into the next feature: with type 5, a header at
      // row 10 and the next header at row 14, rows 11 to 13 count and available is 3.
      size_t available = 0;
      while (available < static_cast<size_t>(row.type) && f->second.position + 1 + available < optionRows &&
             options[f->second.position + 1 + available].value != kKeywordFeatureRow)
        ++available;
      const KeywordOptionRow* tableOptions = options + f->second.position + 1;
      const bool listed = IsKeywordInFeatureMap(row.keyword);
      // Type 0 outside the feature map means there are no options to gather, so the entry is kept
      // with its feature name alone.
      if (row.type == 0 && !listed) {
        types_.emplace(row.keyword, std::move(entry));
        continue;
      }
      // The model's list is read where the model keeps it; the three keywords that add to it
      // work on a copy of their own.
      ModelOptionList own;
      const ModelOptionList* view = &own;
      if (model_ && !entry.uiFeature.empty()) {
        HRESULT hr = model_->ViewOptionList(entry.uiFeature.c_str(), &own, &view);
        result = hr;
        // A model that cannot give a list is treated like one with an empty list: the table's
        // options are used.
        if (FAILED(hr)) {
          own.clear();
          view = &own;
        }
      }
      // Copies the model's list on the first call only; after that view already points to own. The
      // model's list is not changed by the additions below.
      auto ownCopy = [&]() -> ModelOptionList& {
        if (view != &own) own = *view;
        view = &own;
        return own;
      };
      if (model_ && std::strcmp(row.keyword, "PageZVdmOutputHalfPaperSize") == 0) {
        result = model_->GetHalfOutPaperSizes(&ownCopy());
      } else if (model_ && std::strcmp(row.keyword, "PageZVdmOutputQuarterPaperSize") == 0) {
        result = model_->GetQuarterOutPaperSizes(&ownCopy());
      } else if (std::strcmp(row.keyword, "JobZVdmPerPageSettingListElementTabPosition") == 0 && model_) {
        ModelOptionList& more = ownCopy();
        // Adds the entries "1" to "15" behind whatever the model lists itself.
        for (int n = 1; n <= 15; ++n) more.push_back({std::to_string(n), "", "", "", n, 1});
      }
      const ModelOptionList& model = *view;

      // The table's own records are made only where they are kept or merged: a model list that
      // names the table's options replaces them.
      if (model.empty()) {
        entry.options = TableRecords(tableOptions, available);
      } else if (!listed) {
        entry.options.reserve(available);
        // Keeps the table's order and only the options the model names too: table A, B, C and
        // model C, A give A, C. The model's value replaces the table's where it sets one, and the
        // first matching model option wins.
        for (size_t i = 0; i < available; ++i) {
          const std::string_view uiName = tableOptions[i].uiName;  // measured once, not per model option
          for (const ModelOption& o : model) {
            if (!SameOptionName(o.key, uiName)) continue;
            KeywordOptionRecord r{tableOptions[i].name, o.valueSet ? o.value : tableOptions[i].value,
                                  tableOptions[i].uiName, "", ""};
            if (!o.ticketName.empty()) {
              LPCSTR name = nullptr;
              result = model_->FindOptionTicketName(entry.uiFeature.c_str(), tableOptions[i].uiName, &name);
              if (name) r.printSchemaName = name;
            }
            entry.options.push_back(std::move(r));
            break;
          }
        }
        // When the model names none of the table's options, the whole table list is used, so the
        // keyword is not left empty.
        if (entry.options.empty()) entry.options = TableRecords(tableOptions, available);
        // The type now carries the number of options kept: 2 when two of five remain.
        entry.type = static_cast<int32_t>(entry.options.size());
      } else {
        // The merge reads the table's rows itself: no records are made for it to replace.
        std::vector<KeywordOptionRecord> records;
        HRESULT hr = model_ ? model_->MergeOptionRows(entry.uiFeature.c_str(), &model, tableOptions, available,
                                                      &records)
                            : E_FAIL;
        result = hr;
        if (FAILED(hr) || records.empty()) {
          // A failed or empty merge leaves the table's own options.
          entry.options = TableRecords(tableOptions, available);
          // After a failed merge, which includes having no model, the type stays as the table
          // states it; after an empty one it is counted from the options.
          if (FAILED(hr)) entry.type = row.type;
          else entry.type = static_cast<int32_t>(entry.options.size());
        } else {
          entry.options = std::move(records);
          entry.type = static_cast<int32_t>(entry.options.size());
        }
      }
      types_.emplace(row.keyword, std::move(entry));
    }

    for (size_t p = 0; p < parameterDefBound && parameterDefs[p].cells[0]; ++p) {
      const ParameterDefRow& row = parameterDefs[p];
      bool complete = true;
      for (const char* cell : row.cells) complete &= cell != nullptr;
      // A row with a null cell is skipped, so the code below can read every cell without a check;
      // an empty cell is a valid value.
      if (!complete) continue;
      // The keyword must have a type entry by now, from this group or an earlier one. If it has
      // none, the row is passed over and the walk goes on.
      auto t = types_.find(row.cells[0]);
      if (t == types_.end()) {
        result = E_FAIL;
        continue;
      }
      ParameterDefinition d;
      d.type = std::strcmp(row.cells[0], "PageZVdmWatermarkTextFontColor") == 0 ? -2 : t->second.type;
      d.uiFeature = row.cells[1];
      d.displayName = row.cells[2];
      ParameterRange range{};
      LONG found = 0;
      if (model_ && *row.cells[1]) result = model_->GetParameterRange(row.cells[1], d.type, &range, &found, row.cells[0]);
      const bool text = IsTextType(d.type);
      // The model's range takes the place of the table's limits. For text types the default number
      // still comes from the table, and the default text is the undefined marker.
      if (found == 1) {
        d.minimum = range.minimum;
        d.maximum = range.maximum;
        d.defaultValue = text ? std::atoi(row.cells[3]) : range.defaultValue;
        if (text) d.defaultText = "_Undefined_";
      } else if (text) {
        // An empty cell becomes the undefined marker, and a longer text is cut to 255 characters.
        d.defaultText = std::string(*row.cells[3] ? row.cells[3] : "_Undefined_").substr(0, 255);
        d.minimum = std::atoi(row.cells[4]);
        d.maximum = std::atoi(row.cells[5]);
      } else if (d.type == KEYWORD_TYPE_DECIMAL) {
        d.defaultReal = static_cast<float>(std::atof(row.cells[3]));
        d.minimumReal = static_cast<float>(std::atof(row.cells[4]));
        d.maximumReal = static_cast<float>(std::atof(row.cells[5]));
        // For decimals, maximum holds the number of places after the point, worked out from the
        // step in cell 6: "0.01" has one zero after the point and gives 2, "0.1" gives 1, and a
        // step without a point also gives 1.
        const char* point = std::strchr(row.cells[6], '.');
        int places = 0;
        if (point)
          while (point[1 + places] == '0') ++places;
        d.maximum = places + 1;
      } else {
        d.defaultValue = std::atoi(row.cells[3]);
        d.minimum = std::atoi(row.cells[4]);
        d.maximum = std::atoi(row.cells[5]);
      }
      d.multiple = row.cells[6];
      d.unit = row.cells[7];
      d.mandatory = *row.cells[8] ? row.cells[8] : "Unconditional";
      d.selectionType = *row.cells[9] ? row.cells[9] : "PickOne";
      // Written back into the type entry, which had no names so far; GetParameterDef reads the
      // display name from there.
      t->second.uiFeature = row.cells[1];
      t->second.displayName = row.cells[2];
      parameterDefs_.emplace(row.cells[0], std::move(d));
    }
  } catch (const std::exception&) {
    return E_FAIL;
  }
  return result;
}

// Reads three nested kinds of row: a feature with its number of options, an option with its number
// of properties, and the properties, marked by a negative count. nf and no hold the announced
// numbers, sf and so those met so far.
HRESULT KeywordTableMaps::LoadOptionPropertyTable() {
  std::string_view feature, option;  // the table's own texts
  int nf = 0, sf = 0, no = 0, so = 0;
  OptionPropertyList props;
  OptionPropertySets options;
  for (size_t i = 0; i < kOptionPropertyRows + 1; ++i) {
    const OptionPropertyRow& r = kOptionPropertyTable[i];
    if (!r.name || !r.value) break;
    if (r.count > 0 && *r.name && !*r.value) {
      feature = r.name;
      nf = r.count;
    } else if (r.count > 0 && !*r.name && *r.value) {
      ++sf;
      option = r.value;
      no = r.count;
      props.reserve(static_cast<size_t>(no));  // the header counts the option's property rows
    } else if (r.count < 0 && *r.name && *r.value) {
      props.push_back({r.name, r.number});
      ++so;
      // The properties of this one feature are also kept as plain name and text pairs, in table
      // order.
      if (feature == "JobZVdmSeparatePage") separatorPageDefaults_.push_back({r.name, r.value});
      if (so == no) {
        // The list is moved into the map; the clear that follows gives the moved-from list a known
        // empty state for the next option.
        if (!props.empty()) options.emplace(option, std::move(props));
        props.clear();
        no = so = 0;
        // The feature is stored when its last option is complete: with 2 announced, after the
        // first option sf is 1 and the loop goes on, after the second it is 2 and both options are
        // stored together.
        if (so == no && sf == nf && !options.empty()) {
          optionProperties_.emplace(feature, std::move(options));
          options.clear();
          nf = sf = 0;
        }
      }
    }
  }
  return S_OK;
}

// Walks rows of settings, their options and the keywords each option withholds. If the model has a
// setting at "B", the keywords under option "A" are passed over, those under "B" are collected,
// and the next option row ends the collecting.
HRESULT KeywordTableMaps::BuildDisabledKeywordList() {
  if (!model_) return E_FAIL;
  HRESULT result = S_OK;
  try {
    // Views of the table's texts, literals and the model's setting values, which outlive the walk.
    std::string_view setting;
    bool haveCurrent = false, haveMatched = false;
    std::string_view current, matched;
    for (const KeywordAvailabilityRow& r : kKeywordAvailabilityTable) {
      if (r.marker == kAvailabilitySetting) {
        setting = r.name;
        // The model is not asked about these two: they count as set to the fixed value.
        if (setting == "Dlg_ColorSetting" || setting == "Dlg_ColorAdjust") {
          current = "NO_COLOR_SETTING";
          haveCurrent = true;
        } else {
          LPCSTR value = nullptr;
          HRESULT hr = model_->GetFeatureSetting(r.name, &value);
          if (FAILED(hr)) {
            result = hr;
          } else {
            // A setting without a value gets a name of its own, so the table can list keywords to
            // withhold for that case too.
            current = value ? value : "_feature_default_";
            haveCurrent = true;
          }
        }
      } else if (r.marker == kAvailabilityOption) {
        if (haveCurrent && !current.empty() && current == r.name) {
          matched = r.name;
          haveMatched = true;
          // One option can match per setting; after it, the following option rows fall to the
          // branch that ends the match.
          haveCurrent = false;
        } else {
          haveMatched = false;
        }
      } else if (r.marker == kAvailabilityWithheld) {
        // A keyword withheld by two settings is added twice.
        if (!setting.empty() && haveMatched) disabledKeywords_.push_back(r.name);
      }
    }
  } catch (const std::exception&) {
    return E_FAIL;
  }
  return result;
}

// Gives the options of the tab paper keywords the ticket names of the same options of
// "PageZVdmPaperSize". Entries are changed in place and none is added, so the index stays valid.
HRESULT KeywordTableMaps::CopyTabPaperTicketNames() {
  for (size_t i = 0; kTabPaperKeywordList[i] && *kTabPaperKeywordList[i]; ++i) {
    auto paper = types_.find("PageZVdmPaperSize");
    auto tab = types_.find(kTabPaperKeywordList[i]);
    // Stops at the first missing keyword; those handled before it keep their new names.
    if (paper == types_.end() || tab == types_.end()) return E_FAIL;
    // Options are paired by their keyword and not by position. One without a counterpart keeps the
    // name it has.
    for (KeywordOptionRecord& r : tab->second.options)
      for (const KeywordOptionRecord& p : paper->second.options)
        if (p.optionKeyword == r.optionKeyword) {
          r.printSchemaName = p.printSchemaName;
          break;
        }
  }
  return S_OK;
}
