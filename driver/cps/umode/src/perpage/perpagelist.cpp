// The per-page list in page order: the page-range records of every entry, their order, the page
// numbers after inserted tab sheets, the entries that go first and the text of each entry.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "pagelist.h"
#include "perpagewriter.h"
#include "winnls.h"

namespace {

// PreparePerPageList drives the steps here: the range texts become records, pointers to them are
// sorted, the page numbers are adjusted for tab sheets, and the entries are then rearranged with
// their texts and modes. Sorting pointers leaves the records themselves in entry and item order,
// which the texts need. `first` and `last` keep the numbers as parsed, and only the adjusted pair
// moves. IsSecondTabRule chooses between two ways of counting tab sheets, and the same setting
// must reach every step.
constexpr LONG kTabMode = 4;

// Page numbers saturate rather than wrap.
LONG Up(LONG v) { return v == std::numeric_limits<LONG>::max() ? v : v + 1; }
LONG Down(LONG v) { return v == std::numeric_limits<LONG>::min() ? v : v - 1; }

// Moves every field of the later records at or above `from` up by one page.
void ShiftFrom(const std::vector<PageRangeRecord*>& sorted, size_t start, const PageRangeRecord* except, LONG from) {
  for (size_t j = start; j < sorted.size(); ++j) {
    PageRangeRecord* r = sorted[j];
    if (r == except) continue;
    // Each end is tested by itself, so a range around the inserted page grows: from page 5 on, 3-8
    // becomes 3-9.
    if (r->adjustedFirst >= from) r->adjustedFirst = Up(r->adjustedFirst);
    if (r->adjustedLast >= from) r->adjustedLast = Up(r->adjustedLast);
  }
}

// At equal ranges tab sheets sort first, then the other non-zero modes, and mode 0 last.
int ModeRank(LONG mode) { return mode == kTabMode ? 0 : mode != 0 ? 1 : 2; }

// Under the second rule a set entry counts as a tab even without text; under the first it needs
// text as well.
LONG TabValue(const PageRangeRecord& r, LONG tabPaperSetting) {
  return IsSecondTabRule(tabPaperSetting) ? r.tabNumber : r.tabWithText;
}

}  // namespace

std::vector<PageRangeRecord> ParseEntryPageRanges(const PerPageEntry& entry, LONG entryIndex) {
  std::vector<PageRangeRecord> records;
  WCHAR wide[34] = {};
  std::memcpy(wide, entry.szPageRange, sizeof entry.szPageRange);
  int chars = 0;
  while (chars < 33 && wide[chars]) ++chars;
  // An entry without a range yields no record. PreparePerPageList still keeps it, with an empty
  // text and mode 0.
  if (chars == 0) return records;
  char narrow[34 * 2 + 1] = {};
  WideCharToMultiByte(CP_ACP, 0, wide, chars, narrow, sizeof narrow - 1, nullptr, nullptr);
  const bool hasText = entry.szEntryText[0] != 0;
  LONG item = 0;
  for (const PageRangeItem& range : ParsePageRangeItems(narrow)) {
    PageRangeRecord r{};
    r.mode = entry.nPrintType;
    r.mark = entry.nPrintType;
    r.tabNumber = entry.bEntrySet;
    r.tabWithText = entry.bEntrySet != 0 && hasText ? 1 : 0;
    r.entryIndex = entryIndex;
    r.itemIndex = item++;
    r.first = r.adjustedFirst = range.first;
    r.last = r.adjustedLast = range.last;
    records.push_back(r);
  }
  return records;
}

std::vector<PageRangeRecord> ParseAllPageRanges(const PerPageEntry* entries, LONG count) {
  std::vector<PageRangeRecord> all;
  for (LONG i = 0; entries && i < count; ++i) {
    std::vector<PageRangeRecord> one = ParseEntryPageRanges(entries[i], i);
    all.insert(all.end(), one.begin(), one.end());
  }
  return all;
}

void SortPageRangeRecords(std::vector<PageRangeRecord*>& sorted) {
  std::stable_sort(sorted.begin(), sorted.end(), [](const PageRangeRecord* a, const PageRangeRecord* b) {
    // The last page decides before the first: 2-5 comes before 1-6. The entry and item indexes
    // settle the remaining ties, so the order is fully determined.
    if (a->last != b->last) return a->last < b->last;
    if (a->first != b->first) return a->first < b->first;
    if (ModeRank(a->mode) != ModeRank(b->mode)) return ModeRank(a->mode) < ModeRank(b->mode);
    if (a->entryIndex != b->entryIndex) return a->entryIndex < b->entryIndex;
    return a->itemIndex < b->itemIndex;
  });
}

