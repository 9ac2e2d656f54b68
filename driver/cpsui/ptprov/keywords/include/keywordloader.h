// Loading the constant keyword tables, with the device model's option lists, ranges and paper
// figures, into the maps a driver context keeps; and the keywords the model's settings withhold.
#pragma once

#include <string>
#include <vector>

#include "devicemodel.h"
#include "keywordmaps.h"
#include "keywordtables.h"

class KeywordTableMaps {
 public:
  // `model` may be null; it is not owned and must outlive the maps.
  explicit KeywordTableMaps(CDeviceModel* model) : model_(model) {}

  HRESULT InitKeywordTables();
  HRESULT RegisterKeywordGroup(const KeywordLocationRow* locations, size_t locationBound,
                               const KeywordOptionRow* options, size_t optionBound, const KeywordTypeRow* types,
                               size_t typeBound, const ParameterDefRow* parameterDefs, size_t parameterDefBound);
  HRESULT LoadOptionPropertyTable();
  HRESULT BuildDisabledKeywordList();
  HRESULT CopyTabPaperTicketNames();
  void Clear();

  bool IsKeywordDisabled(const std::string& keyword) const;

  const KeywordLocationMap& Locations() const { return locations_; }
  const KeywordTypeMap& Types() const { return types_; }
  const ParameterDefMap& ParameterDefs() const { return parameterDefs_; }
  const OptionPropertyMap& OptionProperties() const { return optionProperties_; }
  const std::vector<SeparatorPageDefault>& SeparatorPageDefaults() const { return separatorPageDefaults_; }
  const std::vector<std::string>& DisabledKeywords() const { return disabledKeywords_; }

 private:
  CDeviceModel* model_;
  KeywordLocationMap locations_;
  KeywordTypeMap types_;
  ParameterDefMap parameterDefs_;
  OptionPropertyMap optionProperties_;
  std::vector<SeparatorPageDefault> separatorPageDefaults_;
  std::vector<std::string> disabledKeywords_;
};
