/*
 * Turns page-range texts into arrays of page intervals, finds pages claimed by ranges that
 * conflict, and writes the ranges back in a shorter normal form. Both normalising functions take
 * the same path: parse, sort, check, merge, format, then overwrite the caller's text. The check
 * has to precede the merge, because merging would fuse the very overlaps it looks for. The limits
 * and the conflict rule are process-wide variables that the parser and the checks read at each
 * call. Arrays and texts handed out belong to the caller.
 */
#include "pagerange.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t g_maxPage = 9999;
uint32_t g_maxCount = 9999;
// With this built-in rule no source counts as a post inserter, so overlapping ranges conflict
// whenever their print-type classes match.
PageRangeConflictRule g_rule = {0, {0, 0, 0, 0, 0}};

// Range arrays and texts are zero-filled fixed global blocks, freed by FreePageRangeText.
template <typename T>
T* NewBlock(size_t count) {
  // Zero elements still allocate one, so an empty request gives a usable block and null means
  // failure.
  return static_cast<T*>(GlobalAlloc(GPTR, sizeof(T) * (count ? count : 1)));
}

// Grows a range array by one element; null (and the old array freed) when memory is short.
bool AppendRange(PageRange** array, uint32_t* count, const PageRange& r) {
  PageRange* grown = NewBlock<PageRange>(*count + 1);
  // On failure the old array and its count are untouched and still the caller's, which is why
  // callers free the array themselves.
  if (!grown) return false;
  if (*array) {
    memcpy(grown, *array, sizeof(PageRange) * *count);
    GlobalFree(*array);
  }
  grown[*count] = r;
  *array = grown;
  ++*count;
  return true;
}

// Folds print types into the classes the conflict rule compares: 0 gives 1, 4 gives 3, anything
// else gives 2.
int PrintTypeClass(int32_t printType) { return printType == 0 ? 1 : (printType == 4 ? 3 : 2); }

int SourceClass(int32_t source) {
  for (int32_t s : g_rule.postInserterSources) {
    // Zero marks a tray the model lacks; without the first test, paper source 0 would match it and
    // count as a post inserter.
    if (s != 0 && s == source) return 2;
  }
  return 1;
}

bool RangesConflict(const PageRange& a, const PageRange& b) {
  int ca = PrintTypeClass(a.printType), cb = PrintTypeClass(b.printType);
  int sa = SourceClass(a.paperSource), sb = SourceClass(b.paperSource);
  switch (g_rule.tabPaperSetting) {
    case 0:
    case 1:
      return ca == cb && sa == sb;
    case 2: {
      // Each row is the print classes of a and b, then their source classes. Mixed classes 1 and 2
      // are listed both ways round, so argument order does not matter. Ranges with different
      // source classes match no row and may share pages.
      static const int kConflicting[][4] = {{2, 1, 1, 1}, {2, 2, 2, 2}, {2, 2, 1, 1}, {1, 1, 2, 2},
                                            {1, 1, 1, 1}, {1, 2, 1, 1}, {3, 3, 2, 2}, {3, 3, 1, 1}};
      bool listed = false;
      for (const auto& row : kConflicting) listed |= row[0] == ca && row[1] == cb && row[2] == sa && row[3] == sb;
      if (!listed) return false;
      // Two single-page entries may share a page under this setting unless either is of print
      // class 2.
      bool bothSingle = a.singlePage && b.singlePage && ca != 2 && cb != 2;
      return !bothSingle;
    }
    default:
      return true;
  }
}

bool Less(const PageRange& a, const PageRange& b) { return a.first != b.first ? a.first < b.first : a.last < b.last; }

// Decimal value of a checked number text, saturated above the maximum page (so a long number
// reports "above maximum" instead of wrapping).
uint32_t NumberValue(const std::u16string& s) {
  uint64_t v = 0;
  for (char16_t c : s) {
    v = v * 10 + (c - u'0');
    // Stopping as soon as the value passes 32 bits also keeps the next multiplication within 64
    // bits.
    if (v > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  }
  return (uint32_t)v;
}

}  // namespace

void SetPageRangeConflictRule(const PageRangeConflictRule& rule) { g_rule = rule; }
PageRangeConflictRule GetPageRangeConflictRule() { return g_rule; }
void SetPageRangeMaxPage(uint32_t maxPage) { g_maxPage = maxPage; }
void SetPageRangeMaxCount(uint32_t maxCount) { g_maxCount = maxCount; }

