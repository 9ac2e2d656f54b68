// Page-range texts ("1-3,5"): checking, normal form, and conflicts between the ranges of
// per-page entries. Result codes are shared by all operations (see PageRangeResult).
#pragma once

#include <cstdint>

#include "perpage.h"
#include "windows.h"

enum PageRangeResult : int32_t {
  kPageRangeOk = 0,
  kPageRangeBadArgument = 2,   // null pointer, zero count, or no range where ranges are needed
  kPageRangeNoText = 3,        // formatting a range gave no text
  kPageRangeNoMemory = 4,
  kPageRangeConflict = 5,      // the conflicting pages come back as a text or range array
  kPageRangeAboveMax = 6,      // a page number above the maximum page
  kPageRangeZero = 7,          // page 0, or a number with a leading zero
  kPageRangeEmptyNumber = 8,
  kPageRangeBadCharacter = 9,
  kPageRangeEmptyItem = 10,    // a comma at the start, two commas in a row, or a comma in a number
  kPageRangeDashInNumber = 11,
  kPageRangeTooManyPages = 12, // more pages in total than the maximum page count
  kPageRangeSinglePageOnly = 13,
};

#pragma pack(push, 4)
struct PageRange {
  uint32_t first;
  uint32_t last;  // first <= last
  int32_t printType;
  int32_t paperSource;
  int32_t singlePage;
};
#pragma pack(pop)
static_assert(sizeof(PageRange) == 20, "page range");

// What decides whether two ranges that share pages conflict: the model's "PPS_TabPaperSetting"
// switch and the paper-source numbers of the five post-inserter trays "PITray1".."PITray5"
// (0 for a tray the model lacks). Set from the feature record when the library attaches.
struct PageRangeConflictRule {
  int32_t tabPaperSetting;
  int32_t postInserterSources[5];
};
void SetPageRangeConflictRule(const PageRangeConflictRule& rule);
PageRangeConflictRule GetPageRangeConflictRule();

void SetPageRangeMaxPage(uint32_t maxPage);    // built-in 9999
void SetPageRangeMaxCount(uint32_t maxCount);  // built-in 9999

int32_t ParsePageRangeText(LPCWSTR text, int32_t printType, int32_t paperSource, int32_t singlePage,
                           PageRange** outRanges, uint32_t* outCount);
int32_t CheckPageRangeCharacters(LPCWSTR text, LPCWSTR allowed);
int32_t CheckPageNumberText(LPCWSTR text);
int32_t SortPageRanges(PageRange* ranges, uint32_t count);
int32_t MergePageRanges(PageRange* ranges, uint32_t* count);
int32_t FindPageRangeConflicts(const PageRange* sorted, uint32_t count, PageRange** outRanges, uint32_t* outCount);
int32_t CheckPageRangeSets(PageRange* const* sets, const uint32_t* counts, uint32_t setCount, PageRange** outRanges,
                           uint32_t* outCount);
int32_t FormatPageRanges(const PageRange* ranges, uint32_t count, LPWSTR* outText);
int32_t NormalizePageRangeText(LPWSTR text, int capacity, int32_t printType, int32_t paperSource, LPWSTR* outText);
int32_t NormalizePerPageRanges(PerPageEntry* entries, uint32_t count, LPWSTR* outText);
void FreePageRangeText(void* block);
