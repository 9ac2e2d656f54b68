// The constant keyword tables of the ticket side: where every private ticket keyword lives in
// the private document block, its type, its options with their stored values and device-model
// names, its parameter definition, the option properties, the keywords the device model
// completes, the keywords device settings withhold, and how each group's keywords nest.
//
// The rows are generated from the text tables in tables/ (gen_keyword_tables.py). Every table
// ends with its terminator row unless said otherwise; the row counts given here include it.
#pragma once

#include <cstddef>
#include <cstdint>

// Keyword kinds of the type table.
enum KeywordKind : int32_t {
  KEYWORD_KIND_PRIVATE = 1,  // a field of the private block (location table)
  KEYWORD_KIND_PUBLIC = 2,   // a field of the public DEVMODE (no table row declares one)
  KEYWORD_KIND_DERIVED = 3,  // computed in code, no location
};

// Value types of the type table below 0; 0 and above is a feature with that many option rows.
enum KeywordValueType : int32_t {
  KEYWORD_TYPE_INTEGER = -2,  // ticket value types; no type row uses them
  KEYWORD_TYPE_STRING = -3,
  KEYWORD_TYPE_DECIMAL = -4,
  KEYWORD_TYPE_ANSI_TEXT = -5,
  KEYWORD_TYPE_WIDE_TEXT = -6,
  KEYWORD_TYPE_SIGNED = -7,
  KEYWORD_TYPE_UNSIGNED = -8,
};

// The value of a feature row of an option table.
constexpr int32_t kKeywordFeatureRow = INT32_MIN;

// Markers of the availability table.
constexpr int32_t kAvailabilitySetting = static_cast<int32_t>(0x80000001u);
constexpr int32_t kAvailabilityOption = static_cast<int32_t>(0x80000002u);
constexpr int32_t kAvailabilityWithheld = 0;
constexpr int32_t kAvailabilityKept = 1;

struct KeywordLocationRow {  // terminator {nullptr, -1, -1}
  const char* keyword;
  int32_t size;    // bytes of the stored value
  int32_t offset;  // byte offset in the private block
};

struct KeywordTypeRow {  // terminator {nullptr, 0, 0}
  const char* keyword;
  int32_t kind;
  int32_t type;
};

struct KeywordOptionRow {  // terminator {nullptr, 0, nullptr}
  const char* name;    // the keyword (feature row) or the option keyword
  int32_t value;       // kKeywordFeatureRow, or the value stored for the option
  const char* uiName;  // the device model's feature or option name
};

struct ParameterDefRow {  // terminator: ten null cells
  // keyword, range section, display name, default, minimum, maximum, multiple, unit,
  // mandatory, selection type
  const char* cells[10];
};

struct KeywordFeatureMapRow {  // no terminator
  const char* keyword;
  const char* uiFeature;
};

struct OptionPropertyRow {  // terminator {nullptr, nullptr, 0, 0}
  const char* name;
  const char* value;
  int32_t count;   // > 0 feature or option header, -1 property row
  int32_t number;  // a property row's value read as std::atoi reads it (its leading integer, else 0)
};

struct KeywordAvailabilityRow {  // no terminator
  const char* name;
  int32_t marker;
};

struct KeywordGroupRow {  // terminator {nullptr, nullptr}
  const char* keyword;
  const char* parent;  // "" at the top level
};

// The four loading tables and the nesting table of one keyword group, with their row counts
// (terminator included).
struct KeywordGroupTables {
  const char* handler;  // name of the group's handler class
  const KeywordLocationRow* locations;
  size_t locationRows;
  const KeywordOptionRow* options;
  size_t optionRows;
  const KeywordTypeRow* types;
  size_t typeRows;
  const ParameterDefRow* parameterDefs;
  size_t parameterDefRows;
  const KeywordGroupRow* nesting;
  size_t nestingRows;
};

constexpr size_t kKeywordGroupCount = 7;
constexpr size_t kKeywordFeatureMapRows = 94;
constexpr size_t kOptionPropertyRows = 1216;          // without the terminator
constexpr size_t kKeywordAvailabilityRows = 2036;

// The groups in the provider's order: paper, layout, finishing, cover, stamp, quality, notify.
extern const KeywordGroupTables kKeywordGroupTables[kKeywordGroupCount];
extern const KeywordFeatureMapRow kKeywordFeatureMap[kKeywordFeatureMapRows];
extern const OptionPropertyRow kOptionPropertyTable[kOptionPropertyRows + 1];
extern const KeywordAvailabilityRow kKeywordAvailabilityTable[kKeywordAvailabilityRows];
// The tab-paper size keywords, ended by an empty text.
extern const char* const kTabPaperKeywordList[3];

// Whether the keyword stands in the keyword-feature map (exact comparison).
bool IsKeywordInFeatureMap(const char* keyword);