int32_t CheckPageRangeCharacters(LPCWSTR text, LPCWSTR allowed) {
  if (!text || !allowed) return kPageRangeBadArgument;
  if (!*text) return kPageRangeEmptyNumber;
  for (const WCHAR* p = text; *p; ++p) {
    if (!wcschr(allowed, *p)) {
      // The comma and dash codes arise when the allowed set lacks those characters, as in the
      // digits-only check of one number. The first character outside the set decides the result.
      if (*p == u',') return kPageRangeEmptyItem;
      if (*p == u'-') return kPageRangeDashInNumber;
      return kPageRangeBadCharacter;
    }
  }
  return kPageRangeOk;
}

int32_t CheckPageNumberText(LPCWSTR text) {
  if (!text) return kPageRangeBadArgument;
  if (!*text) return kPageRangeEmptyNumber;
  int32_t r = CheckPageRangeCharacters(text, u"0123456789");
  if (r) return r;
  return text[0] == u'0' ? kPageRangeZero : kPageRangeOk;
}

int32_t ParsePageRangeText(LPCWSTR text, int32_t printType, int32_t paperSource, int32_t singlePage,
                           PageRange** outRanges, uint32_t* outCount) {
  if (!text || !outRanges || !outCount) return kPageRangeBadArgument;
  // An empty text succeeds without touching the outputs, so callers set them to null and 0
  // beforehand and treat a null array as no pages.
  if (!*text) return kPageRangeOk;
  int32_t r = CheckPageRangeCharacters(text, u"0123456789-,");
  if (r) return r;
  std::u16string rest(text);
  PageRange* ranges = nullptr;
  uint32_t count = 0;
  auto fail = [&](int32_t code) {
    if (ranges) GlobalFree(ranges);
    return code;
  };
  size_t pos = 0;
  while (true) {
    size_t comma = rest.find(u',', pos);
    if (comma != std::u16string::npos && singlePage) return fail(kPageRangeSinglePageOnly);
    // A comma right at the item's start means a leading comma or two in a row: in "1,,2" the
    // second item starts at index 2, where the next comma is.
    if (comma == pos) return fail(kPageRangeEmptyItem);
    std::u16string item = rest.substr(pos, comma == std::u16string::npos ? std::u16string::npos : comma - pos);
    size_t dash = item.find(u'-');
    std::u16string a = item, b = item;
    if (dash != std::u16string::npos) {
      if (singlePage) return fail(kPageRangeSinglePageOnly);
      a = item.substr(0, dash);
      // Splitting at the first dash leaves further dashes in b, so "1-2-3" checks "2-3" as a
      // number and fails with kPageRangeDashInNumber. In "-3" the first number is empty.
      b = item.substr(dash + 1);
    }
    if ((r = CheckPageNumberText(a.c_str())) != 0) return fail(r);
    if ((r = CheckPageNumberText(b.c_str())) != 0) return fail(r);
    uint32_t na = NumberValue(a), nb = NumberValue(b);
    if (na > g_maxPage || nb > g_maxPage) return fail(kPageRangeAboveMax);
    if (na == 0 || nb == 0) return fail(kPageRangeZero);
    // Reversed bounds are accepted and swapped: "7-5" becomes 5 to 7.
    PageRange pr = {std::min(na, nb), std::max(na, nb), printType, paperSource, singlePage};
    if (!AppendRange(&ranges, &count, pr)) return fail(kPageRangeNoMemory);
    // A comma that ends the text is accepted, so "1-3," reads like "1-3".
    if (comma == std::u16string::npos || comma + 1 >= rest.size()) break;
    pos = comma + 1;
  }
  *outRanges = ranges;
  *outCount = count;
  return kPageRangeOk;
}

int32_t SortPageRanges(PageRange* ranges, uint32_t count) {
  if (!ranges || !count) return kPageRangeBadArgument;
  std::stable_sort(ranges, ranges + count, Less);
  return kPageRangeOk;
}

