// Sets of page numbers kept as ranges: the chapter, simplex and duplex pages of the layout filter
// and the page lists of chapter texts and per-page settings ("1-3,5,8-10"). A range costs the
// same whatever its length, so a ticket's "1-2000000000" takes no more memory than "1-2".
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "wintypes.h"

// Page numbers in ascending closed ranges [first, last].
using PageRangeList = std::vector<std::pair<LONG, LONG>>;

class PageNumberSet {
 public:
  // Adds every number of first..last (nothing when last < first or first < 1).
  void AddRange(LONG first, LONG last);
  void Add(LONG number) { AddRange(number, number); }
  void Remove(LONG number);
  void RemoveRange(LONG first, LONG last);
  bool Contains(LONG number) const;
  bool Empty() const { return m_ranges.empty(); }
  void Clear() { m_ranges.clear(); }
  // The ranges, merged and ascending.
  PageRangeList Ranges() const;

 private:
  std::map<LONG, LONG> m_ranges;  // first -> last, disjoint and not touching
};

// Parses a page list: numbers and ranges "a-b" separated by commas, each above every number
// before it (0 < a < b for a range). Empty text, a leading comma, two commas in a row, another
// character than "-,0123456789", a number of 0 or past 2147483647, or a number not above the one
// before: E_INVALIDARG and the list empty.
HRESULT ParsePageNumberList(const std::u16string& text, PageRangeList* ranges);