void RenumberPageRanges(const std::vector<PageRangeRecord*>& sorted, LONG tabPaperSetting) {
  if (IsSecondTabRule(tabPaperSetting)) {
    for (size_t i = 0; i < sorted.size(); ++i) {
      PageRangeRecord* r = sorted[i];
      // Records of other modes insert nothing, but they are still moved by the tabs sorted before
      // them.
      if (r->mode != 0 && r->mode != kTabMode) continue;
      if (r->tabNumber == 0) {
        if (r->mode == kTabMode) {
          // A tab-mode record without a tab goes back one page. Page 1 becomes 0, which
          // IsFrontPageRange then takes as the front.
          r->adjustedFirst = Down(r->adjustedFirst);
          r->adjustedLast = Down(r->adjustedLast);
        }
        continue;
      }
      r->mark = 1;
      if (r->mode == 0) {
        r->adjustedFirst = Up(r->adjustedFirst);
        r->adjustedLast = Up(r->adjustedLast);
      }
      // For mode 0 the shift starts at the page's new number: 3-3 with a tab becomes 4-4, and a
      // later 5-5 becomes 6-6. A tab-mode record keeps its number, so a later page equal to it
      // moves on.
      ShiftFrom(sorted, i + 1, nullptr, r->adjustedFirst);
    }
    return;
  }
  // A tab sheet with text before its page: the page moves one on, and so does every later page.
  for (size_t i = 0; i < sorted.size(); ++i) {
    PageRangeRecord* r = sorted[i];
    if (r->mode != 0 || !r->tabWithText) continue;
    LONG before = r->adjustedFirst;
    // Both ends move by the same page, so that a single page stays one.
    r->adjustedFirst = Up(r->adjustedFirst);
    r->adjustedLast = Up(r->adjustedLast);
    r->mark = 1;
    // At the largest LONG the page could not move and `before + 1` would overflow; no higher
    // number is left to shift.
    if (before != std::numeric_limits<LONG>::max()) ShiftFrom(sorted, i + 1, nullptr, before + 1);
  }
  // A second pass, because tab-mode records work on the numbers that the first pass has already
  // moved.
  for (size_t i = 0; i < sorted.size(); ++i) {
    PageRangeRecord* r = sorted[i];
    if (r->mode != kTabMode) continue;
    if (!r->tabWithText) {
      r->adjustedFirst = Down(r->adjustedFirst);
      r->adjustedLast = Down(r->adjustedLast);
      continue;
    }
    r->mark = 1;
    // The shift has to start at the first record with the same parsed first page, which may sort
    // earlier: for a tab range 3-5, a page 3-3 stands before it. The search always ends, at the
    // latest on the record itself.
    size_t start = 0;
    while (start < sorted.size() && sorted[start]->first != r->first) ++start;
    // The tab record is left out, so it keeps its number while the pages from there on move behind
    // it.
    ShiftFrom(sorted, start, r, r->adjustedFirst);
  }
}

bool IsFrontPageRange(LONG adjustedFirst, LONG mode, LONG tabValue, LONG tabPaperSetting) {
  if (IsSecondTabRule(tabPaperSetting)) return mode == kTabMode && tabValue == 0 && adjustedFirst <= 0;
  // A tab sheet with text counts as front already at page 1, since it stands before that page;
  // everything else needs 0 or less.
  return adjustedFirst <= (mode == kTabMode && tabValue ? 1 : 0);
}

int FormatPageRange(std::string& dest, LONG adjustedFirst, LONG adjustedLast, LONG mode, LONG tabValue, bool comma,
                    LONG tabPaperSetting) {
  size_t start = dest.size();
  if (comma) dest += ',';
  bool front = IsFrontPageRange(adjustedFirst, mode, tabValue, tabPaperSetting);
  // "F" replaces the first number only: 0-2 is written as "F-2" and 0-0 as "F".
  dest += front ? std::string("F") : std::to_string((long)adjustedFirst);
  if (adjustedFirst != adjustedLast) dest += "-" + std::to_string((long)adjustedLast);
  return (int)(dest.size() - start);
}

bool PreparePerPageList(PerPageEntry* entries, LONG count, LONG tabPaperSetting, std::vector<std::string>* texts,
                        std::vector<LONG>* modes) {
  // Nothing to arrange counts as success, and `texts` and `modes` stay as the caller left them.
  if (!entries || count <= 0) return true;
  try {
    std::vector<PageRangeRecord> records = ParseAllPageRanges(entries, count);
    std::vector<PageRangeRecord*> sorted;
    sorted.reserve(records.size());
    // The pointers lead into `records`, which must not grow or be reordered from here on.
    for (PageRangeRecord& r : records) sorted.push_back(&r);
    SortPageRangeRecords(sorted);
    RenumberPageRanges(sorted, tabPaperSetting);

    // The new order: the entries of front records as found, then the others as they were.
    std::vector<LONG> order;
    std::vector<bool> placed((size_t)count, false);
    for (const PageRangeRecord* r : sorted) {
      // An entry is placed once, at its earliest front record in sorted order; one such range
      // takes the whole entry to the front.
      if (placed[(size_t)r->entryIndex]) continue;
      if (!IsFrontPageRange(r->adjustedFirst, r->mode, TabValue(*r, tabPaperSetting), tabPaperSetting)) continue;
      placed[(size_t)r->entryIndex] = true;
      order.push_back(r->entryIndex);
    }
    for (LONG i = 0; i < count; ++i)
      if (!placed[(size_t)i]) order.push_back(i);

    std::vector<std::string> newTexts((size_t)count);
    std::vector<LONG> newModes((size_t)count, 0);
    std::vector<PerPageEntry> moved((size_t)count);
    for (size_t k = 0; k < order.size(); ++k) {
      LONG from = order[k];
      moved[k] = entries[from];
      bool firstItem = true;
      for (const PageRangeRecord& r : records) {  // in entry and item order
        if (r.entryIndex != from) continue;
        // The entry's mode is the mark of its first range: 1 where renumbering applied a tab,
        // otherwise its print type.
        if (firstItem) newModes[k] = r.mark;
        FormatPageRange(newTexts[k], r.adjustedFirst, r.adjustedLast, r.mode, TabValue(r, tabPaperSetting), !firstItem,
                        tabPaperSetting);
        firstItem = false;
      }
    }
    // The caller's data changes only here, after all allocations are done. If memory runs out
    // earlier, the entries, texts and modes are all as they were. The byte copy requires
    // PerPageEntry to stay a plain structure.
    std::memcpy(entries, moved.data(), moved.size() * sizeof(PerPageEntry));
    if (texts) texts->swap(newTexts);
    if (modes) modes->swap(newModes);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