int32_t MergePageRanges(PageRange* ranges, uint32_t* count) {
  if (!ranges || !count) return kPageRangeBadArgument;
  // Expects sorted input and walks backwards, so removing an element does not shift those still to
  // be visited. With 1-3, 4-5, 9 the pair 4-5 and 9 stays apart, then 1-3 and 4-5 join to 1-5,
  // leaving two ranges. A count of 0 or 1 skips the loop.
  for (int k = (int)*count - 2; k >= 0; --k) {
    PageRange& a = ranges[k];
    PageRange& b = ranges[k + 1];
    // Adjacent ranges join as well as overlapping ones; the 64-bit sum keeps last + 1 from
    // wrapping to 0.
    if ((uint64_t)b.first <= (uint64_t)a.last + 1) {
      a.first = std::min(a.first, b.first);
      a.last = std::max(a.last, b.last);
      memmove(&ranges[k + 1], &ranges[k + 2], sizeof(PageRange) * (*count - k - 2));
      memset(&ranges[*count - 1], 0, sizeof(PageRange));
      --*count;
    }
  }
  return kPageRangeOk;
}

int32_t FindPageRangeConflicts(const PageRange* sorted, uint32_t count, PageRange** outRanges, uint32_t* outCount) {
  if (!sorted || !outRanges || !outCount) return kPageRangeBadArgument;
  // A lone range cannot conflict; the outputs stay as the caller set them.
  if (count == 1) return kPageRangeOk;
  PageRange* found = nullptr;
  uint32_t n = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Every pair is tested, not just neighbours, since a long range can reach past the next one:
    // 1-10 overlaps 5-6 even with 2-3 between them.
    for (uint32_t j = i + 1; j < count; ++j) {
      const PageRange& a = sorted[i];
      const PageRange& b = sorted[j];
      if (a.last < b.first || b.last < a.first || !RangesConflict(a, b)) continue;
      // The overlap runs from the larger first to the smaller last, so 1-5 and 4-8 share 4-5. Only
      // pages are reported, hence the zeros.
      PageRange shared = {std::max(a.first, b.first), std::min(a.last, b.last), 0, 0, 0};
      if (!AppendRange(&found, &n, shared)) {
        if (found) GlobalFree(found);
        return kPageRangeNoMemory;
      }
    }
  }
  if (!n) {
    *outRanges = nullptr;
    *outCount = 0;
    return kPageRangeOk;
  }
  SortPageRanges(found, n);
  MergePageRanges(found, &n);
  *outRanges = found;
  *outCount = n;
  return kPageRangeConflict;
}

int32_t CheckPageRangeSets(PageRange* const* sets, const uint32_t* counts, uint32_t setCount, PageRange** outRanges,
                           uint32_t* outCount) {
  if (!sets || !counts || !setCount || !outRanges || !outCount) return kPageRangeBadArgument;
  uint64_t total = 0;
  for (uint32_t s = 0; s < setCount; ++s) total += counts[s];
  // Sorting and checking work on this joined copy, so the caller's sets keep their order.
  PageRange* all = NewBlock<PageRange>((size_t)total);
  if (!all) return kPageRangeNoMemory;
  uint32_t n = 0;
  for (uint32_t s = 0; s < setCount; ++s) {
    if (counts[s] && sets[s]) memcpy(&all[n], sets[s], sizeof(PageRange) * counts[s]);
    n += sets[s] ? counts[s] : 0;
  }
  // If no set holds a range, n is 0 and the sort's kPageRangeBadArgument becomes the result.
  int32_t r = SortPageRanges(all, n);
  if (r == kPageRangeOk) r = FindPageRangeConflicts(all, n, outRanges, outCount);
  if (r == kPageRangeOk) {
    uint64_t pages = 0;
    // Pages in permitted overlaps count once per range: 1-3 and 3-5 add up to 6.
    for (uint32_t k = 0; k < n; ++k) pages += (uint64_t)all[k].last - all[k].first + 1;
    if (pages > g_maxCount) r = kPageRangeTooManyPages;
  }
  GlobalFree(all);
  return r;
}

int32_t FormatPageRanges(const PageRange* ranges, uint32_t count, LPWSTR* outText) {
  if (!ranges || !count || !outText) return kPageRangeBadArgument;
  std::u16string text;
  for (uint32_t k = 0; k < count; ++k) {
    // A one-page range prints as a single number, so 1-3 and 5-5 give "1-3,5".
    std::string item = ranges[k].first < ranges[k].last
                           ? std::to_string(ranges[k].first) + "-" + std::to_string(ranges[k].last)
                           : std::to_string(ranges[k].first);
    if (item.empty()) return kPageRangeNoText;
    if (k) text.push_back(u',');
    text.append(item.begin(), item.end());
  }
  WCHAR* out = NewBlock<WCHAR>(text.size() + 1);
  if (!out) return kPageRangeNoMemory;
  memcpy(out, text.c_str(), sizeof(WCHAR) * (text.size() + 1));
  *outText = out;
  return kPageRangeOk;
}

