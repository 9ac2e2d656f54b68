// What loading the keyword tables builds: maps keyed by keyword text (exact comparison), one
// entry per key; an insert under a key already present leaves the first entry.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// One option of a feature keyword as the ticket side uses it.
struct KeywordOptionRecord {
  std::string optionKeyword;
  int32_t value = 0;           // the value stored in the private block
  std::string uiOptionName;    // the device model's option name
  std::string displayName;     // empty when the model gives none
  std::string printSchemaName; // the model's ticket name of the option; empty for none
};

struct KeywordEntry {
  int32_t kind = 0;
  int32_t type = 0;            // value type, or for features the final number of options
  std::string uiFeature;
  std::string displayName;     // the ParameterDef display name
  std::vector<KeywordOptionRecord> options;
};

struct KeywordLocation {
  int32_t size = 0;
  int32_t offset = 0;
};

struct ParameterDefinition {
  std::string uiFeature;
  int32_t type = 0;
  std::string displayName;
  std::string defaultText;     // at most 255 characters
  int32_t defaultValue = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;         // for decimals: the decimal places of the multiple
  float defaultReal = 0, minimumReal = 0, maximumReal = 0;
  std::string multiple;
  std::string unit;
  std::string mandatory;
  std::string selectionType;
};

struct OptionProperty {
  std::string_view name;  // views a constant table's text
  int32_t value = 0;
};
using OptionPropertyList = std::vector<OptionProperty>;

struct SeparatorPageDefault {
  std::string name;
  std::string value;
};

// Looked up by any text form of the keyword without making a string of it. The keys view the
// keyword texts of the rows the maps were built from (the constant tables, or rows a caller
// registers), which outlive the maps; every key views a terminated text.
using KeywordLocationMap = std::map<std::string_view, KeywordLocation, std::less<>>;
using KeywordTypeMap = std::map<std::string_view, KeywordEntry, std::less<>>;
using ParameterDefMap = std::map<std::string_view, ParameterDefinition, std::less<>>;
// feature keyword -> option keyword -> properties in table order. The feature keys view the
// constant tables' texts; the option keys are the option names themselves (some come from the
// model's paper lists, which may still grow).
using OptionPropertySets = std::map<std::string, OptionPropertyList, std::less<>>;
using OptionPropertyMap = std::map<std::string_view, OptionPropertySets, std::less<>>;
