// The plain page list of a page-range text: ascending single pages without repeats, enumerated
// only as far as the destination holds.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pagelist.h"
#include "winnls.h"

namespace {

constexpr LONG kMaxPage = 0x7FFFFFFF;

// Leading decimal digits, saturating at the largest LONG; no digit gives 0.
LONG ReadNumber(const std::string& text, size_t* pos) {
  long long v = 0;
  while (*pos < text.size() && text[*pos] >= '0' && text[*pos] <= '9') {
    if (v < kMaxPage) v = v * 10 + (text[*pos] - '0');
    if (v > kMaxPage) v = kMaxPage;
    ++*pos;
  }
  return (LONG)v;
}

}  // namespace

std::vector<PageRangeItem> ParsePageRangeItems(const std::string& text) {
  std::vector<PageRangeItem> items;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!item.empty()) {
      size_t pos = 0;
      LONG first = ReadNumber(item, &pos);
      LONG last = first;
      size_t dash = item.find('-');
      if (dash != std::string::npos) {
        pos = dash + 1;
        last = ReadNumber(item, &pos);
      }
      items.push_back({first, last});
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

int NormalizePageListText(LPCWSTR pageText, LPSTR dest, int size) {
  if (!dest || size <= 0) return 0;
  std::memset(dest, 0, (size_t)size);
  if (!pageText || !pageText[0]) return 0;
  int chars = 0;
  while (chars < 511 && pageText[chars]) ++chars;
  char narrow[1024] = {};
  WideCharToMultiByte(CP_ACP, 0, pageText, chars, narrow, sizeof narrow - 1, nullptr, nullptr);
  // Ranges of pages from 1 on, merged, so that every page is visited once in ascending order.
  std::vector<PageRangeItem> ranges;
  for (PageRangeItem r : ParsePageRangeItems(narrow)) {
    if (r.last < 1 || r.first > r.last) continue;  // a reversed range names no page
    if (r.first < 1) r.first = 1;
    ranges.push_back(r);
  }
  std::sort(ranges.begin(), ranges.end(),
            [](const PageRangeItem& a, const PageRangeItem& b) { return a.first < b.first; });
  int used = 0;
  bool any = false;
  LONG next = 1;  // the lowest page not yet written
  for (const PageRangeItem& r : ranges) {
    LONG page = r.first > next ? r.first : next;
    for (; page <= r.last; ++page) {
      char item[24];
      int n = std::snprintf(item, sizeof item, any ? ",%ld" : "%ld", (long)page);
      if (used + n + 1 > size) return used;  // the item and the terminator must fit
      std::memcpy(dest + used, item, (size_t)n);
      used += n;
      any = true;
      if (page == kMaxPage) return used;
    }
    if (r.last >= next) next = r.last == kMaxPage ? kMaxPage : r.last + 1;
  }
  return used;
}