namespace {

// Formats the conflicting pages into the out text (when there are any) and frees them.
void ReportConflicts(int32_t code, PageRange* conflicts, uint32_t count, LPWSTR* outText) {
  // The formatting result is ignored: if memory runs out, the conflict code still goes back, with
  // the null text the caller set beforehand.
  if (code == kPageRangeConflict && conflicts && count) FormatPageRanges(conflicts, count, outText);
  if (conflicts) GlobalFree(conflicts);
}

}  // namespace

int32_t NormalizePageRangeText(LPWSTR text, int capacity, int32_t printType, int32_t paperSource, LPWSTR* outText) {
  if (!text || !outText || capacity < 1) return kPageRangeBadArgument;
  *outText = nullptr;
  PageRange* ranges = nullptr;
  uint32_t count = 0;
  int32_t r = ParsePageRangeText(text, printType, paperSource, 0, &ranges, &count);
  if (r) return r;
  if (!ranges) return kPageRangeBadArgument;  // an empty text names no page
  SortPageRanges(ranges, count);
  PageRange* conflicts = nullptr;
  uint32_t conflictCount = 0;
  // All ranges here share one type and source, so any overlap conflicts: "1-5,4-8" fails and
  // outText receives "4-5".
  r = CheckPageRangeSets(&ranges, &count, 1, &conflicts, &conflictCount);
  if (r) {
    ReportConflicts(r, conflicts, conflictCount, outText);
    GlobalFree(ranges);
    return r;
  }
  MergePageRanges(ranges, &count);
  LPWSTR normal = nullptr;
  r = FormatPageRanges(ranges, count, &normal);
  GlobalFree(ranges);
  if (r) return r;
  // The caller's text changes only at this point, after every step has succeeded; "5,1-3,4"
  // becomes "1-5". The capacity includes the terminator.
  lstrcpynW(text, normal, capacity);
  GlobalFree(normal);
  return kPageRangeOk;
}

int32_t NormalizePerPageRanges(PerPageEntry* entries, uint32_t count, LPWSTR* outText) {
  if (!entries || !count || !outText) return kPageRangeBadArgument;
  *outText = nullptr;
  std::vector<PageRange*> sets(count, nullptr);
  std::vector<uint32_t> counts(count, 0);
  auto freeSets = [&] {
    for (PageRange* s : sets) {
      if (s) GlobalFree(s);
    }
  };
  int32_t r = kPageRangeOk;
  for (uint32_t k = 0; k < count && r == kPageRangeOk; ++k) {
    WCHAR text[34] = {};
    // The buffer is one character longer than the field, so a field filled to its end without a
    // terminator still gets one.
    lstrcpynW(text, entries[k].szPageRange, 34);
    r = ParsePageRangeText(text, entries[k].nPrintType, entries[k].nPaperSource, entries[k].bEntrySet, &sets[k],
                           &counts[k]);
    // One entry with an empty range text makes the whole list fail.
    if (r == kPageRangeOk) r = sets[k] ? SortPageRanges(sets[k], counts[k]) : kPageRangeBadArgument;
  }
  if (r == kPageRangeOk) {
    PageRange* conflicts = nullptr;
    uint32_t conflictCount = 0;
    // Checking all entries together finds pages claimed by two different entries as well as
    // repeats within one.
    r = CheckPageRangeSets(sets.data(), counts.data(), count, &conflicts, &conflictCount);
    ReportConflicts(r, conflicts, conflictCount, outText);
  }
  // Entries are rewritten only once the whole list has passed the check, so a conflict leaves
  // every text as it was.
  for (uint32_t k = 0; k < count && r == kPageRangeOk; ++k) {
    MergePageRanges(sets[k], &counts[k]);
    LPWSTR normal = nullptr;
    r = FormatPageRanges(sets[k], counts[k], &normal);
    if (r == kPageRangeOk) {
      lstrcpynW(entries[k].szPageRange, normal, 33);
      GlobalFree(normal);
    }
  }
  freeSets();
  return r;
}

void FreePageRangeText(void* block) {
  // Also serves for the range arrays, which come from the same allocator; null is accepted.
  if (block) GlobalFree(block);
}
