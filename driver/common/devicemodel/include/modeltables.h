// Constant tables of the option-list builder: the record kind of each data-file section and the
// page section that shows a feature without a section of its own.
#pragma once

#include <cstddef>

struct SectionKindRow {  // the terminator has no name and kind 10
  const char* name;
  int kind;
};
struct OptionFallbackRow {
  const char* feature;
  const char* page;
};

constexpr size_t kSectionKindRows = 93;
constexpr size_t kOptionSectionFallbackRows = 359;
extern const SectionKindRow kSectionKindTable[kSectionKindRows + 1];
extern const OptionFallbackRow kOptionSectionFallbackTable[kOptionSectionFallbackRows];

// The kind of a section name (10 for every name not listed).
int SectionKindOf(const char* name);
// The page section of a feature, or null.
const char* FallbackPageOf(const char* feature);
