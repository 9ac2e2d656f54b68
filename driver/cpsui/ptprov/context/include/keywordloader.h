// Loading the constant keyword tables, with the device model's option lists, ranges and paper
// figures, into the maps a driver context keeps; and the keywords the model's settings withhold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devicemodel.h"
#include "keywordmaps.h"
#include "keywordtables.h"

// A keyword's entries in the type and location maps; null where the keyword has none.
struct KeywordSlot {
  const KeywordEntry* type = nullptr;
  const KeywordLocation* location = nullptr;
};

class KeywordTableMaps {
 public:
  // `model` may be null; it is not owned and must outlive the maps.
  explicit KeywordTableMaps(CDeviceModel* model) : model_(model) {}

  // Builds the maps from the constant tables and the model once; a second call answers the
  // first call's result without building them again (until Clear).
  HRESULT InitKeywordTables();
  // The maps refer to the rows' texts (the keywords that key them, the option names and the
  // parameter definitions' cells) instead of copying them: the rows must outlive the maps (and
  // the context's copies of the parameter definitions and option records), as the constant
  // tables and literals do.
  HRESULT RegisterKeywordGroup(const KeywordLocationRow* locations, size_t locationBound,
                               const KeywordOptionRow* options, size_t optionBound, const KeywordTypeRow* types,
                               size_t typeBound, const ParameterDefRow* parameterDefs, size_t parameterDefBound);
  HRESULT LoadOptionPropertyTable();
  HRESULT BuildDisabledKeywordList();
  HRESULT CopyTabPaperTicketNames();
  void Clear();

  bool IsKeywordDisabled(const std::string& keyword) const;

  // Both entries of a keyword with one hashed lookup (the maps are indexed whenever they change).
  KeywordSlot Find(std::string_view keyword) const;

  const KeywordLocationMap& Locations() const { return locations_; }
  const KeywordTypeMap& Types() const { return types_; }
  const ParameterDefMap& ParameterDefs() const { return parameterDefs_; }
  const OptionPropertyMap& OptionProperties() const { return optionProperties_; }
  const std::vector<SeparatorPageDefault>& SeparatorPageDefaults() const { return separatorPageDefaults_; }
  const std::vector<std::string>& DisabledKeywords() const { return disabledKeywords_; }
  // Counts the changes to the maps (a build, a registered group, a clear), so a holder of a copy
  // can tell whether its copy is still current.
  unsigned Revision() const { return revision_; }

 private:
  CDeviceModel* model_;
  KeywordLocationMap locations_;
  KeywordTypeMap types_;
  ParameterDefMap parameterDefs_;
  OptionPropertyMap optionProperties_;
  std::vector<SeparatorPageDefault> separatorPageDefaults_;
  std::vector<std::string> disabledKeywords_;
  bool built_ = false;  // InitKeywordTables has run since the last Clear
  unsigned revision_ = 0;
  HRESULT builtResult_ = S_OK;
  // An open-addressing table over the maps (a power-of-two size, at most two thirds full, probed
  // in turn from the hash): one contiguous read finds a keyword's hash and place. Keys point at
  // the maps' own keys; map nodes never move, and the maps only grow or are cleared.
  struct IndexEntry {
    uint32_t hash = 0;               // the hash's low bits
    uint32_t size = 0;               // the keyword's length
    const char* keyword = nullptr;   // null: a free entry
    KeywordSlot slot;
  };
  std::vector<IndexEntry> index_;
  bool indexed_ = false;  // false while the index does not cover the maps
  IndexEntry& IndexFor(std::string_view keyword, size_t hash);

  HRESULT BuildKeywordTables();
  HRESULT RegisterGroup(const KeywordLocationRow* locations, size_t locationBound, const KeywordOptionRow* options,
                        size_t optionBound, const KeywordTypeRow* types, size_t typeBound,
                        const ParameterDefRow* parameterDefs, size_t parameterDefBound);
  void Reindex();
};
